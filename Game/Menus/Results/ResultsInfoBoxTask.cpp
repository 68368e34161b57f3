/*
 * Builds the pages of the results info box for the mode just played, shows one and lets the player
 * flip through the rest. SelectResultsBoard makes the task or restarts it; OnStart then empties
 * the page list and fills it in a fixed order: the mode's pages, the offer, the prize. The last
 * selection made there wins. Selecting and flipping meet in SelectIndex, which switches the page
 * components and sets the current index. Update waits for the leaderboard lists fetched on the way
 * and presents each once its page is enabled.
 */
#include "Game/Menus/Results/ResultsInfoBoxTask.h"

#include "Core/Strings/StringHash.h"
#include "Game/Menus/Merch/PrizeDashboard.h"
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"

#include <charconv>
#include <cstring>
#include <string>

using Pelvane::AsciiString;

namespace
{

constexpr const char* kPagePrefix = "resultsScreen.infoBox.";
constexpr const char* kButtons = "resultsScreen.infoBox.buttons";

constexpr const char* kBestPage = "leaderboardsBest";
constexpr const char* kWeeklyPage = "leaderboardsWeekly";
constexpr const char* kZenPage = "zenFruitPoker";
constexpr const char* kArcadePage = "arcadeResults";
constexpr const char* kClassicPage = "classicFruitFact";
constexpr const char* kPrizePage = "prizeRewards";
constexpr const char* kUpsellPage = "offerUpsell";
constexpr const char* kAllPages[] = {kBestPage, kWeeklyPage, kZenPage, kArcadePage, kClassicPage, kPrizePage,
                                     kUpsellPage};

constexpr const char* kRewardProduct = "60002";
constexpr const char* kSignUpCount = "prize_show_signup_page";
constexpr const char* kRewardPageCount = "prize_reward_page_count";

// "prizeAvailable" goes once a run.
bool prizeAvailableReported = false;

std::string PagePath(const char* name)
{
    return std::string(kPagePrefix) + name;
}

KestUI::Component* FindUI(const char* path)
{
    return KestUI::UIManager::GetInstance().FindComponent(path);
}

void AddSavedCount(const char* name)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->AddValue(name, Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))), 1,
                                     true, false);
}

// Without save data the count reads 0, which IsPrizeRewardPageDue takes as a multiple of its
// interval, so the page is due.
int32_t GetSavedCount(const char* name)
{
    return game_work.saveData != nullptr ? game_work.saveData->GetValue(name) : 0;
}

// Presents a finished list once, on its page while that page is enabled.
void PresentList(LeaderboardScoreList* list, const char* page, bool online)
{
    // A return before presented is set leaves the list waiting, so Update tries again on its next
    // call until the list is done and its page enabled.
    if (list == nullptr || !list->IsDone() || list->presented)
        return;
    KestUI::Component* component = FindUI(PagePath(page).c_str());
    if (component == nullptr || !component->IsEnabled())
        return;
    component->PlayAnimation(AsciiString(online ? "leaderboardsOnline" : "leaderboardsNoFriends"), true);
    list->presented = true;
}

// FetchLeaderboards puts the local score into the list, so it takes a second entry to count as
// someone else's.
bool HoldsOthers(const LeaderboardScoreList* list)
{
    return list != nullptr && list->GetEntryCount() > 1;
}

} // namespace

ResultsInfoBoxTask::~ResultsInfoBoxTask()
{
    if (game_work.resultsInfoTask == this)
        game_work.resultsInfoTask = nullptr;
}

void ResultsInfoBoxTask::OnStart()
{
    // Pages of the other modes are switched off too, since the last game may have been of another
    // mode and Clear drops the list without touching the page components.
    for (const char* name : kAllPages)
    {
        if (KestUI::Component* page = FindUI(PagePath(name).c_str()))
            page->SetEnabled(false);
    }
    Clear();

    // Zen and arcade add the leaderboards first, so their own page stands at index 2; classic adds
    // its page first and keeps index 0, with the leaderboards behind it.
    switch (game_work.gameMode)
    {
    case 3:
        AddLeaderboardPages();
        AddPage(PagePath(kZenPage).c_str());
        SelectPage(PagePath(kZenPage).c_str());
        break;
    case 2:
        AddLeaderboardPages();
        AddPage(PagePath(kArcadePage).c_str());
        SelectPage(PagePath(kArcadePage).c_str());
        break;
    case 0:
        AddPage(PagePath(kClassicPage).c_str());
        SelectPage(PagePath(kClassicPage).c_str());
        AddLeaderboardPages();
        break;
    default:
        // The versus and casino results have no pages.
        return;
    }

    // From here on a selection replaces the mode's own: the offer takes over from the mode's page,
    // and a prize page selected by AddPrizePages takes over from the offer.
    MenuTaskServices& services = GetMenuTaskServices();
    if (services.IsLocationDealNearby())
    {
        services.ShowLocationUpsellPage();
        AddPage(PagePath(kUpsellPage).c_str());
        SelectPage(PagePath(kUpsellPage).c_str());
    }
    services.SetLocationRewardsAllowed(true);

    AddPrizePages();
}

bool ResultsInfoBoxTask::Update(float)
{
    PresentList(bestList, kBestPage, HoldsOthers(bestList));
    // Other players on the best list are enough for both pages: with 4 entries there and 1 on the
    // weekly list, the weekly page still plays "leaderboardsOnline".
    PresentList(weeklyList, kWeeklyPage, HoldsOthers(bestList) || HoldsOthers(weeklyList));
    return true;
}

void ResultsInfoBoxTask::Clear()
{
    pages.clear();
    current = -1;
    SetButtonsEnabled(false);
    bestList = nullptr;
    weeklyList = nullptr;
}

KestUI::Component* ResultsInfoBoxTask::AddPage(const char* path)
{
    Page page;
    page.path = AsciiString(path != nullptr ? path : "");
    // The component is looked up once and its raw pointer kept until the page is removed or the
    // list cleared, so it has to outlive the page.
    page.component = FindUI(page.path.CStr());
    pages.push_back(page);
    if (pages.size() >= 2)
        SetButtonsEnabled(true);
    return page.component;
}

void ResultsInfoBoxTask::SelectPage(const char* path)
{
    int32_t chosen = 0;
    while (chosen < static_cast<int32_t>(pages.size()) && !(pages[static_cast<size_t>(chosen)].path == path))
        ++chosen;
    // Without a match the first page shows.
    if (chosen == static_cast<int32_t>(pages.size()))
        chosen = 0;
    SelectIndex(pages.empty() ? -1 : chosen);
}

void ResultsInfoBoxTask::SelectIndex(int32_t index)
{
    current = index;
    if (index < 0)
        return;
    const Page& selected = pages[static_cast<size_t>(index)];
    for (const Page& page : pages)
    {
        // Compared by path rather than index, so when two entries share a path the second does not
        // disable the component the first has just enabled.
        if (page.component != nullptr)
            page.component->SetEnabled(page.path == selected.path);
    }
    if (selected.component != nullptr)
        selected.component->PlayAnimation(AsciiString("displayBoard"), true);
    const char* name = std::strrchr(selected.path.CStr(), '.');
    WriteMenusTrace(std::string("page ") + (name != nullptr ? name + 1 : selected.path.CStr()));
}

void ResultsInfoBoxTask::NextPage()
{
    if (pages.empty())
        return;
    const int32_t next = current + 1;
    SelectIndex(next >= static_cast<int32_t>(pages.size()) || next < 0 ? 0 : next);
}

void ResultsInfoBoxTask::PreviousPage()
{
    if (pages.empty())
        return;
    // With 3 pages, index 0 gives -1 and wraps to 2. A current of -1 (pages added, none selected)
    // gives -2 and also lands on the last page.
    const int32_t previous = current - 1;
    const int32_t last = static_cast<int32_t>(pages.size()) - 1;
    SelectIndex(previous < 0 || previous > last ? last : previous);
}

void ResultsInfoBoxTask::RemovePage(KestUI::Component* component)
{
    if (component == nullptr)
        return;
    size_t found = 0;
    while (found < pages.size() && pages[found].component != component)
        ++found;
    if (found == pages.size())
        return;

    // The page on display gives way to the next one first; the index then
    // keeps naming the page on display.
    const int32_t removed = static_cast<int32_t>(found);
    // With 3 pages and index 1 on display, removing that page moves to 2, and the erase then
    // brings the index down to 1. With index 2 on display the step wraps to 0, which the erase
    // leaves alone.
    if (removed == current)
        NextPage();
    pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(found));
    if (pages.empty())
        current = -1;
    else if (current > removed)
        --current;
    if (pages.size() == 1)
        SetButtonsEnabled(false);
}

void ResultsInfoBoxTask::FetchLeaderboards()
{
    LeaderboardScoreLists& lists = LeaderboardScoreLists::GetInstance();
    const int32_t mode = game_work.gameMode;
    weeklyList = lists.Fetch(mode, kWeeklyPeriod);
    bestList = lists.Fetch(mode, kBestPeriod);
    const int64_t score = GetResultsHost().GetScore(0);
    for (LeaderboardScoreList* list : {weeklyList, bestList})
        lists.InsertLocalScore(list, score);
}

void ResultsInfoBoxTask::AddLeaderboardPages()
{
    AddPage(PagePath(kBestPage).c_str());
    AddPage(PagePath(kWeeklyPage).c_str());
    // The two pages are there even when signed out; both lists then stay null from Clear, and
    // Update skips them.
    if (GetMenuTaskServices().IsLeaderboardPlayerSignedIn())
        FetchLeaderboards();
}

void ResultsInfoBoxTask::AddPrizePages()
{
    if (PrizeDashboardHasRewardsCoverage() == 0)
        return;
    MenuTaskServices& services = GetMenuTaskServices();
    if (!prizeAvailableReported)
    {
        services.SendAnalyticEvent("prizeAvailable");
        prizeAvailableReported = true;
    }
    if (PrizeDashboardIsSignedIn() == 0)
        return;

    const std::string page = PagePath(kPrizePage);
    AddPage(page.c_str());
    const PrizeProgressTask* progress = GetPrizeProgressTask();
    const int32_t target =
        progress != nullptr ? progress->GetTarget() : GetPrizeDashboardScoreTarget(game_work.gameMode);
    // Summed in 64 bits so that large points cannot overflow. With 180 points, a score of 40 and a
    // target of 200, 220 is reached and the page is selected.
    const int64_t reached =
        static_cast<int64_t>(PrizeProgressTask::GetPrizePoints()) + GetResultsHost().GetScore(0);
    if (reached >= target)
    {
        services.SendAnalyticEvent("prizeProgressEarned");
        services.SendAnalyticEvent("prizeProgressPresented");
        SelectPage(page.c_str());
        AddSavedCount(kSignUpCount);
        return;
    }
    // Counted before the check so that the current game is included: with an interval of 3, the
    // third count shows the page. An earned prize counts too and moves the rhythm on.
    AddSavedCount(kSignUpCount);
    if (IsPrizeRewardPageDue())
    {
        services.SendAnalyticEvent("prizeProgressPresented");
        SelectPage(page.c_str());
        AddSavedCount(kRewardPageCount);
    }
}

void ResultsInfoBoxTask::SetButtonsEnabled(bool enabled)
{
    if (KestUI::Component* buttons = FindUI(kButtons))
        buttons->SetEnabled(enabled);
}

ResultsInfoBoxTask* GetResultsInfoBoxTask()
{
    return static_cast<ResultsInfoBoxTask*>(game_work.resultsInfoTask);
}

void SelectResultsBoard()
{
    if (game_work.resultsInfoTask == nullptr)
        game_work.resultsInfoTask = TaskList::GetInstance().Add(new ResultsInfoBoxTask());
    else
        game_work.resultsInfoTask->OnStart();
}

bool IsPrizeRewardPageDue()
{
    std::string parameters;
    if (!GetMenuTaskServices().GetProductParameters(kRewardProduct, parameters))
        return false;
    // Parameters that are no number count as 0: the page is due every time.
    int32_t every = 0;
    // Leading digits are enough, so "5abc" gives 5; a number too large for int32_t leaves every at
    // 0.
    std::from_chars(parameters.data(), parameters.data() + parameters.size(), every);
    if (every == 0)
        return true;
    return GetSavedCount(kSignUpCount) % every == 0;
}

void ResetPrizeAvailableReport()
{
    prizeAvailableReported = false;
}
