// The prize progress: the bar filling toward the target with the drum roll
// and the fanfare and starting again from what was set aside, the
// animations held back while the page is hidden or the box comes in, the
// scores kept, granted or submitted, and the dashboard's callbacks.
#include "Core/Vars/RegisteredVarRef.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "MenusTestSupport.h"
#include "Services/Social/IPlayerDashboard.h"
#include "UI/Components/Visual/ComponentWindow.h"

#include <map>
#include <string>

namespace
{

using MenusTest::Fixture;

class Dashboard : public Pelvane::IPlayerDashboard
{
public:
    void ShowDashboard(int) override {}
    bool IsPlayerSignedIn() override { return true; }
    void RequestScoreThreshold(const char* contest) override { calls.push_back(std::string("ask ") + contest); }
    void SubmitScore(const char* contest, int score, int threshold) override
    {
        calls.push_back(std::string("submit ") + contest + " " + std::to_string(score) + " " +
                        std::to_string(threshold));
    }
    bool HasRewardCoverage() override { return true; }
    void ShowSignUp() override {}

    std::vector<std::string> calls;
};

class Neighbours : public MenuTaskServices
{
public:
    Pelvane::IPlayerDashboard* GetDashboard() override { return &dashboard; }
    const char* GetDashboardValue(const char* key) override
    {
        auto found = values.find(key);
        return found != values.end() ? found->second.c_str() : nullptr;
    }
    Dashboard dashboard;
    std::map<std::string, std::string> values;
};

class PrizeProgressTaskTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        PrizeProgressTask::ResetShared();
        SetMenuTaskServices(&neighbours);
        box = Add("resultsScreen.infoBox");
        for (const char* name : {"animateIn", "startDrumRoll", "prizeFanfare", "resetPrizeProgressBar"})
            AddAnimation(box, name, 1000);
        page = Add("resultsScreen.infoBox.prizeRewards");
        bar = AddAs<KestUI::ComponentWindow>("resultsScreen.infoBox", "bar");
    }
    void TearDown() override
    {
        PrizeProgressTask::ResetShared();
        Fixture::TearDown();
    }

    PrizeProgressTask& Make()
    {
        game_work.prizeProgress = TaskList::GetInstance().Add(new PrizeProgressTask());
        return *GetPrizeProgressTask();
    }

    Neighbours neighbours;
    KestUI::Component* box = nullptr;
    KestUI::Component* page = nullptr;
    KestUI::ComponentWindow* bar = nullptr;
};

TEST_F(PrizeProgressTaskTest, PointsBeyondTheTargetFillTheBarWithADrumRollThenStartAgainFromWhatWasSetAside)
{
    PrizeProgressTask& progress = Make();
    ASSERT_EQ(progress.GetTarget(), 1000);
    progress.SetProgressBar(bar);
    EXPECT_EQ(bar->GetWidth(), 15.0f) << "never narrower than 15";
    Pelvane::RegisteredVarRef points("prize_points");
    Pelvane::RegisteredVarRef target("prize_target");
    ASSERT_TRUE(points.Resolve());

    PrizeProgressTask::SetPrizePoints(1200);
    TaskList::GetInstance().Update(1.0f / 60.0f);
    EXPECT_TRUE(Playing(box, "startDrumRoll"));
    EXPECT_EQ(progress.GetSetAside(), 200);
    EXPECT_EQ(PrizeProgressTask::GetPrizePoints(), 1000);
    EXPECT_EQ(target.GetInt(), 1000);

    // At most 20 a frame up to the target, then the fanfare.
    float shown = progress.GetShownPoints();
    int32_t frames = 1;
    while (!Playing(box, "prizeFanfare") && frames < 1000)
    {
        TaskList::GetInstance().Update(1.0f / 60.0f);
        ++frames;
        if (Playing(box, "prizeFanfare"))
            break;
        EXPECT_LE(progress.GetShownPoints() - shown, 20.0f);
        EXPECT_GT(progress.GetShownPoints(), shown);
        EXPECT_NEAR(bar->GetWidth(), std::max(15.0f, progress.GetShownPoints() / 1000.0f * 211.0f), 1e-3f);
        EXPECT_EQ(points.GetInt(), static_cast<int>(progress.GetShownPoints()));
        shown = progress.GetShownPoints();
    }
    ASSERT_TRUE(Playing(box, "prizeFanfare"));
    EXPECT_GE(frames, 50) << "1000 at 20 a frame";
    EXPECT_EQ(progress.GetShownPoints(), 0.0f);
    EXPECT_EQ(PrizeProgressTask::GetPrizePoints(), 200);
    EXPECT_EQ(progress.GetSetAside(), 0);

    // Then from 0 to the 200 set aside, without another drum roll.
    box->StopAllAnimations(true);
    for (int32_t i = 0; i < 120; ++i)
        TaskList::GetInstance().Update(1.0f / 60.0f);
    EXPECT_EQ(points.GetInt(), 200);
    EXPECT_NEAR(bar->GetWidth(), 200.0f / 1000.0f * 211.0f, 0.5f);
    EXPECT_FALSE(Playing(box, "startDrumRoll"));
    EXPECT_FALSE(Playing(box, "prizeFanfare"));
}

TEST_F(PrizeProgressTaskTest, TheCountWaitsForTheBoxAndAHiddenPagePlaysNothing)
{
    PrizeProgressTask& progress = Make();
    PrizeProgressTask::SetPrizePoints(1500);

    // The box coming in holds everything back.
    box->PlayAnimation(Pelvane::AsciiString("animateIn"), false);
    TaskList::GetInstance().Update(1.0f / 60.0f);
    EXPECT_EQ(PrizeProgressTask::GetPrizePoints(), 1500);
    EXPECT_EQ(progress.GetShownPoints(), 0.0f);
    box->StopAllAnimations(true);

    // With the rewards page hidden the bar counts in silence.
    page->SetEnabled(false);
    for (int32_t i = 0; i < 200; ++i)
        TaskList::GetInstance().Update(1.0f / 60.0f);
    EXPECT_FALSE(Playing(box, "startDrumRoll"));
    EXPECT_FALSE(Playing(box, "prizeFanfare"));
    EXPECT_EQ(PrizeProgressTask::GetPrizePoints(), 500) << "the bar filled once and kept the rest";
}

TEST_F(PrizeProgressTaskTest, ScoresAreGrantedOrSubmittedOnceAGameAndTheDashboardsCallbacksMoveThePoints)
{
    neighbours.values = {{"classic_mode", "1000"}, {"arcade_mode", "0"}};
    PrizeProgressTask& progress = Make();
    EXPECT_EQ(neighbours.dashboard.calls, std::vector<std::string>{"ask classic_mode"});

    // The points of the contest arrive.
    neighbours.dashboard.GetScoreThresholdReceivedCallback().Call(0, 0, 350);
    EXPECT_EQ(progress.GetPoints(), 350);

    // Short of the target: submitted at once, once a game.
    neighbours.dashboard.calls.clear();
    progress.AddScore("classic_mode", 100);
    progress.AddScore("classic_mode", 5000);
    EXPECT_EQ(neighbours.dashboard.calls, std::vector<std::string>{"submit classic_mode 100 1000"});
    EXPECT_FALSE(PrizeProgressTask::IsGranted());
    EXPECT_TRUE(progress.GetPending().empty());

    // Reaching it: granted, kept pending until the board submits it.
    progress.SetSubmitted(false);
    progress.AddScore("classic_mode", 700);
    EXPECT_TRUE(PrizeProgressTask::IsGranted());
    EXPECT_EQ(progress.GetPoints(), 1050);
    neighbours.dashboard.GetScoreNotSubmittedCallback().Call(40);
    EXPECT_EQ(progress.GetPoints(), 1050) << "a granted game does not count twice";
    progress.SubmitPending();
    EXPECT_EQ(neighbours.dashboard.calls.back(), "submit classic_mode 700 1000");
    EXPECT_TRUE(progress.GetPending().empty());

    // Not granted, a score the dashboard could not submit still counts.
    progress.SetSubmitted(false);
    PrizeProgressTask::SetPrizePoints(0);
    progress.AddScore("classic_mode", 30);
    neighbours.dashboard.GetScoreNotSubmittedCallback().Call(30);
    EXPECT_EQ(progress.GetPoints(), 30);

    // A submission asks for the points of the mode's contest again; a prize
    // shown resets the bar.
    game_work.gameMode = 2;
    neighbours.dashboard.GetScoreSubmittedCallback().Call(0, 0, 0);
    EXPECT_EQ(neighbours.dashboard.calls.back(), "ask arcade_mode");
    neighbours.dashboard.GetPrizeShownCallback().Call();
    EXPECT_TRUE(Playing(box, "resetPrizeProgressBar"));

    // A begun count takes the target of the mode: a target of 0 falls back
    // to the arcade default, and the counters start from the points.
    progress.BeginCount();
    EXPECT_EQ(progress.GetTarget(), 5000);
    EXPECT_EQ(progress.GetShownPoints(), 30.0f);
    TaskList::GetInstance().Update(1.0f / 60.0f);
}

TEST_F(PrizeProgressTaskTest, TheCountersPrizeBeginsTheCountAndAddsPlayerZerosScore)
{
    Make();
    game_work.gameMode = 2;
    host.scores[0] = 300;
    neighbours.dashboard.calls.clear();
    StartPrizeCount();
    EXPECT_EQ(neighbours.dashboard.calls, std::vector<std::string>{"submit arcade_mode 300 5000"});
    EXPECT_TRUE(GetPrizeProgressTask()->IsSubmitted());
}

TEST_F(PrizeProgressTaskTest, OnlyAWindowBecomesTheBar)
{
    PrizeProgressTask& progress = Make();
    progress.SetProgressBar(bar);
    EXPECT_EQ(progress.GetProgressBar(), bar);
    progress.SetProgressBar(page);
    EXPECT_EQ(progress.GetProgressBar(), nullptr);
    progress.SetProgressBar(bar);
    progress.SetProgressBar(nullptr);
    EXPECT_EQ(progress.GetProgressBar(), nullptr);
}

} // namespace
