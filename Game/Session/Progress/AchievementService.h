// What the save data asks of the achievement manager: the check of a
// changed counter, the report of an announced achievement to the
// achievement provider, and the unlock banner.
//
// The defaults earn nothing, report nowhere and show no banner. The
// achievement manager installs its object with SetAchievementService (null
// puts the default back); the save data never owns it. Main thread only.
#pragma once

#include <cstdint>

class AchievementService
{
public:
    virtual ~AchievementService() = default;
    // A counter reached value: the achievement that counts it may be earned.
    virtual void CheckSpecific(int32_t, uint32_t) {}
    // Tells the achievement provider that the achievement of the id is done.
    virtual void ReportAchievement(const char*) {}
    // Shows the unlock banner of an achievement by its id hash; false when
    // the achievement is not known.
    virtual bool ShowUnlockPopup(uint32_t) { return false; }
    // A fruit of the type (name hash) was cut: the cut-in-order checks.
    virtual void CheckSpecificOrder(uint32_t) {}
    // A cut scored while no fruit was missed this game: the first player's
    // score.
    virtual void CheckScoreUnsullied(int32_t) {}
    // The same-fruit chain reached a length with the type (name hash).
    virtual void CheckConsecutive(int32_t, uint32_t) {}
};

AchievementService& GetAchievementService();
void SetAchievementService(AchievementService* service);
