// The registration of the three rewarded-video providers.
#pragma once

namespace Pelvane
{

namespace ServiceProviders
{

// Makes "Provider_RewardList", "Provider_RewardZones" and
// "Provider_RewardSpaces" known to the start-up's provider registration by
// name. The program calls it once before the start-up.
void InstallRewardProviders();

} // namespace ServiceProviders

} // namespace Pelvane
