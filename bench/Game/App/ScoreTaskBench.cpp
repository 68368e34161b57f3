// ScoreTask::AddScore as a sliced fruit calls it, with four listeners on
// the score-changed event: without the statistics, and with the "all"
// statistic counted into the save data.
#include "Game/App/Hud/ScoreTask.h"

#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"

#include <benchmark/benchmark.h>

namespace
{

struct Listener
{
    long long heard = 0;
    __attribute__((noinline)) void Hear(int, int now, int) { heard += now; }
};

void RunAddScore(benchmark::State& state, bool countStatistics)
{
    game_work.Reset();
    SaveData save;
    game_work.saveData = &save;
    ScoreTask board;
    Listener listeners[4];
    for (Listener& l : listeners)
        ScoreTask::GetScoreChangedEvent().Register(Pelvane::Delegate3<void, int, int, int>(&l, &Listener::Hear));
    int calls = 0;
    for (auto _ : state)
    {
        board.AddScore(1, 0, countStatistics, false, false);
        // Keeps the score (and the statistic) far from overflowing.
        if (++calls == 1000000)
        {
            board.SetScore(0, -1);
            calls = 0;
        }
    }
    for (Listener& l : listeners)
    {
        benchmark::DoNotOptimize(l.heard);
        ScoreTask::GetScoreChangedEvent().UnRegister(Pelvane::Delegate3<void, int, int, int>(&l, &Listener::Hear));
    }
    game_work.Reset();
}

void AddScoreFourListeners(benchmark::State& state)
{
    RunAddScore(state, false);
}
BENCHMARK(AddScoreFourListeners);

void AddScoreFourListenersWithStatistics(benchmark::State& state)
{
    RunAddScore(state, true);
}
BENCHMARK(AddScoreFourListenersWithStatistics);

} // namespace
