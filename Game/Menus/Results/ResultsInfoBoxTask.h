// The results screen's info box: the pages the player flips through after a
// game ("resultsScreen.infoBox.<page>"), chosen by the mode, with the page
// buttons "resultsScreen.infoBox.buttons" enabled while two pages or more
// are there.
//
// Pages by mode: zen the two leaderboards and "zenFruitPoker" (shown);
// arcade the two leaderboards and "arcadeResults" (shown); classic
// "classicFruitFact" (shown) and the two leaderboards; every other mode
// none. Then, where a location deal is nearby, "offerUpsell" (shown), and
// where the prize dashboard covers the player and a dashboard player is
// signed in, "prizeRewards" (shown when the prize is earned or its page is
// due). A page whose path names no component is still a page: flipping to
// it shows nothing.
//
// Made once by the results board's "selectBoard", added to the task list and
// kept in game_work.resultsInfoTask; a later "selectBoard" starts it again
// (OnStart), which builds the pages anew. Each selection tells the results
// host the page's name. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <vector>

namespace KestUI
{
class Component;
}

class LeaderboardScoreList;

class ResultsInfoBoxTask : public Task
{
public:
    struct Page
    {
        Pelvane::AsciiString path;
        // Null when the path named no component.
        KestUI::Component* component = nullptr;
    };

    // The leaderboard periods fetched.
    static constexpr int32_t kBestPeriod = 0;
    static constexpr int32_t kWeeklyPeriod = 3;

    ResultsInfoBoxTask() = default;
    // Forgets game_work's pointer to it.
    ~ResultsInfoBoxTask() override;

    // Builds the pages for the current game.
    void OnStart() override;
    // Presents each leaderboard list once it has loaded; always stays.
    bool Update(float dt) override;
    // No pages, the buttons disabled, both lists forgotten (the score lists
    // keep them).
    void Clear() override;

    // Appends the page of the path (a path under "resultsScreen.infoBox.");
    // answers its component, or null.
    KestUI::Component* AddPage(const char* path);
    // Enables the page of the path and disables the others; the page plays
    // "displayBoard" and is current. Without a match the first page is.
    void SelectPage(const char* path);
    // The next (previous) page, wrapping round; nothing without pages.
    void NextPage();
    void PreviousPage();
    // Takes out the page of the component, moving on to the next page first
    // when that one is on display; nothing for a component that no page
    // holds.
    void RemovePage(KestUI::Component* component);

    const std::vector<Page>& GetPages() const { return pages; }
    int32_t GetCurrentIndex() const { return current; }
    LeaderboardScoreList* GetBestList() const { return bestList; }
    LeaderboardScoreList* GetWeeklyList() const { return weeklyList; }

private:
    void SelectIndex(int32_t index);
    void FetchLeaderboards();
    void AddLeaderboardPages();
    void AddPrizePages();
    void SetButtonsEnabled(bool enabled);

    std::vector<Page> pages;
    int32_t current = -1;
    LeaderboardScoreList* bestList = nullptr;
    LeaderboardScoreList* weeklyList = nullptr;
};

// game_work's info box, or null.
ResultsInfoBoxTask* GetResultsInfoBoxTask();
// The results board's "selectBoard": the info box made, listed and kept
// when there is none, else started again.
void SelectResultsBoard();
// Whether the prize page is due by itself (the catalogue's product "60002"
// names how many games apart; see the source).
bool IsPrizeRewardPageDue();
// The run's once-only report that prizes are available may go again (a new
// run of the program in tests).
void ResetPrizeAvailableReport();
