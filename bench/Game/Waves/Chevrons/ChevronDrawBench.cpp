// The combo blitz chevrons on the offscreen GL context (llvmpipe): the
// control's own draw (one six-vertex strip drawn four times, a translation
// each) against the four chevrons joined into one strip by degenerate
// triangles (thirty vertices, moved on the CPU, one draw), timed in the same
// run by the wall clock (each frame is waited for). "ratio" is the four
// draws' frame time over the joined strip's; both count draw calls and the
// general heap's allocations per frame. "same_pixels" is 1 when both ways
// leave the same framebuffer.
#include "BatchComparison.h"
#include "support/Graphics/GLTestContext.h"

#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Waves/ComboBlitzControl.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kStripVertices = ComboBlitzControl::kChevronCount * ComboBlitzControl::kChevronVertices +
                               (ComboBlitzControl::kChevronCount - 1) * 2;

// The context, the build's "loading.tex" and a lit control; made once.
struct Scene
{
    Scene()
    {
        gl = GLTestContext::Get();
        if (gl == nullptr)
            return;
        data = new NativeFileSystem;
        data->SetRoot(PELVANE_BINARY_DIR "/data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        TextureManager::GetInstance().Init();
        control = std::make_unique<ComboBlitzControl>();
        control->intensity = 1.0f;
        control->colour.a = 16;
        control->pulsePhase = 0x3000;
        ready = static_cast<bool>(control->texture);
    }

    ~Scene()
    {
        if (data == nullptr)
            return;
        control.reset();
        TextureManager::GetInstance().Shutdown();
        FileSystemRegistry::GetInstance().Unmount(data);
    }

    // The whole virtual screen in the window, y up, the chevrons' depth
    // inside the clip range.
    void Begin()
    {
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetClearColour(Colour{0, 0, 0, 255});
        device.SetDepthTest(false);
        device.SetCullMode(CullNone);
        ShaderManager::GetInstance().UnbindProgram();
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        Matrix4 projection = Matrix4::Identity();
        projection.m[0] = 2.0f / GetVirtualScreenWidth();
        projection.m[5] = 2.0f / GetVirtualScreenHeight();
        projection.m[10] = 1.0f / 10000.0f;
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, projection);
        transforms.LoadIdentity(RenderTransforms::ViewSlot);
        transforms.Apply(false);
        device.BeginFrame();
    }

    void End()
    {
        glFinish();
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.EndScene();
        device.EndFrame();
    }

    GLTestContext* gl = nullptr;
    NativeFileSystem* data = nullptr;
    std::unique_ptr<ComboBlitzControl> control;
    MeshVertex joined[kStripVertices];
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

// The control's draw: four strips of six.
void DrawFour(Scene& scene)
{
    const float tint[3] = {1.0f, 1.0f, 1.0f};
    scene.control->RenderFront(tint, 64);
}

// The same chevrons as one strip: each moved into place, the next joined on
// by repeating the last vertex and the next first (two empty triangles; six
// vertices a chevron keep every chevron's winding).
void DrawJoined(Scene& scene)
{
    const float width = GetVirtualScreenWidth();
    const float height = GetVirtualScreenHeight();
    MeshVertex chevron[ComboBlitzControl::kChevronVertices];
    ComboBlitzControl::BuildChevron(chevron, scene.control->colour, width);
    int n = 0;
    for (int k = 0; k < ComboBlitzControl::kChevronCount; ++k)
    {
        const float y = ComboBlitzControl::ChevronY(scene.control->pulsePhase, k, width, height);
        for (int i = 0; i < ComboBlitzControl::kChevronVertices; ++i)
        {
            MeshVertex v = chevron[i];
            v.position[1] += y;
            v.position[2] = ComboBlitzControl::kChevronDepth;
            if (k > 0 && i == 0)
            {
                scene.joined[n] = scene.joined[n - 1];
                ++n;
                scene.joined[n++] = v;
            }
            scene.joined[n++] = v;
        }
    }
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    scene.control->texture->Bind();
    transforms.LoadIdentity(RenderTransforms::WorldSlot);
    transforms.LoadIdentity(RenderTransforms::TextureSlot);
    transforms.Apply(true);
    DrawHelpers::DrawTriangleStrip(scene.joined, static_cast<uint32_t>(n), 0, nullptr, SmartPtr<Texture>());
    Texture::Unbind(1);
}

// One frame drawn by draw; its draw calls.
template <void (*Draw)(Scene&)>
uint32_t Frame(Scene& scene)
{
    scene.Begin();
    const uint32_t cursor = DrawHelpers::GetStreamCursor();
    Draw(scene);
    const uint32_t draws = DrawsSince(cursor);
    scene.End();
    return draws;
}

// The framebuffer one way leaves, read before the frame ends.
std::vector<uint8_t> Picture(Scene& scene, void (*draw)(Scene&))
{
    scene.Begin();
    draw(scene);
    glFinish();
    std::vector<uint8_t> pixels = scene.gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
    scene.End();
    return pixels;
}

void BM_ChevronsFourDrawsAgainstOneJoinedStrip(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no GL context or loading.tex");
        return;
    }
    const std::vector<uint8_t> four = Picture(scene, DrawFour);
    const std::vector<uint8_t> joined = Picture(scene, DrawJoined);
    size_t lit = 0;
    for (size_t i = 0; i < four.size(); i += 4)
        lit += four[i] != 0 ? 1 : 0;
    CompareBatchWithOneDrawEach(state, scene, Frame<DrawJoined>, Frame<DrawFour>);
    state.counters["same_pixels"] = four == joined ? 1.0 : 0.0;
    state.counters["lit_pixels"] = static_cast<double>(lit);
}
BENCHMARK(BM_ChevronsFourDrawsAgainstOneJoinedStrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
