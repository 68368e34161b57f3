// The score board: the task that holds the scores of up to three players
// (0 the single player, 1 red and 2 blue in the versus modes), passes every
// change through the module's score filter, gives a miss back at each step
// of points, keeps the statistics of the points and tells listeners about
// every change.
//
// Points enter the game only through ScoreTask::AddScore. One score task is
// made by the application services' CreateSessionTasks, added to the task
// list and kept in game_work.scoreBoard for the program's life; between
// games it is reset, not remade. The score filter and the score-changed
// event belong to the module, not to one task: power-ups and the arcade
// multiplier board install their filters and put the default back with an
// empty delegate; the last install wins.
//
// The HUD's miss crosses are reached through a small interface
// (IMissCrossDisplay) whose default records each call in a log a test can
// read. Player 1's points asked to go to the opponent leave as the online
// versus combo message through the wave service.
//
// Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Event.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/App/Hud/HudComponents.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <string>
#include <vector>

// The in-game HUD's miss crosses.
class IMissCrossDisplay
{
public:
    virtual ~IMissCrossDisplay() = default;
    // Action 0 crosses cross number misses of the player, action 1 plays
    // cross number misses + 1 back ("uncross"); gameMode is the running mode.
    virtual void SetMissCross(int32_t gameMode, int32_t player, int32_t action, int32_t misses) = 0;
};

class ScoreTask : public Task
{
public:
    static constexpr int32_t kPlayers = 3;
    // The points between two extra lives when the fruit list gives none.
    static constexpr int32_t kDefaultNewLifeAt = 100;

    // One score-changed listener: (old score, new score, player).
    using ScoreChangedEvent = Pelvane::Event3<int, int, int>;
    // The score filter: the points as asked, in; the points to add, out.
    using ScoreFilter = Pelvane::Delegate1<int, int>;

    struct Player
    {
        // The real score.
        int32_t score = 0;
        // The score as shown; the HUD counts it towards score.
        float displayed = 0.0f;
        // The next display update jumps the shown score to the real one.
        uint8_t snapDisplay = 1;
        // "scoreTextP0" to "scoreTextP2": the whole number the HUD shows.
        Pelvane::RegisteredVarHandle<int> text;
    };

    // What CheckNewBest finds.
    struct NewBest
    {
        // Player 0's score is above the stored best, which is not 0.
        bool beatsStoredBest = false;
        // The mode keeps no best (a mode above 7) or there is no save data.
        bool noRecord = false;
    };

    // Publishes "scoreTextP0", "scoreTextP1", "scoreTextP2" and
    // "scoreTextHighScore", each 0.
    ScoreTask();
    ~ScoreTask() override;

    // The score display, once the mode's HUD screen is loaded: each shown
    // score counts toward the real one (a rise by at most 0.3 a frame, 3 in
    // arcade, times player 0's two-player classic multiplier; a fall
    // uncapped), "getFruit" plays on the HUD when a whole number is gained;
    // in the single-player modes the best-score texts show from a stored
    // best on and "changeColour" plays once a game when the player reaches
    // it. dt is not used. The board stays for the program's life: true.
    bool Update(float dt) override;

    // Adds points to a player (0 to 2; any other index changes nothing):
    // the local versus modes ignore points while no game is played; the
    // two-player classic mode multiplies gains by the player's multiplier;
    // the others stop at 0 (but online versus) and give a miss back each
    // time the score passes a multiple of the fruit list's "new_life_at".
    // The listeners hear of every change; points with the bonus flag count
    // as bonus points; countStatistics adds them to the "all" statistic for
    // players 0 and 1; sendToOpponent tells the opponent of player 1's
    // points.
    void AddScore(int32_t points, int32_t player, bool countStatistics, bool sendToOpponent, bool bonus);
    // Sets one player's score, or every player's for a negative index; a
    // value of 0 also clears the bonus points and the double tracking. No
    // listener is told and the display is left alone.
    void SetScore(int32_t value, int32_t player);
    // Every score and shown score to 0, the bonus points and the double
    // tracking cleared.
    void Reset();
    // A game starts: the display snaps, the scores reset, the best may be
    // reached again, and in the single-player modes the HUD's best-score
    // text plays "resetColour" when it has a "changeColour".
    void BeginGame();

    int32_t GetScore(int32_t player) const;
    int32_t GetBonusPoints() const { return bonusPoints; }
    // The stored best of the current mode; 0 for a mode above 7 or without
    // save data.
    int32_t GetBest() const;
    // Stores value as the current mode's best when it is higher than the
    // stored one (modes 0 to 7 with save data); answers whether it stored.
    bool SetBestIfHigher(int32_t value);
    NewBest CheckNewBest() const;
    // 0 when players 1 and 2 are level, else the one leading.
    int32_t GetLeader() const;

    // Two-player classic: the player's score in steps of 250 less three per
    // miss; elsewhere the player's misses.
    int32_t GetVersusStanding(int32_t player) const;
    // Two-player classic: 10 less half the player's standing lead, at least
    // 5 and without upper bound; elsewhere 1.
    int32_t GetVersusClassicMultiplier(int32_t player) const;

    // An empty delegate puts the default filter back: in arcade, gains are
    // multiplied by the power-ups' two gain multipliers and the rest by
    // their two loss multipliers; other modes pass the points unchanged.
    static void SetScoreFilter(const ScoreFilter& filter);
    static ScoreFilter& GetScoreFilter();
    static ScoreChangedEvent& GetScoreChangedEvent();

    // The neighbour; null puts the recording default back.
    static void SetMissCrossDisplay(IMissCrossDisplay* display);
    // What the default was asked, one line a call (the latest calls, at
    // most 4096): "SetMissCross <mode> <player> <action> <misses>".
    static const std::vector<std::string>& GetNeighbourLog();
    static void ClearNeighbourLog();

    Player players[kPlayers];
    // "scoreTextHighScore".
    Pelvane::RegisteredVarHandle<int> highScoreVar;
    // The best score as shown.
    int32_t shownBest = 0;
    // Set once a game when the player reaches the stored best.
    uint8_t bestReached = 0;
    // The sum of the points added with the bonus flag.
    int32_t bonusPoints = 0;

private:
    static bool ValidPlayer(int32_t player) { return player >= 0 && player < kPlayers; }
    // The classic-family rule: one miss back, its cross played back and
    // the "extra-life" sound.
    void GiveExtraLife(int32_t player);
    // Shows or hides a best-score component when its state differs.
    static void ShowBest(HudComponent& component, bool show);

    // The HUD screen and its best-score text and value.
    HudComponent hudScreen{""};
    HudComponent bestScoreText{"top.leftSide.bestScoreText"};
    HudComponent bestScoreValue{"top.leftSide.bestScoreValue"};
};
