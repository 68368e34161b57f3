// The results info box: the pages each mode gets and the one on display,
// flipping and removing pages with the page buttons following, the
// leaderboard pages presenting their lists, and the prize page with its
// reports and saved counts.
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "Game/Menus/Results/ResultsInfoBoxTask.h"
#include "Game/Session/Progress/Leaderboards.h"
#include "Game/Session/Progress/SaveData.h"
#include "MenusTestSupport.h"
#include "support/Fakes/LeaderboardFakes.h"

#include <map>
#include <memory>

namespace
{

using MenusTest::Fixture;

using Strings = std::vector<std::string>;

// Enabled() reports pages in this order, whatever order the box holds them in. SetUp makes a
// component for each name, which lets Page() be dereferenced for any of them.
constexpr const char* kPageNames[] = {"leaderboardsBest", "leaderboardsWeekly", "zenFruitPoker", "arcadeResults",
                                      "classicFruitFact", "prizeRewards", "offerUpsell"};

// Stands in as the fetch gate of the score lists, so whether a board is requested depends on the
// box and the sign-in state alone.
bool AlwaysFetch()
{
    return true;
}

// Answers the box from plain fields and records what it is told. The defaults describe a player
// with nothing: not signed in, no coverage, no deal and no product, so a test sets just what it
// needs.
class Neighbours : public MenuTaskServices
{
public:
    bool HasPlayerDashboard() override { return true; }
    bool IsDashboardSignedIn() override { return dashboardSignedIn; }
    bool HasDashboardRewardsCoverage() override { return coverage; }
    // With no value for any key the prize target stays at its default, which is why the prize page
    // test can count on 1000 for classic.
    const char* GetDashboardValue(const char*) override { return nullptr; }
    bool IsLeaderboardPlayerSignedIn() override { return leaderboardSignedIn; }
    bool IsLocationDealNearby() override { return dealNearby; }
    void ShowLocationUpsellPage() override { ++upsellFilled; }
    void SetLocationRewardsAllowed(bool allowed) override { rewardsAllowed.push_back(allowed); }
    // Succeeds for the one product id, and then only while rewardProduct is set. On failure the
    // caller's string is left untouched.
    bool GetProductParameters(const char* id, std::string& parameters) override
    {
        if (!rewardProduct || std::string(id) != "60002")
            return false;
        parameters = rewardParameters;
        return true;
    }
    void SendAnalyticEvent(const char* name) override { events.push_back(name); }

    bool dashboardSignedIn = false;
    bool coverage = false;
    bool leaderboardSignedIn = false;
    bool dealNearby = false;
    bool rewardProduct = false;
    std::string rewardParameters;
    int32_t upsellFilled = 0;
    std::vector<bool> rewardsAllowed;
    std::vector<std::string> events;
};

class ResultsInfoBoxTaskTest : public Fixture
{
protected:
    // The base SetUp has to run first, because Add() hangs the pages under the root of the UI
    // manager it starts.
    void SetUp() override
    {
        Fixture::SetUp();
        // The report is made once a run and its flag outlives the box, so without this reset the
        // expected events would depend on which test ran before. The shared prize points are
        // cleared next for the same reason.
        ResetPrizeAvailableReport();
        PrizeProgressTask::ResetShared();
        SetMenuTaskServices(&neighbours);
        game_work.saveData = &save;
        InstallNetwork();
        // The lists live in a singleton and would carry over from an earlier test. They are
        // emptied here, and emptied again in TearDown together with the gate.
        lists.DeleteAll();
        lists.SetFetchGate(&AlwaysFetch);
        for (const char* name : kPageNames)
        {
            KestUI::Component* page = Add((std::string("resultsScreen.infoBox.") + name).c_str());
            // The animations last a second, far longer than the 16 ms steps used below, so one
            // that was started is still playing when it is checked.
            AddAnimation(page, "displayBoard", 1000);
            AddAnimation(page, "leaderboardsOnline", 1000);
            AddAnimation(page, "leaderboardsNoFriends", 1000);
        }
        buttons = Add("resultsScreen.infoBox.buttons");
    }
    void TearDown() override
    {
        // The save data is a member of this fixture, so the global pointer to it must not outlast
        // the test.
        game_work.saveData = nullptr;
        PrizeProgressTask::ResetShared();
        lists.DeleteAll();
        lists.SetFetchGate(nullptr);
        SocialRecording::RemoveRecordingNetwork();
        Fixture::TearDown();
    }

    // The leaderboard network afresh, its player "Me" signed in.
    void InstallNetwork()
    {
        // Called again for each case of the mode table, so that Fetched() counts the requests of
        // that case alone.
        network = LeaderboardFakes::InstallNetwork();
        network->SignIn("id-me", "Me");
    }

    // The score requests made of the mode's board as "mode/period".
    Strings Fetched(int32_t mode) const
    {
        Strings fetched;
        const char* name = GetLeaderboardName(mode);
        const LeaderboardFakes::Board* board = name != nullptr ? network->BoardOf(name) : nullptr;
        // A mode without a leaderboard name, or a board the network does not have, gives an empty
        // result, which the tables read as nothing fetched.
        if (board == nullptr)
            return fetched;
        // The order of the requests is kept. A seven-day filter is written as period 3 and
        // anything else as period 0, so classic asking for the weekly scores and then the all-time
        // ones reads "0/3", "0/0".
        for (const LeaderboardFakes::Board::Request& request : board->requests)
            fetched.push_back(std::to_string(mode) + (request.filter.periodDays == 7 ? "/3" : "/0"));
        return fetched;
    }

    // The rows of a list as "name score".
    static Strings Rows(const LeaderboardScoreList* list)
    {
        Strings rows;
        for (const LeaderboardScoreEntry& entry : list->GetEntries())
            rows.push_back(entry.name + " " + std::to_string(entry.score));
        return rows;
    }

    // The info box of a game of the mode, made as "selectBoard" makes it.
    ResultsInfoBoxTask& Select(int32_t mode)
    {
        // The mode reaches the selection through game_work and not as an argument, so it must be
        // set before the call. The result is dereferenced, so a box has to exist even for a mode
        // without pages.
        game_work.gameMode = mode;
        SelectResultsBoard();
        return *GetResultsInfoBoxTask();
    }

    static std::vector<std::string> Names(const ResultsInfoBoxTask& box)
    {
        std::vector<std::string> names;
        // Skips the 22 characters of the common prefix, so "resultsScreen.infoBox.prizeRewards"
        // becomes "prizeRewards". A path has to start with that prefix, or the pointer lands in
        // the wrong place.
        for (const ResultsInfoBoxTask::Page& page : box.GetPages())
            names.push_back(page.path.CStr() + std::string("resultsScreen.infoBox.").size());
        return names;
    }
    // The names of the pages enabled.
    std::vector<std::string> Enabled()
    {
        std::vector<std::string> names;
        for (const char* name : kPageNames)
            if (Page(name)->GetEnabledValue())
                names.push_back(name);
        return names;
    }
    KestUI::Component* Page(const char* name)
    {
        return ui.FindComponent((std::string("resultsScreen.infoBox.") + name).c_str());
    }
    static std::string Current(const ResultsInfoBoxTask& box)
    {
        // The index is -1 when the box has no pages, and that becomes an empty string, so the
        // tables can write "" for nothing shown.
        const int32_t index = box.GetCurrentIndex();
        return index < 0 ? "" : Names(box)[static_cast<size_t>(index)];
    }

    Neighbours neighbours;
    SaveData save;
    KestUI::Component* buttons = nullptr;
    LeaderboardScoreLists& lists = LeaderboardScoreLists::GetInstance();
    LeaderboardFakes::Network* network = nullptr;
};

// Runs the selection once per row and compares the pages, the one shown, the buttons, the score
// requests and the calls to the neighbours. A nearby deal adds its page and takes the display from
// the mode's own page.
TEST_F(ResultsInfoBoxTaskTest, EachModeGetsItsPagesAndShowsOne)
{
    const struct
    {
        const char* what;
        int32_t mode;
        bool leaderboardSignedIn;
        bool dealNearby;
        Strings pages;
        const char* shown;
        Strings fetched;
    } cases[] = {
        {"classic, signed in, a deal nearby", 0, true, true,
         {"classicFruitFact", "leaderboardsBest", "leaderboardsWeekly", "offerUpsell"}, "offerUpsell", {"0/3", "0/0"}},
        {"classic", 0, false, false, {"classicFruitFact", "leaderboardsBest", "leaderboardsWeekly"}, "classicFruitFact",
         {}},
        {"arcade", 2, true, false, {"leaderboardsBest", "leaderboardsWeekly", "arcadeResults"}, "arcadeResults",
         {"2/3", "2/0"}},
        {"zen", 3, false, true, {"leaderboardsBest", "leaderboardsWeekly", "zenFruitPoker", "offerUpsell"},
         "offerUpsell", {}},
        {"versus: none, not even with a deal", 4, true, true, {}, "", {}},
        {"casino", 1, false, false, {}, "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Assigning over the object clears its recorded calls but keeps its address, so the
        // pointer registered in SetUp still holds.
        neighbours = Neighbours();
        InstallNetwork();
        // Classic appears in two rows. Lists left from the signed-in row could otherwise stand in
        // for those the second row must not have.
        lists.DeleteAll();
        neighbours.leaderboardSignedIn = c.leaderboardSignedIn;
        neighbours.dealNearby = c.dealNearby;
        // Both are needed for the prize page to be added. It is not put on display, since 42
        // points are short of the target and no reward product is offered.
        neighbours.coverage = neighbours.dashboardSignedIn = true;
        // Every page on: the box turns off what it does not show.
        for (const char* name : kPageNames)
            Page(name)->SetEnabled(true);
        host.scores[0] = 42;

        ResultsInfoBoxTask& box = Select(c.mode);
        // True for any row without pages, so casino is handled here like versus.
        const bool versus = c.pages.empty();
        Strings pages = c.pages;
        Strings shown = versus ? Strings{} : Strings{c.shown};
        if (!versus)
        {
            // The prize page follows the others; not earned, not due.
            pages.push_back("prizeRewards");
        }
        EXPECT_EQ(Names(box), pages);
        EXPECT_EQ(Current(box), c.shown);
        EXPECT_EQ(Enabled(), shown);
        if (!versus)
        {
            EXPECT_TRUE(Playing(Page(c.shown), "displayBoard"));
        }
        EXPECT_EQ(buttons->GetEnabledValue(), !versus);
        EXPECT_EQ(Fetched(c.mode), c.fetched);
        EXPECT_EQ(neighbours.upsellFilled, !versus && c.dealNearby ? 1 : 0);
        EXPECT_EQ(neighbours.rewardsAllowed, versus ? std::vector<bool>{} : std::vector<bool>{true});
        if (!c.fetched.empty())
        {
            EXPECT_EQ(box.GetBestList(), lists.GetList(c.mode, ResultsInfoBoxTask::kBestPeriod));
            EXPECT_EQ(box.GetWeeklyList(), lists.GetList(c.mode, ResultsInfoBoxTask::kWeeklyPeriod));
            // No request has been answered at this point, so the single row is the signed-in
            // player's own, with the score of 42 set on the host.
            EXPECT_EQ(Rows(box.GetBestList()), Strings{"Me 42"});
            EXPECT_EQ(Rows(box.GetWeeklyList()), Strings{"Me 42"});
        }
        EXPECT_EQ(box.GetBestList() != nullptr, !c.fetched.empty());
    }
}

TEST_F(ResultsInfoBoxTaskTest, NextAndPrevWrapRoundAndEachSelectionIsTold)
{
    // With nobody signed in and no coverage, arcade has three pages and shows the last,
    // arcadeResults, so the first flip already tests the wrap.
    ResultsInfoBoxTask& box = Select(2);
    // The trace writer is a plain function pointer, so the lambda cannot capture. A static vector
    // can be reached without a capture, but it keeps its lines between runs and has to be cleared.
    static std::vector<std::string> told;
    told.clear();
    // Installed after Select, so the page chosen there is not among the lines, and put back before
    // the later selections for the same reason.
    const MenusTraceWriter previous = SetMenusTraceWriter([](const char* line) { told.push_back(line); });
    box.NextPage();
    EXPECT_EQ(Current(box), "leaderboardsBest") << "next on the last page wraps to the first";
    EXPECT_EQ(Enabled(), Strings{"leaderboardsBest"});
    box.PreviousPage();
    EXPECT_EQ(Current(box), "arcadeResults") << "prev on the first page wraps to the last";
    box.PreviousPage();
    EXPECT_EQ(Current(box), "leaderboardsWeekly");
    EXPECT_EQ(Enabled(), Strings{"leaderboardsWeekly"});
    SetMenusTraceWriter(previous);
    EXPECT_EQ(told, (Strings{"page leaderboardsBest", "page arcadeResults", "page leaderboardsWeekly"}));

    // A path that names no component is still a page; selecting an unknown
    // path shows the first.
    EXPECT_EQ(box.AddPage("resultsScreen.infoBox.nowhere"), nullptr);
    box.SelectPage("resultsScreen.infoBox.nowhere");
    EXPECT_EQ(Current(box), "nowhere");
    // The page is current but has no component to enable, while the page shown before it was still
    // turned off.
    EXPECT_EQ(Enabled(), Strings{});
    box.SelectPage("resultsScreen.infoBox.missing");
    EXPECT_EQ(Current(box), "leaderboardsBest");

    // Without pages flipping does nothing.
    box.Clear();
    EXPECT_FALSE(buttons->GetEnabledValue());
    box.NextPage();
    box.PreviousPage();
    EXPECT_EQ(box.GetCurrentIndex(), -1);
}

TEST_F(ResultsInfoBoxTaskTest, RemovingAPageKeepsTheOneOnDisplayAndTheButtonsFollowTheCount)
{
    ResultsInfoBoxTask& box = Select(3);
    ASSERT_EQ(Names(box), (Strings{"leaderboardsBest", "leaderboardsWeekly", "zenFruitPoker"}));
    // Zen starts on zenFruitPoker at index 2, so one step wraps to index 0.
    box.NextPage();
    ASSERT_EQ(Current(box), "leaderboardsBest");

    // The page on display goes: the following one shows.
    box.RemovePage(Page("leaderboardsBest"));
    EXPECT_EQ(Names(box), (Strings{"leaderboardsWeekly", "zenFruitPoker"}));
    EXPECT_EQ(Current(box), "leaderboardsWeekly");
    EXPECT_EQ(Enabled(), Strings{"leaderboardsWeekly"});
    EXPECT_TRUE(buttons->GetEnabledValue());

    // A component that no page holds changes nothing.
    box.RemovePage(Page("arcadeResults"));
    box.RemovePage(nullptr);
    EXPECT_EQ(Names(box).size(), 2u);

    // Another page goes while this one shows: it stays, and with one page
    // left the buttons go off.
    box.RemovePage(Page("zenFruitPoker"));
    EXPECT_EQ(Names(box), Strings{"leaderboardsWeekly"});
    EXPECT_EQ(Current(box), "leaderboardsWeekly");
    EXPECT_FALSE(buttons->GetEnabledValue());

    // The last page on display wraps to itself and goes: no page.
    box.RemovePage(Page("leaderboardsWeekly"));
    EXPECT_TRUE(box.GetPages().empty());
    EXPECT_EQ(box.GetCurrentIndex(), -1);
}

TEST_F(ResultsInfoBoxTaskTest, LeaderboardListsArePresentedOnceLoadedOnTheirEnabledPage)
{
    // Must be set before Select, because the lists are requested while the pages are being made.
    neighbours.leaderboardSignedIn = true;
    ResultsInfoBoxTask& box = Select(3);
    LeaderboardScoreList* best = box.GetBestList();
    LeaderboardScoreList* weekly = box.GetWeeklyList();
    ASSERT_NE(best, nullptr);
    ASSERT_NE(weekly, nullptr);

    box.NextPage(); // leaderboardsBest
    // The box is updated directly and not through the task list, so no other task runs between the
    // checks.
    box.Update(0.016f);
    EXPECT_FALSE(best->presented) << "still loading";
    // The weekly page first (two friends), then the all-time one (none).
    LeaderboardFakes::Board& zen = *network->BoardOf("ZEN_SCORES");
    // The answers below go to the requests by index, weekly at 0 and all-time at 1, so both must
    // exist before they are used.
    ASSERT_EQ(zen.requests.size(), 2u);
    auto* friends = new LeaderboardFakes::Page();
    friends->Add("id-a", "Ann", 10).Add("id-b", "Bo", 20);
    zen.requests[0].callback.Call(Pelvane::SocialNetworkErrorNone, friends);
    zen.requests[1].callback.Call(Pelvane::SocialNetworkErrorNone, new LeaderboardFakes::Page());
    box.Update(0.016f);
    EXPECT_TRUE(best->presented);
    EXPECT_TRUE(Playing(Page("leaderboardsBest"), "leaderboardsNoFriends"));
    EXPECT_FALSE(weekly->presented) << "its page is not enabled";

    box.NextPage(); // leaderboardsWeekly
    // Stopping the animation first means that a second presentation of the all-time list would
    // show up as playing again.
    Page("leaderboardsBest")->StopAllAnimations(true);
    box.Update(0.016f);
    EXPECT_TRUE(weekly->presented);
    EXPECT_TRUE(Playing(Page("leaderboardsWeekly"), "leaderboardsOnline"));
    EXPECT_FALSE(Playing(Page("leaderboardsBest"), "leaderboardsNoFriends")) << "presented once";

    box.Clear();
    EXPECT_EQ(box.GetBestList(), nullptr);
    EXPECT_EQ(box.GetWeeklyList(), nullptr);
}

TEST_F(ResultsInfoBoxTaskTest, ThePrizePageShowsWhenEarnedOrDueAndCountsItsShowings)
{
    neighbours.coverage = true;

    // Covered but nobody signed in: only the report, once a run.
    Select(0);
    EXPECT_EQ(neighbours.events, Strings{"prizeAvailable"});
    // The prize page would come last if it had been added, so the last name shows that coverage
    // without a sign-in does not add it.
    EXPECT_EQ(Names(*GetResultsInfoBoxTask()).back(), "leaderboardsWeekly");

    // Earned: 900 points and a score of 100 reach the classic target of 1000.
    neighbours.dashboardSignedIn = true;
    neighbours.events.clear();
    PrizeProgressTask::SetPrizePoints(900);
    host.scores[0] = 100;
    // The reference is read again after the later Select calls, so it relies on the selection
    // refilling this same task. The events lack "prizeAvailable", as that report was already made
    // above.
    ResultsInfoBoxTask& box = Select(0);
    EXPECT_EQ(neighbours.events, (Strings{"prizeProgressEarned", "prizeProgressPresented"}));
    EXPECT_EQ(Current(box), "prizeRewards");
    // The first selection added no prize page and was not counted, so this one makes 1. A showing
    // that was earned leaves the count of due showings at 0.
    EXPECT_EQ(save.GetValue("prize_show_signup_page"), 1);
    EXPECT_EQ(save.GetValue("prize_reward_page_count"), 0);

    // Not earned: the page is due when the product's number divides the
    // count of showings, every time for 0 or no number, never without it.
    host.scores[0] = 99;
    const struct
    {
        bool product;
        const char* parameters;
        int32_t countBefore;
        bool due;
    } cases[] = {
        {true, "3", 1, false}, {true, "3", 2, true}, {true, "3", 3, false}, {true, "0", 7, true},
        {true, "x", 8, true},  {false, "", 9, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.parameters) + " after " + std::to_string(c.countBefore));
        // The count goes up before it is tested. With a number of 3, a count of 2 becomes 3 and
        // the page is due, while 1 becomes 2 and 3 becomes 4, and neither is.
        save.SetValue("prize_show_signup_page", c.countBefore, true, false);
        // This count builds up over the rows, so each row compares with the value it started from.
        const int32_t shownBefore = save.GetValue("prize_reward_page_count");
        neighbours.rewardProduct = c.product;
        neighbours.rewardParameters = c.parameters;
        neighbours.events.clear();
        Select(0);
        EXPECT_EQ(save.GetValue("prize_show_signup_page"), c.countBefore + 1);
        EXPECT_EQ(Current(box), c.due ? "prizeRewards" : "classicFruitFact");
        EXPECT_EQ(neighbours.events, c.due ? Strings{"prizeProgressPresented"} : Strings{});
        EXPECT_EQ(save.GetValue("prize_reward_page_count"), shownBefore + (c.due ? 1 : 0));
    }
}

} // namespace
