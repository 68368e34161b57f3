// A playfield for the bomb and blast tests on a hidden GL window: the
// source and build data mounted (the bomb's textures, the particle file),
// the real object manager with bombs and blasts, the popup pool, a camera,
// and recording stand-ins for the waves, the score task and the save
// data's counters. Sounds are seen through the session's trace.
#pragma once

#include "support/Fakes/SessionStandIns.h"
#include "support/Graphics/GLTestContext.h"

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Objects/Blast.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BombTesting
{

// Kept outside the fixture because the trace hook's lambda captures nothing and needs somewhere to
// write. SetUp empties it, so a test sees the names traced since that point in its own setup.
inline std::vector<std::string> g_traces;

// The wave manager as the bomb sees it.
class RecordingWaves : public WaveService
{
public:
    float GetBombFigure() override { return figure; }
    void SpawnBombs(int32_t count) override { spawned.push_back(count); }
    void ResetBlitz(int32_t player) override { blitzResets.push_back(player); }
    void CancelRunningPowerUps() override { ++powerUpCancels; }
    // The arguments are ignored: each call is counted, then answered with consumablesDeflect,
    // which is false unless a test sets it.
    bool OnBombSliced(Bomb*, GameObject*, const Pelvane::Vector3*) override
    {
        ++consumableAsks;
        return consumablesDeflect;
    }
    float GetSpeedScale(int32_t) override { return speedScale; }

    float figure = 1.0f;
    float speedScale = 1.0f;
    std::vector<int32_t> spawned;
    std::vector<int32_t> blitzResets;
    int powerUpCancels = 0;
    int consumableAsks = 0;
    bool consumablesDeflect = false;
};

using SessionStandIns::Blade;
using SessionStandIns::ScoreBoard;
using SessionStandIns::ScoreEntry;

// gtest builds a new fixture for each test, but the managers and game_work are shared by the whole
// process. SetUp points them at members of this object, so TearDown has to undo that before the
// members die.
class BombFixture : public testing::Test
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // A failed ASSERT leaves only this function, so a derived SetUp that called it carries on.
    // gtest then skips the test body but still runs TearDown, which must cope with a half-built
    // fixture.
    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new Pelvane::NativeFileSystem;
            fs->SetRoot(root, true);
            // mounts starts empty in each test, so the last argument is 1 for the source data and
            // 2 for the build data.
            registry.Mount(fs, 0, static_cast<int32_t>(1 + mounts.size()));
            mounts.push_back(fs);
        }
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        // Static, so the device is initialised once per process, while the view is set again for
        // each test.
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            device.Initialise(0, 0, 0);
        }
        Pelvane::TextureManager::GetInstance().Init();

        // The resets come before the lines below fill in game_work, the hooks and the services.
        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        Bomb::ResetSharedState();
        g_traces.clear();
        GetGameHooks().trace = [](const char* what, int32_t) { g_traces.emplace_back(what); };
        game_work.saveData = &save;
        SetWaveService(&waves);
        SetGameAppServices(&board);
        game_work.camera = &camera;
        game_work.frameTime = kFrame;
        // A fixed seed gives each test the same run of random numbers, whichever tests ran before
        // it.
        Pelvane::RandomGenerator::Global().Seed(1234);

        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallBomb();
        InstallBlast();
        // This needs the mounts and the texture manager from above. The blast texture is still not
        // loaded afterwards; the first Throw brings it in.
        Bomb::LoadAssets();
        list = new HudControlList();
        HudPopups::Create(HudPopups::kGameCount, list);
    }

    void TearDown() override
    {
        // Still null if SetUp stopped early, and deleting null does nothing.
        delete list;
        HudPopups::Destroy();
        // The objects go before the heap they are made from.
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        ParticleManager::GetInstance().Release();
        // The bomb lets go of its textures while the texture manager is still running.
        Bomb::ReleaseAssets();
        Bomb::ResetSharedState();
        ResetSessionServices();
        ResetGameHooks();
        game_work.Reset();
        Pelvane::TextureManager::GetInstance().Shutdown();
        for (Pelvane::IFileSystem* fs : mounts)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
    }

    // The game's own particle file (the fuse smoke and the bomb effects).
    void LoadParticles()
    {
        ASSERT_TRUE(ParticleManager::GetInstance().Load("particles", "particles/particles.xml"));
    }

    // A bomb thrown at once from at with velocity v (per 1/60 s).
    Bomb* Throw(Pelvane::Vector3 at = {}, Pelvane::Vector3 v = {}, float delay = 0.0f)
    {
        auto* bomb = static_cast<Bomb*>(objects.CreateObject(kObjectBomb));
        // EXPECT, because ASSERT cannot be used in a function that returns a value; the caller
        // gets null and has to check for it.
        EXPECT_NE(bomb, nullptr);
        if (bomb == nullptr)
            return nullptr;
        // The position is in place before Init runs; the velocity is set after it, so v replaces
        // whatever Init left there.
        bomb->position = at;
        bomb->Init(0, 0, nullptr);
        bomb->velocity = v;
        if (delay > 0.0f)
            bomb->SetLaunchDelay(delay);
        return bomb;
    }

    // Rays age by game_work.frameTime and ignore the argument of UpdateAll, so both get dt. A ray
    // aged 2.5 s survives Frame(0.5f) at exactly 3 s and goes on the next Frame(0.001f).
    void Frame(float dt = kFrame)
    {
        game_work.frameTime = dt;
        objects.UpdateAll(dt);
    }

    // The names of the statistics the game counted in the save data.
    std::vector<std::string> Counters() const
    {
        std::vector<std::string> names;
        for (const auto& counter : save.lifetimeCounters)
            names.emplace_back(counter.second.name.CStr());
        return names;
    }

    bool Removed(const GameObject* object) const { return (object->flags & GameObject::kFlagRemove) != 0; }

    // Counts whole-name matches only; a name that merely contains the text is not counted.
    static int CountTrace(const char* name)
    {
        int count = 0;
        for (const std::string& trace : g_traces)
            count += trace == name ? 1 : 0;
        return count;
    }

    // Rays marked inactive or for removal are skipped even while the manager still lists them:
    // three listed rays with one marked give 2.
    int32_t LiveBlasts()
    {
        int32_t count = 0;
        ObjectManager::Cursor cursor;
        for (GameObject* obj = objects.GetFirstObject(kObjectBlast, cursor); obj != nullptr;
             obj = objects.GetNextObject(kObjectBlast, cursor))
            count += (obj->flags & (GameObject::kFlagInactive | GameObject::kFlagRemove)) == 0 ? 1 : 0;
        return count;
    }

    GLTestContext* gl = nullptr;
    std::vector<Pelvane::IFileSystem*> mounts;
    ObjectManager& objects = ObjectManager::GetInstance();
    RecordingWaves waves;
    ScoreBoard board;
    GameCamera camera;
    HudControlList* list = nullptr;
    SaveData save;
    // Tests pass its address to OnSlice as the object that cuts the bomb.
    Blade blade;
};

} // namespace BombTesting
