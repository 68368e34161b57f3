// The registration of the three rewarded-video providers.
#pragma once

namespace Pelvane
{

class ServiceManager;

namespace ServiceProviders
{

// Each registers the static builder of its provider with the manager.
void RegisterProvider_RewardList(ServiceManager& manager);
void RegisterProvider_RewardZones(ServiceManager& manager);
void RegisterProvider_RewardSpaces(ServiceManager& manager);

// Makes "Provider_RewardList", "Provider_RewardZones" and
// "Provider_RewardSpaces" known to the start-up's provider registration by
// name. The program calls it once before the start-up.
void InstallRewardProviders();

} // namespace ServiceProviders

} // namespace Pelvane
