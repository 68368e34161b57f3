// Cold start: the time from starting `kivastorel --headless --fixed-step`
// to its log line "first interactive frame N" (start-up done, splash over),
// beside the floor, a program that opens the same offscreen OpenGL ES 2.0
// window and presents one cleared frame (FloorWindow); and the time of
// `kivastorel --help` to its end beside a program that links SDL2 alone and
// ends (SdlProgram): what loading the program costs before it does anything.
// Each run is a new process, timed from its spawn to the line read from its
// output (the game is then ended with SIGTERM outside the timing) or to its
// end.
//
// The two sides of a comparison run in turn, a run each per iteration, the
// first of the two alternating: a change of the machine's load lands on
// both alike. A repetition's ratio is its mean of one side over its mean of
// the other, so that the repetitions pair. The game's runs share one save
// folder, as a player's starts do: one run before the timed ones makes the
// save and the caches (its time is the counter fresh_ms). At the end the
// ratios' least, median and greatest over the repetitions, each side's
// median, and one run's PROFILE lines are printed.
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
// and reaps it. Without a marker it is timed to its end (a status of 0).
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
            if (marker != nullptr && result.seconds < 0.0 && line.find(marker) != std::string::npos)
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
    if (marker == nullptr && !open && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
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

// A comparison's sides over the repetitions: each repetition's mean.
struct Pairs
{
    std::vector<double> first;
    std::vector<double> second;
};
Pairs coldStart;
Pairs help;
std::vector<std::string> profileLines;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Runs first and second in turn, the one that starts alternating, each
// iteration; the iteration's time is the pair's. False (with the
// benchmark's error set) when a run did not give its time.
template <typename First, typename Second>
bool RunPaired(benchmark::State& state, Pairs& pairs, First runFirst, Second runSecond)
{
    double firstTotal = 0.0, secondTotal = 0.0;
    bool firstFirst = true;
    for (auto _ : state)
    {
        double firstSeconds = -1.0, secondSeconds = -1.0;
        for (int side = 0; side < 2; ++side)
        {
            if ((side == 0) == firstFirst)
                firstSeconds = runFirst();
            else
                secondSeconds = runSecond();
        }
        firstFirst = !firstFirst;
        if (firstSeconds < 0.0 || secondSeconds < 0.0)
        {
            state.SkipWithError(firstSeconds < 0.0 ? "the program never gave its time" : "the peer never gave its time");
            return false;
        }
        state.SetIterationTime(firstSeconds + secondSeconds);
        firstTotal += firstSeconds;
        secondTotal += secondSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    pairs.first.push_back(firstTotal / n);
    pairs.second.push_back(secondTotal / n);
    state.counters["program_ms"] = firstTotal / n * 1000.0;
    state.counters["peer_ms"] = secondTotal / n * 1000.0;
    state.counters["ratio"] = firstTotal / secondTotal;
    return true;
}

void BM_ColdStartAgainstFloor(benchmark::State& state)
{
    std::filesystem::remove_all(WorkFolder());
    const Started fresh = TimeToLine(GameCommand(), kGameLine, true);
    if (fresh.seconds < 0.0)
    {
        state.SkipWithError("the game never logged its first interactive frame");
        return;
    }
    Started last;
    const bool done = RunPaired(
        state, coldStart,
        [&last] {
            last = TimeToLine(GameCommand(), kGameLine, true);
            return last.seconds;
        },
        [] { return TimeToLine({COLD_START_FLOOR_PROGRAM}, kFloorLine, false).seconds; });
    state.counters["fresh_ms"] = fresh.seconds * 1000.0;
    if (done)
    {
        profileLines.clear();
        for (const std::string& line : last.lines)
            if (line.rfind("PROFILE:", 0) == 0 || line.find(kGameLine) != std::string::npos)
                profileLines.push_back(line);
    }
    std::filesystem::remove_all(WorkFolder());
}
BENCHMARK(BM_ColdStartAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_HelpAgainstSdlProgram(benchmark::State& state)
{
    RunPaired(
        state, help, [] { return TimeToLine({KIVASTOREL_PROGRAM, "--help"}, nullptr, false).seconds; },
        [] { return TimeToLine({COLD_START_SDL_PROGRAM}, nullptr, false).seconds; });
}
BENCHMARK(BM_HelpAgainstSdlProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

// "least / median / greatest" of the repetitions' ratios, and each side's
// median in milliseconds.
void PrintPairs(const char* what, const Pairs& pairs, const char* goal)
{
    if (pairs.first.empty())
        return;
    std::vector<double> ratios;
    for (size_t i = 0; i < pairs.first.size(); ++i)
        ratios.push_back(pairs.first[i] / pairs.second[i]);
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s over %zu paired repetitions: ratio %.2f / %.2f / %.2f (least / median / greatest; %s); "
                "medians %.1f ms and %.1f ms\n",
                what, ratios.size(), ratios.front(), Median(ratios), ratios.back(), goal, Median(pairs.first) * 1000.0,
                Median(pairs.second) * 1000.0);
}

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
    PrintPairs("cold start to the first interactive frame against the floor", coldStart, "goal: 3 at most");
    PrintPairs("--help against a program linking SDL2 alone", help, "goal: 2 at most");
    if (!profileLines.empty())
    {
        std::printf("one run's start-up:\n");
        for (const std::string& line : profileLines)
            std::printf("  %s\n", line.c_str());
    }
    return 0;
}
