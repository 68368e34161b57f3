/*
 * Reads and writes one board's scores in the provider's store. A download builds its view at once:
 * Fill filters the store's scores, cuts out the page and adds a user to each row, and the view
 * then waits in the pending list until DeliverPending passes it on. A view belongs to the
 * leaderboard while it waits and to the completion afterwards. Score dates and the day filters use
 * the same replaceable clock, which all leaderboards share.
 */
#include "Providers/GameNet/GameCenterLeaderboard.h"

#include "Core/Log.h"
#include "Providers/GameNet/GameCenterProvider.h"
#include "Providers/GameNet/GameNetStore.h"
#include "Services/Social/SocialNetworkUser.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

namespace
{

uint64_t SystemNow()
{
    const std::time_t now = std::time(nullptr);
    // std::time answers -1 on failure, which would turn into a huge unsigned date, so it counts as
    // 0.
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

GameCenterLeaderboard::Clock clockInUse = &SystemNow;

} // namespace

// --- The view

LeaderboardView_GameCenter::LeaderboardView_GameCenter(const char* leaderboardName,
                                                       const Pelvane::LeaderboardFilter& filter)
    : ILeaderboardView(leaderboardName), filter(filter)
{
}

void LeaderboardView_GameCenter::Release()
{
    ReleaseEntries();
    delete this;
}

// --- The leaderboard

void GameCenterLeaderboard::SetClock(Clock clock)
{
    clockInUse = clock != nullptr ? clock : &SystemNow;
}

uint64_t GameCenterLeaderboard::Now()
{
    return clockInUse();
}

GameCenterLeaderboard::GameCenterLeaderboard(GameCenterProvider* provider) : provider(provider) {}

GameCenterLeaderboard::~GameCenterLeaderboard()
{
    // Views still queued have no other owner, so they are released here without their completions
    // being called.
    for (const Pending& waiting : pending)
        waiting.view->Release();
}

const char* GameCenterLeaderboard::GetBoardName() const
{
    const char* name = GetProviderId();
    return name[0] != '\0' ? name : GetId();
}

void GameCenterLeaderboard::Fill(LeaderboardView_GameCenter& view, int page, int count) const
{
    GameNetStore& store = provider->GetStore();
    const Pelvane::LeaderboardFilter& filter = view.GetFilter();
    const std::string& localId = store.GetLocalId();
    const uint64_t now = Now();
    uint64_t since = 0;
    if (filter.periodDays == 1 || filter.periodDays == 7)
    {
        const uint64_t window = static_cast<uint64_t>(filter.periodDays) * kSecondsADay;
        // The subtraction is unsigned, so a clock that reads less than the window must stop at 0:
        // with 7 days the window is 604800, and a clock at 1000000 gives 395200.
        since = now > window ? now - window : 0;
    }

    std::vector<GameNetStore::Score> rows;
    for (const GameNetStore::Score& score : store.GetScores(GetBoardName()))
    {
        if (score.date < since)
            continue;
        // The local player is not among the friends, so the row needs its own test to pass a
        // friends-only filter.
        if (filter.friendsOnly && score.playerId != localId && !store.IsFriend(score.playerId))
            continue;
        rows.push_back(score);
    }
    // The store keeps them best first already.
    const int64_t first = static_cast<int64_t>(std::max(page, 1) - 1) * std::max(count, 0);
    // Page 2 with a count of 10 gives first 10 and last 20, so ranks 11 to 20. A page below 1
    // reads as page 1, and a negative count gives no ranked rows.
    const int64_t last = first + std::max(count, 0);
    const auto makeUser = [&](const std::string& id) {
        const std::string* alias = store.FindAlias(id);
        return new GameCenterUser(id, alias != nullptr ? *alias : std::string(), id == localId);
    };
    for (int64_t index = first; index < last && index < static_cast<int64_t>(rows.size()); ++index)
    {
        const GameNetStore::Score& score = rows[static_cast<size_t>(index)];
        Pelvane::LeaderboardEntry entry;
        entry.score = score.score;
        entry.user = makeUser(score.playerId);
        char text[32];
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(score.date));
        entry.SetField(kDateField, text);
        std::snprintf(text, sizeof text, "%" PRId64, index + 1);
        entry.SetField(kRankField, text);
        view.AddEntry(entry);
    }
    if (filter.addFriendsWithoutScore)
    {
        for (const std::string& id : store.GetFriends())
        {
            // The search covers the rows that passed the filter, so a friend whose score is older
            // than the window counts as having none.
            const bool listed = std::any_of(rows.begin(), rows.end(),
                                            [&](const GameNetStore::Score& s) { return s.playerId == id; });
            if (listed)
                continue;
            Pelvane::LeaderboardEntry entry;
            entry.score = 0;
            entry.user = makeUser(id);
            view.AddEntry(entry);
        }
    }
}

int GameCenterLeaderboard::Download(const Pelvane::LeaderboardFilter& filter, int page, int count,
                                    const Pelvane::LeaderboardCallback& callback)
{
    auto* view = new LeaderboardView_GameCenter(GetId(), filter);
    view->SetCompletionCallback(callback);
    Pelvane::SocialNetworkErrorType error = Pelvane::SocialNetworkErrorNone;
    if (provider == nullptr || !provider->IsSignedIn())
        error = static_cast<Pelvane::SocialNetworkErrorType>(2);
    else
        Fill(*view, page, count);
    // A refused download is queued as well, with an empty view, so the caller never hears its
    // completion from inside this call.
    pending.push_back(Pending{view, error});
    return 0;
}

void GameCenterLeaderboard::DeliverPending()
{
    // A completion may ask for another download: that one waits for the
    // next frame.
    std::vector<Pending> ready;
    ready.swap(pending);
    for (const Pending& waiting : ready)
    {
        // The callback is copied out of the view first, because the receiver owns the view from
        // the call on and may release it there.
        const Pelvane::LeaderboardCallback callback = waiting.view->GetCompletionCallback();
        if (callback.IsEmpty())
            waiting.view->Release();
        else
            callback.Call(waiting.error, waiting.view);
    }
}

int GameCenterLeaderboard::SubmitScore(int64_t score)
{
    if (provider == nullptr || !provider->IsSignedIn())
    {
        PELVANE_LOG_INFO("Games network: a score for %s is not kept: nobody is signed in", GetBoardName());
        return 1;
    }
    GameNetStore& store = provider->GetStore();
    // The file is written only when RecordScore took the score; one that it turns down still
    // answers 0.
    if (store.RecordScore(GetBoardName(), store.GetLocalId(), score, Now()))
        store.Save();
    return 0;
}

int64_t GameCenterLeaderboard::GetBestScore() const
{
    if (provider == nullptr)
        return 0;
    GameNetStore::Score best;
    return provider->GetStore().FindScore(GetBoardName(), provider->GetStore().GetLocalId(), best) ? best.score : 0;
}
