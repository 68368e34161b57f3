// One UI frame (update, draw, finish) of the movie screen's video player at
// 640 x 360 while the test clip plays from a loopback peer, against the
// floor: the same frame with a still picture of the clip's size stretched
// over the player's place. Both over the screen's shade, on llvmpipe offscreen. The
// ratio is printed at the end of the run.
#include "Game/App/Components/ComponentVideoPlayer.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Media/EmbeddedPlayerMpv.h"
#include "Picture/Formats/PngFile.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Manager/UIManager.h"
#include "support/Graphics/GLTestContext.h"
#include "support/Peers/MediaClips.h"
#include "support/Peers/MediaPeer.h"
#include "tools/clipwrite/ClipCode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Frames a run measures: well inside the clip's four seconds at 60 a second.
constexpr int kFrames = 150;
// Frames before the measured ones: the programs are built and the picture
// uploaded (the player's loading frames do the same for it).
constexpr int kWarmUpFrames = 60;

double g_floorSeconds = 0.0;
double g_videoSeconds = 0.0;
// The whole process's processor time a frame, the player's own threads
// (decoding, sound) included.
double g_floorProcess = 0.0;
double g_videoProcess = 0.0;

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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

    // The clip's code the frame shows; -1 when it shows none.
    int Code() const
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return ClipCode::Read(pixels.data(), kWidth, kHeight, kWidth, false);
    }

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

    // The still picture: the clip's first frame at the clip's size, which
    // the texture stretches over the rectangle as the player stretches its
    // pictures.
    void WriteStill(const char* name) const
    {
        std::vector<uint8_t> rgb(ClipCode::kWidth * ClipCode::kHeight * 3);
        ClipCode::DrawFrame(0, rgb.data());
        std::vector<uint8_t> rgba;
        for (size_t i = 0; i < rgb.size(); i += 3)
            rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
        Pelvane::PngFile::WriteRGBA8((folder / name).c_str(), rgba.data(), ClipCode::kWidth, ClipCode::kHeight);
    }

    KestUI::UIManager* manager = nullptr;

private:
    GLTestContext* gl = nullptr;
    KestUI::Component* holder = nullptr;
    std::filesystem::path folder;
    GLuint framebuffer = 0;
    GLuint colour = 0;
};

// Times the frames; a scene whose last frame shows no picture of the clip
// measured nothing worth a figure.
void Measure(benchmark::State& state, Scene& scene, double& seconds, double& process)
{
    const auto start = std::chrono::steady_clock::now();
    const double processStart = ProcessSeconds();
    for (auto _ : state)
        scene.Frame();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    process = (ProcessSeconds() - processStart) / kFrames;
    state.counters["process_ms"] = process * 1000.0;
    const int code = scene.Code();
    state.counters["code"] = code;
    if (code < 0)
        state.SkipWithError("the frame shows no picture of the clip");
    else
        seconds = elapsed / kFrames;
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
    for (int i = 0; i < kWarmUpFrames; ++i)
        scene.Frame();
    Measure(state, scene, g_floorSeconds, g_floorProcess);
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
    Measure(state, scene, g_videoSeconds, g_videoProcess);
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
    {
        std::printf("movie player frame %.3f ms, still texture frame %.3f ms: %.2f times the floor\n",
                    g_videoSeconds * 1000.0, g_floorSeconds * 1000.0, g_videoSeconds / g_floorSeconds);
        std::printf("processor time a frame, every thread: %.3f ms against %.3f ms: %.2f times the floor\n",
                    g_videoProcess * 1000.0, g_floorProcess * 1000.0, g_videoProcess / g_floorProcess);
    }
    return 0;
}
