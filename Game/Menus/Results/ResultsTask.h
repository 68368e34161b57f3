// The end-of-game controllers: the task the game task adds to the task list
// when a game ends, chosen by the game mode, and the pieces of the results
// screen they share (the new-best mark, the fruit fact, the versus results'
// variables).
//
// A controller plays the HUD's game-over animation and records the end of
// the game. ResultsTask serves classic, casino and zen (and any other
// value), ends with the HUD's "showGameOver" and leaves on a broadcast of
// mode 0 or 3; LocalVersusResultsTask serves the local two-player and toy
// versus modes and stays until any broadcast takes it out. The arcade and
// online versus controllers have files of their own. A controller that a
// broadcast takes out of the task list is deleted there.
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>

namespace KestUI
{
class Component;
}

// The labels of the "PlayedGame" push event by mode 0 to 7 (casino, 1, has
// the empty label).
const char* GetPlayedGameLabel(int32_t mode);

// The controller of the mode (a new task the caller adds to the task list
// at once; the list deletes it). A game of a mode 0 to 7 not yet reported
// since the last return to the foreground sends "PlayedGame" with the
// mode's label to the push aggregate and is marked reported (not without an
// aggregate). The results screen is loaded without being shown, the host
// offered the opportunity for an advert, and the starfruit counter held.
Task* CreateResultsTask(int32_t mode);

// Sets the results screen's fruit fact for the current mode: the fact text
// in "CurrentFruitFact"; in classic, arcade and zen also the fact panel's
// picture (the fact's own fruit) and the headers' colour.
void ShowFruitFact();


// "resultsScreen.scoreSide.score.newBest" enabled exactly when the score
// board reports a new best; nothing when it is missing.
void ShowNewBestMark();

// "showGameOver" (or the named animation) played on the HUD screen of the
// mode and its descendants; nothing without a HUD screen.
void PlayHudAnimation(const char* name);

// The versus results' registered variables "playerWins", "playerLoses" and
// "onlineWinner" (each 0), published when the program starts and kept until
// it ends.
struct VersusResultVariables
{
    Pelvane::RegisteredVarHandle<int> playerWins;
    Pelvane::RegisteredVarHandle<int> playerLoses;
    Pelvane::RegisteredVarHandle<int> onlineWinner;
};
// Publishes them on the first call; the same record afterwards.
VersusResultVariables& RegisterVersusResultVariables();

// Classic, casino, zen and every other mode.
class ResultsTask : public Task
{
public:
    ~ResultsTask() override;
    // No game plays any more; the new-best mark, the rewarded-video button,
    // "showGameOver" on the HUD, then the game's end recorded, the fruit
    // fact shown, the zen hand's combination and the consumables told.
    void OnStart() override;
    // Stays while "showGameOver" has time left on the HUD screen.
    bool Update(float dt) override;
    // Leaves on modes 0 and 3.
    bool HandleEvent(int32_t mode) override;
};

// The local two-player and toy versus modes (4, 5 and 7).
class LocalVersusResultsTask : public Task
{
public:
    ~LocalVersusResultsTask() override;
    // No game plays any more, the versus bomb launcher counts the win,
    // "showGameOver" on the HUD and the game's end recorded.
    void OnStart() override;
    // Leaves on every mode.
    bool HandleEvent(int32_t mode) override;
};

// Forgets game_work's pointers to a controller that is going away.
void ForgetResultsController(const Task* controller);
