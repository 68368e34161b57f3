// The online versus end-of-game controller: sends this player's final score
// to the opponent once the field is empty, waits for the opponent's, then
// decides the match.
//
// The opponent's final score reaches it through AcceptOpponentFinalScore
// (the versus packet handler calls it with the score of the opponent's
// final wave message). A score outside kMinOpponentScore..kMaxOpponentScore
// is refused: it is logged and counts as no message at all. Online versus
// keeps negative totals (a player who throws a bomb pays 250), so the lower
// bound admits any score a real game reaches and refuses only nonsense.
//
// Without the opponent's score 6 s after sending its own, the opponent
// counts as disconnected: no winner is named ("onlineWinner" -1, which the
// HUD shows as a lost connection, neither a win nor a loss), no "mpWins",
// no win or loss statistic and no leaderboard post; the game is still saved
// and the HUD's "hideGameOver" played.
// Main thread only.
#pragma once

#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>

// game_work.versusFlags: this player's final result sent, the opponent's
// final result received. Both are cleared when an online game starts.
constexpr int32_t kVersusFlagFinalSent = kVersusFinishedSent;
constexpr int32_t kVersusFlagOpponentFinal = kVersusOpponentFinished;

// The scores an opponent's final message may carry.
constexpr int32_t kMinOpponentScore = -50000;
constexpr int32_t kMaxOpponentScore = 999999;

// "onlineWinner" after a disconnection.
constexpr int32_t kOnlineWinnerDisconnected = -1;

// Clears both final-result flags (an online game starts).
void ClearVersusFinalFlags();

// The opponent's final score arrived: within the bounds it becomes player
// 2's score and marks the opponent's result received (the first message
// only); outside them it is refused and logged. Answers whether it was
// taken.
bool AcceptOpponentFinalScore(int32_t score);

class OnlineVersusResultsTask : public Task
{
public:
    static constexpr float kOpponentWaitSeconds = 6.0f;

    ~OnlineVersusResultsTask() override;
    // The versus bomb launcher counts the win, "showGameOver" on the HUD,
    // the game's end recorded.
    void OnStart() override;
    // Sends the final score once the field is empty, waits for the
    // opponent's, then decides; false once decided.
    bool Update(float dt) override;
    // Leaves on mode 6.
    bool HandleEvent(int32_t mode) override;

    float GetWaitTimer() const { return waitTimer; }
    bool IsDone() const { return done; }

private:
    void Decide(bool disconnected);

    float waitTimer = 0.0f;
    bool done = false;
    // The score this task sent as this side's final: the opponent decides
    // on it, so this side does too.
    int32_t sentFinal = 0;
    bool finalSentHere = false;
};
