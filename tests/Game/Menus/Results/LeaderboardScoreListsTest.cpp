// The leaderboard score lists against a fake network: what each fetch asks
// for, when a list never finishes or fails, how downloaded rows are merged
// by player, ranked and named, what happens to answers that come too late,
// and the results screen's leaderboard list over the info box's two lists.
#include "Game/Menus/Lists/ListTestSupport.h"
#include "Game/Menus/Results/LeaderboardDataSource.h"
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Menus/Results/ResultsInfoBoxTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Services/Social/SocialLeaderboard.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Text/ComponentText.h"
#include "support/Fakes/LeaderboardFakes.h"

#include <string>
#include <vector>

namespace
{

using LeaderboardFakes::Board;
using LeaderboardFakes::Page;
using Pelvane::AsciiString;
using Strings = std::vector<std::string>;

// Gate() takes no arguments, so the state it reports has to live outside the fixture.
bool gateOpen = true;

bool Gate()
{
    return gateOpen;
}

class LeaderboardListsTest : public MenusTest::ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        network = LeaderboardFakes::InstallNetwork();
        network->SignIn("id-me", "Me");
        gateOpen = true;
        // The lists belong to a singleton and may survive from an earlier test. They are deleted
        // before the release counter is zeroed, because deleting a list releases the page it
        // holds.
        lists.DeleteAll();
        lists.SetFetchGate(&Gate);
        Page::Released() = 0;
        // Mode 0 is the one whose scores go to the board that Classic() returns.
        game_work.gameMode = 0;
    }

    void TearDown() override
    {
        // The singleton outlives the test, so both its lists and the gate are taken back here,
        // before the network is removed.
        lists.DeleteAll();
        lists.SetFetchGate(nullptr);
        SocialRecording::RemoveRecordingNetwork();
        ListFixture::TearDown();
    }

    Board& Classic() const { return *network->BoardOf("CLASSIC_SCORES"); }

    // Each row as "rank name score", "*" marking the local player's.
    static Strings Rows(const LeaderboardScoreList& list)
    {
        // An entry without a rank appears with rank 0, as in "0 LOW 0".
        Strings rows;
        for (const LeaderboardScoreEntry& entry : list.GetEntries())
            rows.push_back(std::to_string(entry.rank) + " " + entry.displayName + " " + std::to_string(entry.score) +
                           (entry.localPlayer ? "*" : ""));
        return rows;
    }

    LeaderboardScoreLists& lists = LeaderboardScoreLists::GetInstance();
    LeaderboardFakes::Network* network = nullptr;
};

TEST_F(LeaderboardListsTest, EachPeriodAsksForPageOneOf25WithItsFilterOnTheCurrentModesBoard)
{
    const struct
    {
        int32_t period;
        bool friendsOnly;
        bool friendsWithoutScore;
        int days;
        bool sorted;
        bool keepDuplicates;
    } cases[] = {
        {0, true, false, 0, true, false},
        {1, false, false, 0, false, false},
        {2, false, false, 0, true, true},
        {3, true, true, 7, true, false},
    };
    // The board asked is the current mode's, whatever the cell.
    game_work.gameMode = 2;
    Board& arcade = *network->BoardOf("ARCADE_SCORES");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.period);
        // Cell 5 differs from the current mode 2 on purpose: the request must land on the arcade
        // board while the list is still stored under cell 5.
        LeaderboardScoreList* list = lists.Fetch(5, c.period);
        ASSERT_NE(list, nullptr);
        ASSERT_FALSE(arcade.requests.empty());
        const Board::Request& request = arcade.requests.back();
        EXPECT_EQ(request.page, 1);
        EXPECT_EQ(request.pageSize, 25);
        EXPECT_EQ(request.filter.friendsOnly, c.friendsOnly);
        EXPECT_EQ(request.filter.addFriendsWithoutScore, c.friendsWithoutScore);
        EXPECT_EQ(request.filter.periodDays, c.days);
        EXPECT_EQ(list->IsSorted(), c.sorted);
        EXPECT_EQ(list->KeepsDuplicates(), c.keepDuplicates);
        // Nothing has answered the request yet, so the list exists but is not done.
        EXPECT_FALSE(list->IsDone());
        EXPECT_EQ(lists.GetList(5, c.period), list);
    }
    EXPECT_EQ(arcade.requests.size(), 4u);
    EXPECT_TRUE(Classic().requests.empty());
    // Mode 8 and period 4 have no cell, so Fetch returns null instead of a list.
    EXPECT_EQ(lists.Fetch(8, 0), nullptr);
    EXPECT_EQ(lists.Fetch(0, 4), nullptr);
}

TEST_F(LeaderboardListsTest, AListWaitsUndoneWhileTheGateIsClosedAndFailsOnAFailedDownload)
{
    // With the gate closed, Fetch still returns a usable list but sends no request. The list stays
    // undone, and fetching the same cell again after the gate opens is what sends the request.
    gateOpen = false;
    LeaderboardScoreList* waiting = lists.Fetch(0, 0);
    lists.InsertLocalScore(waiting, 120);
    EXPECT_TRUE(Classic().requests.empty());
    EXPECT_FALSE(waiting->IsDone());
    EXPECT_EQ(Rows(*waiting), Strings{"1 ME 120*"}) << "the local score is there all the same";

    gateOpen = true;
    // A download that fails, and one the network refuses outright.
    LeaderboardScoreList* failed = lists.Fetch(0, 0);
    EXPECT_EQ(failed, waiting) << "the cell's list is reused";
    EXPECT_TRUE(failed->GetEntries().empty()) << "and emptied";
    // The second Fetch emptied the list, so the local score has to be put in again.
    lists.InsertLocalScore(failed, 120);
    auto* page = new Page();
    page->Add("id-ann", "Ann", 500);
    // The failure arrives with a page attached. The list takes ownership of that page but reads no
    // rows from it, so Ann's 500 must not show up.
    Classic().Complete(static_cast<Pelvane::SocialNetworkErrorType>(2), page);
    EXPECT_TRUE(failed->IsFailed());
    EXPECT_TRUE(failed->IsDone());
    EXPECT_EQ(failed->GetView(), page) << "kept, to be released with the list";
    EXPECT_EQ(Rows(*failed), Strings{"1 ME 120*"}) << "the rows of a failed page are not taken";

    // Here the board refuses the request itself, so the list is already failed and done when Fetch
    // returns, with no callback to wait for.
    Classic().answer = 1;
    LeaderboardScoreList* refused = lists.Fetch(0, 3);
    EXPECT_TRUE(refused->IsFailed());
    EXPECT_TRUE(refused->IsDone());

    lists.DeleteAll();
    // Just one page was ever handed over, the failed download's; the refused list had none to
    // release.
    EXPECT_EQ(Page::Released(), 1);
}

TEST_F(LeaderboardListsTest, DownloadedRowsAreMergedByPlayerRankedAndNamed)
{
    // Rows are matched by player id, not by name. Ann's 650, 400 and 750 collapse into 750, while
    // the two Twins stay apart. The local 700 goes in before the download, so the downloaded 500
    // for "id-me" meets a higher score and is dropped.
    LeaderboardScoreList* list = lists.Fetch(0, 0);
    lists.InsertLocalScore(list, 700);
    auto* page = new Page();
    // This score does not fit in 32 signed bits; cut to that size it would turn negative and sort
    // last instead of first.
    page->Add("id-ten", "tencharsxx", 3000000000LL)
        .Add("id-eleven", "elevenchars", 900)
        .Add("id-twins-1", "Twin", 800)
        .Add("id-twins-2", "Twin", 600)
        .Add("id-ann", "Ann", 650)
        .Add("id-ann", "Ann", 400)
        .Add("id-ann", "Ann", 750)
        .Add("id-friend", "Pal", 700)
        .Add("id-me", "Me", 500)
        .Add("id-none", "Nobody", 0)
        .Add("id-late", "Late", 10)
        .Add("id-multi", "\xC3\xA9t\xC3\xA9 d\xE2\x80\x99\xC3\xA9t\xC3\xA9s\xE2\x98\x80", 5);
    Classic().Complete(Pelvane::SocialNetworkErrorNone, page);

    EXPECT_TRUE(list->IsDone());
    EXPECT_FALSE(list->IsFailed());
    EXPECT_EQ(Rows(*list), (Strings{
                               "1 TENCHARSXX 3000000000",
                               "2 ELEVENCHAR... 900",
                               // One alias on two ids: two players.
                               "3 TWIN 800",
                               // The same player three times: the highest once.
                               "4 ANN 750",
                               // The local player's equal score comes first;
                               // a lower one of theirs changes nothing.
                               "5 ME 700*",
                               "6 PAL 700",
                               "7 TWIN 600",
                               "8 LATE 10",
                               // Eleven characters (19 bytes): cut by
                               // characters, a-z in capitals only.
                               "9 \xC3\xA9T\xC3\xA9 D\xE2\x80\x99\xC3\xA9T\xC3\xA9S... 5",
                               "0 NOBODY 0",
                           }));
    // Capitals and shortening apply to the display name alone; the entry keeps the name as
    // downloaded.
    EXPECT_EQ(list->GetEntry(0)->name, "tencharsxx");
    // The 800 must stay with the id it came with, although another player has the same name.
    EXPECT_EQ(list->GetEntry(2)->playerId, "id-twins-1");
}

TEST_F(LeaderboardListsTest, AnUnsortedListKeepsTheRankTextsThatAreWholeNumbersInRange)
{
    // Period 1 is the one whose list keeps the order of the download, so the ranks come from the
    // row texts instead of from sorting.
    LeaderboardScoreList* list = lists.Fetch(0, 1);
    auto* page = new Page();
    page->Add("a", "A", 90, "4")
        .Add("b", "B", 80, "abc")
        .Add("c", "C", 70, "99999999999")
        .Add("d", "D", 60, "")
        .Add("e", "E", 50, "-3")
        .Add("f", "F", 40, "12x")
        .Add("g", "G", 30, "0")
        .Add("h", "H", 20);
    Classic().Complete(Pelvane::SocialNetworkErrorNone, page);
    // A usable text sets the rank, and a row without one gets the previous rank plus one. "4"
    // gives 4, then the unusable texts "abc" to "12x" continue with 5 to 9. "0" is usable and sets
    // the rank back to 0, so H, which has no text, gets 1.
    EXPECT_EQ(Rows(*list), (Strings{"4 A 90", "5 B 80", "6 C 70", "7 D 60", "8 E 50", "9 F 40", "0 G 30", "1 H 20"}));
}

TEST_F(LeaderboardListsTest, ZeroScoresHaveNoRankAndTheCounterStartsAgainAfterThem)
{
    LeaderboardScoreList* below = lists.Fetch(1, 0);
    lists.InsertScore(below, "Low", 0, 1, nullptr);
    lists.InsertLocalScore(below, -5);
    lists.InsertScore(below, "High", 40, 1, nullptr);
    // The rows are sorted by score. Low's 0 gets rank 0 and resets the counter, so the local -5
    // after it is ranked 1 again.
    EXPECT_EQ(Rows(*below), (Strings{"1 HIGH 40", "0 LOW 0", "1 ME -5*"}));

    LeaderboardScoreList* list = lists.Fetch(0, 0);
    lists.InsertScore(list, "Low", 0, 1, nullptr);
    lists.InsertLocalScore(list, 0);
    lists.InsertScore(list, "High", 40, 1, nullptr);
    // The local player is the exception: a score of 0 still gets a rank, here 2, and sorts ahead
    // of another player's equal 0.
    EXPECT_EQ(Rows(*list), (Strings{"1 HIGH 40", "2 ME 0*", "0 LOW 0"}));

    // Without ids, rows are told apart by their exact names.
    lists.InsertScore(list, "High", 30, 1, nullptr);
    // "High" with 30 is the known player with a lower score and is dropped, but "high" differs in
    // case and becomes a new row. Both display as HIGH.
    lists.InsertScore(list, "high", 30, 1, nullptr);
    EXPECT_EQ(Rows(*list), (Strings{"1 HIGH 40", "2 HIGH 30", "3 ME 0*", "0 LOW 0"}));

    // A null name finishes the list; the failed rank fails it too.
    lists.InsertScore(list, nullptr, 0, 1, nullptr);
    EXPECT_TRUE(list->IsDone());
    EXPECT_FALSE(list->IsFailed());
    lists.InsertScore(list, nullptr, 0, LeaderboardScoreLists::kFailedRank, nullptr);
    EXPECT_TRUE(list->IsFailed());
    EXPECT_EQ(list->GetEntryCount(), 4u);
}

TEST_F(LeaderboardListsTest, AnAnswerForAnOlderFetchOrAListDestroyedIsDropped)
{
    LeaderboardScoreList* list = lists.Fetch(0, 0);
    // The callback is copied before the second Fetch, because requests.back() is a newer request
    // afterwards.
    const Pelvane::LeaderboardCallback first = Classic().requests.back().callback;
    lists.Fetch(0, 0);
    auto* stale = new Page();
    stale->Add("x", "Stale", 10);
    // The cell was fetched again, so this answer no longer belongs to the list's current request.
    // Its row is ignored, the list goes on waiting, and the page is released at once since no list
    // keeps it.
    first.Call(Pelvane::SocialNetworkErrorNone, stale);
    EXPECT_TRUE(list->GetEntries().empty());
    EXPECT_FALSE(list->IsDone());
    EXPECT_EQ(Page::Released(), 1);

    const Pelvane::LeaderboardCallback second = Classic().requests.back().callback;
    lists.DeleteAll();
    EXPECT_EQ(lists.GetList(0, 0), nullptr);
    auto* orphan = new Page();
    orphan->Add("y", "Orphan", 10);
    // The list this callback was made for is gone. The call must not touch it, yet still has to
    // release the page, which brings the count to 2.
    second.Call(Pelvane::SocialNetworkErrorNone, orphan);
    EXPECT_EQ(Page::Released(), 2);
}

TEST_F(LeaderboardListsTest, ClearAllEmptiesEveryListAndKeepsIt)
{
    LeaderboardScoreList* best = lists.Fetch(0, 0);
    LeaderboardScoreList* weekly = lists.Fetch(3, 3);
    lists.InsertLocalScore(best, 10);
    lists.InsertLocalScore(weekly, 10);
    lists.ClearAll();
    // The same pointers come back after ClearAll, so code holding a list can go on using it.
    // DeleteAll, in contrast, leaves the cell null.
    EXPECT_EQ(lists.GetList(0, 0), best);
    EXPECT_EQ(lists.GetList(3, 3), weekly);
    EXPECT_TRUE(best->GetEntries().empty());
    EXPECT_TRUE(weekly->GetEntries().empty());
}

TEST(LeaderboardNames, DisplayNamesCountCharactersAndStoredNamesEndOnAWholeCharacter)
{
    // The limit is ten characters. A name of ten shows whole; with eleven, the first ten are kept
    // and "..." is added, so "Thirteen char" ends after its C. A space counts as a character too.
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"abcdefghij", "ABCDEFGHIJ"},
        {"abcdefghijk", "ABCDEFGHIJ..."},
        {"Thirteen char", "THIRTEEN C..."},
        {"Zo\xC3\xAB", "ZO\xC3\xAB"},
        // Ten three-byte characters show whole; eleven do not.
        {"\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"
         "\xE6\x97\xA5",
         "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"
         "\xE6\x97\xA5"},
        {"\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D"
         "\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89",
         "\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D"
         "\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89\xF0\x9F\x8D\x89..."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeaderboardScoreLists::MakeDisplayName(c.name), c.shown) << c.name;

    // A name longer than the bound loses the character the bound would cut.
    const std::string euros(30, 'a');
    // The 30 letters are followed by characters of three bytes each. A bound of 32 would fall
    // inside the first one, at bytes 31 to 33, so it is left out whole and 30 bytes remain. A
    // bound of 33 lets it fit exactly.
    const std::string cut = LeaderboardScoreLists::BoundName((euros + "\xE2\x82\xAC\xE2\x82\xAC").c_str(), 32);
    EXPECT_EQ(cut, euros);
    EXPECT_EQ(LeaderboardScoreLists::BoundName((euros + "\xE2\x82\xAC").c_str(), 33), euros + "\xE2\x82\xAC");
    // A stray byte is a character of its own; a truncated sequence too.
    EXPECT_EQ(LeaderboardScoreLists::BoundName("ab\xFF\xE2\x82", 4), "ab\xFF\xE2");
    // With one byte per character nothing has to be dropped at the cut, so the result fills the
    // bound completely.
    EXPECT_EQ(LeaderboardScoreLists::BoundName(std::string(200, 'n').c_str(), LeaderboardScoreLists::kMaxNameBytes)
                  .size(),
              LeaderboardScoreLists::kMaxNameBytes);
}

// ---- The results screen's leaderboard list ----------------------------------

constexpr const char* kPageXml = "<component type=\"ComponentText\" Id=\"posText\"/>"
                                 "<component type=\"ComponentText\" Id=\"scoreText\"/>"
                                 "<component type=\"Component\" Id=\"row\">"
                                 "<component type=\"ComponentText\" Id=\"nameText\"/>"
                                 "<component type=\"ComponentText\" Id=\"noScoreText\"/>"
                                 "</component>";

// Adds two swipie lists, "all_time" and "weekly", to the score list fixture, and a results board
// whose info box has sent its two fetches. The tests decide when and how those are answered, then
// link a data source to a list and read its pages back as text.
class LeaderboardDataSourceTest : public LeaderboardListsTest
{
protected:
    void SetUp() override
    {
        LeaderboardListsTest::SetUp();
        for (const char* name : {"all_time", "weekly"})
        {
            KestUI::ComponentSwipie* made = AddList("boardTest", name, kPageXml);
            // made is dereferenced below, so a missing list has to end the setup here.
            ASSERT_NE(made, nullptr);
            // The page plays its animations down to its parts: "row" shows
            // them.
            KestUI::Component* row = made->FindChild(AsciiString("SwipiePageTemplate"))->FindChild(AsciiString("row"));
            for (const char* animation : {"noScore", "yourScore", "theirScore"})
                AddAnimation(row, animation, 500);
        }

        // A classic game of 300 points: the info box fetches both lists and
        // puts the score in; then the network answers, weekly first.
        host.scores[0] = 300;
        game_work.gameMode = 0;
        SelectResultsBoard();
        ASSERT_NE(GetResultsInfoBoxTask(), nullptr);
        // Answer() indexes these requests directly: 0 is the weekly list's and 1 the all-time
        // list's.
        ASSERT_EQ(Classic().requests.size(), 2u);
    }

    void Answer(size_t request, Page* page)
    {
        Classic().requests[request].callback.Call(Pelvane::SocialNetworkErrorNone, page);
    }

    // The source of the options on the list of the same name.
    LeaderboardDataSource* Link(const char* options)
    {
        // One name serves as the list's name, the source's name and its option, so
        // DestroyDataSource takes the same text that was passed to Link(). After that call the
        // returned pointer must not be used.
        const std::string path = std::string("boardTest.") + options;
        return static_cast<LeaderboardDataSource*>(CreateDataSource(
            AsciiString(options), AsciiString(path.c_str()), AsciiString("GCLeaderBoard"), AsciiString(options)));
    }

    // Each page of the list as "pos|score|name|noScore|animations", "-" for a
    // text not shown.
    Strings Shown(const char* listName)
    {
        const std::string path = std::string("boardTest.") + listName;
        auto* list = static_cast<KestUI::ComponentSwipie*>(ui.FindComponent(path.c_str()));
        Strings shown;
        for (int32_t i = 0; i < list->GetNumPages(); ++i)
        {
            KestUI::Component* page = list->GetPage(i);
            std::string row;
            for (const char* part : {"posText", "scoreText", "nameText", "noScoreText"})
            {
                auto* text = static_cast<KestUI::ComponentText*>(page->FindDescendant(AsciiString(part)));
                // A hidden text gives "-", while a visible but empty one gives nothing between the
                // bars. "|-|BOB||" therefore means an empty rank, a hidden score, and a visible
                // but empty no-score text.
                row += std::string(text->GetEnabledValue() ? text->GetText().CStr() : "-") + "|";
            }
            for (const char* animation : {"noScore", "yourScore", "theirScore"})
                if (Playing(page->FindChild(AsciiString("row")), animation))
                    row += std::string(animation) + " ";
            shown.push_back(row);
        }
        return shown;
    }
};

TEST_F(LeaderboardDataSourceTest, BothPagesShowTheSamePlayersAndTheWeeklyOnePadsThoseWithoutAScore)
{
    auto* weekly = new Page();
    weekly->Add("id-ann", "Ann", 250);
    auto* allTime = new Page();
    allTime->Add("id-ann", "Ann", 900).Add("id-bob", "Bob", 300).Add("id-cat", "Catherine the Great", 120);

    // Linked before either answer has arrived, the source reports not ready and the list gets no
    // pages. It is destroyed again so that the next Link() can build a source from finished lists.
    LeaderboardDataSource* early = Link("weekly");
    EXPECT_EQ(early->IsReady(), 0) << "not before both lists are done";
    EXPECT_TRUE(Shown("weekly").empty());
    DestroyDataSource(AsciiString("weekly"));

    Answer(0, weekly);
    Answer(1, allTime);
    LeaderboardDataSource* source = Link("weekly");
    EXPECT_EQ(source->GetPeriod(), LeaderboardDataSource::kWeeklyPeriod);
    // Four players come from joining both lists: the local player and Ann are in each, while Bob
    // and Catherine are in the all-time list alone. The weekly list shows those two last, without
    // rank or score.
    EXPECT_EQ(source->GetCount(), 4);
    EXPECT_EQ(Shown("weekly"), (Strings{
                           "1|300|ME|-|yourScore ",
                           "2|250|ANN|-|theirScore ",
                           "|-|BOB||noScore theirScore ",
                           "|-|CATHERINE ...||noScore theirScore ",
                       }));

    LeaderboardDataSource* allTimeSource = Link("all_time");
    EXPECT_EQ(Shown("all_time"), (Strings{
                           "1|900|ANN|-|theirScore ",
                           // The local player first on an equal score.
                           "2|300|ME|-|yourScore ",
                           "3|300|BOB|-|theirScore ",
                           "4|120|CATHERINE ...|-|theirScore ",
                       }));

    // A page that showed a row without a score, filled again with one,
    // shows the score alone.
    auto* weeklyList = static_cast<KestUI::ComponentSwipie*>(ui.FindComponent("boardTest.weekly"));
    // Page 2 of the weekly list last showed Bob without a score. Filling it from row 2 of the
    // all-time source gives it his rank 3 and 300 points, so the score text must come back and the
    // no-score text must go.
    allTimeSource->FillPage(weeklyList->GetPage(2), 2);
    // The first 11 characters cover rank, score, name and the hidden no-score text, and leave the
    // animations out of the comparison.
    EXPECT_EQ(Shown("weekly").at(2).substr(0, 11), "3|300|BOB|-");
}

TEST_F(LeaderboardDataSourceTest, AFailedDownloadStillShowsThePlayersOwnScore)
{
    // Both lists have to finish before the source is ready, and a failed list counts as finished.
    // The local 300 was inserted before the answers came, so it is the single row left to show.
    Classic().requests[0].callback.Call(static_cast<Pelvane::SocialNetworkErrorType>(2), nullptr);
    Classic().requests[1].callback.Call(static_cast<Pelvane::SocialNetworkErrorType>(2), nullptr);
    LeaderboardDataSource* source = Link("all_time");
    EXPECT_EQ(source->IsReady(), 1);
    EXPECT_EQ(Shown("all_time"), Strings{"1|300|ME|-|yourScore "});
}

} // namespace
