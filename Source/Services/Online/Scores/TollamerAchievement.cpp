// The provider's achievement and leaderboard objects, and the achievement's
// reads and writes of the account's and the product's documents.
#include "Services/Online/Scores/TollamerAchievement.h"

#include "Services/Online/Scores/TollamerLeaderboard.h"
#include "Services/Online/Sync/TollamerJsonAccess.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"

namespace Pelvane
{

using namespace TollamerJson;

// --- The provider's objects

SocialAchievement* TollamerProvider::CreateAchievement(const char* id)
{
    // The caller holds a raw pointer and must end it with Release, as the destructor is private.
    auto* achievement = new TollamerAchievement(*this);
    achievement->SetId(id);
    return achievement;
}

SocialLeaderboard* TollamerProvider::CreateLeaderboard(const char* id)
{
    auto* leaderboard = new TollamerLeaderboard(*this);
    leaderboard->SetId(id);
    return leaderboard;
}

// --- TollamerAchievement

const char* TollamerAchievement::ProductText(const char* member) const
{
    const std::string key = GetProviderId();
    if (key.empty())
    {
        return nullptr;
    }
    // The returned text points into the document's own data, so it must not be kept across a
    // change to that document.
    const Json::Value& text = Member(Member(Member(provider.Achievements().GetData(), "items"), key), member);
    return text.isString() ? text.asCString() : nullptr;
}

const char* TollamerAchievement::GetName() const
{
    return ProductText("name");
}

const char* TollamerAchievement::GetDescription() const
{
    return ProductText("description");
}

bool TollamerAchievement::IsCompleted() const
{
    const std::string key = GetProviderId();
    TollamerAccount* account = provider.GetCurrentAccount();
    if (key.empty() || account == nullptr)
    {
        return false;
    }
    // This is the entry Complete writes, but Complete sets no "maxProgress", so an entry without
    // one stays not completed after it.
    const Json::Value& entry = Member(Member(account->AchievementsUp().GetData(), "items"), key);
    int64_t progress = 0;
    int64_t maximum = 0;
    // Both reads must succeed before the comparison counts: with neither value present, 0 >= 0
    // would otherwise report completion. Progress 3 of 5 gives false, 5 of 5 true.
    return ReadInteger(Member(entry, "progress"), progress) && ReadInteger(Member(entry, "maxProgress"), maximum) &&
           progress >= maximum;
}

void TollamerAchievement::Complete()
{
    const std::string key = GetProviderId();
    TollamerAccount* account = provider.GetCurrentAccount();
    if (!key.empty() && account != nullptr)
    {
        TollamerDocument& upload = account->AchievementsUp();
        upload.MarkChanged("items");
        Json::Value& entry = ObjectMember(ObjectMember(upload.GetData(), "items"), key);
        // The difference is the whole maximum, not the step still missing: a player at 4 of 10 is
        // recorded with 10 in both members.
        entry["differenceSinceLastSync"] = GetMaxProgress();
        entry["progress"] = GetMaxProgress();
        entry["achievementId"] = key;
        upload.Save();
    }
    // Runs even when there is no account or online id; in that case only the upload is skipped.
    SocialAchievement::Complete();
}

} // namespace Pelvane
