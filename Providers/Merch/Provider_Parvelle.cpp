/*
 * Creates one merchandise service on the first Initialise, adds it to the backend and owns it
 * until the destructor; a separate function registers the provider type for start-up.
 */
#include "Providers/Merch/Provider_Parvelle.h"

#include "Providers/Merch/MerchService_Parvelle.h"
#include "Services/Framework/ProviderRegistrations.h"

namespace Pelvane
{

Provider_Parvelle::~Provider_Parvelle()
{
    if (service != nullptr)
    {
        // Removed before the delete, or the backend would keep a dangling pointer.
        backend->RemoveService(service);
        delete service;
    }
}

bool Provider_Parvelle::Initialise()
{
    if (service != nullptr)
        return true;
    service = new MerchService_Parvelle(backend->GetManager());
    // Off by its settings, the service still answers (state 0).
    service->Initialise();
    backend->AddService(service);
    return true;
}

namespace ServiceProviders
{

void InstallMerchProviders()
{
    AddProviderRegistrationsOf<Provider_Parvelle>();
}

} // namespace ServiceProviders

} // namespace Pelvane
