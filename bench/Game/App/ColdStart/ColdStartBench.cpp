// Cold start: the time from starting `kivastorel --headless --fixed-step`
// to its log line "first interactive frame N" (start-up done, splash over),
// beside the floor, a program that opens the same offscreen OpenGL ES 2.0
// window and presents one cleared frame (FloorWindow). Each iteration is a
// new process, timed from its spawn to the line read from its output; the
// game is then ended with SIGTERM outside the timing.
//
// The game's runs share one save folder, as a player's starts do: one run
// before the timed ones makes the save and the caches (its time is the
// counter fresh_ms). At the end each side's median over every repetition's
// mean, their ratio, and one run's PROFILE lines are printed.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

constexpr const char* kGameLine = "first interactive frame";
constexpr const char* kFloorLine = "presented";
constexpr int kWaitMilliseconds = 120000;

struct Started
{
    double seconds = -1.0; // from spawn to the line; -1 when it never came
    std::vector<std::string> lines;
};

// Starts args with standard output and error in one pipe, times it to the
// first line holding marker, then (when stop) sends SIGTERM, reads the rest
// and reaps it.
Started TimeToLine(const std::vector<std::string>& args, const char* marker, bool stop)
{
    Started result;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failed != 0)
    {
        close(ends[0]);
        return result;
    }
    std::string pending;
    bool open = true;
    while (open)
    {
        pollfd watch{ends[0], POLLIN, 0};
        if (poll(&watch, 1, kWaitMilliseconds) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0)
            open = false;
        else
            pending.append(buffer, static_cast<size_t>(got));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
        {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (result.seconds < 0.0 && line.find(marker) != std::string::npos)
            {
                result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                if (stop)
                    kill(pid, SIGTERM);
            }
            result.lines.push_back(line);
        }
    }
    if (open)
        kill(pid, SIGKILL); // it hung: the deadline ran out
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

std::filesystem::path WorkFolder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivastorel-cold-start-" + std::to_string(getpid()));
    return folder;
}

std::vector<std::string> GameCommand()
{
    return {KIVASTOREL_PROGRAM, "--headless", "--fixed-step", "--save", (WorkFolder() / "save").string()};
}

// Each repetition's mean, of the game and of the floor.
std::vector<double> gameMeans;
std::vector<double> floorMeans;
std::vector<std::string> profileLines;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Mean(const std::vector<double>& values)
{
    double total = 0.0;
    for (double value : values)
        total += value;
    return total / static_cast<double>(values.size());
}

void BM_ColdStartToFirstInteractiveFrame(benchmark::State& state)
{
    std::filesystem::remove_all(WorkFolder());
    const Started fresh = TimeToLine(GameCommand(), kGameLine, true);
    if (fresh.seconds < 0.0)
    {
        state.SkipWithError("the game never logged its first interactive frame");
        return;
    }
    double total = 0.0;
    Started last;
    for (auto _ : state)
    {
        last = TimeToLine(GameCommand(), kGameLine, true);
        if (last.seconds < 0.0)
        {
            state.SkipWithError("the game never logged its first interactive frame");
            return;
        }
        state.SetIterationTime(last.seconds);
        total += last.seconds;
    }
    gameMeans.push_back(total / static_cast<double>(state.iterations()));
    state.counters["fresh_ms"] = fresh.seconds * 1000.0;
    profileLines.clear();
    for (const std::string& line : last.lines)
        if (line.rfind("PROFILE:", 0) == 0 || line.find(kGameLine) != std::string::npos)
            profileLines.push_back(line);
    std::filesystem::remove_all(WorkFolder());
}
BENCHMARK(BM_ColdStartToFirstInteractiveFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FloorOneClearedFrame(benchmark::State& state)
{
    double total = 0.0;
    for (auto _ : state)
    {
        const Started floor = TimeToLine({COLD_START_FLOOR_PROGRAM}, kFloorLine, false);
        if (floor.seconds < 0.0)
        {
            state.SkipWithError("the floor program did not present its frame");
            return;
        }
        state.SetIterationTime(floor.seconds);
        total += floor.seconds;
    }
    floorMeans.push_back(total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FloorOneClearedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // The game's headless runs hear nothing.
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gameMeans.empty() && !floorMeans.empty())
    {
        const double gameTime = Median(gameMeans);
        const double floorTime = Median(floorMeans);
        std::printf("over %zu and %zu repetitions, the median (mean) of the repetitions' means: cold start to the "
                    "first interactive frame %.1f ms (%.1f ms); the floor (one cleared frame) %.1f ms (%.1f ms); "
                    "ratio of the medians %.1f (goal: the game within 250 ms)\n",
                    gameMeans.size(), floorMeans.size(), gameTime * 1000.0, Mean(gameMeans) * 1000.0, floorTime * 1000.0,
                    Mean(floorMeans) * 1000.0, gameTime / floorTime);
        std::printf("one run's start-up:\n");
        for (const std::string& line : profileLines)
            std::printf("  %s\n", line.c_str());
    }
    return 0;
}
