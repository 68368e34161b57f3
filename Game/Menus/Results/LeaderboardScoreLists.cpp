/*
 * Keeps one score list per board and period, fills it from the social network and keeps its rows
 * unique, ordered and ranked as the list's settings ask. Fetch empties or creates the list, raises
 * its fetch count and starts a request; the answer returns through Completion to CompleteDownload,
 * which drops it unless the count still matches, and OnScoresLoaded then inserts the rows.
 * Downloaded, local and padded scores all pass through Insert, which tells the matchmaking manager
 * of each change it makes to the rows. A list owns the view of its last answer and releases it
 * when replaced or destroyed.
 */
#include "Game/Menus/Results/LeaderboardScoreLists.h"

#include "Core/Log.h"
#include "Core/TypeInfo.h"
#include "Game/Session/Progress/Leaderboards.h"
#include "Game/Session/Progress/MatchmakingManager.h"
#include "Services/Social/ILeaderboardView.h"
#include "Services/Social/LeaderboardHandle.h"
#include "Services/Social/SocialLeaderboard.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Social/SocialNetworkUser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

using Pelvane::ILeaderboardView;
using Pelvane::LeaderboardCallback;
using Pelvane::SocialNetworkErrorType;
using Pelvane::SocialNetworkUser;

namespace
{

// The view's field that carries a row's rank text.
constexpr int kRankField = 2;
// The display name's longest run of characters before it is cut.
constexpr size_t kDisplayChars = 13;

bool IsContinuation(unsigned char byte)
{
    // UTF-8 continuation bytes have the form 10xxxxxx, so only the top two bits are compared.
    return (byte & 0xC0) == 0x80;
}

// The bytes of the character that starts at text[at]: its whole length when
// it is a well-formed UTF-8 sequence, else 1.
size_t CharacterLength(const std::string_view text, size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    // 0xC0, 0xC1 and anything above 0xF4 can never start a UTF-8 character, so they fall through
    // with length 1, as do ASCII and stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A sequence cut off by the end of the text counts as single bytes, so callers can read length
    // bytes without running past the end.
    if (at + length > text.size())
        return 1;
    for (size_t i = 1; i < length; ++i)
    {
        if (!IsContinuation(static_cast<unsigned char>(text[at + i])))
            return 1;
    }
    return length;
}

const SocialNetworkUser* CurrentLocalUser()
{
    return Pelvane::SocialNetworkManager::GetInstance().GetCurrentUser();
}

std::string IdOf(const SocialNetworkUser* user)
{
    const char* id = user != nullptr ? user->GetId() : nullptr;
    return id != nullptr ? id : "";
}

// Two rows are the same player when both carry ids and the ids are equal;
// a row without an id is matched by its exact name.
bool SamePlayer(const std::string& idA, const std::string& nameA, const std::string& idB, const std::string& nameB)
{
    // Two rows with different ids stay apart even under the same name, while a row without an id
    // matches any row with its name.
    if (!idA.empty() && !idB.empty())
        return idA == idB;
    return nameA == nameB;
}

// Sorted order: higher scores first, the local player first between equal
// scores.
bool ComesBefore(const LeaderboardScoreEntry& a, const LeaderboardScoreEntry& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    // Must stay a strict ordering, since upper_bound in Insert relies on it: two equal rows answer
    // false both ways.
    return a.localPlayer && !b.localPlayer;
}

} // namespace

// ---- The completion of one download ------------------------------------------

// Carries the cell and the download's count, never the list itself: the
// list may be destroyed or fetched again before the network answers.
class LeaderboardScoreLists::Completion final : public LeaderboardCallback::BaseDelegate
{
public:
    Completion(LeaderboardScoreLists* owner, int32_t board, int32_t period, uint32_t fetchCount)
        : owner(owner), board(board), period(period), fetchCount(fetchCount)
    {
    }

    void Clone(LeaderboardCallback::Holder& dst) const override { dst.template Construct<Completion>(*this); }
    void Call(SocialNetworkErrorType error, ILeaderboardView* view) override
    {
        // The count is the one current when the request was made, which lets CompleteDownload
        // recognise an answer to an older fetch.
        owner->CompleteDownload(board, period, fetchCount, error, view);
    }
    uint32_t GetTypeID() const override { return Pelvane::TypeInfo<Completion>::Get(); }
    int Compare(const BaseDelegate& other) const override
    {
        // The cast holds only if other is a Completion as well. The answer is 1 for equal and 0
        // for different, not a sort order.
        const Completion& that = static_cast<const Completion&>(other);
        return that.owner == owner && that.board == board && that.period == period && that.fetchCount == fetchCount
                   ? 1
                   : 0;
    }

private:
    LeaderboardScoreLists* owner;
    int32_t board;
    int32_t period;
    uint32_t fetchCount;
};

// ---- LeaderboardScoreList ----------------------------------------------------

LeaderboardScoreList::LeaderboardScoreList(bool sorted, bool keepDuplicates)
    : sorted(sorted), keepDuplicates(keepDuplicates)
{
}

LeaderboardScoreList::~LeaderboardScoreList()
{
    ReplaceView(nullptr);
}

const LeaderboardScoreEntry* LeaderboardScoreList::GetEntry(size_t index) const
{
    return index < entries.size() ? &entries[index] : nullptr;
}

void LeaderboardScoreList::ReplaceView(ILeaderboardView* given)
{
    // Given the view it already holds, the list must not release it, or it would keep a dead
    // pointer.
    if (view == given)
        return;
    if (view != nullptr)
    {
        // The list holds the view's only release duty: entries first, then the view itself.
        view->ReleaseEntries();
        view->Release();
    }
    view = given;
}

void LeaderboardScoreList::Renumber()
{
    int32_t counter = 1;
    for (LeaderboardScoreEntry& entry : entries)
    {
        // Rows without points get rank 0 and restart the count, but the local player is numbered
        // even without points. Scores 50, 30, a local 0 and another player's 0 become ranks 1, 2,
        // 3 and 0.
        if (entry.score <= 0 && !entry.localPlayer)
        {
            entry.rank = 0;
            counter = 1;
            continue;
        }
        entry.rank = counter;
        if (counter < std::numeric_limits<int32_t>::max())
            ++counter;
    }
}

// ---- LeaderboardScoreLists ---------------------------------------------------

LeaderboardScoreLists& LeaderboardScoreLists::GetInstance()
{
    static LeaderboardScoreLists instance;
    return instance;
}

LeaderboardScoreLists::~LeaderboardScoreLists() = default;

Pelvane::LeaderboardFilter LeaderboardScoreLists::GetPeriodFilter(int32_t period)
{
    Pelvane::LeaderboardFilter filter;
    // Periods 0 and 3 ask for friends only; 3 also covers just the last 7 days and includes
    // friends without a score. Periods 1 and 2 ask for everyone with no day limit.
    filter.friendsOnly = period == 0 || period == 3;
    filter.addFriendsWithoutScore = period == 3;
    filter.periodDays = period == 3 ? 7 : 0;
    return filter;
}

LeaderboardScoreList* LeaderboardScoreLists::GetList(int32_t board, int32_t period) const
{
    if (board < 0 || board >= kBoardCount || period < 0 || period >= kPeriodCount)
        return nullptr;
    // Null as well for a cell that has never been fetched or was deleted.
    return lists[board][period].get();
}

LeaderboardScoreList* LeaderboardScoreLists::Fetch(int32_t board, int32_t period)
{
    if (board < 0 || board >= kBoardCount || period < 0 || period >= kPeriodCount)
    {
        PELVANE_LOG_WARNING("Leaderboard lists: no list for board %d, period %d", board, period);
        return nullptr;
    }
    std::unique_ptr<LeaderboardScoreList>& cell = lists[board][period];
    if (cell == nullptr)
    {
        // Period 1 keeps the order in which rows arrive, and period 2 is the only one that allows
        // several rows for one player. These settings are fixed when the list is first made.
        cell = std::make_unique<LeaderboardScoreList>(period != 1, period == 2);
    }
    else
    {
        // The list object is reused, so pointers handed out by earlier fetches stay valid. Its old
        // view is kept until the next answer replaces it.
        EmptyList(*cell);
    }
    LeaderboardScoreList& list = *cell;
    list.failed = false;
    list.touched = false;
    list.done = false;
    list.presented = false;
    // Must come before StartDownload, which copies the count into the callback. If a second fetch
    // raises it from 1 to 2, a late answer carrying 1 is discarded.
    ++list.fetchCount;
    StartDownload(list, board, period);
    return &list;
}

void LeaderboardScoreLists::StartDownload(LeaderboardScoreList& list, int32_t board, int32_t period)
{
    // Not signed in, or not allowed to see leaderboards yet: the list waits,
    // never done.
    if (fetchGate == nullptr || !fetchGate())
        return;
    const char* boardName = GetCurrentLeaderboardName();
    Pelvane::LeaderboardHandle* handle =
        boardName != nullptr ? Pelvane::SocialNetworkManager::GetInstance().GetLeaderboard(boardName) : nullptr;
    LeaderboardCallback callback;
    callback.Emplace<Completion>(this, board, period, list.fetchCount);
    // Remembered because the callback may run inside RequestScores and start another fetch; the
    // check below must then leave the newer state alone.
    const uint32_t asked = list.fetchCount;
    // Any answer but 0 is a refusal, and a missing board name or handle is treated as one.
    const int answer = handle != nullptr
                           ? handle->RequestScores(GetPeriodFilter(period), kFetchPage, kFetchPageSize, callback)
                           : 1;
    // A request the network refused without an answer fails like a failed
    // download (unless a newer fetch of the list has started meanwhile).
    if (answer != 0 && list.fetchCount == asked && !list.done)
    {
        PELVANE_LOG_WARNING("Leaderboard lists: the scores of %s were not asked for (%d)",
                            boardName != nullptr ? boardName : "(no board)", answer);
        list.failed = true;
        list.touched = true;
        list.done = true;
    }
}

void LeaderboardScoreLists::CompleteDownload(int32_t board, int32_t period, uint32_t fetchCount,
                                             SocialNetworkErrorType error, ILeaderboardView* view)
{
    LeaderboardScoreList* list = GetList(board, period);
    if (list == nullptr || list->fetchCount != fetchCount)
    {
        // Superseded by a later fetch, or the list is gone: the page is
        // nobody's.
        if (view != nullptr)
        {
            // Nobody else will take this view, so it is released here in the same order as in
            // ReplaceView.
            view->ReleaseEntries();
            view->Release();
        }
        return;
    }
    OnScoresLoaded(list, error, view);
}

void LeaderboardScoreLists::OnScoresLoaded(LeaderboardScoreList* list, SocialNetworkErrorType error,
                                           ILeaderboardView* view)
{
    if (list == nullptr)
        return;
    if (error != Pelvane::SocialNetworkErrorNone)
    {
        list->failed = true;
        list->touched = true;
        list->done = true;
        // Releases the previous answer's view too, even when the failed download brought none.
        list->ReplaceView(view);
        return;
    }
    if (view == nullptr)
        return;
    // The list takes ownership before the rows are read, and the view stays alive through the
    // loop. The rows copy their names and ids, so they don't depend on it later.
    list->ReplaceView(view);
    int32_t rank = 0;
    for (int i = 0; i < view->GetEntryCount(); ++i)
    {
        const Pelvane::LeaderboardEntry* entry = view->GetEntry(i);
        if (entry == nullptr)
            continue;
        // Carries the last rank forward for rows without a readable one: "5", "" and "9" give 5, 6
        // and 9. Empty slots are skipped before this and use up no rank.
        rank = ParseRank(entry->GetField(kRankField), rank);
        const char* name = entry->user != nullptr ? entry->user->GetDisplayName() : nullptr;
        InsertScore(list, name, entry->score, rank, entry->user);
    }
    list->touched = true;
    list->done = true;
}

int32_t LeaderboardScoreLists::InsertScore(LeaderboardScoreList* list, const char* name, int64_t score, int32_t rank,
                                           const SocialNetworkUser* user)
{
    return Insert(list, name, IdOf(user), score, rank);
}

int32_t LeaderboardScoreLists::InsertScore(LeaderboardScoreList* list, const LeaderboardScoreEntry& player,
                                           int64_t score, int32_t rank)
{
    // Passes the full name, not the shortened display name, so that matching by name still works.
    return Insert(list, player.name.c_str(), player.playerId, score, rank);
}

bool LeaderboardScoreLists::IsSamePlayer(const LeaderboardScoreEntry& a, const LeaderboardScoreEntry& b)
{
    return SamePlayer(a.playerId, a.name, b.playerId, b.name);
}

int32_t LeaderboardScoreLists::Insert(LeaderboardScoreList* list, const char* name, const std::string& playerId,
                                      int64_t score, int32_t rank)
{
    if (list == nullptr)
        return 1;
    list->touched = true;
    // A null name adds no row: it marks the list done, and with kFailedRank also failed.
    if (name == nullptr)
    {
        list->done = true;
        if (rank == kFailedRank)
            list->failed = true;
        return 1;
    }
    list->failed = false;

    LeaderboardScoreEntry entry;
    // Names are bounded before any comparison, and the local player's name below is bounded the
    // same way, so a long name still matches itself.
    entry.name = BoundName(name, kMaxNameBytes);
    entry.displayName = MakeDisplayName(entry.name);
    entry.playerId = playerId;
    entry.score = score;
    // Only a placeholder for a sorted list, where Renumber assigns the real rank after the
    // insertion.
    entry.rank = list->sorted ? 1 : rank;
    if (const SocialNetworkUser* local = CurrentLocalUser())
    {
        const char* localName = local->GetDisplayName();
        entry.localPlayer =
            SamePlayer(entry.playerId, entry.name, IdOf(local), BoundName(localName != nullptr ? localName : "",
                                                                          kMaxNameBytes));
    }

    std::vector<LeaderboardScoreEntry>& entries = list->entries;
    if (!list->keepDuplicates)
    {
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const LeaderboardScoreEntry& held) {
            return SamePlayer(held.playerId, held.name, entry.playerId, entry.name);
        });
        if (same != entries.end())
        {
            // A player's best score stands. An equal or lower one changes nothing and sends no
            // notice, so padding with -1 can't lower a real score.
            if (same->score >= score)
                return 1;
            // Without sorting, the row keeps its place and its old rank; only the score is raised.
            if (!list->sorted)
            {
                same->score = score;
                ScoresChanged();
                return 1;
            }
            // The raised row moves to where a sort would put it: after the
            // rows that already hold its new score.
            entry = std::move(*same);
            // The row keeps its held name, id and local mark; only the score is new. Raising the
            // 30 in 50, 40, 30 to 40 puts it third again, or second if it is the local player's.
            // The erase must follow the move, as it invalidates same.
            entry.score = score;
            entries.erase(same);
        }
    }

    if (list->sorted)
    {
        // The rows are in order already: the new one goes after every row
        // that does not come after it, as a stable sort of the appended row
        // would place it.
        const auto at = std::upper_bound(entries.begin(), entries.end(), entry, ComesBefore);
        entries.insert(at, std::move(entry));
        list->Renumber();
    }
    else
    {
        entries.push_back(std::move(entry));
    }
    ScoresChanged();
    return 1;
}

void LeaderboardScoreLists::InsertLocalScore(LeaderboardScoreList* list, int64_t score)
{
    const SocialNetworkUser* local = CurrentLocalUser();
    if (list == nullptr || local == nullptr)
        return;
    // Rank 1 is kept only where a new row is added to an unsorted list.
    InsertScore(list, local->GetDisplayName(), score, 1, local);
}

void LeaderboardScoreLists::ClearAll()
{
    for (auto& row : lists)
    {
        for (std::unique_ptr<LeaderboardScoreList>& list : row)
        {
            // The lists stay in place with their flags and fetch counts, so a download still under
            // way can fill them again.
            if (list != nullptr)
                EmptyList(*list);
        }
    }
}

void LeaderboardScoreLists::DeleteAll()
{
    for (auto& row : lists)
    {
        for (std::unique_ptr<LeaderboardScoreList>& list : row)
            list.reset();
    }
}

void LeaderboardScoreLists::EmptyList(LeaderboardScoreList& list)
{
    // The matchmaking manager hears of each row as it goes.
    while (!list.entries.empty())
    {
        // The row is removed before the notice, so the manager is told when the list is already
        // shorter.
        list.entries.pop_back();
        ScoresChanged();
    }
}

void LeaderboardScoreLists::ScoresChanged()
{
    MatchmakingManager::GetInstance().OnLocalScoresChanged();
}

// ---- Ranks and names ---------------------------------------------------------

int32_t LeaderboardScoreLists::ParseRank(const char* text, int32_t previous)
{
    // The fallback rank is one more than the last, held at the largest int32_t instead of
    // overflowing.
    const int32_t next = previous < std::numeric_limits<int32_t>::max() ? previous + 1 : previous;
    if (text == nullptr || *text == '\0')
        return next;
    const char* end = text + std::strlen(text);
    // Digits only: no sign, no spaces, nothing after the number.
    if (!std::all_of(text, end, [](char c) { return c >= '0' && c <= '9'; }))
        return next;
    int32_t value = 0;
    const auto [stop, failure] = std::from_chars(text, end, value);
    // Catches digits too large for int32_t, such as "99999999999".
    if (failure != std::errc() || stop != end)
        return next;
    return value;
}

std::string LeaderboardScoreLists::BoundName(const char* name, size_t maxBytes)
{
    if (name == nullptr)
        return std::string();
    const std::string_view text(name);
    size_t kept = 0;
    while (kept < text.size())
    {
        const size_t length = CharacterLength(text, kept);
        // Stops before a character that would not fit whole, so the cut never splits one: with a
        // limit of 4, three letters followed by a two-byte character keep 3 bytes.
        if (kept + length > maxBytes)
            break;
        kept += length;
    }
    return std::string(text.substr(0, kept));
}

std::string LeaderboardScoreLists::MakeDisplayName(const std::string& name)
{
    std::string shown;
    size_t characters = 0;
    size_t keptBytes = 0;
    for (size_t at = 0; at < name.size() && characters < kDisplayChars;)
    {
        const size_t length = CharacterLength(name, at);
        // Notes the byte length once kDisplayKeep characters are in, so a later cut falls between
        // characters. kDisplayKeep must be below kDisplayCutAt, or keptBytes could still be 0 at
        // the cut.
        if (characters == kDisplayKeep)
            keptBytes = shown.size();
        for (size_t i = 0; i < length; ++i)
        {
            const char c = name[at + i];
            // Only ASCII letters are raised; every byte of a multi-byte character is above that
            // range and passes unchanged.
            shown.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
        at += length;
        ++characters;
    }
    // The loop stops at kDisplayChars, so kDisplayCutAt must not exceed 13 or no name would ever
    // be shortened.
    if (characters >= kDisplayCutAt)
    {
        shown.resize(keptBytes);
        shown.append("...");
    }
    return shown;
}
