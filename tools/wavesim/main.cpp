// wavesim: runs the wave manager of one game mode with real fruit and bombs,
// no window and nothing sliced, for a number of seconds at the 1/60 s step,
// and prints its wave trace: one line per wave start and per throw.
//
//   wavesim --mode N --seed S --seconds T [--data DIR]
//
// The same mode, seed and length give the same lines, byte for byte.
// Exit status: 0 done, 1 the data folder lacks what the mode needs, 2 bad
// arguments.
#include "Game/Session/Core/ProfileTimer.h"
#include "Game/Waves/WaveSimulation.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

constexpr int32_t kModeCount = 8;
// A day of play at most: a typing slip should not run on for ever.
constexpr int64_t kMaxSeconds = 3600 * 24;

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: wavesim --mode N --seed S --seconds T [--data DIR]\n"
                 "  --mode N     game mode, 0 to 7 (0 classic, 1 casino, 2 arcade, 3 zen,\n"
                 "               4 two-player zen, 5 two-player classic, 6 online versus, 7 toy versus)\n"
                 "  --seed S     seed of the game's generator, a whole number 0 to 2^64-1\n"
                 "  --seconds T  seconds of play, 1 to %lld (60 steps a second)\n"
                 "  --data DIR   the data folder (default: the build's)\n",
                 static_cast<long long>(kMaxSeconds));
}

template <typename T>
bool ParseWhole(const char* text, T& out)
{
    const char* end = text + std::strlen(text);
    const auto [next, error] = std::from_chars(text, end, out);
    return error == std::errc() && next == end && next != text;
}

int Usage(const char* problem)
{
    std::fprintf(stderr, "wavesim: %s\n", problem);
    PrintUsage(stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool haveMode = false;
    bool haveSeed = false;
    bool haveSeconds = false;
    int32_t mode = 0;
    uint64_t seed = 0;
    int64_t seconds = 0;
    std::string data = KIVASTOREL_BUILD_DATA_DIR;
    for (int i = 1; i < argc; ++i)
    {
        const char* option = argv[i];
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0)
        {
            PrintUsage(stdout);
            return 0;
        }
        if (i + 1 >= argc)
            return Usage((std::string("a value is missing after ") + option).c_str());
        const char* value = argv[++i];
        if (std::strcmp(option, "--mode") == 0)
        {
            if (!ParseWhole(value, mode) || mode < 0 || mode >= kModeCount)
                return Usage((std::string("--mode wants 0 to 7, not \"") + value + "\"").c_str());
            haveMode = true;
        }
        else if (std::strcmp(option, "--seed") == 0)
        {
            if (!ParseWhole(value, seed))
                return Usage((std::string("--seed wants a whole number 0 to 2^64-1, not \"") + value + "\"").c_str());
            haveSeed = true;
        }
        else if (std::strcmp(option, "--seconds") == 0)
        {
            if (!ParseWhole(value, seconds) || seconds < 1 || seconds > kMaxSeconds)
                return Usage((std::string("--seconds wants a whole number 1 to 86400, not \"") + value + "\"").c_str());
            haveSeconds = true;
        }
        else if (std::strcmp(option, "--data") == 0)
        {
            if (value[0] == '\0')
                return Usage("--data wants a folder");
            data = value;
        }
        else
        {
            return Usage((std::string("unknown option \"") + option + "\"").c_str());
        }
    }
    if (!haveMode || !haveSeed || !haveSeconds)
        return Usage("--mode, --seed and --seconds are all needed");

    std::error_code error;
    if (!std::filesystem::is_directory(data, error))
    {
        std::fprintf(stderr, "wavesim: the data folder \"%s\" does not exist\n", data.c_str());
        return 1;
    }

    // The trace goes to the standard output: the loaders' timings stay out of it.
    ScopedProfileTimer::SetSink([](const char*, double) {});
    WaveSimulation simulation;
    std::string problem;
    if (!simulation.Start(mode, seed, data.c_str(), stdout, problem))
    {
        std::fprintf(stderr, "wavesim: %s\n", problem.c_str());
        return 1;
    }
    simulation.Run(seconds * 60);
    simulation.Stop();
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
    {
        std::fprintf(stderr, "wavesim: the trace could not be written\n");
        return 1;
    }
    return 0;
}
