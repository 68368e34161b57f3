// The results screen's counter and effect commands: holding and releasing
// the top bar's counters, starting the starfruit count, the starfruit that
// flies from the results to the top bar's counter (8 first with impacts,
// the rest without) and counts in as it arrives, its cleanup, and the bomb
// flash.
#include "Game/App/Commands/CounterCommands.h"

#include "Core/Strings/StringHash.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/StarfruitBonusTask.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Pelvane::AsciiString;
using Arguments = std::vector<AsciiString>;

// The length comes from strlen, so the terminator is not part of the hash. The coins hand back
// their effects as hashes, which is why the tests hash the expected name instead of comparing
// texts.
uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

class CounterCommandsTest : public testing::Test
{
protected:
    // The session is reset and the UI manager restarted before the two tasks are added, so each
    // test begins with fresh tasks and an empty component tree. The two getters are called only
    // once game_work holds the tasks.
    void SetUp() override
    {
        ResetGameSession();
        ui.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        ui.Init(config, "~iPad");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test walks the tree
        // from a null root. TearDown still runs.
        ASSERT_NE(ui.GetRoot(), nullptr);
        TaskList& tasks = TaskList::GetInstance();
        game_work.consumableCounter = tasks.Add(new ConsumableCounterTask());
        game_work.starfruitBonusTask = tasks.Add(new StarfruitBonusTask());
        counters = GetConsumableCounterTask();
        bonus = GetStarfruitBonusTask();
        // Frames hands this same value to every update, so one frame stands for about a sixtieth
        // of a second in all the tests below.
        game_work.frameTime = SmoothFrameTime(1.0f / 60.0f);
    }

    void TearDown() override
    {
        ResetGameSession();
        ui.Shutdown();
    }

    // A visual component at the dotted path, screens and parents made.
    void AddVisual(const char* path)
    {
        KestUI::Component* parent = ui.GetRoot();
        std::string rest = path;
        // The loop has no condition of its own and ends at the break. For "topBar.starfruitBar"
        // the first pass takes "topBar" and keeps "starfruitBar"; the second finds no dot, so
        // substr(0, npos) takes the whole rest.
        for (size_t dot = rest.find('.');; dot = rest.find('.'))
        {
            const std::string name = rest.substr(0, dot);
            // A child that is already there is reused, so two paths with the same beginning share
            // their parents and nothing is made twice.
            KestUI::Component* child = parent->FindChild(AsciiString(name.c_str()));
            if (child == nullptr)
            {
                // Only a child of the root becomes a screen; everything deeper is a visual. The
                // cast gives both branches of the conditional the common type Component*.
                child = parent == ui.GetRoot() ? static_cast<KestUI::Component*>(new KestUI::ComponentScreen())
                                                : new KestUI::ComponentVisual();
                child->SetName(AsciiString(name.c_str()));
                parent->AddChild(child);
            }
            parent = child;
            // Leaving here is what ends the walk. Without it dot + 1 would wrap from npos to 0,
            // rest would stay as it is, and the last name would be nested under itself for ever.
            if (dot == std::string::npos)
                break;
            rest = rest.substr(dot + 1);
        }
    }

    // The flight needs both of these: the results text it leaves from and the top bar button it
    // flies to. A test that makes only one of them gets no flight.
    void AddStarfruitPoints()
    {
        AddVisual("resultsScreen.scoreSide.starFruit.starfruitText");
        AddVisual("topBar.starfruitBar.starfruitCounter.starfruitButton");
    }

    // Updates the whole task list, not just the counters, so flying coins, the bonus count and the
    // counters all advance together by the same frame time.
    static void Frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            TaskList::GetInstance().Update(game_work.frameTime);
    }

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    // Borrowed pointers to the tasks SetUp added. The fixture never deletes them, and they must
    // not be used once the session has been reset.
    ConsumableCounterTask* counters = nullptr;
    StarfruitBonusTask* bonus = nullptr;
};

// The run argument releases a counter when it is "true" in any case or when it is left out. Any
// other text holds it, the empty text included: {"peach_time", ""} holds while {"bomb_deflect"}
// alone releases.
TEST_F(CounterCommandsTest, StartCounterHoldsUnlessRunIsTrueAndStartsTheStarfruitCount)
{
    struct Case
    {
        Arguments arguments;
        int32_t counter;
        bool held;
    };
    // Each from the opposite state, so every case shows a change.
    const Case cases[] = {
        {{"bomb_deflect", "false"}, 0, true},
        {{"bomb_deflect"}, 0, false},
        {{"berry_blast", "0"}, 1, true},
        {{"peach_time", "TRUE"}, 2, false},
        {{"peach_time", ""}, 2, true},
        {{"starfruit", "no"}, 3, true},
        {{"starfruit", "True"}, 3, false},
    };
    for (const Case& c : cases)
    {
        // Ordered by counter index, not by number: index 1 is "40003" and index 2 is "40002". The
        // starfruit counter at index 3 is addressed by the text "NULL".
        const char* ids[] = {"40001", "40003", "40002", "NULL"};
        counters->SetHold(ids[c.counter], !c.held);
        RunStartCounterCommand(c.arguments);
        EXPECT_EQ(counters->GetCounter(c.counter).hold, c.held) << c.arguments[0].CStr();
    }

    // Names are exact, and the prize count holds no counter: these change
    // no hold.
    for (const char* name : {"Bomb_deflect", "bomb", "prize", ""})
    {
        // The counter starts released and the command asks for a hold, so a name wrongly taken for
        // "bomb_deflect" would turn this flag true.
        counters->SetHold("40001", false);
        RunStartCounterCommand({name, "false"});
        EXPECT_FALSE(counters->GetCounter(0).hold) << name;
    }

    // The starfruit waits on the wallet unless it is held.
    RunStartCounterCommand({"starfruit_dirty", "false"});
    EXPECT_FALSE(counters->IsStarfruitRefreshPending());
    RunStartCounterCommand({"starfruit_dirty"});
    EXPECT_TRUE(counters->IsStarfruitRefreshPending());

    // Checked before the command as well, so the count seen running afterwards must have been
    // started by it, even though the argument says "false".
    EXPECT_FALSE(bonus->IsRunning());
    RunStartCounterCommand({"starfruit_earned", "false"});
    EXPECT_TRUE(bonus->IsRunning()) << "the run argument is not used";
}

TEST_F(CounterCommandsTest, TheStarfruitFliesToTheTopBarAndCountsInAsItArrives)
{
    AddStarfruitPoints();
    bonus->AddStarfruit(20, StarfruitBonusTask::kEarned);
    counters->SetHold("NULL", true);
    // One frame passes before the target is read, so whatever the tasks do on their first update
    // is already in the value that the final sum is compared with.
    Frames(1);
    const int32_t before = counters->GetStarfruitTarget();

    RunCodeEffectCommand(nullptr, {"StarfruitEffect"});
    EXPECT_EQ(bonus->GetLaunchedCount(), 20);
    const std::vector<CoinFly*>& coins = CoinFlyTask::GetInstance().GetCoins();
    ASSERT_EQ(coins.size(), 3u);
    // 20 starfruit split into flights of at most 8: 8 + 8 + 4. The values add up to the launched
    // count, so none is lost or sent twice.
    const int32_t values[] = {8, 8, 4};
    const char* impacts[] = {"bonus_star_impact", "coin_collect", "coin_collect"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(coins[i]->GetValue(), values[i]) << i;
        EXPECT_EQ(coins[i]->GetTrailEffect(), Hash("bonus_starfruit_trail")) << i;
        EXPECT_EQ(coins[i]->GetImpactEffect(), Hash(impacts[i])) << i;
        EXPECT_FALSE(coins[i]->BurstsFirst());
    }

    // Nothing left to send: nothing more flies, and the counter is let go.
    RunCodeEffectCommand(nullptr, {"StarfruitEffect"});
    // The launched count remembers that all 20 are on their way, so the second call finds a
    // remainder of 0. The three coins already in the air stay as they are.
    EXPECT_EQ(CoinFlyTask::GetInstance().GetCoinCount(), 3u);
    EXPECT_EQ(bonus->GetLaunchedCount(), 20);
    EXPECT_FALSE(counters->GetCounter(ConsumableCounterTask::kStarfruitCounter).hold);

    // The second command released the counter, so it is held again here. Otherwise the release
    // checked after the landing would prove nothing.
    counters->SetHold("NULL", true);
    // The limit of 600 frames is about ten seconds at this frame time. A coin that never lands
    // then fails the count check below instead of hanging the test.
    for (int32_t frame = 0; frame < 600 && CoinFlyTask::GetInstance().GetCoinCount() > 0; ++frame)
        Frames(1);
    EXPECT_EQ(CoinFlyTask::GetInstance().GetCoinCount(), 0u);
    EXPECT_EQ(counters->GetStarfruitTarget(), before + 20);
    EXPECT_FALSE(counters->GetCounter(ConsumableCounterTask::kStarfruitCounter).hold);
    EXPECT_FALSE(counters->IsStarfruitRefreshPending());
}

// Sliced and earned starfruit are pooled before they are split: 3 + 2 = 5 fits into one flight of
// up to 8. No frame is run between the launch and the cleanup, so the cleanup itself must add the
// 5 to the target.
TEST_F(CounterCommandsTest, AFewStarfruitFlyInOneFlightAndTheCleanupLandsThemAtOnce)
{
    AddStarfruitPoints();
    bonus->AddStarfruit(3, StarfruitBonusTask::kSliced);
    bonus->AddStarfruit(2, StarfruitBonusTask::kEarned);
    const int32_t before = counters->GetStarfruitTarget();
    RunCodeEffectCommand(nullptr, {"StarfruitEffect"});
    const std::vector<CoinFly*>& coins = CoinFlyTask::GetInstance().GetCoins();
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins[0]->GetValue(), 5);
    EXPECT_EQ(coins[0]->GetImpactEffect(), Hash("bonus_star_impact"));

    RunCodeEffectCommand(nullptr, {"StarfruitEffectCleanup"});
    EXPECT_EQ(CoinFlyTask::GetInstance().GetCoinCount(), 0u);
    EXPECT_EQ(counters->GetStarfruitTarget(), before + 5);
}

// Only the starting point exists. The launched count stays 0, so the 20 are still waiting to be
// sent, and the hold is kept, unlike in the case where nothing is left to send.
TEST_F(CounterCommandsTest, WithoutItsTwoPointsTheStarfruitDoesNotFly)
{
    AddVisual("resultsScreen.scoreSide.starFruit.starfruitText");
    bonus->AddStarfruit(20, StarfruitBonusTask::kEarned);
    counters->SetHold("NULL", true);
    RunCodeEffectCommand(nullptr, {"StarfruitEffect"});
    EXPECT_EQ(CoinFlyTask::GetInstance().GetCoinCount(), 0u);
    EXPECT_EQ(bonus->GetLaunchedCount(), 0);
    EXPECT_TRUE(counters->GetCounter(ConsumableCounterTask::kStarfruitCounter).hold);
}

TEST_F(CounterCommandsTest, TheBombFlashGoesOffSilentlyAtTheComponentOrTheCentre)
{
    AddVisual("resultsScreen.bomb");
    // The cast holds because AddVisual makes every component below a screen a ComponentVisual.
    auto* bomb = static_cast<KestUI::ComponentVisual*>(ui.FindComponent("resultsScreen.bomb"));
    bomb->SetPosition(Pelvane::Vector3{12.0f, -7.0f, 0.0f});
    struct Case
    {
        KestUI::Component* owner;
        Arguments arguments;
        float x, y;
    };
    const Case cases[] = {
        {nullptr, {"BombFlash"}, 0.0f, 0.0f},
        {nullptr, {"BombFlash", "resultsScreen.bomb"}, 12.0f, -7.0f},
        {bomb, {"BombFlash", "this"}, 12.0f, -7.0f},
        {nullptr, {"BombFlash", "resultsScreen.missing"}, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The timer and the centre start from values that no case expects, so a command that does
        // nothing, or a position left by the case before, cannot pass.
        game_work.explosionTimer = 0.0f;
        GetGameTaskState().explosionCentre = Pelvane::Vector3{99.0f, 99.0f, 0.0f};
        // "this" stands for the owner, while a dotted path is looked up without one. A path that
        // leads nowhere still sets off the flash, at 0, 0 like the call without a component.
        RunCodeEffectCommand(c.owner, c.arguments);
        EXPECT_GT(game_work.explosionTimer, 0.0f);
        EXPECT_EQ(GetGameTaskState().explosionCentre.x, c.x);
        EXPECT_EQ(GetGameTaskState().explosionCentre.y, c.y);
    }
}

} // namespace
