// The three questions the results screen and the script functions ask of
// the prize dashboard: whether the player is signed in, whether rewards
// reach the player's region, and the score a game of a mode must reach in
// the dashboard's contest. The dashboard is the prize network's (social
// provider 8192) as the social-network manager holds it. Without it each
// answers 0 and the score target falls back to 5000 in arcade and 1000
// elsewhere.
#pragma once

#include <cstdint>

namespace Pelvane
{
class IPlayerDashboard;
}

constexpr int32_t kPrizeProviderId = 8192;

// The player dashboard of the social-network manager's provider 8192; null
// without that provider or when it has no dashboard (after its clear).
Pelvane::IPlayerDashboard* FindPrizeDashboard();

// The dashboard's settings key of a mode: "classic_mode" (0), "arcade_mode"
// (2), "zen_mode" (3), "default" for every other mode.
const char* GetModeSettingName(int32_t mode);

int32_t PrizeDashboardIsSignedIn();
int32_t PrizeDashboardHasRewardsCoverage();
// The provider's value of the mode's settings key read as a decimal integer;
// 5000 in arcade and 1000 elsewhere without a value, or when the value is
// no number or not above 0 (the target divides the prize progress).
int32_t GetPrizeDashboardScoreTarget(int32_t mode);
