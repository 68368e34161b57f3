// The deep-link service interface and its aggregate: a provider's deep-link
// service hands the options of an opened link to the game's action callback.
#pragma once

#include "Core/Delegate.h"
#include "Services/Framework/ServiceAggregate.h"

namespace Pelvane
{

class DeepLinkOptions;
class DeepLinkServiceAggregate;

class IDeepLinkService : public IService
{
public:
    using BaseAggregateType = DeepLinkServiceAggregate;
    using ActionCallback = Delegate1<void, const DeepLinkOptions&>;

    virtual void SetDeepLinkActionCallback(const ActionCallback& callback) = 0;
};

class IDeepLinkServiceAggregate : public IDeepLinkService
{
public:
    // "IDeepLinkService".
    static const AsciiString& GetServiceName();
};

class DeepLinkServiceAggregate : public ServiceAggregate<IDeepLinkService, IDeepLinkServiceAggregate>
{
public:
    void SetDeepLinkActionCallback(const ActionCallback& callback) override;
};

} // namespace Pelvane
