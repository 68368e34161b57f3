// Filling a sorted leaderboard score list of 25 and of 100 rows, one row at
// a time, three ways, in one program so that the ratios can be read:
//
// - LeaderboardScoreLists::InsertScore, which keeps the list in order as
//   rows arrive (a search for the player, one insertion, the ranks given
//   again);
// - the same rows appended to a vector that is stable-sorted and ranked
//   again after every row (a sort per insert);
// - every row appended first and one std::stable_sort at the end, the least
//   any way of keeping the rows can cost (no player search, ranks once).
//
// Each reports the time of filling one list. The scores are the same
// pseudo-random ones in every run; the players all differ.
#include "Game/Menus/Results/LeaderboardScoreLists.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

struct Row
{
    std::string name;
    int64_t score = 0;
};

const std::vector<Row>& Rows(size_t count)
{
    static std::vector<Row> rows;
    if (rows.size() != count)
    {
        rows.clear();
        std::mt19937_64 random(48);
        std::uniform_int_distribution<int64_t> scores(0, 5000);
        for (size_t i = 0; i < count; ++i)
            rows.push_back({"Player" + std::to_string(i), scores(random)});
    }
    return rows;
}

bool ComesBefore(const LeaderboardScoreEntry& a, const LeaderboardScoreEntry& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    return a.localPlayer && !b.localPlayer;
}

void Rank(std::vector<LeaderboardScoreEntry>& entries)
{
    int32_t counter = 1;
    for (LeaderboardScoreEntry& entry : entries)
    {
        if (entry.score <= 0 && !entry.localPlayer)
        {
            entry.rank = 0;
            counter = 1;
            continue;
        }
        entry.rank = counter++;
    }
}

LeaderboardScoreEntry MakeEntry(const Row& row)
{
    LeaderboardScoreEntry entry;
    entry.name = row.name;
    entry.displayName = LeaderboardScoreLists::MakeDisplayName(row.name);
    entry.score = row.score;
    return entry;
}

void BM_InsertScore(benchmark::State& state)
{
    const std::vector<Row>& rows = Rows(static_cast<size_t>(state.range(0)));
    LeaderboardScoreLists lists;
    for (auto _ : state)
    {
        LeaderboardScoreList* list = lists.Fetch(0, 0);
        for (const Row& row : rows)
            lists.InsertScore(list, row.name.c_str(), row.score, 1, nullptr);
        benchmark::DoNotOptimize(list->GetEntry(0));
    }
}
BENCHMARK(BM_InsertScore)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_SortPerInsert(benchmark::State& state)
{
    const std::vector<Row>& rows = Rows(static_cast<size_t>(state.range(0)));
    std::vector<LeaderboardScoreEntry> entries;
    for (auto _ : state)
    {
        entries.clear();
        for (const Row& row : rows)
        {
            const auto same = std::find_if(entries.begin(), entries.end(),
                                           [&](const LeaderboardScoreEntry& held) { return held.name == row.name; });
            if (same != entries.end())
            {
                same->score = std::max(same->score, row.score);
            }
            else
            {
                entries.push_back(MakeEntry(row));
            }
            std::stable_sort(entries.begin(), entries.end(), ComesBefore);
            Rank(entries);
        }
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_SortPerInsert)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_AppendThenOneStableSort(benchmark::State& state)
{
    const std::vector<Row>& rows = Rows(static_cast<size_t>(state.range(0)));
    std::vector<LeaderboardScoreEntry> entries;
    for (auto _ : state)
    {
        entries.clear();
        for (const Row& row : rows)
            entries.push_back(MakeEntry(row));
        std::stable_sort(entries.begin(), entries.end(), ComesBefore);
        Rank(entries);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_AppendThenOneStableSort)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
