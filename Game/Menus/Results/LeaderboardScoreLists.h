// The leaderboard score lists the results screen shows: for each of 8 boards
// (the game modes) and 4 periods, the scores the current social provider
// downloads for the mode just played, with the local player's own new score
// merged in, ranked, and named as the list shows them.
//
// Rows are told apart by the player's id (the row's user's GetId()); a row
// whose player carries no id (a network that names players only) is told
// apart by its exact name. Two players sharing one alias therefore stay two
// rows, and a player seen twice keeps one row with the higher score.
//
// Sorted lists stay sorted as rows arrive: higher scores first, between
// equal scores the local player first, otherwise in arrival order (a new or
// raised row goes after the rows that already hold its score). Their ranks
// are renumbered after each change: a counter from 1 down the list, except
// that a row of 0 points or less that is not the local player's has no
// rank (0) and the counter starts again at 1 after it.
//
// A download starts only when the installed fetch gate says the current
// provider's player is signed in and may see leaderboards; without a gate
// nothing is fetched. Each list counts its downloads, and a completion that
// arrives for an older download than the list's latest, or for a list
// destroyed since, is dropped (its view released). Main thread only.
#pragma once

#include "Services/Social/SocialNetworkErrorType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{
class ILeaderboardView;
class SocialNetworkUser;
struct LeaderboardFilter;
} // namespace Pelvane

// One row of a score list.
struct LeaderboardScoreEntry
{
    // The player's name as the network gives it, at most kMaxNameBytes bytes
    // cut at a whole UTF-8 character.
    std::string name;
    // The name as the list shows it (see MakeDisplayName).
    std::string displayName;
    // The player's id; empty when the network gave none.
    std::string playerId;
    int32_t rank = 0;
    int64_t score = 0;
    // Whether this is the current local user's row, decided when it is made.
    bool localPlayer = false;
};

class LeaderboardScoreList
{
public:
    LeaderboardScoreList(bool sorted, bool keepDuplicates);
    ~LeaderboardScoreList();
    LeaderboardScoreList(const LeaderboardScoreList&) = delete;
    LeaderboardScoreList& operator=(const LeaderboardScoreList&) = delete;

    const std::vector<LeaderboardScoreEntry>& GetEntries() const { return entries; }
    size_t GetEntryCount() const { return entries.size(); }
    // Null past the end.
    const LeaderboardScoreEntry* GetEntry(size_t index) const;

    bool IsFailed() const { return failed; }
    bool IsTouched() const { return touched; }
    bool IsDone() const { return done; }
    bool IsSorted() const { return sorted; }
    bool KeepsDuplicates() const { return keepDuplicates; }
    // The downloaded page the rows came from; the list owns it.
    const Pelvane::ILeaderboardView* GetView() const { return view; }

    // Set once the results screen has shown the finished list; cleared by
    // every fetch and when the screen starts loading again.
    bool presented = false;

private:
    friend class LeaderboardScoreLists;

    void ReplaceView(Pelvane::ILeaderboardView* given);
    void Renumber();

    std::vector<LeaderboardScoreEntry> entries;
    Pelvane::ILeaderboardView* view = nullptr;
    // Counts the downloads asked for; a completion carries the count of its
    // own.
    uint32_t fetchCount = 0;
    bool failed = false;
    bool touched = false;
    bool done = false;
    bool sorted;
    bool keepDuplicates;
};

class LeaderboardScoreLists
{
public:
    static constexpr int32_t kBoardCount = 8;
    static constexpr int32_t kPeriodCount = 4;
    // The page asked for and its length.
    static constexpr int32_t kFetchPage = 1;
    static constexpr int32_t kFetchPageSize = 25;
    // The longest stored name, in bytes.
    static constexpr size_t kMaxNameBytes = 64;
    // The display name: names of kDisplayCutAt characters or more show as
    // their first kDisplayKeep characters and "...".
    static constexpr size_t kDisplayCutAt = 11;
    static constexpr size_t kDisplayKeep = 10;
    // InsertScore's rank that marks a failed row.
    static constexpr int32_t kFailedRank = -2;

    // Whether a download may start now: the current provider's player is
    // signed in and may see leaderboards.
    using FetchGate = bool (*)();

    static LeaderboardScoreLists& GetInstance();

    LeaderboardScoreLists() = default;
    ~LeaderboardScoreLists();
    LeaderboardScoreLists(const LeaderboardScoreLists&) = delete;
    LeaderboardScoreLists& operator=(const LeaderboardScoreLists&) = delete;

    void SetFetchGate(FetchGate gate) { fetchGate = gate; }
    FetchGate GetFetchGate() const { return fetchGate; }

    // The list of the cell, made on its first fetch (sorted for periods 0, 2
    // and 3; period 2 keeps duplicates), else emptied; its flags cleared.
    // When the gate allows, page 1 of 25 of the current mode's leaderboard
    // is asked for with the period's filter. Null only for a board or period
    // outside the grid.
    LeaderboardScoreList* Fetch(int32_t board, int32_t period);
    // The cell's list, or null when it was never fetched.
    LeaderboardScoreList* GetList(int32_t board, int32_t period) const;

    // Puts a row in (see the top of this file); 1. A null name marks the
    // list done (and failed too for kFailedRank) and adds nothing. user is
    // the row's player, whose id tells rows apart; it may be null.
    int32_t InsertScore(LeaderboardScoreList* list, const char* name, int64_t score, int32_t rank,
                        const Pelvane::SocialNetworkUser* user);
    // The same for the player of a row another list holds (its name and id).
    int32_t InsertScore(LeaderboardScoreList* list, const LeaderboardScoreEntry& player, int64_t score,
                        int32_t rank);
    // The current local user's row with rank 1; nothing without a local user.
    void InsertLocalScore(LeaderboardScoreList* list, int64_t score);
    // A download's completion: an error marks the list failed and done
    // (keeping the view given); a view replaces the list's and each of its
    // rows is put in, in order, then the list is done.
    void OnScoresLoaded(LeaderboardScoreList* list, Pelvane::SocialNetworkErrorType error,
                        Pelvane::ILeaderboardView* view);

    // Empties every list made so far (the current provider changed).
    void ClearAll();
    // Destroys every list (at shutdown).
    void DeleteAll();

    // Whether two rows are the same player (by id; by exact name where a
    // row has no id).
    static bool IsSamePlayer(const LeaderboardScoreEntry& a, const LeaderboardScoreEntry& b);
    // The filter a period's download carries.
    static Pelvane::LeaderboardFilter GetPeriodFilter(int32_t period);
    // The row's rank from its rank text: a whole decimal number from 0 to
    // INT32_MAX, else previous + 1.
    static int32_t ParseRank(const char* text, int32_t previous);
    // name cut to at most maxBytes bytes at a whole UTF-8 character (a byte
    // that starts no valid character counts as one character).
    static std::string BoundName(const char* name, size_t maxBytes);
    // The first 13 characters with a-z in capitals; 11 characters or more
    // become the first 10 and "...".
    static std::string MakeDisplayName(const std::string& name);

private:
    class Completion;

    int32_t Insert(LeaderboardScoreList* list, const char* name, const std::string& playerId, int64_t score,
                   int32_t rank);
    void StartDownload(LeaderboardScoreList& list, int32_t board, int32_t period);
    void CompleteDownload(int32_t board, int32_t period, uint32_t fetchCount, Pelvane::SocialNetworkErrorType error,
                          Pelvane::ILeaderboardView* view);
    // Takes out every row (the view stays until another replaces it).
    void EmptyList(LeaderboardScoreList& list);
    void ScoresChanged();

    std::unique_ptr<LeaderboardScoreList> lists[kBoardCount][kPeriodCount];
    FetchGate fetchGate = nullptr;
};
