/*
 * Feeds the leaderboard pages of the results info box from two score lists, all-time and weekly,
 * which it looks up through the info box on each use. OnStart first evens the lists out by adding
 * missing all-time players to the weekly one, then refreshes. After that GetCount and IsReady
 * describe the data, and FillPage writes one row into a page's components. The period chosen in
 * the constructor only decides which list FillPage reads; the row count comes from the all-time
 * list either way.
 */
#include "Game/Menus/Results/LeaderboardDataSource.h"

#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/ResultsInfoBoxTask.h"
#include "UI/ComponentBase/Component.h"

#include <algorithm>
#include <string>

using Pelvane::AsciiString;
using MenuComponents::SetBoolProperty;
using MenuComponents::SetStringProperty;

namespace
{

// A text of the page set to text, shown as it stands (player names are no
// text keys) and enabled.
void SetText(KestUI::Component* text, const std::string& value)
{
    // Callers pass lookup results straight in, so a page lacking one of the texts is simply left
    // without it.
    if (text == nullptr)
        return;
    SetBoolProperty(text, "localiseText", false);
    SetStringProperty(text, "text", value);
    text->SetEnabled(true);
}

KestUI::Component* Under(KestUI::Component* page, const char* name)
{
    return page->FindDescendant(AsciiString(name));
}

} // namespace

LeaderboardDataSource::LeaderboardDataSource(const AsciiString& name, const AsciiString& listPath,
                                             const AsciiString& options)
    : ListDataSource(name, listPath)
{
    const std::string text = options.CStr() != nullptr ? options.CStr() : "";
    // "all_time" is looked for first and wins if the options hold both words.
    if (text.find("all_time") != std::string::npos)
        period = kAllTimePeriod;
    else if (text.find("weekly") != std::string::npos)
        period = kWeeklyPeriod;
}

LeaderboardScoreList* LeaderboardDataSource::AllTimeList()
{
    // The info box may not exist, in which case there is no list; callers must handle null.
    const ResultsInfoBoxTask* box = GetResultsInfoBoxTask();
    return box != nullptr ? box->GetBestList() : nullptr;
}

LeaderboardScoreList* LeaderboardDataSource::WeeklyList()
{
    const ResultsInfoBoxTask* box = GetResultsInfoBoxTask();
    return box != nullptr ? box->GetWeeklyList() : nullptr;
}

void LeaderboardDataSource::OnStart()
{
    LeaderboardScoreList* allTime = AllTimeList();
    LeaderboardScoreList* weekly = WeeklyList();
    if (allTime != nullptr && weekly != nullptr)
    {
        LeaderboardScoreLists& lists = LeaderboardScoreLists::GetInstance();
        // A copy: the weekly list may be the same list in a test of one.
        const std::vector<LeaderboardScoreEntry> players = allTime->GetEntries();
        for (const LeaderboardScoreEntry& player : players)
        {
            // Fetched anew for each player, since InsertScore changes the list's entries.
            const std::vector<LeaderboardScoreEntry>& held = weekly->GetEntries();
            const bool present = std::any_of(held.begin(), held.end(), [&](const LeaderboardScoreEntry& entry) {
                return LeaderboardScoreLists::IsSamePlayer(entry, player);
            });
            // The score of -1 is below 1, so FillPage shows the row as having no score. The rank
            // passed, one past the current length, matters only to an unsorted list; a sorted one
            // renumbers itself, giving such a row rank 0 unless it is the local player's.
            if (!present)
                lists.InsertScore(weekly, player, -1, static_cast<int32_t>(weekly->GetEntryCount()) + 1);
        }
    }
    Refresh();
}

int32_t LeaderboardDataSource::GetCount()
{
    const LeaderboardScoreList* allTime = AllTimeList();
    return allTime != nullptr ? static_cast<int32_t>(allTime->GetEntryCount()) : 0;
}

int32_t LeaderboardDataSource::IsReady()
{
    const LeaderboardScoreList* allTime = AllTimeList();
    const LeaderboardScoreList* weekly = WeeklyList();
    // A list that is still waiting for its download is not done, so one unfinished list keeps both
    // periods from being ready.
    return allTime != nullptr && weekly != nullptr && allTime->IsDone() && weekly->IsDone() ? 1 : 0;
}

void LeaderboardDataSource::FillPage(KestUI::Component* page, int32_t index)
{
    const LeaderboardScoreList* list = period == kWeeklyPeriod ? WeeklyList() : AllTimeList();
    if (page == nullptr || list == nullptr || index < 0)
        return;
    // An index past the end gives null, and the page is then left exactly as it was.
    const LeaderboardScoreEntry* entry = list->GetEntry(static_cast<size_t>(index));
    if (entry == nullptr)
        return;
    page->SetEnabled(true);
    SetText(Under(page, "nameText"), entry->displayName);
    // Rank 0 marks a row without a position, so the text is emptied rather than showing "0".
    SetText(Under(page, "posText"), entry->rank != 0 ? std::to_string(static_cast<uint32_t>(entry->rank)) : "");
    // A page filled before may show the other kind of row: the score and the
    // no-score mark never show together.
    KestUI::Component* scoreText = Under(page, "scoreText");
    KestUI::Component* noScoreText = Under(page, "noScoreText");
    // Covers both a real score of 0 and the -1 given to padded rows.
    if (entry->score < 1)
    {
        if (scoreText != nullptr)
        {
            SetStringProperty(scoreText, "text", std::string());
            scoreText->SetEnabled(false);
        }
        if (noScoreText != nullptr)
            noScoreText->SetEnabled(true);
        page->PlayAnimation(AsciiString("noScore"), true);
    }
    else
    {
        SetText(scoreText, std::to_string(entry->score));
        if (noScoreText != nullptr)
            noScoreText->SetEnabled(false);
    }
    // Played for every filled row, so a row without points gets "noScore" first and then this one.
    page->PlayAnimation(AsciiString(entry->localPlayer ? "yourScore" : "theirScore"), true);
    WriteMenusTrace("leaderboard " + std::string(period == kWeeklyPeriod ? "weekly " : "all_time ") +
                    std::to_string(index + 1) + " " + std::to_string(entry->rank) + " " +
                    (entry->score < 1 ? std::string("-") : std::to_string(entry->score)) + " " +
                    (entry->localPlayer ? "you " : "them ") + entry->displayName);
}
