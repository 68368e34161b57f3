// One UI frame (update, draw, finish) of the movie screen's video player at
// 640 x 360 while the test clip plays from a loopback peer, against the
// floor: the same frame with a still texture of the same size in the
// player's place. Both over the screen's shade, on llvmpipe offscreen. The
// ratio is printed at the end of the run.
#include "Game/App/ComponentVideoPlayer.h"
#include "IO/FileSystemRegistry.h"
#include "IO/NativeFileSystem.h"
#include "Media/EmbeddedPlayerMpv.h"
#include "Picture/PngFile.h"
#include "Render/GLES2.h"
#include "Render/RenderDeviceGLES.h"
#include "UI/Components/ComponentTexture.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/UIManager.h"
#include "support/GLTestContext.h"
#include "support/MediaClips.h"
#include "support/MediaPeer.h"
#include "tools/clipwrite/ClipCode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Frames a run measures: well inside the clip's four seconds at 60 a second.
constexpr int kFrames = 150;

double g_floorSeconds = 0.0;
double g_videoSeconds = 0.0;

// The UI manager over an offscreen framebuffer of the screen's size, its
// workspace the same size, the build's data mounted.
class Scene
{
public:
    Scene()
    {
        gl = GLTestContext::Get();
        if (gl == nullptr)
            return;
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        auto* sources = new Pelvane::NativeFileSystem;
        sources->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        registry.Mount(sources, 0, 0);
        auto* data = new Pelvane::NativeFileSystem;
        data->SetRoot(PELVANE_BINARY_DIR "/data", false);
        registry.Mount(data, 0, 1);
        folder = std::filesystem::temp_directory_path() / ("pelvane-movie-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        auto* scratch = new Pelvane::NativeFileSystem;
        scratch->SetRoot(folder.c_str(), false);
        registry.Mount(scratch, 0, 2);

        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        device.SetSize(kWidth, kHeight);
        glViewport(0, 0, kWidth, kHeight);
        device.SetDepthTest(false);
        device.SetCullMode(Pelvane::CullNone);

        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        KestUI::UIManager::AddComponentRegistrar(RegisterVideoPlayerCreator);
        KestUI::UIProjectConfig config;
        config.workspaceWidth = kWidth;
        config.workspaceHeight = kHeight;
        manager = &KestUI::UIManager::GetInstance();
        manager->Init(config, "~iPad");
        holder = manager->CreateByType("Component");
        manager->GetRoot()->AddChild(holder);
        auto* shade = static_cast<KestUI::ComponentVisual*>(manager->CreateByType("ComponentQuad"));
        shade->SetSize(kWidth, kHeight);
        shade->SetColour(Pelvane::Colour{6, 12, 20, 235});
        holder->AddChild(shade);
    }

    ~Scene()
    {
        if (gl == nullptr)
            return;
        manager->Shutdown();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &colour);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    bool Ready() const { return gl != nullptr; }

    void Add(KestUI::ComponentVisual* component)
    {
        component->SetSize(kWidth, kHeight);
        holder->AddChild(component);
        component->FinishLoading();
    }

    void Frame()
    {
        manager->Update(1.0f / 60.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        manager->DrawLayer(holder->GetLayer(), 0, true, false);
        glFinish();
    }

    // The still picture: the clip's first frame as a PNG of the screen's size.
    void WriteStill(const char* name) const
    {
        std::vector<uint8_t> rgb(ClipCode::kWidth * ClipCode::kHeight * 3);
        ClipCode::DrawFrame(0, rgb.data());
        std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* from = &rgb[(static_cast<size_t>(y * ClipCode::kHeight / kHeight) * ClipCode::kWidth +
                                            x * ClipCode::kWidth / kWidth) * 3];
                uint8_t* to = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 255;
            }
        Pelvane::PngFile::WriteRGBA8((folder / name).c_str(), rgba.data(), kWidth, kHeight);
    }

    KestUI::UIManager* manager = nullptr;

private:
    GLTestContext* gl = nullptr;
    KestUI::Component* holder = nullptr;
    std::filesystem::path folder;
    GLuint framebuffer = 0;
    GLuint colour = 0;
};

void Measure(benchmark::State& state, Scene& scene, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        scene.Frame();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

void BM_StillTextureFrame(benchmark::State& state)
{
    Scene scene;
    if (!scene.Ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    scene.WriteStill("still.png");
    auto* still = static_cast<KestUI::ComponentTexture*>(scene.manager->CreateByType("ComponentTexture"));
    still->SetTextureName(Pelvane::AsciiString("still.png"));
    scene.Add(still);
    for (int i = 0; i < 10; ++i)
        scene.Frame();
    Measure(state, scene, g_floorSeconds);
}

void BM_MoviePlayerFrame(benchmark::State& state)
{
    Scene scene;
    if (!scene.Ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    PelvaneTest::MediaPeer peer;
    PelvaneTest::MediaClips::ServeVideo(peer);
    Pelvane::Video::SetEmbeddedPlayerFactory([&peer] {
        return std::unique_ptr<Pelvane::Video::EmbeddedPlayer>(new Pelvane::Video::EmbeddedPlayerMpv(
            {PelvaneTest::MediaClips::FeedBase(peer), PelvaneTest::MediaClips::MediaBase(peer), true}));
    });
    auto* player = static_cast<ComponentVideoPlayer*>(scene.manager->CreateByType("ComponentVideoPlayer"));
    player->SetVideoId(Pelvane::AsciiString("intro"));
    player->SetTimeOutLength(0.0f);
    scene.Add(player);
    player->Launch();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (player->GetState() == ComponentVideoPlayer::StateLoading && std::chrono::steady_clock::now() < giveUp)
    {
        scene.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (player->GetState() != ComponentVideoPlayer::StateReady)
    {
        state.SkipWithError("the video did not become ready");
        return;
    }
    Measure(state, scene, g_videoSeconds);
    player->Dismiss();
    Pelvane::Video::SetEmbeddedPlayerFactory({});
}

BENCHMARK(BM_StillTextureFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoviePlayerFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_floorSeconds > 0.0 && g_videoSeconds > 0.0)
        std::printf("movie player frame %.3f ms, still texture frame %.3f ms: %.2f times the floor\n",
                    g_videoSeconds * 1000.0, g_floorSeconds * 1000.0, g_videoSeconds / g_floorSeconds);
    return 0;
}
