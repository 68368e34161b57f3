/*
 * Runs real waves headless by building the process-wide game state around the wave manager and
 * taking it down again. Start does the checks that touch nothing global first, then mounts the
 * filtered folder, loads the lists, sets up the objects and starts the game; once the folder is
 * mounted, its failures go through Stop. Step then drives the wave manager and the objects, while
 * fruit removals come back through a plain function that finds the simulation by a file-level
 * pointer.
 */
#include "Game/Waves/WaveSimulation.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveHooks.h"
#include "Game/Waves/WaveManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/PathUtils.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

namespace
{

// The arcade game's length: its countdown starts here, and the power fruit
// timing reads the time left.
constexpr float kArcadeSeconds = 60.9f;
constexpr int32_t kArcadeMode = 2;

// A data folder of which only the fruit list's and the wave lists' folders
// are seen: the fruit types then find no textures or models to load, so
// nothing asks for GL.
class ListsOnlyFileSystem : public Pelvane::NativeFileSystem
{
public:
    bool Exists(const char* path) override { return Allowed(path) && NativeFileSystem::Exists(path); }
    uint32_t GetFileSize(const char* path) override
    {
        return Allowed(path) ? NativeFileSystem::GetFileSize(path) : Pelvane::InvalidFileSize;
    }
    bool LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData) override
    {
        return Allowed(path) && NativeFileSystem::LoadFile(path, data, size, ownsData);
    }
    Pelvane::IFileStream* Open(const char* path, uint32_t mode) override
    {
        // Writing modes are refused even for the two visible folders, so this mount opens files
        // for reading only.
        if (!Allowed(path) || Pelvane::IsWritingMode(mode))
            return nullptr;
        return NativeFileSystem::Open(path, mode);
    }
    bool Delete(const char*) override { return false; }

private:
    // The path is normalised first, then compared without regard to case, so
    // "Config/fruitlist.xml" matches "config/". The lengths 7 and 12 take in the slash: a folder
    // named "configs" does not pass.
    static bool Allowed(const char* path)
    {
        if (path == nullptr)
            return false;
        const Pelvane::AsciiString normal = Pelvane::NormalisePath(Pelvane::AsciiString(path));
        return strncasecmp(normal.CStr(), "config/", 7) == 0 || strncasecmp(normal.CStr(), "wavemanager/", 12) == 0;
    }
};

// The removal handler is a free function with no object of its own, so it reaches the simulation
// through this. It also bars a second Start while set, and Stop clears it only for the simulation
// that set it.
WaveSimulation* g_running = nullptr;

void OnFruitRemoved(Fruit*)
{
    // A miss is taken back at once, so the count never reaches the three
    // that would end the game; the simulation keeps the total.
    if (g_running == nullptr)
        return;
    // Every player's count is taken on each removal, whoever the fruit belonged to. It must be
    // read before it is zeroed, or the miss would be lost from the total.
    for (int player = 0; player < 3; ++player)
    {
        g_running->AddMisses(GetMisses(player));
        game_work.misses[player] = 0;
    }
}

bool IsFile(const std::filesystem::path& path)
{
    // With an error code the query does not throw on a file system error; the path then counts as
    // no file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

WaveSimulation::~WaveSimulation()
{
    Stop();
}

bool WaveSimulation::Start(int32_t mode, uint64_t seed, const char* dataFolder, std::FILE* traceOut,
                           std::string& error)
{
    if (running || g_running != nullptr)
    {
        error = "a wave simulation is running already";
        return false;
    }
    if (mode < 0 || mode >= kWaveModeCount)
    {
        error = "the game mode " + std::to_string(mode) + " is not one of 0 to " + std::to_string(kWaveModeCount - 1);
        return false;
    }
    // A null folder becomes an empty path, so the lists are looked for relative to the current
    // directory.
    const std::filesystem::path folder = dataFolder != nullptr ? dataFolder : "";
    for (const char* needed : {kFruitList, WaveListFileName(mode)})
    {
        if (!IsFile(folder / needed))
        {
            error = "the data folder \"" + folder.string() + "\" has no \"" + needed + "\"";
            return false;
        }
    }

    auto* files = new ListsOnlyFileSystem();
    files->SetRoot(folder.string().c_str(), true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(files, Pelvane::HashString("data", 4), 0);
    // Set before the first step that can fail after mounting, as Stop unloads the fruit list and
    // unmounts only when this is not null.
    mounted = files;

    game_work.Reset();
    ResetGameTaskState();
    ResetGameHooks();
    ResetWaveHooks();
    Fruit::ResetSharedState();
    GetWaveSessionState() = WaveSessionState();
    PowerUpManager::GetInstance().Reset(0);

    // A list that loads but holds no fruit is a failure too. running is still false here, so Stop
    // skips the parts that only a complete Start needs undone.
    if (!Fruit::LoadInfo() || Fruit::GetInfoCount() == 0)
    {
        error = "the fruit list \"" + (folder / kFruitList).string() + "\" could not be read";
        Stop();
        return false;
    }
    if (!ObjectHeap::Create(ObjectHeap::kDefaultSize) ||
        !ObjectManager::GetInstance().Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize))
    {
        error = "the object manager could not be set up";
        Stop();
        return false;
    }
    running = true;
    g_running = this;
    ObjectManager& objects = ObjectManager::GetInstance();
    objects.SetCreator(ObjectManager::Creator(GameObjectFactory));
    objects.SetNamer(ObjectManager::Namer(GetObjectTypeByName));
    InstallFruit();
    InstallBomb();
    Fruit::GetShared().removed.Register(Fruit::FruitEvent::DelegateType(&OnFruitRemoved));

    // The simulation owns the save data and the HUD list; game_work only borrows the pointers, and
    // Stop deletes both.
    save = new SaveData();
    game_work.saveData = save;
    hud = new HudControlList();
    game_work.hudControls = hud;
    game_work.frameTime = kStep;
    if (mode == kArcadeMode)
        save->timer = kArcadeSeconds;

    if (traceOut != nullptr)
    {
        trace = new WaveTrace(traceOut);
        WaveTrace::Set(trace);
    }

    WaveManager& waves = WaveManager::GetInstance();
    SetWaveService(&waves);
    // The lists of an earlier run go: Init reads them afresh.
    for (WaveModeList& list : waves.modes)
        list = WaveModeList();
    waves.globalProbabilities.clear();
    // Seeded before Init and the new game, so whatever they draw from this generator already
    // follows from the seed.
    Pelvane::RandomGenerator::Global().Seed(seed);
    waves.Init();
    game_work.gameMode = mode;
    game_work.gameOver = 0;
    game_work.introTimer = 0.0f;
    // Throws are traced with this count, so each run's trace numbers its steps from zero.
    waves.stepCount = 0;
    waves.ResetForNewGame(1);
    return true;
}

void WaveSimulation::Step()
{
    if (!running)
        return;
    WaveManager& waves = WaveManager::GetInstance();
    game_work.frameTime = kStep;
    // The waves and the arcade timer advance by the plain step; only the objects are scaled. At a
    // speed scale of 0.5 they move by 1/120 s while the waves still move by 1/60 s. The scale is
    // read after the update, so a change made there counts in the same frame.
    waves.Update(kStep);
    ObjectManager::GetInstance().UpdateAll(kStep * waves.GetSpeedScale(0));
    // Held at zero, never negative: 60.9 s runs out after about 3654 steps, and stepping goes on
    // afterwards.
    if (save != nullptr && game_work.gameMode == kArcadeMode)
        save->timer = save->timer > kStep ? save->timer - kStep : 0.0f;
    ++steps;
}

void WaveSimulation::Run(int64_t count)
{
    for (int64_t i = 0; i < count && running; ++i)
        Step();
}

void WaveSimulation::Stop()
{
    // The powers go while the HUD they tint is still there.
    if (running)
        PowerUpManager::GetInstance().Reset(0);
    if (trace != nullptr)
    {
        // Taken out of global use before it is deleted, since throws look the trace up there. The
        // stream is flushed but not closed: it stays the caller's.
        WaveTrace::Set(nullptr);
        std::fflush(trace->out);
        delete trace;
        trace = nullptr;
    }
    ObjectManager& objects = ObjectManager::GetInstance();
    if (objects.IsSetUp())
    {
        objects.ClearAll();
        objects.Reset();
    }
    if (ObjectHeap::Exists())
        ObjectHeap::Destroy();
    UnregisterGameObjectKind(-1);
    if (hud != nullptr)
    {
        hud->DestroyAll();
        delete hud;
        hud = nullptr;
    }
    WaveManager& waves = WaveManager::GetInstance();
    // The loop variable refers to the pointer itself, so this empties the wave manager's own
    // slots.
    for (ComboBlitzControl*& control : waves.speedControls)
        control = nullptr;
    waves.ClearCurrentWaves();
    delete save;
    save = nullptr;
    if (mounted != nullptr)
    {
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(static_cast<Pelvane::IFileSystem*>(mounted));
        mounted = nullptr;
    }
    if (g_running == this)
        g_running = nullptr;
    // Still true after a complete Start, because the flag is lowered last; both the power reset
    // above and this block depend on it.
    if (running)
    {
        SetWaveService(nullptr);
        Fruit::ResetSharedState();
        ResetGameHooks();
        ResetWaveHooks();
        game_work.Reset();
    }
    running = false;
}
