// The games network's leaderboards, over the device's store: a submitted
// score is the local player's best on the board when it beats the kept one;
// a download builds a page of the board's scores.
//
// A download's rows: the board's scores, highest first, of everyone or (a
// friends-only filter) of the local player and the friends; with 1 or 7
// days only the scores of the last day or the last seven days. Each row has
// its player (id and alias), the score (64-bit), field 0 the score's date
// in seconds since 1970 and field 2 its rank among the rows that pass the
// filter. Page p of n rows holds ranks (p - 1) x n + 1 to p x n. A filter
// that adds the friends without a score appends every friend not on the
// page with score 0 and no rank. The completion hears (0, view) at the next
// frame, or (2, view) when nobody is signed in. Main thread only.
#pragma once

#include "Services/Social/ILeaderboardView.h"
#include "Services/Social/SocialLeaderboard.h"

#include <cstdint>
#include <vector>

class GameCenterProvider;

class LeaderboardView_GameCenter : public Pelvane::ILeaderboardView
{
public:
    LeaderboardView_GameCenter(const char* leaderboardName, const Pelvane::LeaderboardFilter& filter);

    // Releases the rows' players too.
    void Release() override;
    const Pelvane::LeaderboardFilter& GetFilter() const { return filter; }

protected:
    ~LeaderboardView_GameCenter() override = default;

private:
    Pelvane::LeaderboardFilter filter;
};

class GameCenterLeaderboard : public Pelvane::SocialLeaderboard
{
public:
    static constexpr int kDateField = 0;
    static constexpr int kRankField = 2;
    static constexpr uint64_t kSecondsADay = 86400;

    // Seconds since 1970; a test sets its own clock (null: the system's).
    using Clock = uint64_t (*)();
    static void SetClock(Clock clock);
    static uint64_t Now();

    explicit GameCenterLeaderboard(GameCenterProvider* provider);

    // The board's name in the store: the network's identifier, else the id.
    const char* GetBoardName() const;

    // Builds the page now and queues its completion for the next frame; 0.
    int Download(const Pelvane::LeaderboardFilter& filter, int page, int count,
                 const Pelvane::LeaderboardCallback& callback);
    int RequestScores(const Pelvane::LeaderboardFilter& filter, int page, int pageSize,
                      const Pelvane::LeaderboardCallback& callback) override
    {
        return Download(filter, page, pageSize, callback);
    }
    // Records the local player's score (dated now) and saves the store; 1
    // (nothing kept) when nobody is signed in.
    int SubmitScore(int64_t score) override;
    // The local player's best on the board, 0 without one.
    int64_t GetBestScore() const override;
    // Destroys the leaderboard; completions not yet heard are dropped.
    void Release() override { delete this; }

    // Hands every queued view to its completion (the provider's Update).
    void DeliverPending();
    size_t GetPendingCount() const { return pending.size(); }

protected:
    ~GameCenterLeaderboard() override;

private:
    struct Pending
    {
        LeaderboardView_GameCenter* view;
        Pelvane::SocialNetworkErrorType error;
    };

    void Fill(LeaderboardView_GameCenter& view, int page, int count) const;

    GameCenterProvider* provider;
    std::vector<Pending> pending;
};
