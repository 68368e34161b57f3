/*
 * Hands the manager a static builder for Provider_Default, built on the first call.
 */
#include "Services/Framework/Provider_Default.h"

namespace Pelvane
{

namespace ServiceProviders
{

void RegisterProvider_Default(ServiceManager& manager)
{
    static ProviderBuilderOf<Provider_Default> builder;
    manager.RegisterProvider(&builder);
}

} // namespace ServiceProviders

} // namespace Pelvane
