// Not built yet: every check earns nothing.
#include "Game/Session/AchievementManager.h"

AchievementManager& AchievementManager::GetInstance()
{
    // Built on the first call and shared by all callers afterwards. C++ guarantees that this
    // initialisation happens once.
    static AchievementManager instance;
    return instance;
}

void AchievementManager::Load() {}
void AchievementManager::Clear() {}
void AchievementManager::CheckTotal(int32_t) {}
void AchievementManager::CheckScore(int32_t) {}
void AchievementManager::CheckScoreUnsullied(int32_t) {}
void AchievementManager::CheckEndScore(int32_t, int32_t) {}
void AchievementManager::CheckSpecific(int32_t, uint32_t) {}
void AchievementManager::CheckConsecutive(int32_t, uint32_t) {}
void AchievementManager::CheckCombo(int32_t, const int32_t*) {}
void AchievementManager::CheckComboStar(int32_t, uint32_t) {}
void AchievementManager::CheckSpecificOrder(uint32_t) {}
void AchievementManager::CheckBonusAchieved(uint32_t) {}
// The answer is false for every hash, even straight after MarkUnlocked was given the same one,
// because no state is kept between calls.
bool AchievementManager::HasAchievement(uint32_t) const { return false; }
void AchievementManager::MarkUnlocked(uint32_t) {}
void AchievementManager::ReportAchievement(const char*) {}
bool AchievementManager::ShowUnlockPopup(uint32_t) { return false; }
