/*
 * Registers the URL provider through a static builder, because the manager is given its address.
 */
#include "Services/Interfaces/Provider_URL.h"

namespace Pelvane
{

namespace ServiceProviders
{

void RegisterProvider_URL(ServiceManager& manager)
{
    static ProviderBuilderOf<Provider_URL> builder;
    manager.RegisterProvider(&builder);
}

} // namespace ServiceProviders

} // namespace Pelvane
