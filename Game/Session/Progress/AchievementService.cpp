/*
 * Holds the one pointer through which achievement calls go, starting at a do-nothing default
 * object so a caller never has to test for null.
 */
#include "Game/Session/Progress/AchievementService.h"

namespace
{

AchievementService defaultAchievements;
AchievementService* achievements = &defaultAchievements;

} // namespace

AchievementService& GetAchievementService()
{
    return *achievements;
}

void SetAchievementService(AchievementService* service)
{
    achievements = service != nullptr ? service : &defaultAchievements;
}
