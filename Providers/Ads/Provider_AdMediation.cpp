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
    AdMediationBridge::GetInstance().InitialiseCustomNetworks(*GetService());
    return true;
}

namespace ServiceProviders
{

void RegisterProvider_AdMediation(ServiceManager& manager)
{
    static Provider_AdMediationBuilder builder;
    manager.RegisterProvider(&builder);
}

void InstallAdProviders()
{
    AddProviderRegistration(Provider_AdMediation::kName, &RegisterProvider_AdMediation);
}

} // namespace ServiceProviders

} // namespace Pelvane
