#include "Providers/Analytics/Provider_Analytics.h"

#include "Services/Framework/ProviderRegistrations.h"

namespace Pelvane
{

namespace ServiceProviders
{

void RegisterProvider_Analytics(ServiceManager& manager)
{
    static Provider_AnalyticsBuilder builder;
    manager.RegisterProvider(&builder);
}

void InstallAnalyticsProviders()
{
    AddProviderRegistration(Provider_Analytics::kName, &RegisterProvider_Analytics);
}

} // namespace ServiceProviders

} // namespace Pelvane
