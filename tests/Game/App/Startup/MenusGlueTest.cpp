// The application's side of the menus: once installed, a game's end gets
// its mode's controller, the start-up makes the one consumable counter
// task, and the controllers read and add through the score board; removed,
// the defaults are back.
#include "Game/App/Startup/MenusGlue.h"

#include "Game/App/Hud/ScoreTask.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/App/Flow/GameFlow.h"
#include "Game/Menus/Results/ArcadeResultsTask.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "Game/Menus/Results/ResultsTask.h"
#include "Game/Menus/Results/StarfruitBonusTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/WaveHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace
{

// Calls the menus' functions the way the game does, through the shared tables and the results
// host, and looks for their effects in the task list and game_work. Both belong to the whole
// process, so each test starts and ends with them cleared. InstallMenus comes after that clearing,
// and RemoveMenus comes before the clearing at the end.
class MenusGlueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Tasks go before game_work is reset, because deleting a task can clear its pointer there,
        // as the counter task's deletion does.
        TaskList::GetInstance().DeleteAll();
        game_work.Reset();
        InstallMenus();
    }
    void TearDown() override
    {
        RemoveMenus();
        TaskList::GetInstance().DeleteAll();
        game_work.Reset();
    }
};

TEST_F(MenusGlueTest, AGamesEndGetsTheControllerOfItsMode)
{
    // The caller owns the task it gets, so the test has to free it.
    std::unique_ptr<Task> arcade(GetMenuServices().CreateResultsTask(2));
    ASSERT_NE(arcade, nullptr);
    const Task& made = *arcade;
    // typeid compares the exact dynamic type: a base class or a further derived controller would
    // fail.
    EXPECT_EQ(typeid(made), typeid(ArcadeResultsTask));
    arcade.reset();
    RemoveMenus();
    EXPECT_EQ(GetMenuServices().CreateResultsTask(0), nullptr);
}

TEST_F(MenusGlueTest, TheStartUpMakesOneCounterTaskInTheListAndGameWork)
{
    GetMenuSetup().CreateConsumableCounters();
    ConsumableCounterTask* counters = GetConsumableCounterTask();
    ASSERT_NE(counters, nullptr);
    EXPECT_TRUE(TaskList::GetInstance().Contains(counters));
    // A second call has to find the existing task: the pointer stays the same and the list still
    // holds one.
    GetMenuSetup().CreateConsumableCounters();
    EXPECT_EQ(GetConsumableCounterTask(), counters);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 1u);
    // The shutdown's deletion of every task leaves no pointer behind.
    TaskList::GetInstance().DeleteAll();
    EXPECT_EQ(game_work.consumableCounter, nullptr);
}

TEST_F(MenusGlueTest, TheGameFeedsTheStarfruitCountAndEndsItsCoinsWhenItsTaskExits)
{
    // Without the task every seam does nothing.
    GetWaveHooks().addSlicedStarfruit(5);
    // Amounts given while there is no task are dropped, not saved up: the total below is 48, not
    // 60.
    GetMenuServices().AddStarfruit(7);
    EXPECT_EQ(GetWaveHooks().getStarfruitTotal(), 0);
    GetMenuServices().StopStarfruitBonus();

    auto* bonus = TaskList::GetInstance().Add(new StarfruitBonusTask());
    game_work.starfruitBonusTask = bonus;
    GetWaveHooks().addSlicedStarfruit(5);
    GetWaveHooks().addSlicedStarfruit(3);
    GetMenuServices().AddStarfruit(40);
    // The wave hook feeds the sliced amount (5 + 3 = 8) and the menu service the earned one (40).
    // They are kept apart, and the total adds them to 48.
    EXPECT_EQ(bonus->GetAmount(StarfruitBonusTask::kSliced), 8);
    EXPECT_EQ(bonus->GetAmount(StarfruitBonusTask::kEarned), 40);
    EXPECT_EQ(GetWaveHooks().getStarfruitTotal(), 48);

    // The game flow's reset for a new game.
    GetGameFlowServices().ResetStarfruitBonus();
    EXPECT_EQ(GetWaveHooks().getStarfruitTotal(), 0);

    // The game task exits: the coins in flight land nowhere.
    int32_t arrived = 0;
    // The delegate points at this local object, which points at arrived, so no coin may report
    // after the test returns.
    struct Counter
    {
        void OnArrived(CoinFly*) { ++*count; }
        int32_t* count;
    } counter{&arrived};
    FlyingCoinLaunch launch;
    launch.count = 10;
    launch.valuePerCoin = 2;
    launch.arrival = CoinFly::ArrivalDelegate(&counter, &Counter::OnArrived);
    // The count is the amount to pay out, not the number of coins: 10 at 2 per coin makes 5 coins.
    ASSERT_EQ(LaunchFlyingCoins(launch), 5);
    GetMenuServices().FinishAllCoins();
    GetMenuServices().StopStarfruitBonus();
    EXPECT_EQ(CoinFlyTask::GetInstance().GetCoinCount(), 0u);
    EXPECT_TRUE(bonus->AreObjectsRemoved());
    game_work.frameTime = 1.0f / 60.0f;
    // 120 frames of 1/60 s give any coin left over two seconds in which to report its arrival.
    for (int32_t frame = 0; frame < 120; ++frame)
        TaskList::GetInstance().Update(game_work.frameTime);
    EXPECT_EQ(arrived, 0);
    // Ending the coins and stopping the bonus removes what they show, but both tasks stay in the
    // list.
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 2u) << "the bonus task and the coins' task";
    ResetWaveHooks();
}

TEST_F(MenusGlueTest, TheHostAnswersFromTheScoreBoard)
{
    ResultsHost& host = GetResultsHost();
    // Before a score board and save data are set, the host still has to answer: no new best and a
    // score of 0.
    EXPECT_FALSE(host.CheckNewBest());
    EXPECT_EQ(host.GetScore(0), 0);

    SaveData save;
    game_work.saveData = &save;
    game_work.gameMode = 0;
    save.modeHighScores[0] = 50;
    auto board = std::make_unique<ScoreTask>();
    game_work.scoreBoard = board.get();
    // The 60 points go in as bonus points and beat the saved best of 50 for mode 0, which makes a
    // new best.
    host.AddScore(60, 0);
    EXPECT_EQ(host.GetScore(0), 60);
    EXPECT_EQ(board->GetBonusPoints(), 60);
    EXPECT_TRUE(host.CheckNewBest());
    host.SetScore(40, 2);
    // Index 2 leads with 40 although 60 was added at index 0.
    EXPECT_EQ(host.GetLeader(), 2);
    // The save data and the board are locals of this test, so game_work has to let go of them
    // before TearDown works with it.
    game_work.scoreBoard = nullptr;
    game_work.saveData = nullptr;
}

} // namespace
