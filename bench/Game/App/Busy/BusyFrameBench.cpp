// A busy frame of the game session in the headless shell on llvmpipe: a
// zen game with 30 whole fruit in the air casting their shadows, 16 blades
// of which 4 stroke back and forth across the top of the screen, 256 juice
// splats and a full particle pool (1023 particles). One benchmark step is
// one frame, update plus render (with the shell's window events), waited
// for until the rasteriser has finished it.
//
// Before the measured frames every sound of the data folder is loaded, each
// voice of the game's sound pool plays once and a screen flash is shown: the
// game reads those files and makes those voices on their first use, which
// is loading, not the work of a busy frame.
//
// The scene is topped up every 10 frames (untimed): fruit that fell away or
// were cut are thrown again, free splat records are spawned and effects
// started until the particle pool is full. The counters give what the
// measured frames held on average and the general heap's allocations per
// measured frame, after a warm-up of twelve rounds: ours, and apart from them
// those made inside the GL driver and the sound library, and the main
// thread's CPU time per measured frame. Any allocation of ours in a measured
// frame fails the benchmark: it reports an error, names the frames, and the
// program exits with status 1. One kind of frame is not steady: those of an
// achievement unlocking, from the frame it is queued through the second
// after (it is saved, reported and shown on a banner, once a save for each
// achievement of the game's list). Such frames are named with the
// achievements and their allocations, and not counted.
//
// Two super fruits are thrown together during the warm-up: their glows are
// the HUD controls a busy frame makes, and what they take the first time
// (their memory, the list's nodes) is loading.
// A program of its own: the shell's GL context is the only one in it.
#include "AllocationCounter.h"

#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/GameApplication.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitThrower.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Platform/Input/InputEvent.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

using namespace Pelvane;

namespace
{

constexpr int kSplashFrames = 60;
constexpr int32_t kZenMode = 3;
constexpr int kRoundFrames = 10;
constexpr int kWarmUpRounds = 12;
constexpr uint32_t kFruit = 30;
constexpr int kStrokingBlades = 4;
constexpr float kStrokeSpeed = 18.0f; // units a frame

// Set when the measured frames allocated: the program's exit status.
bool steadyFramesAllocated = false;

// The CPU time the calling thread has used, in milliseconds.
double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

uint32_t Hash(const char* text)
{
    return HashString(text, static_cast<unsigned>(std::strlen(text)));
}

uint32_t WholeFruitCount()
{
    ObjectManager& objects = ObjectManager::GetInstance();
    uint32_t whole = 0;
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectFruit, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectFruit, cursor))
    {
        const auto* fruit = static_cast<const Fruit*>(obj);
        if (fruit->sliced == 0 && fruit->splitTimer <= -1.0f &&
            (fruit->flags & (GameObject::kFlagInactive | GameObject::kFlagRemove)) == 0)
            ++whole;
    }
    return whole;
}

int32_t ActiveSplatCount()
{
    int32_t active = 0;
    for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
        active += Splat::GetRecord(i)->active != 0 ? 1 : 0;
    return active;
}

class BusyScene
{
public:
    // Fruit thrown gently upward over the middle band of the screen; every
    // free splat record spawned; effects until the particle pool is full.
    void TopUp()
    {
        const int32_t types = Fruit::GetInfoCount();
        for (uint32_t whole = WholeFruitCount(); whole < kFruit && types > 0; ++whole)
        {
            FruitThrower::Throw entry;
            entry.type = static_cast<int32_t>(next % static_cast<uint32_t>(types));
            entry.position = Vector3{-210.0f + static_cast<float>((next * 37) % 421), -90.0f, 0.0f};
            entry.velocity = Vector3{0.0f, 5.0f, 0.0f};
            ++next;
            if (FruitThrower::ThrowNow(entry) == nullptr)
                break;
        }
        for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
        {
            Splat* splat = Splat::GetRecord(i);
            const Vector3 at{static_cast<float>(i % 16) * 28.0f - 210.0f, static_cast<float>(i / 16) * 18.0f - 140.0f,
                             0.0f};
            // Thrown until kept: about one in four drops at once.
            for (int tries = 0; tries < 16 && splat->active == 0; ++tries)
                splat->Spawn(at, Vector3{2.0f, 3.0f, 0.0f}, i % 3 == 0, true, i % 4);
        }
        ParticleManager& particles = ParticleManager::GetInstance();
        static const char* const kEffects[] = {"apple_sliced", "watermelon_sliced", "crit_hit_stars", "banana_sliced"};
        for (int tries = 0; tries < 400 && particles.GetFreeParticleCount() > 0; ++tries)
        {
            ParticleEffectInstance* effect = particles.SpawnEffect(Hash(kEffects[tries % 4]), nullptr, false);
            if (effect == nullptr)
                break;
            effect->position[0] = -200.0f + static_cast<float>((tries * 53) % 400);
            effect->position[1] = -120.0f + static_cast<float>((tries * 29) % 240);
            effect->position[2] = 0.0f;
        }
    }

    // The four stroking blades' fingers for this frame: each bounces
    // between the screen's sides on a line of its own near the top.
    void Stroke()
    {
        static const InputEvent down{};
        const GameTaskState& st = GetGameTaskState();
        for (int i = 0; i < kStrokingBlades; ++i)
        {
            auto* blade = static_cast<Slash*>(st.slashes[i]);
            if (blade == nullptr)
                continue;
            const float travel = static_cast<float>((frame * static_cast<int>(kStrokeSpeed) + i * 97) % 800);
            const float x = travel < 400.0f ? travel - 200.0f : 600.0f - travel;
            blade->position = Vector3{x, 100.0f + 16.0f * static_cast<float>(i), 0.0f};
            blade->OnTouchButton(down);
        }
        ++frame;
    }

private:
    uint32_t next = 0;
    int frame = 0;
};

void WarmAssets(const std::string& dataDir)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir + "/sound", error))
        if (entry.path().extension() == ".ogg")
            SoundManager::GetInstance().Preload(entry.path().stem().string().c_str());
    // A channel makes its voice with its first sound and reuses it after.
    for (uint32_t i = 0; i < GameSoundPool::kVoiceCount; ++i)
        game_work.soundPool->Play("Pulp-drip-1", 0.0f, 0.0f);
}

// One pass of the shell's loop: its window events, then the frame.
bool Step(ApplicationShellSDL& shell)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        shell.HandleEvent(event);
    return shell.DrawFrame();
}

// Frames after an achievement is queued that still belong to its unlock.
constexpr int kUnlockFrames = 60;

// The achievements the save holds as queued, and as unlocked, in one number
// that changes with either.
size_t AchievementCount()
{
    const SaveData* save = game_work.saveData;
    return save != nullptr ? save->queuedAchievements.size() * 65536 + save->unlockedAchievements.size() : 0;
}

// Two super fruits in flight together, until they and their glows are gone.
void ThrowSuperFruits(ApplicationShellSDL& shell, BusyScene& scene)
{
    const int32_t type = Fruit::FindInfoIndex(SuperFruit::kTypeName, 0);
    if (type < 0)
        return;
    for (int i = 0; i < 2; ++i)
    {
        FruitThrower::Throw entry;
        entry.type = type;
        entry.position = Vector3{-100.0f + 200.0f * static_cast<float>(i), -90.0f, 0.0f};
        entry.velocity = Vector3{0.0f, 5.0f, 0.0f};
        FruitThrower::ThrowNow(entry);
    }
    for (int i = 0; i < 240; ++i)
    {
        scene.Stroke();
        Step(shell);
    }
}

// The first frames that allocated, by number from the first measured frame,
// with their counts of ours: kept in place, since a list that grew would
// count itself.
struct AllocatingFrames
{
    static constexpr int kKept = 24;
    int frame[kKept] = {};
    uint64_t count[kKept] = {};
    int kept = 0;
    int total = 0;

    void Note(int number, uint64_t allocations)
    {
        if (allocations == 0)
            return;
        if (kept < kKept)
        {
            frame[kept] = number;
            count[kept] = allocations;
            ++kept;
        }
        ++total;
    }

    void Print(const char* what) const
    {
        if (total == 0)
            return;
        std::fprintf(stderr, "%s: %d of the measured frames allocated; the first:\n", what, total);
        for (int i = 0; i < kept; ++i)
            std::fprintf(stderr, "  frame %d: %llu of ours\n", frame[i], static_cast<unsigned long long>(count[i]));
    }
};

struct Tally
{
    double fruit = 0.0;
    double stroking = 0.0;
    double splats = 0.0;
    double particles = 0.0;
    uint64_t own = 0;
    uint64_t library = 0;
    double mainCpu = 0.0;

    void Look()
    {
        fruit += WholeFruitCount();
        int busy = 0;
        for (GameObject* obj : GetGameTaskState().slashes)
            busy += obj != nullptr && static_cast<Slash*>(obj)->trail.touchState != 0 ? 1 : 0;
        stroking += busy;
        splats += ActiveSplatCount();
        particles += ParticleManager::GetInstance().GetLiveParticleCount();
    }
};

void BM_BusySessionFrame(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    ShellOptions options;
    options.headless = true;
    options.fixedStep = true;
    options.dataDir = KIVASTOREL_BUILD_DATA_DIR;
    options.saveDir = (std::filesystem::temp_directory_path() / ("busy-bench-" + std::to_string(getpid()))).string();
    RenderDeviceFrameRenderer renderer;
    ShellServices services;
    services.renderer = &renderer;
    ApplicationShellSDL shell(options, &GameApplication::Create, services);
    if (!shell.Start())
    {
        state.SkipWithError(shell.GetError().c_str());
        return;
    }
    for (int i = 0; i < kSplashFrames; ++i)
        Step(shell);
    // A zen game: no lives to lose while the scene's fruit fall away.
    game_work.gameMode = kZenMode;
    GameTask::StartGameTransition();
    BusyScene scene;
    for (int round = 0; round < kWarmUpRounds; ++round)
    {
        scene.TopUp();
        for (int i = 0; i < kRoundFrames; ++i)
        {
            scene.Stroke();
            Step(shell);
        }
    }
    ThrowSuperFruits(shell, scene);
    WarmAssets(options.dataDir);
    StartFlash(Vector3{0.0f, 0.0f, 0.0f}, Colour{255, 255, 255, 255});
    for (int i = 0; i < kRoundFrames; ++i)
        Step(shell);
    glFinish();

    const bool tracing = std::getenv("PELVANE_ALLOCATION_TRACE") != nullptr;
    SetAllocationAttribution(true);
    Tally tally;
    AllocatingFrames allocating;
    AllocatingFrames unlocking;
    uint64_t unlockAllocations = 0;
    int unlockFramesLeft = 0;
    std::set<uint32_t> unlockedBefore;
    if (game_work.saveData != nullptr)
        for (const auto* achievements : {&game_work.saveData->queuedAchievements, &game_work.saveData->unlockedAchievements})
            for (const auto& entry : *achievements)
                unlockedBefore.insert(entry.first);
    int inRound = 0;
    int number = 0;
    for (auto _ : state)
    {
        if (inRound == 0)
        {
            state.PauseTiming();
            scene.TopUp();
            state.ResumeTiming();
        }
        inRound = (inRound + 1) % kRoundFrames;
        scene.Stroke();
        if (tracing)
        {
            char mark[48];
            const int length = std::snprintf(mark, sizeof mark, "---- frame %d\n", number);
            (void)!write(STDERR_FILENO, mark, static_cast<size_t>(length));
        }
        const uint64_t ownBefore = OwnAllocationCount();
        const uint64_t libraryBefore = LibraryAllocationCount();
        const size_t achievementCount = AchievementCount();
        const double cpuBefore = ThreadCpuMilliseconds();
        benchmark::DoNotOptimize(Step(shell));
        glFinish();
        tally.mainCpu += ThreadCpuMilliseconds() - cpuBefore;
        const uint64_t own = OwnAllocationCount() - ownBefore;
        if (AchievementCount() != achievementCount)
            unlockFramesLeft = kUnlockFrames;
        if (unlockFramesLeft > 0)
        {
            --unlockFramesLeft;
            unlocking.Note(number++, own);
            unlockAllocations += own;
        }
        else
        {
            allocating.Note(number++, own);
            tally.own += own;
        }
        tally.library += LibraryAllocationCount() - libraryBefore;
        state.PauseTiming();
        tally.Look();
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["fruit"] = tally.fruit / frames;
    state.counters["stroking"] = tally.stroking / frames;
    state.counters["splats"] = tally.splats / frames;
    state.counters["particles"] = tally.particles / frames;
    state.counters["allocs/frame"] = static_cast<double>(tally.own) / frames;
    state.counters["library allocs/frame"] = static_cast<double>(tally.library) / frames;
    // The main thread's own time: the game's update and the GL calls it
    // makes (the rasteriser's threads and the wait for them are not in it).
    state.counters["main cpu ms/frame"] = tally.mainCpu / frames;
    state.counters["unlock allocs"] = static_cast<double>(unlockAllocations);
    // Also when the run fails, which hides the counters.
    std::fprintf(stderr,
                 "BUSY FRAME: %.0f frames; allocs/frame %.4f (steady), %llu in unlock frames; library allocs/frame "
                 "%.2f; main cpu ms/frame %.3f\n",
                 frames, static_cast<double>(tally.own) / frames, static_cast<unsigned long long>(unlockAllocations),
                 static_cast<double>(tally.library) / frames, tally.mainCpu / frames);
    if (unlocking.total != 0 && game_work.saveData != nullptr)
    {
        unlocking.Print("UNLOCK FRAMES (not steady)");
        std::fprintf(stderr, "  the achievements:");
        for (const auto* achievements : {&game_work.saveData->queuedAchievements, &game_work.saveData->unlockedAchievements})
            for (const auto& entry : *achievements)
                if (unlockedBefore.count(entry.first) == 0)
                    std::fprintf(stderr, " %s", entry.second.id);
        std::fprintf(stderr, "\n");
    }
    // A steady frame allocates nothing of ours.
    allocating.Print("ALLOCATING STEADY FRAMES");
    if (tally.own != 0)
    {
        steadyFramesAllocated = true;
        state.SkipWithError("the steady frames allocated (PELVANE_ALLOCATION_TRACE=1 prints where)");
    }
    SetAllocationAttribution(false);
    shell.Terminate();
    std::filesystem::remove_all(options.saveDir);
}
// A fixed count of frames, so that the function runs once: a second shell in
// the same process draws nothing.
BENCHMARK(BM_BusySessionFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1500);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return steadyFramesAllocated ? 1 : 0;
}
