// 256 landed juice splats a frame on the offscreen GL context: the game's
// batch (every quad built into one shared array, one draw call) against the
// same quads drawn with one call a splat, timed in the same run by the wall
// clock (the rasteriser works on threads of its own; each frame is waited
// for): "ratio" is the per-splat frame's time over the batch's. Both count
// draw calls and the general heap's allocations per frame.
#include "BatchComparison.h"
#include "support/Graphics/GLTestContext.h"

#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Effects/Splat.h"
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

// The context, the shaders and the build's textures, the camera and a pool of 256 splats,
// every one landed; made once.
struct Scene
{
    Scene()
    {
        GLTestContext* gl = GLTestContext::Get();
        if (gl == nullptr)
            return;
        // The shaders from the source tree, the textures from the build.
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
        LoadTexture();
        camera.SetVirtualScreenSize(480.0f, 320.0f);

        Splat::CreatePool(Splat::kPoolSize);
        for (int32_t i = 0; i < Splat::kPoolSize; ++i)
        {
            // Thrown until kept: about one in four drops at once.
            Splat* splat = Splat::GetRecord(i);
            const Vector3 at{static_cast<float>(i % 16) * 28.0f - 210.0f, static_cast<float>(i / 16) * 18.0f - 140.0f,
                             0.0f};
            do
                splat->Spawn(at, Vector3{2.0f, 3.0f, 0.0f}, i % 3 == 0, true, 0);
            while (splat->active == 0);
        }
        game_work.frameTime = 0.1f;
        Splat::UpdateAll(0.0f);
        ready = Splat::GetRecord(0)->shape >= 0;
    }

    // At the program's end, while the context and the texture cache still
    // live: the textures go before the cache that made them.
    ~Scene()
    {
        if (data == nullptr)
            return;
        texture = nullptr;
        Splat::Shutdown();
        TextureManager::GetInstance().Shutdown();
        FileSystemRegistry::GetInstance().Unmount(data);
        FileSystemRegistry::GetInstance().Unmount(source);
    }

    void LoadTexture()
    {
        Splat::LoadTexture();
        texture = TextureManager::GetInstance().GetTexture("textures/white_splash.tex");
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
    SmartPtr<Texture> texture;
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
    Splat::DrawAll();
    const uint32_t draws = DrawsSince(cursor);
    scene.End();
    return draws;
}

// The same quads, each drawn by itself with the transforms set once.
uint32_t OneDrawEachFrame(Scene& scene)
{
    const float tint[3] = {1.0f, 1.0f, 1.0f};
    MeshVertex quad[Splat::kVerticesPerQuad];
    uint32_t draws = 0;
    scene.Begin();
    scene.texture->Bind();
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    Matrix4 world = Matrix4::Identity();
    world.At(3, 2) = -5500.0f;
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    for (int32_t i = 0; i < Splat::GetPoolCount(); ++i)
    {
        const Splat* splat = Splat::GetRecord(i);
        if (splat->active == 0 || splat->shape < 0)
            continue;
        splat->BuildQuad(quad, tint);
        DrawHelpers::DrawTriangles(quad, Splat::kVerticesPerQuad, 0, nullptr, scene.texture);
        ++draws;
    }
    Texture::Unbind(0);
    scene.End();
    return draws;
}

void BM_SplatBatchAgainstOneDrawEach(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL context or splat texture");
        return;
    }
    state.counters["splats"] = Splat::kPoolSize;
    CompareBatchWithOneDrawEach(state, scene, BatchFrame, OneDrawEachFrame);
}
BENCHMARK(BM_SplatBatchAgainstOneDrawEach)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
