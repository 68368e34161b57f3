// The top bar's counters: the shown value's steps towards a target (16 then
// 8 a frame from 0 to 300, never past it), the refreshes by index and by
// consumable id with their animations, the hold, and the starfruit count
// with its ticks.
#include "Core/Vars/NamedValueStore.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "MenusTestSupport.h"

namespace
{

using MenusTest::Fixture;

// The position in this array is the counter's index: 0 to 2 show consumable counts and 3 shows the
// starfruit. counterComponents and the letters of Animations() follow the same order.
constexpr const char* kCounterPaths[] = {
    "topBar.starfruitBar.powerupCounter_ResultsScreen.powerUp1",
    "topBar.starfruitBar.powerupCounter_ResultsScreen.powerUp2",
    "topBar.starfruitBar.powerupCounter_ResultsScreen.powerUp3",
    "topBar.starfruitBar.powerupCounter_ResultsScreen.powerUp4",
};

// The menus' services with the consumable counts a test sets.
class SetCounts final : public MenuTaskServices
{
public:
    int32_t consumableCounts[3] = {};

    // An index outside 0 to 2 gets 0. The starfruit amount is not served from here but from the
    // wallet record.
    int32_t GetConsumableCount(int32_t index) override
    {
        return index >= 0 && index < 3 ? consumableCounts[index] : 0;
    }
};

class ConsumableCounterTaskTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        SetMenuTaskServices(&items);
        // The value store is a singleton that outlives the test, so the wallet is zeroed here and
        // again in TearDown to keep one test's amount out of the next.
        SetWallet(0);
        for (int32_t i = 0; i < 4; ++i)
        {
            counterComponents[i] = Add(kCounterPaths[i]);
            AddAnimation(counterComponents[i], "reset", 500);
            AddAnimation(counterComponents[i], "animateZero", 500);
        }
    }

    void TearDown() override
    {
        SetWallet(0);
        // items is a member of this fixture, so the services pointer has to be dropped before the
        // fixture is destroyed.
        SetMenuTaskServices(nullptr);
        Fixture::TearDown();
    }

    static void SetWallet(int32_t amount)
    {
        // Record "1" feeds the starfruit target: after a Refresh, GetStarfruitTarget() returns the
        // amount set here.
        Pelvane::NamedValueStore::GetInstance().SetRecord(Pelvane::NamedValueStore::NamedRecord{"1", "", amount});
    }

    ConsumableCounterTask* Make()
    {
        auto* task = TaskList::GetInstance().Add(new ConsumableCounterTask());
        game_work.consumableCounter = task;
        return task;
    }

    // Which counters play "reset" (r), "animateZero" (z) or nothing (-);
    // every animation is stopped afterwards.
    std::string Animations()
    {
        std::string shown;
        for (KestUI::Component* component : counterComponents)
        {
            // "reset" is asked first, so a counter playing both would show as r. Because the
            // animations are stopped after reading, the next call reports just what has started
            // since this one.
            shown += Playing(component, "reset") ? 'r' : (Playing(component, "animateZero") ? 'z' : '-');
            component->StopAllAnimations();
        }
        return shown;
    }

    int32_t Shown(const ConsumableCounterTask& task, int32_t index) const
    {
        return task.GetCounter(index).variable.Get();
    }

    SetCounts items;
    KestUI::Component* counterComponents[4] = {};
};

TEST_F(ConsumableCounterTaskTest, FromZeroTo300TheCountMoves16Then8AFrameAndNeverOvershoots)
{
    ConsumableCounterTask* task = Make();
    // The first update takes the targets at once instead of counting, as the 40 in the countdown
    // test shows. It has to run while the counts are still 0, or 300 would appear without steps to
    // measure. Reading Animations() next also clears the four z, so the "----" at the end covers
    // the count alone.
    task->Update(1.0f / 60.0f);
    EXPECT_EQ(Animations(), "zzzz");
    EXPECT_EQ(Shown(*task, 1), 0);

    // No Refresh follows: Update itself notices the changed count.
    items.consumableCounts[1] = 300;
    std::vector<int32_t> steps;
    int32_t last = 0;
    // Steps of 8 or more can number at most 37 before 300 is reached (37 * 8 = 296), so 200 frames
    // leave plenty in which the value must stay put.
    for (int32_t frame = 0; frame < 200; ++frame)
    {
        task->Update(1.0f / 60.0f);
        const int32_t now = Shown(*task, 1);
        ASSERT_LE(now, 300) << frame;
        steps.push_back(now - last);
        last = now;
    }
    EXPECT_EQ(last, 300);
    EXPECT_EQ(steps.front(), 16);
    // The steps shrink towards 8 while the gap is above 150, stay at 8,
    // then halve what is left (whole numbers of those are 0 or a few).
    const auto firstSmall = std::find_if(steps.begin(), steps.end(), [](int32_t step) { return step < 8; });
    // The next line reads the step before firstSmall, so there must be one.
    ASSERT_NE(firstSmall, steps.begin());
    EXPECT_EQ(*(firstSmall - 1), 8);
    for (auto step = steps.begin() + 1; step != firstSmall; ++step)
        EXPECT_LE(*step, *(step - 1));
    for (auto step = firstSmall; step != steps.end(); ++step)
        EXPECT_GE(*step, 0);
    // The other counters stayed at 0, and nothing played again.
    EXPECT_EQ(Shown(*task, 0), 0);
    EXPECT_EQ(Animations(), "----");
}

TEST_F(ConsumableCounterTaskTest, ACountDownHalvesTheGapWithoutPassingTheTarget)
{
    items.consumableCounts[0] = 40;
    ConsumableCounterTask* task = Make();
    task->Update(0.016f);
    // One update shows 40 directly, which gives the countdown its starting point.
    EXPECT_EQ(Shown(*task, 0), 40);
    items.consumableCounts[0] = 3;
    int32_t last = 40;
    for (int32_t frame = 0; frame < 60; ++frame)
    {
        task->Update(0.016f);
        // Equal values are allowed, since the count rests at 3 once it arrives.
        ASSERT_LE(Shown(*task, 0), last);
        ASSERT_GE(Shown(*task, 0), 3);
        last = Shown(*task, 0);
    }
    EXPECT_EQ(last, 3);
}

TEST_F(ConsumableCounterTaskTest, RefreshByIndexTakesTheTargetsPlaysTheirAnimationsAndReloadsTheStarfruit)
{
    ConsumableCounterTask* task = Make();
    items.consumableCounts[0] = 2;
    items.consumableCounts[2] = 5;
    SetWallet(70);
    const struct
    {
        uint32_t index;
        const char* animations;
    } cases[] = {
        {ConsumableCounterTask::kRefreshAll, "rzr-"},
        {0, "r---"},
        {1, "-z--"},
        {2, "--r-"},
        // Index 3 refreshes no counter but still reloads the starfruit.
        {3, "----"},
        {7, "----"},
    };
    // Counts of 2, 0 and 5 give "rzr-" for a full refresh: a counter with something left plays
    // "reset", an empty one "animateZero", and the starfruit neither.
    for (const auto& c : cases)
    {
        // Each case sets another amount, 107 for index 7 for example, so a target left over from
        // the case before cannot pass.
        SetWallet(static_cast<int32_t>(100 + c.index));
        task->Refresh(c.index);
        EXPECT_EQ(Animations(), c.animations) << c.index;
        EXPECT_EQ(task->GetStarfruitTarget(), static_cast<int32_t>(100 + c.index)) << c.index;
    }
    EXPECT_EQ(task->GetCounter(2).target, 5);
}

TEST_F(ConsumableCounterTaskTest, IdsFindTheirCountersAndUnknownIdsChangeNothing)
{
    // The ids do not follow the counter order: "40003" is counter 1 and "40002" counter 2. The
    // text "NULL" names the starfruit counter, while a null pointer, like an unknown id, gives 4,
    // meaning no counter.
    const struct
    {
        const char* id;
        int32_t index;
    } cases[] = {{"40001", 0}, {"40003", 1}, {"40002", 2}, {"NULL", 3}, {"40004", 4}, {"", 4}, {nullptr, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ConsumableCounterTask::FindCounter(c.id), c.index) << (c.id != nullptr ? c.id : "null");

    ConsumableCounterTask* task = Make();
    items.consumableCounts[1] = 9;
    task->OnConsumableChanged("40003");
    EXPECT_EQ(Animations(), "-r--");
    EXPECT_EQ(task->GetCounter(1).target, 9);
    task->OnConsumableChanged("99999");
    EXPECT_EQ(Animations(), "----");
    EXPECT_EQ(task->SetHold("99999", true), 4);
}

TEST_F(ConsumableCounterTaskTest, AHeldCounterStaysWhereItIs)
{
    ConsumableCounterTask* task = Make();
    // Uses up the first update while the targets are 0, so that later changes would be counted
    // towards if the counters were not held.
    task->Update(0.016f);
    EXPECT_EQ(task->SetHold("40002", true), 2);
    items.consumableCounts[2] = 50;
    SetWallet(20);
    EXPECT_EQ(task->SetHold("NULL", true), 3);
    task->RequestStarfruitRefresh();
    for (int32_t frame = 0; frame < 30; ++frame)
        task->Update(0.016f);
    EXPECT_EQ(Shown(*task, 2), 0);
    EXPECT_EQ(Shown(*task, 3), 0);
    // Releasing the hold is enough: the counters run to 50 and 20 without another refresh request.
    task->SetHold("40002", false);
    task->SetHold("NULL", false);
    for (int32_t frame = 0; frame < 30; ++frame)
        task->Update(0.016f);
    EXPECT_EQ(Shown(*task, 2), 50);
    EXPECT_EQ(Shown(*task, 3), 20);
}

TEST_F(ConsumableCounterTaskTest, AStarfruitCountRunsFromTheOldTargetAndTicksUntilItArrives)
{
    SetWallet(10);
    ConsumableCounterTask* task = Make();
    task->Update(0.016f);
    EXPECT_EQ(Shown(*task, 3), 10);
    // The wallet still holds 10; the new target comes from the argument. Starting the count leaves
    // the shown value alone until the next update.
    task->StartStarfruitCount(60);
    task->SetTicking(true);
    EXPECT_EQ(Shown(*task, 3), 10);
    EXPECT_EQ(task->GetStarfruitTarget(), 60);
    // Ticking ends by itself on arrival. The frame limit keeps the loop finite if it does not.
    for (int32_t frame = 0; frame < 60 && task->IsTicking(); ++frame)
        task->Update(0.016f);
    EXPECT_FALSE(task->IsTicking());
    EXPECT_EQ(Shown(*task, 3), 60);
    // A tick every 0.04 s at most: three frames of 0.016 s apart.
    const size_t ticks = CountLogged("Sound achievement");
    EXPECT_GE(ticks, 2u);
    EXPECT_LE(ticks, 4u);
}

TEST_F(ConsumableCounterTaskTest, GameWorkForgetsTheTaskWhenItGoes)
{
    ConsumableCounterTask* task = Make();
    EXPECT_EQ(GetConsumableCounterTask(), task);
    // Deleting the task must by itself clear the pointer that Make() stored in game_work.
    delete task;
    EXPECT_EQ(GetConsumableCounterTask(), nullptr);
}

} // namespace
