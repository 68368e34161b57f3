/*
 * Hands the analytics provider's type to the framework's registration template, its one step.
 */
#include "Providers/Analytics/Provider_Analytics.h"

#include "Services/Framework/ProviderRegistrations.h"

namespace Pelvane
{

namespace ServiceProviders
{

void InstallAnalyticsProviders()
{
    AddProviderRegistrationsOf<Provider_Analytics>();
}

} // namespace ServiceProviders

} // namespace Pelvane
