// The wave simulation: the wave manager with the object manager and real
// fruit and bombs, without a window, GL or sound, stepped at 1/60 s.
//
// Start mounts a data folder (only its "Config" and "WaveManager" folders:
// no textures or models are loaded, so nothing needs GL), reads the fruit
// list and the wave lists, seeds the game's shared generator and starts a
// game of the mode. Each Step is one 1/60 s frame as the game task runs it:
// the wave manager's update, then every object's with the speed scale of
// player 0. Nothing is sliced: fruit fly out and count as misses where the
// mode counts them, but the game never ends. The wave manager writes its
// wave trace (WaveTrace.h) to the stream given.
//
// Stop undoes everything Start did, so a process can run one simulation
// after another (never two at once: the wave manager, the object manager
// and game_work are the process's own). Main thread only.
#pragma once

#include "Game/Waves/WaveTrace.h"

#include <cstdint>
#include <cstdio>
#include <string>

class HudControlList;
class SaveData;

class WaveSimulation
{
public:
    static constexpr float kStep = 1.0f / 60.0f;
    // The files a data folder must hold besides the mode's wave list.
    static constexpr const char* kFruitList = "Config/fruitlist.xml";

    WaveSimulation() = default;
    ~WaveSimulation();
    WaveSimulation(const WaveSimulation&) = delete;
    WaveSimulation& operator=(const WaveSimulation&) = delete;

    // Sets up and starts a game of mode (0 to 7) from the data folder, with
    // the shared generator seeded by seed; the trace goes to trace (null:
    // none). False, with the cause in error and nothing left set up, when
    // the mode is out of range, the folder lacks the fruit list or the
    // mode's wave list, or the fruit list cannot be read.
    bool Start(int32_t mode, uint64_t seed, const char* dataFolder, std::FILE* trace, std::string& error);
    // One 1/60 s frame. Nothing before Start.
    void Step();
    void Run(int64_t steps);
    // Tears everything down; nothing when not started.
    void Stop();

    bool IsRunning() const { return running; }
    int64_t GetSteps() const { return steps; }
    // Fruit that fell out unsliced and counted as misses (modes that count
    // them), over the whole run.
    int64_t GetMisses() const { return misses; }
    // The fruit removal handler's: misses taken back from the session.
    void AddMisses(int64_t count) { misses += count; }

private:

    bool running = false;
    int64_t steps = 0;
    int64_t misses = 0;
    void* mounted = nullptr;
    SaveData* save = nullptr;
    HudControlList* hud = nullptr;
    WaveTrace* trace = nullptr;
};
