// 512 blast rays a frame on the offscreen GL context: the game's batch
// (every ray's two triangles written into one file-level array, one draw
// call) against the same rays drawn with one call a ray, timed in the same
// run by the wall clock (each frame is waited for): "ratio" is the per-ray
// frame's time over the batch's. Both count draw calls and the general
// heap's allocations per frame.
#include "BatchComparison.h"
#include "support/Graphics/GLTestContext.h"

#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/Blast.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Pelvane;

namespace
{

// The context, the shaders and the build's textures, the camera, and 512
// rays of a bomb at the centre, each a little grown; made once.
struct Scene
{
    Scene()
    {
        GLTestContext* gl = GLTestContext::Get();
        if (gl == nullptr)
            return;
        source = new NativeFileSystem;
        source->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(source, 0, 0);
        data = new NativeFileSystem;
        data->SetRoot(PELVANE_BINARY_DIR "/data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 1);
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        TextureManager::GetInstance().Init();
        camera.SetVirtualScreenSize(480.0f, 320.0f);

        if (!ObjectHeap::Create(ObjectHeap::kDefaultSize) ||
            !ObjectManager::GetInstance().Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize))
            return;
        ObjectManager::GetInstance().SetCreator(&GameObjectFactory);
        InstallBomb();
        InstallBlast();
        // The first bomb loads the rays' texture.
        GameObject* bomb = ObjectManager::GetInstance().CreateObject(kObjectBomb);
        if (bomb == nullptr)
            return;
        bomb->Init(0, 0, nullptr);
        bomb->flags |= GameObject::kFlagRemove;
        for (int32_t i = 0; i < Blast::kBatchBlasts; ++i)
        {
            GameObject* blast = ObjectManager::GetInstance().CreateObject(kObjectBlast);
            if (blast == nullptr)
                return;
            blast->Init(0, 0, nullptr);
        }
        game_work.frameTime = 0.05f;
        ObjectManager::GetInstance().UpdateAll(0.05f);
        ready = Bomb::IsBlastTextureLoaded() && ObjectManager::GetInstance().CountObjects(kObjectBlast) >=
                                                    static_cast<uint32_t>(Blast::kBatchBlasts);
    }

    ~Scene()
    {
        if (data == nullptr)
            return;
        ObjectManager::GetInstance().ClearAll();
        ObjectManager::GetInstance().Reset();
        ObjectHeap::Destroy();
        Bomb::ReleaseAssets();
        TextureManager::GetInstance().Shutdown();
        FileSystemRegistry::GetInstance().Unmount(data);
        FileSystemRegistry::GetInstance().Unmount(source);
    }

    void Begin()
    {
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        ShaderManager::GetInstance().UnbindProgram();
        device.BeginFrame();
        camera.Apply(GameCamera::ModePlayfield, true);
        device.SetDepthTest(true);
        device.SetDepthWrite(false);
    }

    void End()
    {
        glFinish();
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.EndScene();
        device.EndFrame();
    }

    NativeFileSystem* source = nullptr;
    NativeFileSystem* data = nullptr;
    GameCamera camera;
    bool ready = false;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

uint32_t DrawsSince(uint32_t cursor)
{
    return (DrawHelpers::GetStreamCursor() + DrawHelpers::StreamBufferCount - cursor) % DrawHelpers::StreamBufferCount;
}

// One frame of the game's batch; its draw calls.
uint32_t BatchFrame(Scene& scene)
{
    scene.Begin();
    const uint32_t cursor = DrawHelpers::GetStreamCursor();
    Blast::DrawAll();
    const uint32_t draws = DrawsSince(cursor);
    scene.End();
    return draws;
}

// The same rays, each written into the batch's first place and drawn by
// itself, with the texture bound and the transforms set once.
uint32_t OneDrawEachFrame(Scene& scene)
{
    uint32_t draws = 0;
    scene.Begin();
    Bomb::BindBlastTexture();
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    transforms.LoadIdentity(RenderTransforms::WorldSlot);
    transforms.LoadIdentity(RenderTransforms::TextureSlot);
    transforms.Apply(true);
    ObjectManager& objects = ObjectManager::GetInstance();
    Blast::BeginBatch();
    ObjectManager::Cursor at;
    for (GameObject* obj = objects.GetFirstObject(kObjectBlast, at); obj != nullptr;
         obj = objects.GetNextObject(kObjectBlast, at))
    {
        // With the batch begun afresh every ray writes its first six.
        static_cast<Blast*>(obj)->FillVertices();
        DrawHelpers::DrawTriangles(Blast::GetBatch(), Blast::kVerticesPerBlast, 0, nullptr, SmartPtr<Texture>());
        ++draws;
    }
    Bomb::UnbindBlastTexture();
    scene.End();
    return draws;
}

void BM_BlastBatchAgainstOneDrawEach(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL context, object heap or blast texture");
        return;
    }
    state.counters["blasts"] = Blast::kBatchBlasts;
    CompareBatchWithOneDrawEach(state, scene, BatchFrame, OneDrawEachFrame);
}
BENCHMARK(BM_BlastBatchAgainstOneDrawEach)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
