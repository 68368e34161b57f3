// The game application under the whole shell, headless at the fixed step,
// with a scripted stand-in for the menus: it starts a classic game after the
// splash, pauses it, sends the window away and back (focus and minimise
// events through SDL's queue), starts a bomb explosion, raises a memory
// warning, ends the game and switches to the local and online versus modes
// for a frame each. Recording stand-ins for the session's
// neighbours and hooks write down the order of the steps; the order is
// compared with tests/fixtures/app/scripted-session.trace, and pixels read
// back in chosen frames show the splash, the background and the whiteout.
#include "Game/App/GameApplication.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "support/Graphics/TestTexture.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// --- The script: what the stand-in for the menus does, by frame.

constexpr int kStartGameFrame = 60;
constexpr int kPlaySoundFrame = 74;
constexpr int kPauseFrame = 75;
constexpr int kSendAwayFrame = 77;
// The first frame back: the player goes on with the paused game.
constexpr int kContinueFrame = 78;
constexpr int kBombFrame = 85;
constexpr int kMemoryWarningFrame = 90;
constexpr int kEndGameFrame = 120;
constexpr int kLocalVersusFrame = 122;
constexpr int kOnlineVersusFrame = 124;
constexpr int kFrames = 126;
// Background frames before the window comes back.
constexpr int kBackgroundFrames = 3;

// Frames whose every step is written down; other frames give their events only.
const std::set<int> kDetailFrames = {1, 56, 62, 70, 76, 78, 79, 86, 115, 121, 123, 125};

// Frames whose pixels are read back (after the game's render).
constexpr std::array<int, 3> kSplashFrames = {5, 20, 26};
constexpr int kBackgroundFrame = 55;
// 0.45 s into the explosion: 28 frames after the one that started it.
constexpr int kWhiteoutFrame = kBombFrame + 28;

// --- The recorder

struct Recorder
{
    std::vector<std::string> lines;
    int frame = 1; // the frame being made: renders so far + 1
    bool inBackground = false;
    int backgroundFrames = 0;

    std::string phase;
    bool detail = false;
    std::vector<std::string> tokens;

    void Begin(const std::string& name, bool everyStep)
    {
        phase = name;
        detail = everyStep;
        tokens.clear();
    }
    void End()
    {
        if (detail && !tokens.empty())
        {
            std::string line = phase + ":";
            for (const std::string& t : tokens)
                line += " " + t;
            lines.push_back(line);
        }
        detail = false;
        tokens.clear();
    }
    // A step of the frame's order: written in detail frames only.
    void Step(const std::string& token)
    {
        if (detail)
            tokens.push_back(token);
    }
    // Something that happens once: always written, in its frame's line when
    // that frame is written in detail, else on a line of its own.
    void Event(const std::string& token)
    {
        if (detail)
            tokens.push_back(token);
        else
            lines.push_back(token);
    }
};

Recorder& Rec()
{
    static Recorder recorder;
    return recorder;
}

std::string Time(float t)
{
    char text[32];
    snprintf(text, sizeof(text), "%.4f", static_cast<double>(t));
    return std::string(text) == "-0.0000" ? "0.0000" : text;
}

std::string Mask(uint32_t mask)
{
    char text[32];
    snprintf(text, sizeof(text), "0x%02x", mask);
    return text;
}

// --- Pixels read back

struct Pixel
{
    int r, g, b;
};

Pixel ReadPixel(int x, int y)
{
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Pixel{p[0], p[1], p[2]};
}

// Corners (two pixels in) and the centre of the viewport.
std::vector<Pixel> ReadSamples()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2];
    const int h = viewport[3];
    return {ReadPixel(2, 2), ReadPixel(w - 3, 2), ReadPixel(2, h - 3), ReadPixel(w - 3, h - 3),
            ReadPixel(w / 2, h / 2)};
}

std::map<int, std::vector<Pixel>>& Samples()
{
    static std::map<int, std::vector<Pixel>> samples;
    return samples;
}

// --- Stand-ins for the session's neighbours

void PushWindowEvent(uint8_t what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = 0;
    EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

bool AnyVoicePausedByPool()
{
    if (game_work.soundPool == nullptr)
        return false;
    for (const GameSoundVoice& voice : game_work.soundPool->voices)
        if (voice.pausedByPool != 0)
            return true;
    return false;
}

class SessionTask : public Task
{
public:
    bool Update(float) override
    {
        Rec().Step("tasks");
        return true;
    }
};

class ResultsTask : public Task
{
public:
    void OnStart() override { Rec().Event("results-start"); }
    bool Update(float) override
    {
        Rec().Step("results");
        return true;
    }
};

// The menus' stand-in acts from the UI's update, at its place in the game
// task's order.
class ScriptedUI : public GameUI
{
public:
    void Update(float) override
    {
        Rec().Step("ui");
        Act(Rec().frame);
    }
    void DrawLayer(int32_t layer, float, float) override { Rec().Step("ui:" + std::to_string(layer)); }

private:
    void Act(int frame)
    {
        GameTaskState& task = GetGameTaskState();
        switch (frame)
        {
        case kStartGameFrame:
            Rec().Event("script:start-game");
            game_work.gameMode = 0;
            GameTask::StartGameTransition();
            break;
        case kPlaySoundFrame:
            Rec().Event("script:play-sound");
            EXPECT_NE(game_work.soundPool->Play("Bomb-explode", 1.0f, 1.0f, SoundFinishedDelegate(FreeVoiceOnFinish)),
                      nullptr);
            break;
        case kPauseFrame:
            Rec().Event("script:pause");
            GameTask::Pause();
            break;
        case kSendAwayFrame:
            Rec().Event("script:send-away");
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
            break;
        case kContinueFrame:
            Rec().Event("script:continue");
            GameTask::RequestUnpause();
            break;
        case kBombFrame:
            Rec().Event("script:bomb-explosion");
            StartBombExplosion(Vector3{0.0f, 0.0f, 0.0f}, true);
            break;
        case kMemoryWarningFrame:
        {
            Rec().Event("script:memory-warning");
            EXPECT_TRUE(task.backgroundTexture && task.backgroundTexture->glName != 0);
            SDL_Event e{};
            e.type = SDL_APP_LOWMEMORY;
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            break;
        }
        case kMemoryWarningFrame + 1:
            // The warning came between the frames: the cache let go of the
            // background's GPU object, which the next draw makes again.
            if (task.backgroundTexture && task.backgroundTexture->glName == 0)
                Rec().Event("background-gpu-released");
            break;
        case kEndGameFrame:
            Rec().Event("script:end-game");
            EndGame(-1, 0);
            break;
        // The versus modes' extra passes, drawn for a frame each.
        case kLocalVersusFrame:
            Rec().Event("script:local-versus");
            game_work.gameMode = 5;
            break;
        case kOnlineVersusFrame:
            Rec().Event("script:online-versus");
            game_work.gameMode = 6;
            break;
        default:
            break;
        }
    }
};

class RecordingMenus : public MenuServices
{
public:
    Task* CreateResultsTask(int32_t mode) override
    {
        Rec().Event("results-task:" + std::to_string(mode));
        return new ResultsTask();
    }
    void UpdateItems(float) override { Rec().Step("items"); }
    void UpdateRewardedVideo(float) override { Rec().Step("rewarded-video"); }
};

class RecordingWaves : public WaveService
{
public:
    void Init() override { Rec().Event("waves-init"); }
    void Update(float dt) override { Rec().Step("waves:" + Time(dt)); }
    void Stop() override { Rec().Event("waves-stop"); }
    void Restart() override { Rec().Event("waves-restart"); }
    void DrawIndicator(int32_t player) override { Rec().Step("indicator:" + std::to_string(player)); }
};

class RecordingOnline : public OnlineServices
{
public:
    void UpdateServiceManager(float) override { Rec().Step("services"); }
    void UpdateProviders() override
    {
        Rec().Step("providers");
        if (Rec().inBackground && ++Rec().backgroundFrames == kBackgroundFrames)
        {
            Rec().Event("script:bring-back");
            PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
    }
};

// The online service keeps requests in flight: the window away runs
// background frames.
class PendingOnlineService : public SocialNetworks
{
public:
    bool HasPendingWork(int32_t providerId) override { return providerId == 4096; }
};

class RecordingApp : public GameAppServices
{
public:
    bool CreateSessionTasks(TaskList& list) override
    {
        Rec().Event("session-tasks");
        return list.Add(new SessionTask()) != nullptr;
    }
    void ShowStartScreens() override { Rec().Event("start-screens"); }
    void UpdateHudScreens(float) override { Rec().Step("hud-screens"); }
    void ResetScore() override { Rec().Event("score-reset"); }
    // A white logo: the splash's brightness is then the whole picture.
    SmartPtr<Texture> AcquireLogo(bool& fromSplashView) override
    {
        fromSplashView = false;
        return SmartPtr<Texture>(new TestTexture(Colour::White));
    }
};

// The camera, telling the time each update gives it.
class RecordingCamera : public GameCamera
{
public:
    void Update(float dt) override
    {
        Rec().Step("camera-time:" + Time(dt));
        GameCamera::Update(dt);
    }
};

void InstallRecordingHooks()
{
    GameHooks& h = GetGameHooks();
    h.trace = [](const char* what, int32_t value) {
        const std::string token = std::string(what) + ":" + std::to_string(value);
        if (std::string(what) == "camera")
            Rec().Step(token);
        else
            Rec().Event(token);
    };
    h.updateCoinValue = [](float) { Rec().Step("coin"); };
    h.updateTouches = [](float) { Rec().Step("touches"); };
    h.updateBladeEffects = [](float) { Rec().Step("blade-effects"); };
    h.updateBlades = [](float) { Rec().Step("blades"); };
    h.updateJuiceSplats = [](float) { Rec().Step("splats"); };
    h.versusFruitCheck = [] { Rec().Step("versus-check"); };
    h.updateParticles = [](float, bool) { Rec().Step("particles"); };
    h.updateHudControls = [](float) { Rec().Step("hud"); };
    h.setSaveFrameFlag = [](bool set) { Rec().Step(set ? "save-flag:1" : "save-flag:0"); };
    h.shrinkForStartTransition = [](float) { Rec().Step("shrink"); };
    h.saveHudControls = [] { Rec().Event("hud-save"); };
    h.saveGame = [](int32_t withState) { Rec().Event("save:" + std::to_string(withState)); };
    h.clearBladeTrails = [] { Rec().Event("clear-playfield"); };

    h.hudPreRender = [](float) { Rec().Step("hud-pre"); };
    h.drawHudPass = [](uint32_t mask) { Rec().Step("hud:" + Mask(mask)); };
    h.setHudTint = [](const float*) { Rec().Step("tint"); };
    h.drawParticles = [](int32_t pass, float, bool) { Rec().Step("particles:" + std::to_string(pass)); };
    h.drawJuiceSplats = [] { Rec().Step("splats"); };
    h.drawFruitBatch = [] { Rec().Step("fruit-batch"); };
    h.drawTrailFlashes = [] { Rec().Step("trail-flashes"); };
    h.drawBlasts = [] { Rec().Step("blasts"); };
    h.drawFruitRays = [] { Rec().Step("fruit-rays"); };
    h.drawSliceFlashes = [](int32_t flag) { Rec().Step("slice-flashes:" + std::to_string(flag)); };
    h.drawBladeTrails = [] { Rec().Step("blades"); };
}

// --- The application under test: the game's, with its camera recording
// and its frames counted, written down and read back.

class ScriptedApplication : public GameApplication
{
public:
    static PelvaneGame* Create() { return new ScriptedApplication(); }

    void GameInit(int32_t a, int32_t b) override
    {
        GameApplication::GameInit(a, b);
        // Over the game's own hooks, which its start-up installed.
        InstallRecordingHooks();
        delete game_work.camera;
        game_work.camera = new RecordingCamera();
        game_work.camera->SetVirtualScreenSize(GetVirtualScreenWidth(), GetVirtualScreenHeight());
    }
    void Update(float dt) override
    {
        Recorder& rec = Rec();
        rec.Begin(std::to_string(rec.frame) + " update", kDetailFrames.count(rec.frame) != 0);
        GameApplication::Update(dt);
        rec.End();
    }
    void UpdateInBackground(float dt) override
    {
        Recorder& rec = Rec();
        rec.inBackground = true;
        rec.Begin("background", true);
        GameApplication::UpdateInBackground(dt);
        rec.End();
        rec.inBackground = false;
    }
    void Render(float dt) override
    {
        Recorder& rec = Rec();
        const bool wasPaused = game_work.paused != 0;
        rec.Begin(std::to_string(rec.frame) + " render", kDetailFrames.count(rec.frame) != 0);
        GameApplication::Render(dt);
        rec.End();
        if (wasPaused && game_work.paused == 0)
            rec.Event("unpaused");
        const bool sampled = std::find(kSplashFrames.begin(), kSplashFrames.end(), rec.frame) != kSplashFrames.end() ||
                             rec.frame == kBackgroundFrame || rec.frame == kWhiteoutFrame;
        if (sampled)
            Samples()[rec.frame] = ReadSamples();
        ++rec.frame;
    }
    void Pause() override
    {
        GameApplication::Pause();
        Rec().Event(std::string("app-pause pool-paused:") + (AnyVoicePausedByPool() ? "yes" : "no"));
    }
    void Resume() override
    {
        GameApplication::Resume();
        Rec().Event(std::string("app-resume pool-paused:") + (AnyVoicePausedByPool() ? "yes" : "no") +
                    " unpause-requested:" + std::to_string(GetGameTaskState().unpauseRequested));
    }
};

// The splash timer after a frame's update, by the rules of the game task:
// 1.5 s, falling by twice the smoothed frame time of each update (the
// first frame's raw time is 0; every later one is 1/60 s).
float SplashTimerAfter(int frame)
{
    float s = GameTaskState::kSplashTime;
    for (int f = 1; f <= frame; ++f)
        s = std::max(s - 2.0f * SmoothFrameTime(f == 1 ? 0.0f : 1.0f / 60.0f), 0.0f);
    return s;
}

// The logo's brightness at splash time s (above 0.5 s it is opaque).
int SplashBrightness(float s)
{
    return std::min(255, static_cast<int>(2.0f * (s - 0.5f) * 255.0f));
}

std::vector<std::string> ReadGolden(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// One scripted run for every test of the suite: the render device's GL
// objects belong to the first shell's context, so a process runs one shell.
class ScriptedSession : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("kivastorel-session-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ResetGameSession();
        // A suite that drew before in this program left the render device
        // with the objects of its own context: the shell's context starts
        // from none.
        Pelvane::RenderDeviceGLES::GetInstance().Shutdown();
        Rec() = Recorder();
        Samples().clear();
        ScriptedUI ui;
        RecordingMenus menus;
        RecordingWaves waves;
        RecordingOnline online;
        RecordingApp app;
        PendingOnlineService pending;
        SetSocialNetworks(&pending);
        SetGameUI(&ui);
        SetMenuServices(&menus);
        SetWaveService(&waves);
        SetOnlineServices(&online);
        SetGameAppServices(&app);

        const std::string save = (folder / "save").string();
        const std::string frames = std::to_string(kFrames);
        const char* argv[] = {"kivastorel", "--headless", "--fixed-step", "--frames", frames.c_str(),
                              "--data", KIVASTOREL_DATA_DIR, "--save", save.c_str()};
        status = RunApplicationShellWithRenderDevice(static_cast<int>(std::size(argv)), argv,
                                                     &ScriptedApplication::Create);
        SetSocialNetworks(nullptr);
        ResetGameSession();
        std::filesystem::remove_all(folder);
    }

    static int status;
};

int ScriptedSession::status = -1;

TEST_F(ScriptedSession, FollowsTheGameOrderThroughSplashPlayPauseBackgroundExplosionAndEnd)
{
    ASSERT_EQ(status, 0);

    const std::vector<std::string> expected =
        ReadGolden(std::string(PELVANE_SOURCE_DIR) + "/tests/fixtures/app/scripted-session.trace");
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string>& seen = Rec().lines;
    std::string seenText;
    for (const std::string& line : seen)
        seenText += line + "\n";
    for (size_t i = 0; i < std::max(expected.size(), seen.size()); ++i)
    {
        ASSERT_EQ(i < seen.size() ? seen[i] : "(nothing)", i < expected.size() ? expected[i] : "(nothing)")
            << "at line " << i + 1 << " of the recorded order:\n"
            << seenText;
    }
}

TEST_F(ScriptedSession, ShowsTheSplashAtItsBrightnessThenTheBackgroundThenTheWhiteout)
{
    ASSERT_EQ(status, 0);

    // The white logo covers the screen, at the brightness of its frame.
    for (int frame : kSplashFrames)
    {
        const float s = SplashTimerAfter(frame);
        ASSERT_GT(s, 0.5f) << "frame " << frame << " is past the opaque part of the splash";
        const int c = SplashBrightness(s);
        ASSERT_EQ(Samples().count(frame), 1u);
        for (const Pixel& p : Samples()[frame])
        {
            EXPECT_NEAR(p.r, c, 2) << "frame " << frame;
            EXPECT_NEAR(p.g, c, 2) << "frame " << frame;
            EXPECT_NEAR(p.b, c, 2) << "frame " << frame;
        }
    }
    EXPECT_EQ(SplashBrightness(SplashTimerAfter(kSplashFrames[0])), 255);
    EXPECT_NE(SplashBrightness(SplashTimerAfter(kSplashFrames[1])),
              SplashBrightness(SplashTimerAfter(kSplashFrames[2])));

    // After the splash the background covers the viewport: no sample is the
    // clear colour (black), and the picture is not one flat colour.
    EXPECT_EQ(SplashTimerAfter(kBackgroundFrame), 0.0f);
    ASSERT_EQ(Samples().count(kBackgroundFrame), 1u);
    const std::vector<Pixel>& background = Samples()[kBackgroundFrame];
    bool varied = false;
    for (const Pixel& p : background)
    {
        EXPECT_GT(p.r + p.g + p.b, 30) << "the clear colour shows through";
        varied = varied || p.r != background[0].r || p.g != background[0].g || p.b != background[0].b;
    }
    EXPECT_TRUE(varied);

    // 0.45 s into the explosion the whiteout fills the screen: the flash
    // picture it is drawn with, grown far past the screen, shows only its
    // middle, whose glow is nearly opaque white.
    ASSERT_EQ(Samples().count(kWhiteoutFrame), 1u);
    for (const Pixel& p : Samples()[kWhiteoutFrame])
    {
        EXPECT_GE(p.r, 230);
        EXPECT_GE(p.g, 230);
        EXPECT_GE(p.b, 230);
    }
}

} // namespace
