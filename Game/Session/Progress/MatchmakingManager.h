// The matchmaking manager as the statistics and achievements see it: hooks
// called before a score is posted to a leaderboard and before an
// achievement is reported, and the setter that takes the game's
// network-choice callback.
//
// On this platform the hooks do nothing (the leaderboards and achievement
// handles do the posting); the callback is kept so that a matchmaking
// provider can pass its events (a text and a kind) to the game.
// Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>

class MatchmakingManager
{
public:
    // Called with an event's text and kind: kind 2 with a text shows the
    // unlock banner for it, kind 0 suspends the game (OnMatchmakingEvent).
    using NetworkChoiceCallback = Pelvane::Delegate2<void, const char*, int32_t>;

    static MatchmakingManager& GetInstance();

    // Before a score is posted to the named board: nothing; answers 0.
    int32_t RequestScores(const char* boardName, int64_t score);
    // Before an achievement is reported: nothing.
    void OnReportAchievement(const char* achievementId);
    // After every change of the leaderboard score lists: nothing.
    void OnLocalScoresChanged();

    void SetNetworkChoiceCallback(const NetworkChoiceCallback& callback);
    const NetworkChoiceCallback& GetNetworkChoiceCallback() const { return m_networkChoice; }

private:
    MatchmakingManager() = default;

    NetworkChoiceCallback m_networkChoice;
};
