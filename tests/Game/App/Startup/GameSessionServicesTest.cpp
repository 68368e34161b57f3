// The application's services to the session: the session tasks, the score
// calls answered by the score board and the misses the HUD's crosses show
// (the crosses' animations on a real HUD screen: GameScreensTest).
#include "Game/App/Startup/GameSessionServices.h"

#include "Core/Strings/StringHash.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Game/App/Text/GameLanguage.h"
#include "Game/App/Text/GameText.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/PreloadTasks.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/DrumRollTask.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace
{

TEST(GameSessionServices, MissChangesCrossAndUncrossEveryStepForTheirPlayerOnly)
{
    game_work.Reset();
    game_work.gameMode = 5;
    GameSessionServices app;
    SetGameAppServices(&app);

    // A jump of several misses crosses every cross on the way.
    SetMisses(3, 1);
    EXPECT_EQ(app.CountCrossed(1), 3);
    EXPECT_EQ(app.CountCrossed(2), 0);
    SetMisses(2, 1);
    EXPECT_EQ(app.CountCrossed(1), 2);
    SetMisses(1, 2);
    EXPECT_EQ(app.CountCrossed(2), 1);
    // A new game's reset of every player clears every cross.
    SetMisses(0, -1);
    EXPECT_EQ(app.CountCrossed(1), 0);
    EXPECT_EQ(app.CountCrossed(2), 0);

    SetGameAppServices(nullptr);
    game_work.Reset();
}

TEST(GameSessionServices, ScoreCallsGoToTheScoreBoard)
{
    game_work.Reset();
    GameSessionServices app;
    // Before the board exists a score is 0 and nothing is kept.
    app.AddScore(5, 0, 1, 0, false);
    EXPECT_EQ(app.GetScore(0), 0);
    EXPECT_EQ(app.GetBaseScore(0), 0);

    TaskList list;
    SaveData save;
    game_work.saveData = &save;
    ASSERT_TRUE(app.CreateSessionTasks(list));
    ASSERT_NE(game_work.scoreBoard, nullptr);
    EXPECT_TRUE(list.Contains(game_work.scoreBoard));
    game_work.gameMode = 2;
    // A sliced fruit (statistics, bonus from a consumable) and an arcade
    // bomb (no statistics): the session's flags are the board's.
    app.AddScore(8, 0, 1, 0, true);
    app.AddScore(-10, 0, 0, 0, false);
    app.AddScore(3, 1, 0, 0, false);
    EXPECT_EQ(app.GetScore(0), 0);
    EXPECT_EQ(app.GetScore(1), 3);
    EXPECT_EQ(app.GetBaseScore(0), 8);
    EXPECT_EQ(save.GetValue("all"), 8);
    app.ResetScore();
    EXPECT_EQ(app.GetScore(1), 0);
    EXPECT_EQ(app.GetBaseScore(0), 0);

    app.DestroySessionTasks();
    EXPECT_EQ(game_work.scoreBoard, nullptr);
    list.DeleteAll();
    game_work.Reset();
}

TEST(GameSessionServices, ExtraLifeTakesTheCrossBackAndTheNextMissCrossesItAgain)
{
    game_work.Reset();
    GameSessionServices app;
    SetGameAppServices(&app);
    TaskList list;
    ASSERT_TRUE(app.CreateSessionTasks(list));
    game_work.isGamePlaying.Set(true);
    ScoreTask::ClearNeighbourLog();

    SetMisses(2, 0);
    EXPECT_EQ(app.CountCrossed(0), 2);
    app.AddScore(95, 0, 0, 0, false);
    app.AddScore(10, 0, 0, 0, false);
    EXPECT_EQ(GetMisses(0), 1);
    EXPECT_EQ(app.CountCrossed(0), 1);
    // The stand-in showed it: the recording default heard nothing.
    EXPECT_TRUE(ScoreTask::GetNeighbourLog().empty());
    SetMisses(2, 0);
    EXPECT_EQ(app.CountCrossed(0), 2);

    // Taken down, the crosses of a later board go to the recording default.
    app.DestroySessionTasks();
    SetGameAppServices(nullptr);
    ScoreTask later;
    game_work.misses[0] = 1;
    later.AddScore(100, 0, false, false, false);
    EXPECT_EQ(ScoreTask::GetNeighbourLog(), (std::vector<std::string>{"SetMissCross 0 0 1 0"}));
    ScoreTask::ClearNeighbourLog();
    list.DeleteAll();
    game_work.Reset();
}

// No data is mounted here: the preloads find nothing and leave at once.
TEST(GameSessionServices, MakesTheSessionTasksOnceAndTakesThemDown)
{
    game_work.Reset();
    GameSessionServices app;
    TaskList list;
    ASSERT_TRUE(app.CreateSessionTasks(list));
    EXPECT_EQ(list.GetCount(), 13u);
    for (Task* kept : {static_cast<Task*>(game_work.scoreBoard), game_work.timerTask, game_work.multiplierBoard,
                       game_work.powerUpMeters, game_work.versusBombLauncher, game_work.drumRollTask, game_work.toyStoreBasket, game_work.musicTask,
                       game_work.prizeProgress, game_work.starfruitBonusTask,
                       static_cast<Task*>(CoinFlyTask::Find())})
        EXPECT_TRUE(list.Contains(kept));
    EXPECT_TRUE(RunDrumRollCommand("Stop"));
    Pelvane::RegisteredVarRef board("multiplierBoardTotal");
    Pelvane::RegisteredVarRef basket("toyStoreBasketTotalPrice");
    Pelvane::RegisteredVarRef earned("starfruit_earned");
    Pelvane::RegisteredVarRef wins("vsWinsP1");
    EXPECT_TRUE(wins.Resolve());
    EXPECT_TRUE(board.Resolve());
    EXPECT_TRUE(basket.Resolve());
    EXPECT_TRUE(earned.Resolve());

    // The preloads leave after one update; a later start makes nothing new.
    list.Update(1.0f / 60.0f);
    EXPECT_EQ(list.GetCount(), 11u);
    Task* drumRoll = game_work.drumRollTask;
    ScoreTask* scoreBoard = game_work.scoreBoard;
    ASSERT_TRUE(app.CreateSessionTasks(list));
    EXPECT_EQ(list.GetCount(), 11u);
    EXPECT_EQ(game_work.drumRollTask, drumRoll);
    EXPECT_EQ(game_work.scoreBoard, scoreBoard);

    app.DestroySessionTasks();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(game_work.scoreBoard, nullptr);
    EXPECT_EQ(game_work.timerTask, nullptr);
    EXPECT_EQ(game_work.multiplierBoard, nullptr);
    EXPECT_EQ(game_work.powerUpMeters, nullptr);
    EXPECT_EQ(game_work.versusBombLauncher, nullptr);
    EXPECT_FALSE(wins.Resolve());
    EXPECT_EQ(game_work.drumRollTask, nullptr);
    EXPECT_EQ(game_work.toyStoreBasket, nullptr);
    EXPECT_EQ(game_work.musicTask, nullptr);
    EXPECT_EQ(game_work.prizeProgress, nullptr);
    EXPECT_EQ(game_work.starfruitBonusTask, nullptr);
    EXPECT_EQ(CoinFlyTask::Find(), nullptr);
    EXPECT_FALSE(board.Resolve());
    EXPECT_FALSE(basket.Resolve());
    EXPECT_FALSE(earned.Resolve());
    EXPECT_EQ(TexturePreloadTask::GetPinnedCount(), 0u);

    // Taken down, the next start makes them all afresh.
    ASSERT_TRUE(app.CreateSessionTasks(list));
    EXPECT_EQ(list.GetCount(), 13u);
    app.DestroySessionTasks();
    list.DeleteAll();
    game_work.Reset();
}

// The session's texts (fruit titles, achievements) come from the game's
// text tables: the build's English ones here.
TEST(GameSessionServices, TextsComeFromTheGameTextTables)
{
    GameSessionServices app;
    EXPECT_STREQ(app.GetText("FRUIT_APPLE_SINGULAR", 0), "STRING NOT FOUND"); // nothing loaded

    auto* data = new Pelvane::NativeFileSystem();
    data->SetRoot(PELVANE_BINARY_DIR "/data", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(data, Pelvane::HashString("standintexts", 12), 100);
    GameText::Load(GameLanguage::EnglishUS);
    const char* apple = app.GetText("FRUIT_APPLE_SINGULAR", 0);
    EXPECT_EQ(apple, GameText::Get("FRUIT_APPLE_SINGULAR", 0));
    EXPECT_STRNE(apple, "STRING NOT FOUND");
    EXPECT_STREQ(app.GetText("FRUIT_APPLE_SINGULAR", 3), "STRING NOT FOUND");
    EXPECT_STREQ(app.GetText("NO_SUCH_KEY_ANYWHERE", 0), "STRING NOT FOUND");
    GameText::Unload();
    Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
}

} // namespace
