// Scaffold: achievement and leaderboard objects, filled in by their owner.
#include "Services/Online/TollamerProvider.h"

namespace Pelvane
{

SocialAchievement* TollamerProvider::CreateAchievement(const char*) { return nullptr; }
SocialLeaderboard* TollamerProvider::CreateLeaderboard(const char*) { return nullptr; }

} // namespace Pelvane
