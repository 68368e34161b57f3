// The matchmaking manager: the texts of the game-network chooser and the
// hooks the game calls around scores, achievements, the network preference
// and rematches, with the network-choice callback the achievements set.
//
// On this platform the hooks do nothing (the leaderboards and achievement
// handles do the posting, the games network's own screens do the
// matchmaking); the callback is kept so that a matchmaking provider can pass
// its events (a text and a kind) to the game. The manager's scrolling list
// is never switched on, so it never shows, is never drawn and takes no
// touch. Main thread only.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>
#include <map>
#include <string>

class MatchmakingManager
{
public:
    // Called with an event's text and kind: kind 2 with a text shows the
    // unlock banner for it, kind 0 suspends the game (OnMatchmakingEvent).
    using NetworkChoiceCallback = Pelvane::Delegate2<void, const char*, int32_t>;

    // The text ids (the start-up gives slots 0 to 10 the game's texts).
    enum TextId : int32_t
    {
        kOk = 0,
        kNetworkError = 1,
        kServersUnreachable = 2,
        kPleaseChoose = 3,
        kGamesNetwork = 4,
        kOtherNetwork = 5,
        kWhichNetwork = 6,
        kStillConnecting = 7,
        kNotConnectedYet = 8,
        kConnectionFailed = 9,
        kNeedsConnection = 10,
        kParentalControls = 11,
        kTextCount = 12,
    };

    static MatchmakingManager& GetInstance();

    // The text of id; empty for an id the table lacks.
    const char* GetText(int32_t id) const;
    // Null is taken as empty.
    void SetText(int32_t id, const char* text);
    // Back to the state of a new manager (the game's shutdown releases it).
    void Release();

    // Hooks that do nothing here.
    // Before a score is posted to the named board: answers 0.
    int32_t RequestScores(const char* boardName, int64_t score);
    // Before an achievement is reported: answers 0.
    int32_t OnReportAchievement(const char* achievementId);
    // After a change of a leaderboard score list.
    void OnLocalScoresChanged();
    // The preferred game network changed.
    void OnNetworkPreferenceChanged(bool enabled);
    // A rematch was asked by this player, or by the other.
    void OnRematchRequested();
    void OnRematchOffered();

    // The chooser list: never switched on here.
    bool IsListShowing() const { return listShowing && listActive; }
    // A touch began or moved, or ended, at (x, y): the list takes it only
    // while it shows. Answers whether it took the touch.
    bool OnTouch(float x, float y);
    bool OnTouchEnded(float x, float y);

    void SetNetworkChoiceCallback(const NetworkChoiceCallback& callback);
    const NetworkChoiceCallback& GetNetworkChoiceCallback() const { return m_networkChoice; }

private:
    MatchmakingManager();
    void FillDefaultTexts();

    NetworkChoiceCallback m_networkChoice;
    std::map<int32_t, std::string> m_texts;
    bool listShowing = false;
    bool listActive = false;
};
