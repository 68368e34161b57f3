// The achievements: definitions read from "Config/achievementList.xml",
// sorted into one map per type, and checked whenever the game reports the
// value a type depends on. One whose condition holds is queued in the save
// data, which announces it, reports it and keeps it as unlocked; one already
// unlocked when the list is read is not loaded at all, so each is earned
// once. The manager is the save data's achievement service once loaded.
// Main thread only.
#pragma once

#include "Game/Session/AchievementService.h"

#include <cstdint>

class AchievementManager : public AchievementService
{
public:
    static AchievementManager& GetInstance();

    // Reads the list; installs the manager as the achievement service.
    void Load();
    // Frees every definition (game shutdown).
    void Clear();

    void CheckTotal(int32_t total);
    void CheckScore(int32_t score);
    void CheckScoreUnsullied(int32_t score) override;
    void CheckEndScore(int32_t score, int32_t modeHighScore);
    void CheckSpecific(int32_t value, uint32_t counterHash) override;
    void CheckConsecutive(int32_t count, uint32_t fruitHash) override;
    void CheckCombo(int32_t count, const int32_t* types);
    void CheckComboStar(int32_t value, uint32_t combinationHash);
    void CheckSpecificOrder(uint32_t fruitHash) override;
    void CheckBonusAchieved(uint32_t hash);
    bool HasAchievement(uint32_t idHash) const;
    void MarkUnlocked(uint32_t idHash);
    void ReportAchievement(const char* id) override;
    bool ShowUnlockPopup(uint32_t idHash) override;
};
