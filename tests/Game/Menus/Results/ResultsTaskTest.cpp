// The end-of-game controllers of every mode: which controller a mode gets,
// the "PlayedGame" report once per return to the foreground, the classic
// controller's end with the HUD's animation, and the deletion of a
// controller that a broadcast takes out of the task list.
#include "Game/Menus/Results/ArcadeResultsTask.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/OnlineVersusResultsTask.h"
#include "Game/Menus/Results/ResultsTask.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/ComboChecker.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "MenusTestSupport.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "support/Fakes/ServiceFakes.h"

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <typeinfo>

namespace
{

using MenusTest::Fixture;

class ResultsTaskTest : public Fixture
{
protected:
    // The push service the game reports to; WithoutAPush takes it away.
    void SetUp() override
    {
        Fixture::SetUp();
        Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        Pelvane::ServiceManager::GetInstance().GetBackend()->AddService(&push);
        push.SetEnabled(true);
    }
    void TearDown() override
    {
        Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        Fixture::TearDown();
    }
    static void WithoutAPush() { Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0"); }

    // Runs the end of a game of the mode as the game task does.
    Task* EndGame(int32_t mode)
    {
        game_work.gameMode = mode;
        return TaskList::GetInstance().Add(CreateResultsTask(mode));
    }
    // A controller made and let go without running.
    static void Drop(Task* controller) { delete controller; }

    ServiceFakes::FakePushService push{"Provider_Push"};
};

TEST_F(ResultsTaskTest, EachModeGetsItsControllerWhichLeavesOnItsModes)
{
    const struct
    {
        int32_t mode;
        const std::type_info& type;
        // The broadcast modes 0 to 7 that take it out, as bits.
        uint32_t leavesOn;
    } cases[] = {
        {0, typeid(ResultsTask), 0x09},
        {1, typeid(ResultsTask), 0x09},
        {2, typeid(ArcadeResultsTask), 0x04},
        {3, typeid(ResultsTask), 0x09},
        {4, typeid(LocalVersusResultsTask), 0xFF},
        {5, typeid(LocalVersusResultsTask), 0xFF},
        {6, typeid(OnlineVersusResultsTask), 0x40},
        {7, typeid(LocalVersusResultsTask), 0xFF},
        {8, typeid(ResultsTask), 0x09},
        {-1, typeid(ResultsTask), 0x09},
    };
    for (const auto& c : cases)
    {
        host.loaded.clear();
        std::unique_ptr<Task> controller(CreateResultsTask(c.mode));
        ASSERT_NE(controller, nullptr) << c.mode;
        EXPECT_EQ(host.loaded, (std::vector<std::string>{"resultsScreen hidden", "advert opportunity"})) << c.mode;
        const Task& made = *controller;
        EXPECT_EQ(typeid(made), c.type) << c.mode;
        uint32_t leaves = 0;
        for (int32_t mode = 0; mode < 8; ++mode)
            leaves |= controller->HandleEvent(mode) ? 1u << mode : 0u;
        EXPECT_EQ(leaves, c.leavesOn) << c.mode;
    }
}

TEST_F(ResultsTaskTest, ACasinoGameReportsPlayedGameWithAnEmptyLabelAndUsesTheClassicController)
{
    game_work.gameMode = 1;
    std::unique_ptr<Task> controller(CreateResultsTask(1));
    const Task& made = *controller;
    EXPECT_EQ(typeid(made), typeid(ResultsTask));
    EXPECT_EQ(GetMenuCalls(), (std::vector<std::string>{"PushEvent PlayedGame "}));
    EXPECT_EQ(game_work.playedGame[1], 1);
    // The results screen is loaded, not shown; then it is an opportunity
    // for an advert.
    EXPECT_EQ(host.loaded, (std::vector<std::string>{"resultsScreen hidden", "advert opportunity"}));
}

TEST_F(ResultsTaskTest, EachModeReportsPlayedGameOnceUntilTheNextReturnToTheForeground)
{
    const char* labels[] = {"Classic", "", "Arcade", "Zen", "VSZen", "VSClassic", "VSP2P", "VSKobbleton"};
    for (int32_t mode = 0; mode < 8; ++mode)
    {
        Drop(CreateResultsTask(mode));
        Drop(CreateResultsTask(mode));
        const std::vector<std::string>& calls = GetMenuCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "PushEvent PlayedGame " + std::string(labels[mode])), 1)
            << mode;
    }
    // Modes past the table report nothing.
    Drop(CreateResultsTask(8));
    EXPECT_EQ(CountLogged("PushEvent"), 8u);

    // What the application does when it comes back to the foreground.
    for (uint8_t& played : game_work.playedGame)
        played = 0;
    Drop(CreateResultsTask(3));
    EXPECT_EQ(CountLogged("PushEvent PlayedGame Zen"), 2u);
}

TEST_F(ResultsTaskTest, WithoutAPushAggregateTheModeStaysUnreportedAndTriesAgain)
{
    WithoutAPush();
    Drop(CreateResultsTask(3));
    EXPECT_EQ(game_work.playedGame[3], 0);
    Pelvane::ServiceManager::GetInstance().GetBackend()->AddService(&push);
    push.SetEnabled(true);
    Drop(CreateResultsTask(3));
    EXPECT_EQ(game_work.playedGame[3], 1);
    EXPECT_EQ(CountLogged("PushEvent PlayedGame Zen"), 1u);
}

TEST_F(ResultsTaskTest, TheControllerHoldsTheStarfruitCounter)
{
    game_work.consumableCounter = TaskList::GetInstance().Add(new ConsumableCounterTask());
    Drop(CreateResultsTask(0));
    EXPECT_TRUE(GetConsumableCounterTask()->GetCounter(ConsumableCounterTask::kStarfruitCounter).hold);
}

TEST_F(ResultsTaskTest, TheClassicControllerEndsWithTheHudsGameOverAnimation)
{
    host.hud = Add("ingameHudClassicScreen");
    KestUI::Component* panel = Add("ingameHudClassicScreen.top");
    AddAnimation(panel, "showGameOver", 1000);
    KestUI::Component* newBest = Add("resultsScreen.scoreSide.score.newBest");
    newBest->SetEnabled(false);
    host.newBest = true;
    game_work.isGamePlaying.Set(true);

    Task* controller = EndGame(0);
    EXPECT_FALSE(game_work.isGamePlaying.Get());
    EXPECT_TRUE(newBest->GetEnabledValue());
    EXPECT_TRUE(Playing(panel, "showGameOver"));
    EXPECT_TRUE(Logged("RefreshRewardedVideo"));
    EXPECT_TRUE(Logged("ConsumablesGameEnd"));

    // It stays while the animation has time left, over the whole HUD.
    TaskList& tasks = TaskList::GetInstance();
    tasks.Update(0.1f);
    EXPECT_TRUE(tasks.Contains(controller));
    panel->UpdateAnimations(0.6f);
    tasks.Update(0.1f);
    EXPECT_TRUE(tasks.Contains(controller));
    panel->UpdateAnimations(0.6f);
    tasks.Update(0.1f);
    EXPECT_EQ(tasks.GetCount(), 0u);
}

TEST_F(ResultsTaskTest, NoNewBestHidesTheMarkAndNoHudEndsAtOnce)
{
    KestUI::Component* newBest = Add("resultsScreen.scoreSide.score.newBest");
    host.newBest = false;
    EndGame(3);
    EXPECT_FALSE(newBest->GetEnabledValue());
    TaskList::GetInstance().Update(0.1f);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);
}

TEST_F(ResultsTaskTest, ABroadcastDeletesTheControllersItTakesOutAndGameWorkForgetsThem)
{
    // The local versus controller stays until a broadcast; before the fault
    // was mended it was then unlinked and never deleted (the leak checker
    // catches that). Its start counts the game's win.
    struct CountingMenus : MenuServices
    {
        void CountVersusWin() override { ++wins; }
        int wins = 0;
    } menus;
    SetMenuServices(&menus);
    Task* local = EndGame(5);
    SetMenuServices(nullptr);
    EXPECT_EQ(menus.wins, 1);
    game_work.resultsController = local;
    TaskList& tasks = TaskList::GetInstance();
    tasks.Update(0.1f);
    EXPECT_TRUE(tasks.Contains(local));
    tasks.Broadcast(0);
    EXPECT_EQ(tasks.GetCount(), 0u);
    EXPECT_EQ(game_work.resultsController, nullptr);
}

TEST_F(ResultsTaskTest, TheFruitFactColoursTheFactPanelsHeaderAndTheModesOwn)
{
    // Without fruit types the fact is empty and its colour black: enough to
    // see which header each mode colours. The fact panel (the classic page)
    // is the one the results show in every mode with a fact.
    const char* headers[] = {
        "resultsScreen.infoBox.classicFruitFact.fruitFactHeader",
        "resultsScreen.infoBox.arcadeResults.fruitFactHeader",
        "resultsScreen.infoBox.zenFruitPoker.fruitFactHeader",
    };
    Add("resultsScreen.infoBox.classicFruitFact");
    Add("resultsScreen.infoBox.arcadeResults");
    Add("resultsScreen.infoBox.zenFruitPoker");
    KestUI::ComponentVisual* header[3] = {
        AddAs<KestUI::ComponentVisual>("resultsScreen.infoBox.classicFruitFact", "fruitFactHeader"),
        AddAs<KestUI::ComponentVisual>("resultsScreen.infoBox.arcadeResults", "fruitFactHeader"),
        AddAs<KestUI::ComponentVisual>("resultsScreen.infoBox.zenFruitPoker", "fruitFactHeader"),
    };
    const struct
    {
        int32_t mode;
        // The headers coloured, as bits.
        uint32_t coloured;
    } cases[] = {{0, 0x1}, {1, 0}, {2, 0x3}, {3, 0x5}, {5, 0}};
    for (const auto& c : cases)
    {
        for (KestUI::ComponentVisual* each : header)
            each->SetColour(Pelvane::Colour::White);
        game_work.currentFruitFact.Set(Pelvane::AsciiString("old"));
        game_work.gameMode = c.mode;
        ShowFruitFact();
        EXPECT_STREQ(game_work.currentFruitFact.Get().CStr(), "") << c.mode;
        for (int32_t i = 0; i < 3; ++i)
        {
            const bool coloured = (c.coloured >> i & 1u) != 0;
            const Pelvane::Colour expected = coloured ? Pelvane::Colour::Black : Pelvane::Colour::White;
            EXPECT_EQ(header[i]->GetColour().r, expected.r) << c.mode << " " << headers[i];
        }
    }
}

TEST_F(ResultsTaskTest, ZenTakesTheFactsFruitFromTheGamesBestHand)
{
    SaveData save;
    save.bestComboCount = 3;
    save.bestComboTypes[0] = 4;
    save.bestComboTypes[1] = 2;
    save.bestComboTypes[2] = 2;
    game_work.saveData = &save;
    game_work.gameMode = 3;
    ShowFruitFact();
    EXPECT_TRUE(Logged("EvaluateHand 3 2"));
    game_work.gameMode = 0;
    ClearMenuCalls();
    ShowFruitFact();
    EXPECT_EQ(CountLogged("EvaluateHand"), 0u);
    game_work.saveData = nullptr;
}

} // namespace
