// The arcade end-of-game controller: waits for the power-ups to end, throws
// the finale, waits for the field to empty, shows the bonus board with up to
// three bonus rows, sends the bonus total as stars flying into the score
// corner (each star adds its value to the score, every third sets off
// fireworks), holds 3 s, then records the end of the game.
//
// While it runs the application may not pause on suspend: it clears
// game_work.pauseAllowed when made and sets it again however it ends (run
// to its end, taken out by a broadcast of mode 2, or deleted at shutdown).
// The board's registered variables ("arcadeBonusText0..2",
// "arcadeBonusScore0..2", "arcadeBonusScoreTotal") are published by the
// first controller made and kept until the program ends.
// Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Menus/Results/CoinFly.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/BonusAwards.h"
#include "Render/Device/Texture.h"

#include <cstdint>

namespace KestUI
{
class Component;
}

// The bonus board's rows and total.
struct ArcadeBoardVariables
{
    static constexpr int32_t kRows = 3;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> rowText[kRows];
    Pelvane::RegisteredVarHandle<int> rowScore[kRows];
    Pelvane::SmartPtr<Pelvane::Texture> rowIcon[kRows];
    Pelvane::RegisteredVarHandle<int> total;
};
// Published on the first call; the same record afterwards.
ArcadeBoardVariables& GetArcadeBoardVariables();

class ArcadeResultsTask : public Task, public BonusAwardListener
{
public:
    enum State : int32_t
    {
        kFinalePending = 0,
        kWaitingForEmptyField = 1,
        kAwarding = 2,
        kLaunchingStars = 3,
        kStarsFlying = 4,
        kHolding = 5,
    };
    static constexpr float kHoldSeconds = 3.0f;
    static constexpr int32_t kStarValue = 6;
    static constexpr int32_t kFirstStarCounter = 3;

    // State 0, pause on suspend refused, the board preloaded, the total 0.
    ArcadeResultsTask();
    // Pause on suspend allowed again; coins still flying here dropped.
    ~ArcadeResultsTask() override;

    // One state a call; false once the hold is over (the end recorded).
    bool Update(float dt) override;
    // Leaves on mode 2.
    bool HandleEvent(int32_t mode) override;

    // A bonus row: its points, text and icon; the total grows by points.
    void OnBonusAwarded(const Pelvane::Colour& colour, const Pelvane::SmartPtr<Pelvane::Texture>& icon,
                        const char* text, int32_t points) override;
    // A star arrived: the remaining bonus falls and the score grows by its
    // value; every third star sets off fireworks (right, left, centre).
    void OnStarArrived(CoinFly* star);

    int32_t GetState() const { return state; }
    int32_t GetRemainingBonus() const { return remainingBonus; }
    int32_t GetStarCounter() const { return starCounter; }
    int32_t GetRowCount() const { return rowCounter; }
    float GetHoldTimer() const { return holdTimer; }

private:
    void Award();
    // The board's first `rows` bonus rows on, the others off; its "no bonus"
    // line on exactly when rows is 0.
    static void ShowAwardedRows(KestUI::Component* board, int32_t rows);
    void LaunchStars();
    void Fireworks(int32_t newCounter);
    void Finish();

    int32_t state = kFinalePending;
    int32_t rowCounter = 0;
    int32_t starCounter = 0;
    int32_t remainingBonus = 0;
    bool totalSeenPlaying = false;
    float holdTimer = 0.0f;
    KestUI::Component* board = nullptr;
};
