/*
 * Builds score views from the provider's stored leaderboards document and records the player's own
 * score in the account's upload document. The two are separate: a submitted score counts in
 * GetBestScore at once, but SubmitScore adds no row to the tables. DownloadScores sends no
 * request; it answers from what is stored and calls back before it returns. Lookups in both
 * documents go by the online id under "items".
 */
#include "Services/Online/Scores/TollamerLeaderboard.h"

#include "Services/Online/Scores/TollamerLeaderboardView.h"
#include "Services/Online/Sync/TollamerJsonAccess.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkUser.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace Pelvane
{

using namespace TollamerJson;

namespace
{

const char* PeriodName(int periodDays)
{
    // A period of 0 or 30 also falls through to "allTime".
    return periodDays == 7 ? "weekly" : periodDays == 1 ? "daily" : "allTime";
}

// A row's time as the unsigned decimal of its 64 bits (a negative time
// prints as its two's complement).
std::string TimeText(const Json::Value& time)
{
    // The caller has checked that the value is a signed or unsigned 64-bit integer. Values above
    // the signed range take the second branch; -1 becomes 18446744073709551615.
    const uint64_t bits = time.isInt64() ? static_cast<uint64_t>(time.asInt64()) : time.asUInt64();
    char text[32];
    // to_chars adds no terminating zero, so the length comes from written.ptr. The longest result
    // has 20 digits and fits.
    const auto written = std::to_chars(text, text + sizeof text, bits);
    return std::string(text, written.ptr);
}

} // namespace

int TollamerLeaderboard::RequestScores(const LeaderboardFilter& filter, int /*page*/, int /*pageSize*/,
                                       const LeaderboardCallback& callback)
{
    return DownloadScores(filter.periodDays, callback);
}

int TollamerLeaderboard::DownloadScores(int periodDays, const LeaderboardCallback& callback)
{
    auto* view = new TollamerLeaderboardView(GetId());
    view->SetCompletionCallback(callback);

    const std::string key = GetProviderId();
    const Json::Value& rows =
        key.empty() ? Null()
                    : Member(Member(Member(provider.Leaderboards().GetData(), "items"), key), PeriodName(periodDays));
    // An object is accepted as well as an array, since the loop visits the values of either. The
    // result follows this stored list, not the rows that pass the tests below.
    const bool hasRows = (rows.isArray() || rows.isObject()) && !rows.empty();
    if (hasRows)
    {
        for (const Json::Value& row : rows)
        {
            const Json::Value& userName = Member(row, "username");
            const Json::Value& score = Member(row, "score");
            // Rows without a player are not shown.
            if (!userName.isString() || !score.isInt64() || userName.asString().empty())
            {
                continue;
            }
            LeaderboardEntry entry;
            entry.score = score.asInt64();
            // Made only after the row has passed its tests, so a skipped row leaves no player
            // without an owner.
            auto* user = new SocialNetworkUser;
            user->SetDisplayName(userName.asCString());
            entry.user = user;
            const Json::Value& time = Member(row, "ts");
            // The time is optional: a row without one is still shown, with the field unset.
            if (time.isInt64() || time.isUInt64())
            {
                entry.SetField(kTimeField, TimeText(time).c_str());
            }
            view->AddEntry(entry);
        }
    }

    const int result = hasRows ? kResultOk : kResultNoScores;
    if (callback.IsEmpty())
    {
        view->Release();
    }
    else
    {
        // The view may already be released when this returns, so only the local result is used
        // afterwards.
        callback.Call(static_cast<SocialNetworkErrorType>(result), view);
    }
    return result;
}

int TollamerLeaderboard::SubmitScore(int64_t score)
{
    const std::string key = GetProviderId();
    TollamerAccount* account = provider.GetCurrentAccount();
    if (key.empty() || account == nullptr)
    {
        return 1;
    }
    TollamerDocument& upload = account->LeaderboardUp();
    upload.MarkChanged("items");
    Json::Value& entry = ObjectMember(ObjectMember(upload.GetData(), "items"), key);
    entry["leaderboardId"] = key;
    // The latest score replaces the previous one, even a higher one: 300 after 500 leaves 300.
    entry["usersScore"] = Json::Int64(score);
    upload.Save();
    return 0;
}

int64_t TollamerLeaderboard::GetBestScore() const
{
    TollamerAccount* account = provider.GetCurrentAccount();
    const std::string key = GetProviderId();
    if (key.empty() || account == nullptr)
    {
        return 0;
    }
    const Json::Value& entry = Member(Member(account->LeaderboardUp().GetData(), "items"), key);
    // A usersScore of 1200 and an allTime of 900 give 1200.
    return std::max(IntegerOrZero(Member(entry, "usersScore")), IntegerOrZero(Member(entry, "allTime")));
}

} // namespace Pelvane
