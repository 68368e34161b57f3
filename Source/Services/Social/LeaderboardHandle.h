// The game's name for one leaderboard across every social network, kept by
// the SocialNetworkManager like the achievement handles: reads and score
// requests go to the current provider's leaderboard, scores reach the
// leaderboard of the same id in every provider. A handle bound to nothing
// answers 1 to RequestScores and SubmitScore.
#pragma once

#include "Services/Social/ILeaderboardView.h"

#include <cstdint>
#include <string>

namespace Pelvane
{

class SocialLeaderboard;
class SocialNetworkManager;
struct LeaderboardFilter;

class LeaderboardHandle
{
public:
    LeaderboardHandle(SocialNetworkManager* manager, const char* name);
    LeaderboardHandle(const LeaderboardHandle&) = delete;
    LeaderboardHandle& operator=(const LeaderboardHandle&) = delete;
    virtual ~LeaderboardHandle() = default;

    virtual const char* GetId() const { return name.c_str(); }
    virtual const char* GetDisplayText() const;
    virtual bool IsVisible() const;
    // The bound leaderboard's request.
    virtual int RequestScores(const LeaderboardFilter& filter, int page, int pageSize,
                              const LeaderboardCallback& callback);
    // Every provider's leaderboard of the bound id; the last non-zero answer,
    // 0 when all answered 0.
    virtual int SubmitScore(int64_t score);
    // The largest best score over the providers, never below 0.
    virtual int64_t GetBestScore() const;

    SocialLeaderboard* GetBound() const { return bound; }
    void Bind(SocialLeaderboard* leaderboard) { bound = leaderboard; }

private:
    SocialNetworkManager* manager;
    SocialLeaderboard* bound = nullptr;
    std::string name;
};

} // namespace Pelvane
