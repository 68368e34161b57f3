// The combo blitz chevrons and their backing loop: the brightness, the pool's
// volume factor and the loop's volume against the game mode, the pause and a
// restored game; the loop's restart and its switch to the full track; the
// control leaving while its loop waits for the pool; the four strips drawn
// into a hidden GL window. Sounds and "loading.tex" are the build's own,
// played through the game sound pool on OpenAL's null driver.
#include "support/Graphics/GLTestContext.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/ComboBlitzControl.h"
#include "Game/Waves/WaveManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/RenderTransforms.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Pelvane::SoundChannel;

namespace
{

constexpr int32_t kArcade = 2;
constexpr float kStep = 1.0f / 60.0f;

// Polls until done answers true, for at most 20 seconds; answers done().
bool WaitFor(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

class ComboBlitzControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        data = new Pelvane::NativeFileSystem();
        data->SetRoot(PELVANE_BINARY_DIR "/data", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        // The viewport is put back at the end: the other tests of this
        // program lay out on the base virtual screen.
        Pelvane::RenderDevice::GetInstance().GetViewportRect(savedViewport[0], savedViewport[1], savedViewport[2],
                                                             savedViewport[3]);
        static bool deviceReady = false;
        if (!deviceReady)
        {
            deviceReady = true;
            Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
            device.SetGLView(gl);
            device.Initialise(0, 0, 0);
        }
        Pelvane::RenderDevice::GetInstance().SetViewport(0, GLTestContext::DefaultHeight, 0,
                                                         GLTestContext::DefaultWidth);
        Pelvane::TextureManager::GetInstance().Init();
        Pelvane::SoundManager::GetInstance().Start();
        game_work.Reset();
        sounds = std::make_unique<GameSoundPool>();
        game_work.soundPool = sounds.get();
        game_work.gameMode = kArcade;
        game_work.introTimer = 0.0f;
        // A blitz at its full strength unless a test says otherwise.
        SetBlitzCount(5);
        ComboBlitzControl::RearmProgramStart();
        control = std::make_unique<ComboBlitzControl>();
    }

    void TearDown() override
    {
        control.reset();
        WaveManager::GetInstance().ResetBlitz(0);
        ComboBlitzControl::RearmProgramStart();
        game_work.soundPool = nullptr;
        sounds.reset();
        game_work.Reset();
        Pelvane::SoundManager::GetInstance().Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        Pelvane::TextureManager::GetInstance().Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
        Pelvane::RenderDevice::GetInstance().SetViewport(savedViewport[1], savedViewport[3], savedViewport[0],
                                                         savedViewport[2]);
    }

    // Player 0's blitz count; with an empty quota the blitz's strength is
    // (count + 1) / 6.
    static void SetBlitzCount(int32_t count)
    {
        WaveManager& waves = WaveManager::GetInstance();
        waves.blitzLevel[0] = count;
        waves.blitzQuota[0] = 0.0f;
    }

    // Frames of the wave manager writing the inputs, then the control's
    // update and the pool's.
    void Run(int frames, float heat, float level, float dt = kStep)
    {
        for (int i = 0; i < frames; ++i)
        {
            control->SetValues(heat, level);
            control->Update(dt);
            sounds->Update();
        }
    }

    std::vector<uint32_t> BusyVoices() const
    {
        std::vector<uint32_t> hashes;
        for (const GameSoundVoice& voice : sounds->voices)
            if (voice.free == 0)
                hashes.push_back(voice.nameHash);
        return hashes;
    }

    // Ends the backing loop as if its sound had run out: the voice stays
    // busy until the pool's next update hands it to the finished delegate.
    void EndBacking()
    {
        SoundChannel* channel = control->backingChannel;
        ASSERT_NE(channel, nullptr);
        channel->Stop(0.0f);
        ASSERT_TRUE(WaitFor([&] { return !channel->IsPlaying() && !channel->IsPaused(); }));
    }

    GLTestContext* gl = nullptr;
    int32_t savedViewport[4] = {};
    Pelvane::NativeFileSystem* data = nullptr;
    std::unique_ptr<GameSoundPool> sounds;
    std::unique_ptr<ComboBlitzControl> control;
};

TEST_F(ComboBlitzControlTest, IsAFaintPass64ControlOnTheLoadingTexture)
{
    ASSERT_TRUE(control->texture) << "textures/loading.tex";
    EXPECT_EQ(control->drawMask, 64u);
    EXPECT_EQ(control->useSharedTint, 0);
    EXPECT_EQ(control->GetKind(), HudControlBase::KindComboBlitz);
    float w = 0.0f;
    float h = 0.0f;
    GetHudTextureSize(control->texture, w, h);
    EXPECT_FLOAT_EQ(control->baseSize[0], w * 0.5f);
    EXPECT_FLOAT_EQ(control->baseSize[1], h * 0.125f * 0.5f);
}

TEST_F(ComboBlitzControlTest, ArcadeBlitzLightsFaintlyTurnsThePoolDownAndPlaysTheLightLoop)
{
    Run(120, 14.0f, 1.0f);
    EXPECT_GT(control->intensity, 0.99f);
    // A faint glow: alpha 16 at the very most.
    EXPECT_GE(control->colour.a, 15);
    EXPECT_LE(control->colour.a, 16);
    EXPECT_EQ(control->colour.r, 246);
    EXPECT_EQ(control->colour.g, 212);
    EXPECT_EQ(control->colour.b, 0);
    EXPECT_FLOAT_EQ(sounds->masterVolume, 0.8f);
    EXPECT_NE(control->pulsePhase, 0);
    ASSERT_NE(control->backingChannel, nullptr);
    EXPECT_TRUE(sounds->Holds(control->backingChannel, ComboBlitzControl::kLightBacking));
    EXPECT_TRUE(control->backingChannel->IsPlaying());
    // The loop's volume is the control's: the master volume does not apply.
    for (const GameSoundVoice& voice : sounds->voices)
    {
        if (voice.channel == control->backingChannel)
        {
            EXPECT_EQ(voice.weight, 0.0f);
        }
    }

    // The blitz ends: everything goes back, the loop stops.
    Run(300, 0.0f, 0.0f);
    EXPECT_LT(control->intensity, 0.001f);
    EXPECT_EQ(control->colour.a, 0);
    EXPECT_FLOAT_EQ(sounds->masterVolume, 1.0f);
    EXPECT_EQ(control->backingChannel, nullptr);
    EXPECT_TRUE(BusyVoices().empty());
}

TEST_F(ComboBlitzControlTest, OutsideArcadeNeverLightsAndLeavesThePoolAtOne)
{
    for (int32_t mode : {0, 1, 3, 4, 5, 6, 7})
    {
        SCOPED_TRACE(mode);
        game_work.gameMode = mode;
        control = std::make_unique<ComboBlitzControl>();
        for (int i = 0; i < 60; ++i)
        {
            Run(1, 14.0f, 1.0f);
            ASSERT_EQ(control->colour.a, 0);
            ASSERT_LE(control->intensity, 0.001f);
            ASSERT_EQ(sounds->masterVolume, 1.0f);
        }
        EXPECT_EQ(control->heat, 0.0f);
        EXPECT_EQ(control->backingVolume, 0.0f);
        EXPECT_TRUE(BusyVoices().empty());
    }
}

TEST_F(ComboBlitzControlTest, PausedGameChangesNeitherChevronsNorLoop)
{
    Run(30, 14.0f, 0.5f);
    ASSERT_NE(control->backingChannel, nullptr);
    const float intensity = control->intensity;
    const uint16_t phase = control->pulsePhase;
    const float backing = control->backingVolume;
    const float pool = sounds->masterVolume;
    const uint8_t alpha = control->colour.a;
    SoundChannel* channel = control->backingChannel;

    game_work.paused = 1;
    Run(60, 3.0f, 1.0f);
    Run(60, 0.0f, 0.0f);
    EXPECT_EQ(control->intensity, intensity);
    EXPECT_EQ(control->pulsePhase, phase);
    EXPECT_EQ(control->backingVolume, backing);
    EXPECT_EQ(sounds->masterVolume, pool);
    EXPECT_EQ(control->colour.a, alpha);
    EXPECT_EQ(control->backingChannel, channel);
    EXPECT_TRUE(sounds->Holds(channel, ComboBlitzControl::kLightBacking));
}

TEST_F(ComboBlitzControlTest, RestoredPausedGameLightsAtOnceAndItsLoopComesInAtOnce)
{
    // The first update of the program finds the restored game paused.
    game_work.paused = 1;
    Run(1, 14.0f, 0.6f);
    EXPECT_FLOAT_EQ(control->intensity, 0.6f * 1.333f);
    EXPECT_EQ(control->colour.a, static_cast<int>(0.6f * 1.333f * 16.0f));
    EXPECT_TRUE(BusyVoices().empty());

    // A later paused update lights nothing: another control stays dark.
    ComboBlitzControl later;
    later.SetValues(14.0f, 0.6f);
    later.Update(kStep);
    EXPECT_EQ(later.intensity, 0.0f);

    // Play resumes: the first backing step of the program jumps to its
    // target (strength 1, intensity above 0.5: full volume).
    game_work.paused = 0;
    Run(1, 14.0f, 0.6f);
    EXPECT_FLOAT_EQ(control->backingVolume, 1.0f);
    ASSERT_NE(control->backingChannel, nullptr);
    EXPECT_TRUE(control->backingChannel->IsPlaying());
}

TEST_F(ComboBlitzControlTest, PausedStartWithoutHeatStaysDark)
{
    game_work.paused = 1;
    Run(1, 0.0f, 1.0f);
    EXPECT_EQ(control->intensity, 0.0f);
    EXPECT_EQ(control->colour.a, 0);
}

TEST_F(ComboBlitzControlTest, PoolFactorMovesAtMostDtAndTheLoopAtMostHalfDt)
{
    // Past the program's first backing step, which jumps.
    Run(1, 0.0f, 0.0f);
    for (float dt : {kStep, 0.04f})
    {
        SCOPED_TRACE(dt);
        control = std::make_unique<ComboBlitzControl>();
        sounds->masterVolume = 1.0f;
        float pool = sounds->masterVolume;
        float backing = control->backingVolume;
        bool poolReached = false;
        bool backingReached = false;
        for (int i = 0; i < 400; ++i)
        {
            Run(1, 14.0f, 1.0f, dt);
            ASSERT_LE(std::fabs(sounds->masterVolume - pool), dt + 1e-6f);
            ASSERT_LE(std::fabs(control->backingVolume - backing), 0.5f * dt + 1e-6f);
            pool = sounds->masterVolume;
            backing = control->backingVolume;
            poolReached = poolReached || std::fabs(pool - 0.8f) < 1e-6f;
            backingReached = backingReached || backing == 1.0f;
        }
        EXPECT_TRUE(poolReached);
        EXPECT_TRUE(backingReached);
        // And back down when the blitz ends.
        for (int i = 0; i < 400; ++i)
        {
            Run(1, 0.0f, 0.0f, dt);
            ASSERT_LE(std::fabs(sounds->masterVolume - pool), dt + 1e-6f);
            ASSERT_LE(std::fabs(control->backingVolume - backing), 0.5f * dt + 1e-6f);
            pool = sounds->masterVolume;
            backing = control->backingVolume;
        }
        EXPECT_EQ(pool, 1.0f);
        EXPECT_EQ(backing, 0.0f);
        EXPECT_TRUE(BusyVoices().empty());
    }
}

TEST_F(ComboBlitzControlTest, WeakBlitzPlaysNoLoop)
{
    // Strength (0 + 1) / 6 is below a quarter: no loop, the pool stays.
    SetBlitzCount(0);
    Run(200, 14.0f, 1.0f);
    EXPECT_GT(control->intensity, 0.99f);
    EXPECT_EQ(control->backingVolume, 0.0f);
    EXPECT_EQ(sounds->masterVolume, 1.0f);
    EXPECT_TRUE(BusyVoices().empty());
}

TEST_F(ComboBlitzControlTest, RestartedLoopTurnsFullOnceTheCountPassesFive)
{
    Run(60, 14.0f, 1.0f);
    ASSERT_NE(control->backingChannel, nullptr);
    // Each row: the blitz count when the loop ends, the track that follows.
    const std::pair<int32_t, const char*> restarts[] = {
        {3, ComboBlitzControl::kLightBacking},
        {5, ComboBlitzControl::kLightBacking},
        {6, ComboBlitzControl::kFullBacking},
        // Once full, it stays full.
        {2, ComboBlitzControl::kFullBacking},
    };
    for (const auto& [count, track] : restarts)
    {
        SCOPED_TRACE(count);
        SetBlitzCount(count);
        SoundChannel* ended = control->backingChannel;
        EndBacking();
        sounds->Update();
        // The ended voice is free; the new one plays the track, silent until
        // the control's next update raises it.
        ASSERT_NE(control->backingChannel, nullptr);
        EXPECT_NE(control->backingChannel, ended);
        EXPECT_EQ(BusyVoices(), std::vector<uint32_t>{Hash(track)});
        EXPECT_TRUE(sounds->Holds(control->backingChannel, track));
        SoundChannel* restarted = control->backingChannel;
        EXPECT_TRUE(WaitFor([&] { return restarted->GetVoice()->GetGain() == 0.0f; }));
        Run(1, 14.0f, 1.0f);
        EXPECT_TRUE(WaitFor([&] { return restarted->GetVoice()->GetGain() > 0.0f; }));
        EXPECT_EQ(BusyVoices().size(), 1u);
    }
}

TEST_F(ComboBlitzControlTest, LeavingAlwaysFreesTheLoopsVoice)
{
    // Playing, or ended and waiting for the pool to call this control.
    for (const bool ended : {false, true})
    {
        SCOPED_TRACE(ended ? "ended" : "playing");
        control = std::make_unique<ComboBlitzControl>();
        Run(60, 14.0f, 1.0f);
        ASSERT_NE(control->backingChannel, nullptr);
        ASSERT_LT(sounds->masterVolume, 1.0f);
        if (ended)
            EndBacking();
        control.reset();
        EXPECT_TRUE(BusyVoices().empty());
        EXPECT_EQ(sounds->masterVolume, 1.0f);
        // The pool's next update calls nothing of the control that is gone.
        sounds->Update();
        EXPECT_TRUE(BusyVoices().empty());
    }
}

TEST_F(ComboBlitzControlTest, ListDestroyingTheControlFreesItsEndedLoop)
{
    HudControlList list;
    auto* owned = new ComboBlitzControl;
    owned->Start();
    list.AddControl(owned, 0, "speedControl");
    for (int i = 0; i < 60; ++i)
    {
        owned->SetValues(14.0f, 1.0f);
        list.Update(kStep);
        sounds->Update();
    }
    SoundChannel* channel = owned->backingChannel;
    ASSERT_NE(channel, nullptr);
    channel->Stop(0.0f);
    ASSERT_TRUE(WaitFor([&] { return !channel->IsPlaying() && !channel->IsPaused(); }));
    list.DestroyAll();
    sounds->Update();
    EXPECT_TRUE(BusyVoices().empty());
}

// The level changes of player 0's blitz reach the session trace.
std::vector<std::pair<std::string, int32_t>> g_traces;

TEST(ComboBlitzTrace, LevelChangesAreTracedOnce)
{
    g_traces.clear();
    ResetGameHooks();
    GetGameHooks().trace = [](const char* what, int32_t value) { g_traces.emplace_back(what, value); };
    WaveManager& waves = WaveManager::GetInstance();
    waves.ResetBlitz(0);
    waves.SetBlitzLevel(0, 0);
    waves.UpdateBlitz(3.0f, 0);                        // a blitz begins: level 1
    waves.UpdateBlitz(1.0f, 0);                        // quota not yet met
    waves.UpdateBlitz(WaveManager::kBlitzQuota, 0);    // level 2
    waves.SetBlitzLevel(1, 4);                         // another player's: not traced
    waves.ResetBlitz(0);
    waves.ResetBlitz(0);
    waves.ResetBlitz(1);
    ResetGameHooks();
    const std::vector<std::pair<std::string, int32_t>> expected = {{"blitz", 1}, {"blitz", 2}, {"blitz", 0}};
    std::vector<std::pair<std::string, int32_t>> blitz;
    for (const auto& trace : g_traces)
        if (trace.first == "blitz")
            blitz.push_back(trace);
    EXPECT_EQ(blitz, expected);
}

// --- Drawing

class ComboBlitzDrawTest : public ComboBlitzControlTest
{
protected:
    // Pass 64 of the list into the 64 x 64 window, which shows the whole
    // virtual screen (480 x 480 at this aspect): 7.5 units a pixel, the
    // origin at the centre, y up.
    void DrawFrame()
    {
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.SetClearColour(Pelvane::Colour{0, 0, 0, 255});
        device.SetDepthTest(false);
        device.SetCullMode(Pelvane::CullNone);
        Pelvane::ShaderManager::GetInstance().UnbindProgram();
        Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
        Pelvane::Matrix4 projection = Pelvane::Matrix4::Identity();
        projection.m[0] = 2.0f / 480.0f;
        projection.m[5] = 2.0f / 480.0f;
        projection.m[10] = 1.0f / 10000.0f;
        transforms.SetMatrix(Pelvane::RenderTransforms::ProjectionSlot, projection);
        transforms.LoadIdentity(Pelvane::RenderTransforms::ViewSlot);
        transforms.Apply(false);
        device.BeginFrame();
        const float tint[3] = {1.0f, 1.0f, 1.0f};
        control->DrawBack(tint, 64);
        control->DrawFront(tint, 64);
        frame = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
        device.EndScene();
        device.EndFrame();
    }

    // The pixel at (x, y) in virtual units.
    std::array<uint8_t, 4> At(float x, float y) const
    {
        const int px = static_cast<int>(std::floor(x / 7.5f)) + GLTestContext::DefaultWidth / 2;
        const int py = static_cast<int>(std::floor(y / 7.5f)) + GLTestContext::DefaultHeight / 2;
        if (px < 0 || py < 0 || px >= GLTestContext::DefaultWidth || py >= GLTestContext::DefaultHeight)
        {
            ADD_FAILURE() << "(" << x << ", " << y << ") is off the window";
            return {0, 0, 0, 0};
        }
        const size_t index = (static_cast<size_t>(py) * GLTestContext::DefaultWidth + static_cast<size_t>(px)) * 4;
        return {frame[index], frame[index + 1], frame[index + 2], frame[index + 3]};
    }

    std::vector<uint8_t> frame;
};

TEST_F(ComboBlitzDrawTest, FourFaintChevronsOneThirdOfTheWidthApartClimbWithThePhase)
{
    ASSERT_TRUE(control->texture);
    control->intensity = 1.0f;
    control->colour.a = 16;
    const float w = GetVirtualScreenWidth();
    const float h = GetVirtualScreenHeight();
    ASSERT_EQ(w, 480.0f);
    ASSERT_EQ(h, 480.0f);
    for (const uint16_t phase : {uint16_t(0), uint16_t(0x8000)})
    {
        SCOPED_TRACE(phase);
        control->pulsePhase = phase;
        DrawFrame();
        int lit = 0;
        for (int k = 0; k < ComboBlitzControl::kChevronCount; ++k)
        {
            // Chevron k's tip at x = 0; its band runs W/6 below the tip.
            const float tip = phase / 65536.0f * w / 3.0f - h / 2.0f + k * w / 3.0f;
            EXPECT_FLOAT_EQ(ComboBlitzControl::ChevronY(phase, k, w, h), tip);
            if (tip - 40.0f > -h / 2.0f && tip - 40.0f < h / 2.0f)
            {
                const auto inside = At(0.0f, tip - 40.0f);
                // Yellow at alpha 16 over black: faint.
                EXPECT_GT(inside[0], 8) << "chevron " << k;
                EXPECT_LE(inside[0], 16);
                EXPECT_GT(inside[0], inside[2]);
                EXPECT_GE(inside[0], inside[1]);
                ++lit;
                // Its wings drop to (+-W/2, tip - W/2).
                if (tip - 240.0f > -h / 2.0f)
                {
                    EXPECT_GT(At(-200.0f, tip - 200.0f - 40.0f)[0], 8);
                    EXPECT_GT(At(200.0f, tip - 200.0f - 40.0f)[0], 8);
                }
            }
            // Between this tip and the next chevron's band: dark.
            if (tip + 40.0f < h / 2.0f && tip + 40.0f > -h / 2.0f)
            {
                EXPECT_EQ(At(0.0f, tip + 40.0f)[0], 0) << "above chevron " << k;
            }
        }
        EXPECT_EQ(lit, 3);
    }
}

TEST_F(ComboBlitzDrawTest, DarkBlitzDrawsNothing)
{
    control->intensity = 0.001f;
    control->colour.a = 16;
    DrawFrame();
    for (size_t i = 0; i < frame.size(); i += 4)
        ASSERT_EQ(frame[i], 0) << "pixel " << i / 4;
}

TEST(ComboBlitzChevron, StripIsTheSixCornersInTheControlsColour)
{
    Pelvane::MeshVertex strip[ComboBlitzControl::kChevronVertices];
    ComboBlitzControl::BuildChevron(strip, Pelvane::Colour{0, 212, 246, 9}, 480.0f);
    const float corners[6][2] = {{-240, -240}, {-240, -320}, {0, 0}, {0, -80}, {240, -240}, {240, -320}};
    for (int i = 0; i < ComboBlitzControl::kChevronVertices; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(strip[i].position[0], corners[i][0]);
        EXPECT_FLOAT_EQ(strip[i].position[1], corners[i][1]);
        EXPECT_EQ(strip[i].colour[0], 246.0f);
        EXPECT_EQ(strip[i].colour[1], 212.0f);
        EXPECT_EQ(strip[i].colour[2], 0.0f);
        EXPECT_EQ(strip[i].colour[3], 9.0f);
        EXPECT_EQ(strip[i].uv[0], 0.5f);
        EXPECT_EQ(strip[i].uv[1], 0.5f);
    }
}

} // namespace
