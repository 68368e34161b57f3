// One game frame of an arcade session on the offscreen GL context, for
// counting under callgrind (bench/superfruit-frame-instructions.sh): the
// object manager's update, the juice splats and the HUD list, in
// MeasuredFrame. Sixteen fruit fly throughout.
//
//   SuperFruitFrame steady   a frame with the fruit flying
//   SuperFruitFrame burst    the frame in which the super fruit bursts (25
//                            splats, 8 pieces whose models are read then, 8
//                            jiblets, the "+N" text)
//
// Prints the heap allocations the measured frame made.
#include "AllocationCounter.h"
#include "support/Graphics/GLTestContext.h"

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/GameCamera.h"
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
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Text/FontManager.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace Pelvane;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// The waves of an arcade game, thrown by hand here.
class ArcadeWaves : public WaveService
{
public:
    void SetTimeScale(float scale) override { timeScale = scale; }
    float GetTimeScale() override { return timeScale; }
    float timeScale = 1.0f;
};

ArcadeWaves g_waves;
HudControlList* g_list = nullptr;

void ThrowFruit(int32_t count)
{
    ObjectManager& objects = ObjectManager::GetInstance();
    const int32_t apple = Fruit::FindInfoIndex("apple", 0);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
        if (fruit == nullptr)
            return;
        fruit->Init(0, apple, nullptr);
        // Slow enough to stay on the screen through the warm-up and the
        // sequence.
        fruit->position = Vector3{-200.0f + 25.0f * static_cast<float>(i), -120.0f, 0.0f};
        fruit->velocity = Vector3{0.1f, 0.4f, 0.0f};
        fruit->gravity = Vector3{0.0f, -0.001f, 0.0f};
    }
}

int LiveCount(uint32_t type)
{
    int count = 0;
    ObjectManager::Cursor cursor;
    ObjectManager& objects = ObjectManager::GetInstance();
    for (GameObject* obj = objects.GetFirstObject(type, cursor); obj != nullptr;
         obj = objects.GetNextObject(type, cursor))
        count += (obj->flags & GameObject::kFlagRemove) == 0 ? 1 : 0;
    return count;
}

// One frame of the session's update.
void Step()
{
    game_work.frameTime = kFrame;
    ObjectManager::GetInstance().UpdateAll(kFrame);
    Splat::UpdateAll(kFrame);
    g_list->Update(kFrame);
}

} // namespace

// The one frame callgrind counts (the warm-up steps around it are not).
extern "C" __attribute__((noinline)) void MeasuredFrame()
{
    Step();
}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "steady";
    if (mode != "steady" && mode != "burst")
    {
        std::fprintf(stderr, "usage: %s steady|burst\n", argv[0]);
        return 2;
    }
    GLTestContext* gl = GLTestContext::Get();
    if (gl == nullptr)
    {
        std::fprintf(stderr, "no GL context: %s\n", GLTestContext::LastError().c_str());
        return 1;
    }
    auto* data = new NativeFileSystem;
    data->SetRoot(PELVANE_BINARY_DIR "/data", true);
    FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    auto* source = new NativeFileSystem;
    source->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    FileSystemRegistry::GetInstance().Mount(source, 0, 1);
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    device.Initialise(0, 0, 0);
    TextureManager::GetInstance().Init();
    FontManager::GetInstance().Init(2.0f, 1.0f, 1);

    game_work.Reset();
    game_work.gameMode = 2;
    GameCamera camera;
    game_work.camera = &camera;
    SetWaveService(&g_waves);
    RandomGenerator::Global().Seed(77);
    if (!Fruit::LoadInfo() || !ObjectHeap::Create(ObjectHeap::kDefaultSize))
        return 1;
    ObjectManager& objects = ObjectManager::GetInstance();
    objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize);
    objects.SetCreator(&GameObjectFactory);
    InstallFruit();
    InstallBomb();
    InstallJibletsAndRays();
    Splat::CreatePool(Splat::kPoolSize);
    Splat::LoadTexture();
    ParticleManager::GetInstance().Load("particles", "particles/particles.xml");
    g_list = new HudControlList();
    game_work.hudControls = g_list;
    HudPopups::Create(HudPopups::kGameCount, g_list);
    SuperFruit::Preload();

    ThrowFruit(16);
    SuperFruitControl* control = nullptr;
    if (mode != "steady")
    {
        auto* fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
        fruit->Init(0, Fruit::FindInfoIndex(SuperFruit::kTypeName, 0), nullptr);
        objects.UpdateAll(kFrame);
        fruit->position = Vector3{};
        fruit->velocity = Vector3{};
        fruit->gravity = Vector3{};
        fruit->cutStrength = 6.0f;
        SuperFruit::OnFruitSliced(fruit, 0, nullptr);
        control = SuperFruit::FindControl(fruit);
        if (control == nullptr)
            return 1;
    }
    // Warm up; for the burst, up to the frame before it.
    for (int i = 0; i < 60; ++i)
        Step();
    if (control != nullptr)
    {
        const float burst = control->window + 0.5f;
        for (int i = 0; i < 600 && control->elapsed + kFrame < burst; ++i)
            Step();
    }

    const uint64_t before = AllocationCount();
    MeasuredFrame();
    const uint64_t allocations = AllocationCount() - before;
    std::printf("%s frame: %llu heap allocations, %d fruit, %d pieces and jiblets\n", mode.c_str(),
                static_cast<unsigned long long>(allocations), LiveCount(kObjectFruit), LiveCount(kObjectJiblet));

    delete g_list;
    HudPopups::Destroy();
    SuperFruit::ResetModule();
    objects.ClearAll();
    objects.Reset();
    ObjectHeap::Destroy();
    Splat::Shutdown();
    ParticleManager::GetInstance().Release();
    Fruit::UnloadInfo();
    ResetSessionServices();
    game_work.Reset();
    FontManager::GetInstance().Shutdown();
    TextureManager::GetInstance().Shutdown();
    FileSystemRegistry::GetInstance().Unmount(source);
    FileSystemRegistry::GetInstance().Unmount(data);
    return 0;
}
