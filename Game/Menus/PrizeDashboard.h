// The three questions the results screen and the script functions ask of
// the prize dashboard: whether the player is signed in, whether rewards
// reach the player's region, and the score a game of a mode must reach in
// the dashboard's contest. Without a dashboard each answers 0 and the score
// target falls back to 5000 in arcade and 1000 elsewhere.
#pragma once

#include <cstdint>

int32_t PrizeDashboardIsSignedIn();
int32_t PrizeDashboardHasRewardsCoverage();
// The provider's value of "classic_mode" (mode 0), "arcade_mode" (2),
// "zen_mode" (3) or "default" read as a decimal integer (0 when it does
// not start with one); 5000 in arcade and 1000 elsewhere without a value.
int32_t GetPrizeDashboardScoreTarget(int32_t mode);
