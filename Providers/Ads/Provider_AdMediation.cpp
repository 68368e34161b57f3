/*
 * Ties the bridge's life to the provider: custom networks are set up after a successful start, and
 * the bridge is shut down on destruction.
 */
#include "Providers/Ads/Provider_AdMediation.h"

#include "Providers/Ads/AdMediationBridge.h"
#include "Services/Framework/ProviderRegistrations.h"

namespace Pelvane
{

Provider_AdMediation::~Provider_AdMediation()
{
    AdMediationBridge::Shutdown();
}

bool Provider_AdMediation::Initialise()
{
    if (!SingleServiceProvider::Initialise())
        return false;
    // GetService is dereferenced here, so the base start must have succeeded first.
    AdMediationBridge::GetInstance().InitialiseCustomNetworks(*GetService());
    return true;
}

namespace ServiceProviders
{

void InstallAdProviders()
{
    AddProviderRegistrationsOf<Provider_AdMediation>();
}

} // namespace ServiceProviders

} // namespace Pelvane
