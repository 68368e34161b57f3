// The results screen's starfruit count: the easing counter, the earned
// amount counted up before the bonus is shown, the screen's closing
// animations, the analytic events, a late amount, and the trace lines.
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/NumberCounter.h"
#include "Game/Menus/Results/StarfruitBonusTask.h"
#include "MenusTestSupport.h"

#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"

#include <string>
#include <vector>

namespace
{

using MenusTest::Fixture;

// The five cases cover a long climb, a single step up, two counts down and one that starts at its
// target. Each is stepped by 1/60 s until the whole-number value arrives, with the position before
// and after every step compared.
TEST(NumberCounterTest, CountsToItsTargetExactlyAndNeverPastIt)
{
    struct Case
    {
        int32_t start, target;
    };
    for (const Case c : {Case{0, 100}, Case{0, 1}, Case{50, 10}, Case{7, 0}, Case{3, 3}})
    {
        NumberCounter counter;
        counter.Init(c.start, 30.0f, c.target);
        const bool up = c.target > c.start;
        float before = counter.GetCurrent();
        int32_t steps = 0;
        // The cap of 10000 steps lets a counter that never arrives fail at the check below instead
        // of hanging the test.
        for (; counter.GetValue() != c.target && steps < 10000; ++steps)
        {
            counter.Step(1.0f / 60.0f);
            const float now = counter.GetCurrent();
            if (up)
            {
                // The small allowance covers the rounding of the float subtraction; a step may not
                // otherwise exceed kMaxStep.
                ASSERT_LE(now - before, NumberCounter::kMaxStep + 1e-5f) << c.start << "->" << c.target;
                ASSERT_LE(now, static_cast<float>(c.target));
                // Below 96.6 of 100 every step is the full 2.
                if (c.target == 100 && before <= 96.6f - 1e-3f)
                {
                    // The margin of 0.001 keeps the check away from the 96.6 boundary itself,
                    // where rounding could put a step on either side.
                    ASSERT_FLOAT_EQ(now - before, 2.0f) << before;
                }
            }
            else
            {
                // Counting down, only the direction and the floor are checked, not the size of a
                // step. From 50 to 10 the value may never rise and may never go below 10.
                ASSERT_LE(now, before);
                ASSERT_GE(now, static_cast<float>(c.target));
            }
            before = now;
        }
        EXPECT_EQ(counter.GetValue(), c.target) << c.start << "->" << c.target;
        // At the target further steps change nothing.
        counter.Step(1.0f / 60.0f);
        // The comparison is exact, so the float position must have settled by the time the
        // whole-number value reaches the target. A counter that only rounded to its target would
        // still move here.
        EXPECT_EQ(counter.GetCurrent(), before);
    }
}

// The trace writer is a lambda without captures, so it cannot reach the fixture and writes to this
// shared list instead. The list outlives each test, which is why SetUp empties it.
std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

class StarfruitBonusTaskTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        TraceLines().clear();
        // The writer set before is kept so that TearDown can put it back.
        previousTrace = SetMenusTraceWriter([](const char* line) { TraceLines().push_back(line); });
        screen = Add("resultsScreen");
        for (const char* name : {"animateInBonus", "starfruitCounterComplete"})
            AddAnimation(screen, name, 500);
        AddAnimation(screen, "coinLoop", 60000);
        // The coin loop is already playing before the task exists, so a test that later finds it
        // stopped knows that it ended during the count.
        screen->PlayAnimation(Pelvane::AsciiString("coinLoop"), true);
        // The fixture keeps only this raw pointer and never deletes the task. The tests go on
        // reading it after IsDone, so a finished task has to stay alive.
        task = TaskList::GetInstance().Add(new StarfruitBonusTask());
        game_work.starfruitBonusTask = task;
        auto& events = Pelvane::EventDispatcher::GetInstance();
        for (const char* name : {"starfruitEarned", "starfruitBonus"})
            events.AddListener(name, Pelvane::EventDispatcher::Listener(this, &StarfruitBonusTaskTest::OnEvent));
    }

    void TearDown() override
    {
        auto& events = Pelvane::EventDispatcher::GetInstance();
        // The dispatcher is shared between tests, so each listener is removed with the same object
        // and method it was added with. One left behind would point to a destroyed fixture.
        for (const char* name : {"starfruitEarned", "starfruitBonus"})
            events.RemoveListener(name, Pelvane::EventDispatcher::Listener(this, &StarfruitBonusTaskTest::OnEvent));
        SetMenusTraceWriter(previousTrace);
        Fixture::TearDown();
    }

    void OnEvent(Pelvane::Event& event)
    {
        // An event is kept as its name and its SF_CHANGE value, such as "starfruitEarned 25".
        sent.push_back(std::string(event.GetName()) + " " + event.GetParameterAsString("SF_CHANGE").CStr());
    }

    // Frames of 1/60 s until the task is done (at most limit); the earned
    // values shown on the way.
    std::vector<int32_t> RunToDone(int32_t limit = 2000)
    {
        std::vector<int32_t> shown;
        // IsDone is checked before each update, so a finished task gives an empty list. Reaching
        // the limit is not reported, so callers check IsDone themselves.
        for (int32_t frame = 0; frame < limit && !task->IsDone(); ++frame)
        {
            TaskList::GetInstance().Update(1.0f / 60.0f);
            shown.push_back(task->GetEarnedShown());
        }
        return shown;
    }

    KestUI::Component* screen = nullptr;
    StarfruitBonusTask* task = nullptr;
    std::vector<std::string> sent;
    MenusTraceWriter previousTrace = nullptr;
};

// The sliced amount is the bonus and the earned amount is what counts up first. With 5 and 25, the
// earned counter has to reach 25 before the bonus leaves 0.
TEST_F(StarfruitBonusTaskTest, CountsTheEarnedStarfruitUpThenShowsTheBonusAtOnce)
{
    task->AddStarfruit(5, StarfruitBonusTask::kSliced);
    task->AddStarfruit(25, StarfruitBonusTask::kEarned);
    EXPECT_EQ(task->GetTotal(), 30);
    TaskList::GetInstance().Update(1.0f / 60.0f);
    EXPECT_EQ(task->GetEarnedShown(), 0) << "nothing counts before the start";

    task->Start();
    // Both events go out inside Start, before any frame has run, and the earned one comes first
    // although the sliced amount was added first.
    EXPECT_EQ(sent, (std::vector<std::string>{"starfruitEarned 25", "starfruitBonus 5"}));
    // Starting from -1 makes the later check for 0 prove two things: some frame was seen with the
    // earned count below 25, and the bonus stayed at 0 in all of those frames.
    int32_t bonusBeforeEarned = -1;
    std::vector<int32_t> shown;
    // This loop repeats RunToDone because the bonus has to be sampled on every frame too.
    for (int32_t frame = 0; frame < 2000 && !task->IsDone(); ++frame)
    {
        TaskList::GetInstance().Update(1.0f / 60.0f);
        shown.push_back(task->GetEarnedShown());
        if (task->GetEarnedShown() < 25)
            bonusBeforeEarned = std::max(bonusBeforeEarned, task->GetBonusShown());
    }
    ASSERT_TRUE(task->IsDone());
    EXPECT_EQ(bonusBeforeEarned, 0) << "the bonus waits for the earned count";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.front(), 2) << "two a step while the gap is large";
    EXPECT_EQ(shown.back(), 25);
    EXPECT_EQ(task->GetBonusShown(), 5);
    EXPECT_TRUE(Playing(screen, "animateInBonus"));
    EXPECT_FALSE(Playing(screen, "starfruitCounterComplete"));
    EXPECT_FALSE(Playing(screen, "coinLoop"));
    // The first line is for 2, not 0, so neither the update before the start nor the starting
    // value is traced.
    EXPECT_EQ(TraceLines().front(), "counter starfruit_earned 2");
    EXPECT_EQ(TraceLines().back(), "counter starfruit_bonus 5");

    // The screen's "AddBonus" puts the bonus on top of the earned count.
    task->MergeBonusIntoEarned();
    // 25 earned and a bonus of 5 make 30, and the change is traced like a counted one.
    EXPECT_EQ(task->GetEarnedShown(), 30);
    EXPECT_EQ(TraceLines().back(), "counter starfruit_earned 30");
}

// With nothing to count, Start alone does not finish the task; the next update does. The screen
// then plays its completion animation in place of the bonus one.
TEST_F(StarfruitBonusTaskTest, NothingEarnedCompletesOnTheFirstUpdateWithoutEvents)
{
    task->Start();
    EXPECT_FALSE(task->IsDone());
    TaskList::GetInstance().Update(1.0f / 60.0f);
    EXPECT_TRUE(task->IsDone());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(Playing(screen, "starfruitCounterComplete"));
    EXPECT_FALSE(Playing(screen, "animateInBonus"));
    EXPECT_FALSE(Playing(screen, "coinLoop"));
    EXPECT_TRUE(TraceLines().empty()) << "no counter changed";
}

// The late amount goes to each index in turn. The first case ends with 10 earned and a bonus of
// 11, the second with 19 and 4.
TEST_F(StarfruitBonusTaskTest, AnAmountAddedWhileCountingIsCountedToo)
{
    struct Case
    {
        int32_t index, late;
    };
    for (const Case c : {Case{StarfruitBonusTask::kSliced, 7}, Case{StarfruitBonusTask::kEarned, 9}})
    {
        // The same task runs both cases, so Reset also has to make a finished task startable
        // again.
        task->Reset();
        task->AddStarfruit(4, StarfruitBonusTask::kSliced);
        task->AddStarfruit(10, StarfruitBonusTask::kEarned);
        task->Start();
        // One frame runs first so that the late amount arrives during the count, not before it.
        TaskList::GetInstance().Update(1.0f / 60.0f);
        task->AddStarfruit(c.late, c.index);
        RunToDone();
        ASSERT_TRUE(task->IsDone()) << "index " << c.index;
        EXPECT_EQ(task->GetEarnedShown(), task->GetAmount(StarfruitBonusTask::kEarned)) << c.index;
        EXPECT_EQ(task->GetBonusShown(), task->GetAmount(StarfruitBonusTask::kSliced)) << c.index;
        EXPECT_EQ(task->GetTotal(), 14 + c.late);
    }
}

TEST_F(StarfruitBonusTaskTest, ResetClearsTheAmountsAndStopsACountUnderWay)
{
    task->AddStarfruit(3, StarfruitBonusTask::kSliced);
    // 200 is large enough that the count is still far from its end after the single frame below.
    task->AddStarfruit(200, StarfruitBonusTask::kEarned);
    task->AddLaunched(3);
    task->Start();
    TaskList::GetInstance().Update(1.0f / 60.0f);
    task->Reset();
    EXPECT_EQ(task->GetTotal(), 0);
    EXPECT_EQ(task->GetLaunchedCount(), 0);
    EXPECT_EQ(task->GetEarnedShown(), 0);
    // The next game's starfruit waits for its own start.
    task->AddStarfruit(6, StarfruitBonusTask::kSliced);
    // A count still running would show the 6 well within these 100 frames, so zeros here mean that
    // Reset also took back the start.
    for (int32_t frame = 0; frame < 100; ++frame)
        TaskList::GetInstance().Update(1.0f / 60.0f);
    EXPECT_EQ(task->GetEarnedShown(), 0);
    EXPECT_EQ(task->GetBonusShown(), 0);
    EXPECT_FALSE(Playing(screen, "animateInBonus"));
    task->Start();
    RunToDone();
    EXPECT_EQ(task->GetBonusShown(), 6);
}

TEST_F(StarfruitBonusTaskTest, AMissingResultsScreenStillCompletes)
{
    screen->RequestDestroy();
    // The screen has to be gone before the count starts. The task then has no animation to play
    // and must finish without one.
    ASSERT_EQ(ui.FindComponent("resultsScreen"), nullptr);
    task->AddStarfruit(2, StarfruitBonusTask::kSliced);
    task->AddStarfruit(3, StarfruitBonusTask::kEarned);
    task->Start();
    RunToDone();
    EXPECT_TRUE(task->IsDone());
    EXPECT_EQ(task->GetBonusShown(), 2);
}

} // namespace
