// The analytics service interface and its aggregate.
#pragma once

#include "Services/Framework/ServiceAggregate.h"

namespace Pelvane
{

// Declared ahead because the interface names its aggregate as BaseAggregateType, while the
// aggregate is defined last and derives from a template over that interface.
class AnalyticsServiceAggregate;

class IAnalyticsService : public IService
{
public:
    using BaseAggregateType = AnalyticsServiceAggregate;

    // Pure virtual, so a provider's service must implement all three sends before it can be
    // created.
    virtual void SendApplicationInstalled() = 0;
    virtual void SendApplicationUninstalled() = 0;
    virtual void SendUserInformation() = 0;
};

class IAnalyticsServiceAggregate : public IAnalyticsService
{
public:
    // "IAnalyticsService".
    static const AsciiString& GetServiceName();
};

class AnalyticsServiceAggregate : public ServiceAggregate<IAnalyticsService, IAnalyticsServiceAggregate>
{
public:
    void SendApplicationInstalled() override;
    void SendApplicationUninstalled() override;
    void SendUserInformation() override;
};

} // namespace Pelvane
