// Providers that the program adds to the start-up by name: a provider
// library above the game cannot be named by the game, so the program hands
// its registration functions over here before the start-up, and the
// start-up's registration by name looks them up.
#pragma once

#include <string_view>

namespace Pelvane
{

class ServiceManager;

namespace ServiceProviders
{

using RegisterFunction = void (*)(ServiceManager& manager);

// Adds or replaces the registration function of a provider name.
void AddProviderRegistration(const char* name, RegisterFunction registerProvider);
// The function added under the name, or null.
RegisterFunction FindProviderRegistration(std::string_view name);

} // namespace ServiceProviders

} // namespace Pelvane
