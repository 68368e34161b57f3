// Starting the toy versus game: a start asked for before the game task is
// ready waits for it, a finger unlock becomes a toy unlock, an opened URL
// starts it only while no toy game plays, and the game task's hooks reach
// the belt task.
#include "BeltFixture.h"

#include "Game/Toy/KobbletonGame.h"

#include <gtest/gtest.h>

using namespace BeltTesting;
using Strings = std::vector<std::string>;

namespace
{

class KobbletonGameTest : public BeltFixture
{
protected:
    void SetUp() override
    {
        BeltFixture::SetUp();
        InstallKobbletonToyMode();
    }

    void TearDown() override
    {
        if (ConveyorBeltMode* belt = GetConveyorBeltMode())
            delete belt;
        RemoveKobbletonToyMode();
        BeltFixture::TearDown();
    }
};

TEST_F(KobbletonGameTest, ALaunchBeforeTheGameIsReadyWaitsForIt)
{
    StartKobbletonVersusGame(false);
    EXPECT_TRUE(IsKobbletonLaunchRequested());
    EXPECT_EQ(game_work.modeTask, nullptr);
    EXPECT_TRUE(host.calls.empty());

    // The game task's initialisation: ready, then the start asked for.
    ToyModeService& toy = GetToyModeService();
    toy.MarkReady();
    EXPECT_TRUE(IsKobbletonGameReady());
    EXPECT_TRUE(toy.StartGameIfAsked());
    ConveyorBeltMode* belt = GetConveyorBeltMode();
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(belt->GetList(), &TaskList::GetInstance());
    EXPECT_EQ(game_work.gameMode, 7);
    EXPECT_TRUE(game_work.isGamePlaying.Get());
    EXPECT_EQ(game_work.toyVersusState, 1);
    EXPECT_EQ(host.calls, (Strings{"clear playfield 1 0", "begin score", "update hud"})) << "screens kept";
    EXPECT_TRUE(hud->IsEnabled());
    // A first unlock: the counter becomes 1 and the HUD plays the unlock.
    EXPECT_EQ(GetKobbletonUnlockValue(), 1);
    EXPECT_EQ(g_played, (Strings{"hud:redClassic", "hud:kobbletonUnlocked"}));
    EXPECT_EQ(g_trace, (Strings{"turn 1"}));

    // Without a request the game task goes on to its start screens.
    SetKobbletonLaunchRequested(false);
    EXPECT_FALSE(toy.StartGameIfAsked());
}

TEST_F(KobbletonGameTest, AFingerUnlockBecomesAToyUnlockAndTheTaskIsKept)
{
    SetKobbletonGameReady();
    SetKobbletonUnlockValue(3);
    game_work.paused = 1;
    StartKobbletonVersusGame(true);
    EXPECT_EQ(GetKobbletonUnlockValue(), 1);
    EXPECT_EQ(game_work.kobbletonUnlockState.Get(), 1);
    EXPECT_EQ(game_work.paused, 0);
    EXPECT_EQ(host.calls.front(), "clear playfield 1 0");
    EXPECT_EQ(host.calls[1], "clear screens");
    EXPECT_EQ(g_played.back(), "hud:kobbletonUnlocked");
    ConveyorBeltMode* belt = GetConveyorBeltMode();

    // Unlocked again by the toy: the entry animations play, no unlock.
    SetKobbletonUnlockValue(2);
    g_played.clear();
    StartKobbletonVersusGame(false);
    EXPECT_EQ(GetConveyorBeltMode(), belt) << "one task for the run";
    EXPECT_EQ(g_played, (Strings{"hud:useBlueSenseiAnimateIn"}));
}

TEST_F(KobbletonGameTest, AnOpenedUrlStartsTheGameUnlessOneIsPlaying)
{
    SetKobbletonGameReady();
    EXPECT_FALSE(OpenKobbletonUrl("kivastorel://x?other"));
    EXPECT_FALSE(OpenKobbletonUrl(nullptr));
    EXPECT_EQ(game_work.modeTask, nullptr);

    EXPECT_TRUE(OpenKobbletonUrl("kivastorel://x?Kobbleton"));
    EXPECT_TRUE(IsKobbletonLaunchRequested());
    ASSERT_NE(GetConveyorBeltMode(), nullptr);
    EXPECT_EQ(host.calls[1], "clear screens");

    host.calls.clear();
    EXPECT_FALSE(OpenKobbletonUrl("kivastorel://x?Kobbleton")) << "a toy game is playing";
    EXPECT_TRUE(host.calls.empty());

    // Another mode playing: the toy game takes over.
    game_work.gameMode = 3;
    EXPECT_TRUE(OpenKobbletonUrl("kivastorel://x?Kobbleton"));
    EXPECT_EQ(game_work.gameMode, 7);
}

TEST_F(KobbletonGameTest, TheGameOverHookEndsTheTurn)
{
    GetToyModeService().OnGameEnd(1);
    SetKobbletonGameReady();
    StartKobbletonVersusGame(false);
    ConveyorBeltMode* belt = GetConveyorBeltMode();
    ASSERT_NE(belt, nullptr);
    belt->SetPhase(ConveyorBeltPhaseRunning);
    GetToyModeService().OnGameEnd(1);
    EXPECT_EQ(belt->GetPhase(), ConveyorBeltPhaseTurnOver);
}

} // namespace
