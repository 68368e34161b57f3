// An arcade frame of the power-ups with freeze, frenzy and double running
// (the game's own list, each refreshed every four seconds so that all three
// run throughout) beside the frame's reset of the values alone, both timed
// in the same run: "ratio" is the running frame's time over the reset's.
// "allocations_per_frame" counts the general heap's allocations over
// 6,000 frames after a second of warm-up; it should be 0. "updates" and
// "resets" are the calls made of each.
#include "AllocationCounter.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveManager.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace
{

constexpr int kWarmUpFrames = 60;
constexpr int kFrames = 6000;
constexpr int kRefreshFrames = 240;
constexpr float kFrame = 1.0f / 60.0f;
const char* const kPowers[] = {"freeze", "frenzy", "double"};

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

void StartAll(PowerUpManager& powers)
{
    for (const char* name : kPowers)
        powers.ActivatePower(Hash(name), {}, nullptr);
}

// One arcade frame as the wave manager runs it.
void Frame(PowerUpManager& powers, WaveManager& waves)
{
    waves.objectScale = waves.bombAllowance = waves.fruitAllowance = waves.criticalFactor = 1.0f;
    powers.Update(kFrame);
    benchmark::DoNotOptimize(powers.gameSpeed);
    benchmark::DoNotOptimize(waves.fruitAllowance);
}

void BM_PowersFrame(benchmark::State& state)
{
    TiXmlDocument list;
    if (!list.LoadFile(KIVASTOREL_DATA_DIR "/Config/poweruplist.xml") || list.RootElement() == nullptr)
    {
        state.SkipWithError("the power list cannot be read");
        return;
    }
    SaveData save;
    save.timer = 60.0f;
    game_work.Reset();
    game_work.gameMode = 2;
    game_work.saveData = &save;
    PowerUpManager& powers = PowerUpManager::GetInstance();
    WaveManager& waves = WaveManager::GetInstance();
    powers.ReadPowerList(*list.RootElement());

    double running = 0.0;
    double reset = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        powers.Reset(0);
        StartAll(powers);
        for (int i = 0; i < kWarmUpFrames; ++i)
            Frame(powers, waves);

        const uint64_t before = AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
        {
            if (i % kRefreshFrames == 0)
                StartAll(powers);
            Frame(powers, waves);
        }
        const auto middle = std::chrono::steady_clock::now();
        allocations += AllocationCount() - before;
        for (int i = 0; i < kFrames; ++i)
        {
            powers.ResetFrameModifiers();
            benchmark::DoNotOptimize(powers.gameSpeed);
        }
        const auto end = std::chrono::steady_clock::now();
        running += std::chrono::duration<double>(middle - start).count();
        reset += std::chrono::duration<double>(end - middle).count();
        if (powers.CountRunningPowers() != 3)
            state.SkipWithError("a power stopped running");
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["ns_per_frame"] = running / frames * 1e9;
    state.counters["reset_ns_per_frame"] = reset / frames * 1e9;
    state.counters["ratio"] = reset > 0.0 ? running / reset : 0.0;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
    // The calls of the frame and of the reset alone, for the instruction
    // counts of bench/power-frame-instructions.sh.
    state.counters["updates"] = static_cast<double>(state.iterations()) * (kWarmUpFrames + kFrames);
    state.counters["resets"] = frames;

    waves.GetOverrideList(0).clear();
    powers.UnloadPowerList();
    game_work.Reset();
}
BENCHMARK(BM_PowersFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
