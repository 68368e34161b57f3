// A playfield for the super-fruit tests on a hidden GL window: the source
// and build data mounted (the fruit list, the generated textures, the fonts,
// the models and the particle file), the real object manager with fruit,
// bombs, jiblets and rays, a splat pool, the HUD list with its popups, a
// camera, and recording stand-ins for the waves, the score task and the save
// data's counters. Sounds are seen through the session's trace.
#pragma once

#include "support/Fakes/SessionStandIns.h"
#include "support/Graphics/GLTestContext.h"

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Hud/SuperFruitControl.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitRay.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Collision/CollisionSegment.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Text/FontManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace SuperFruitTesting
{

inline std::vector<std::pair<std::string, int32_t>> g_traces;

// The wave manager as the super fruit sees it.
class RecordingWaves : public WaveService
{
public:
    void SetWavesPaused(bool on) override { paused = on; }
    bool AreWavesPaused() override { return paused; }
    void SetTimeScale(float scale) override { timeScale = scale; }
    float GetTimeScale() override { return timeScale; }
    int32_t StartNextWave(int32_t player) override
    {
        nextWaves.push_back(player);
        return 0;
    }
    Fruit* SpawnFruit(int32_t, int32_t type) override
    {
        thrown.push_back(type);
        return nullptr;
    }
    float GetTimedPowerFraction(float) override { return powerFraction; }
    void AdvanceBlitz(int32_t, float amount) override { blitz += amount; }
    float GetSpeedScale(int32_t) override { return 1.0f; }

    bool paused = false;
    float timeScale = 1.0f;
    float powerFraction = 2.0f;
    float blitz = 0.0f;
    std::vector<int32_t> nextWaves;
    std::vector<int32_t> thrown;
};

// A blade whose hit segment runs from `from` to `to`.
class SegmentBlade : public SessionStandIns::Blade
{
public:
    SegmentBlade()
    {
        segment = new Pelvane::CollisionSegment();
        collider = segment;
    }
    ~SegmentBlade() override
    {
        collider = nullptr;
        delete segment;
    }
    Pelvane::CollisionSegment* segment;
};

class SuperFruitFixture : public testing::Test
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new Pelvane::NativeFileSystem;
            fs->SetRoot(root, true);
            registry.Mount(fs, 0, static_cast<int32_t>(1 + mounts.size()));
            mounts.push_back(fs);
        }
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            device.Initialise(0, 0, 0);
        }
        Pelvane::TextureManager::GetInstance().Init();
        // The HUD's face, as the game's UI set-up makes it.
        ASSERT_TRUE(Pelvane::FontManager::GetInstance().Init(2.0f, 1.0f, 1));

        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        Fruit::ResetSharedState();
        Bomb::ResetSharedState();
        g_traces.clear();
        GetGameHooks().trace = [](const char* what, int32_t value) { g_traces.emplace_back(what, value); };
        save.lifetimeCounters.clear();
        save.gameCounters.clear();
        game_work.saveData = &save;
        SetWaveService(&waves);
        SetGameAppServices(&board);
        game_work.camera = &camera;
        game_work.frameTime = kFrame;
        game_work.gameMode = 0;
        Pelvane::RandomGenerator::Global().Seed(1234);

        ASSERT_TRUE(Fruit::LoadInfo());
        superType = Fruit::FindInfoIndex(SuperFruit::kTypeName, 0);
        ASSERT_GE(superType, 0);
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallBomb();
        InstallJibletsAndRays();
        Splat::CreatePool(Splat::kPoolSize);
        list = new HudControlList();
        game_work.hudControls = list;
        HudPopups::Create(HudPopups::kGameCount, list);
        SuperFruit::Preload();
        SuperFruit::InstallSaveSeams();
    }

    void TearDown() override
    {
        delete list;
        game_work.hudControls = nullptr;
        HudPopups::Destroy();
        SuperFruit::ResetModule();
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        Splat::Shutdown();
        ParticleManager::GetInstance().Release();
        Bomb::ResetSharedState();
        Fruit::ResetSharedState();
        Fruit::UnloadInfo();
        ResetSessionServices();
        ResetGameHooks();
        game_work.Reset();
        Pelvane::FontManager::GetInstance().Shutdown();
        Pelvane::TextureManager::GetInstance().Shutdown();
        for (Pelvane::IFileSystem* fs : mounts)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
    }

    void LoadParticles()
    {
        ASSERT_TRUE(ParticleManager::GetInstance().Load("particles", "particles/particles.xml"));
    }

    // A fruit of the type, thrown at once (its launch runs in the first
    // update).
    Fruit* Throw(int32_t type, Pelvane::Vector3 at = {}, float delay = 0.0f)
    {
        auto* fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
        EXPECT_NE(fruit, nullptr);
        if (fruit == nullptr)
            return nullptr;
        fruit->Init(0, type, nullptr);
        fruit->position = at;
        if (delay > 0.0f)
            fruit->SetLaunchDelay(delay);
        return fruit;
    }

    // A launched super fruit in the middle of the screen, cut once by the
    // blade: its sequence has begun.
    SuperFruitControl* StartSequence()
    {
        Fruit* fruit = Throw(superType);
        if (fruit == nullptr)
            return nullptr;
        objects.UpdateAll(kFrame);
        fruit->position = Pelvane::Vector3{};
        fruit->velocity = Pelvane::Vector3{};
        fruit->gravity = Pelvane::Vector3{};
        SuperFruit::OnFruitSliced(fruit, 0, &blade);
        return SuperFruit::FindControl(fruit);
    }

    // One HUD frame (the objects stay put unless asked).
    void Frame(bool moveObjects = false, float dt = kFrame)
    {
        game_work.frameTime = dt;
        if (moveObjects)
            objects.UpdateAll(dt);
        list->Update(dt);
    }

    static int CountTrace(const char* name)
    {
        int count = 0;
        for (const auto& trace : g_traces)
            count += trace.first == name ? 1 : 0;
        return count;
    }

    // A statistic of the save data, which the super fruit counts in.
    int32_t Counted(const char* name) const { return save.GetValue(name); }

    int32_t LiveObjects(uint32_t type)
    {
        int32_t count = 0;
        ObjectManager::Cursor cursor;
        for (GameObject* obj = objects.GetFirstObject(type, cursor); obj != nullptr;
             obj = objects.GetNextObject(type, cursor))
            count += (obj->flags & (GameObject::kFlagInactive | GameObject::kFlagRemove)) == 0 ? 1 : 0;
        return count;
    }

    GLTestContext* gl = nullptr;
    std::vector<Pelvane::IFileSystem*> mounts;
    ObjectManager& objects = ObjectManager::GetInstance();
    RecordingWaves waves;
    SessionStandIns::ScoreBoard board;
    GameCamera camera;
    HudControlList* list = nullptr;
    SaveData save;
    SegmentBlade blade;
    int32_t superType = -1;
};

} // namespace SuperFruitTesting
