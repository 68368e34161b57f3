/*
 * Keeps a table from provider name to registration function.
 */
#include "Services/Framework/ProviderRegistrations.h"

#include <map>
#include <string>

namespace Pelvane
{

namespace ServiceProviders
{

namespace
{

std::map<std::string, RegisterFunction, std::less<>>& Registrations()
{
    // Built on first use, so another file's static initialiser can already add to it.
    static std::map<std::string, RegisterFunction, std::less<>> registrations;
    return registrations;
}

} // namespace

void AddProviderRegistration(const char* name, RegisterFunction registerProvider)
{
    // A null name cannot become a std::string key, and a null function would read as missing.
    if (name != nullptr && registerProvider != nullptr)
        Registrations()[name] = registerProvider;
}

RegisterFunction FindProviderRegistration(std::string_view name)
{
    const auto found = Registrations().find(name);
    return found != Registrations().end() ? found->second : nullptr;
}

} // namespace ServiceProviders

} // namespace Pelvane
