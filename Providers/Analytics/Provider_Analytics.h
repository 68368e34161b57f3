// The analytics provider: one AnalyticsService_Rest under
// "IAnalyticsService". When the service cannot run (no configuration, no
// collector address), Initialise answers false and the provider stays off.
#pragma once

#include "Providers/Analytics/AnalyticsService_Rest.h"
#include "Services/Framework/SingleServiceProvider.h"

namespace Pelvane
{

class ServiceManager;

class Provider_Analytics : public SingleServiceProvider<AnalyticsService_Rest>
{
public:
    static constexpr const char* kName = "Provider_Analytics";

    explicit Provider_Analytics(ServiceManagerBackend* backend) : SingleServiceProvider(backend) {}
    const char* GetName() const override { return kName; }
};

namespace ServiceProviders
{

// Makes "Provider_Analytics" known to the start-up's provider registration
// by name. The program calls it once before the start-up.
void InstallAnalyticsProviders();

} // namespace ServiceProviders

} // namespace Pelvane
