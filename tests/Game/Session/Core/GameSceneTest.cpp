#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudControlList.h"

#include "support/Graphics/GLTestContext.h"
#include "support/Graphics/TestTexture.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Pelvane::Colour;
using Pelvane::RenderDeviceGLES;
using Pelvane::SmartPtr;
using Pelvane::Texture;

namespace
{

// What the recording hooks saw, in order: "camera N", "hud 0xNN", "blades".
std::vector<std::string> events;

void RecordTrace(const char* what, int32_t value)
{
    events.push_back(std::string(what) + " " + std::to_string(value));
}

void RecordHudPass(uint32_t mask)
{
    char text[16];
    std::snprintf(text, sizeof(text), "hud 0x%x", mask);
    events.emplace_back(text);
}

void RecordBlades()
{
    events.emplace_back("blades");
}

// The test context's window seen as a view of another size (at most its
// own): the device draws into the bottom-left part of the window.
class SizedView : public Pelvane::IGLView
{
public:
    int32_t GetFramebufferWidth() const override { return width; }
    int32_t GetFramebufferHeight() const override { return height; }
    void CreateCustomFrameBuffer(int32_t, int32_t) override {}
    uint32_t GetDefaultFramebuffer() const override { return 0; }

    int32_t width = GLTestContext::DefaultWidth;
    int32_t height = GLTestContext::DefaultHeight;
};

// A test texture that reports a size in pixels, as a loaded one does.
class SizedTexture : public TestTexture
{
public:
    SizedTexture(Colour a, Colour b, uint32_t side) : TestTexture(a, b, 0), side(side) {}
    bool GetPixelSize(uint32_t& w, uint32_t& h) const override
    {
        w = h = side;
        return true;
    }

private:
    uint32_t side;
};

// An equipped background item with a border and a mirroring rule.
class BackgroundItemMenus : public MenuServices
{
public:
    BackgroundItemMenus(bool equipped, float border, bool mirror) : equipped(equipped), border(border), mirror(mirror)
    {
    }
    bool GetBackgroundItem(float& outBorder, bool& outMirror) override
    {
        outBorder = border;
        outMirror = mirror;
        return equipped;
    }

private:
    bool equipped;
    float border;
    bool mirror;
};

class RecordedAction : public PendingAction
{
public:
    void Run() override {}
};

using Pixel = std::array<uint8_t, 4>;

const Colour kBackground = Colour::FromPacked(0xFF20C040);

// The game scene drawn on the test context: the render device on a view of
// the window, a camera in game_work, a recording hooks table, no splash.
class GameSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        // Mounted for this test alone: later tests mount folders of their own.
        data = new Pelvane::NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            device.SetGLView(gl);
            device.Initialise(0, 0, 0);
        }
        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        ResetSessionServices();
        events.clear();
        GameHooks& hooks = GetGameHooks();
        hooks.trace = RecordTrace;
        hooks.drawHudPass = RecordHudPass;
        hooks.drawBladeTrails = RecordBlades;
        // The background takes its colour factors from the HUD list's
        // background tint.
        game_work.hudControls = &hud;
        GetGameTaskState().splashTimer = 0.0f;
        UseView(GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
        game_work.camera = &camera;
    }

    void TearDown() override
    {
        game_work.camera = nullptr;
        game_work.pendingAction = nullptr;
        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        ResetSessionServices();
        RenderDeviceGLES::GetInstance().SetGLView(gl);
        Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
    }

    // Draws into a width x height part of the window from now on.
    void UseView(int32_t width, int32_t height)
    {
        view.width = width;
        view.height = height;
        RenderDeviceGLES::GetInstance().SetGLView(&view);
        camera.SetVirtualScreenSize(GetVirtualScreenWidth(), GetVirtualScreenHeight());
    }

    // One frame of the game's render on a black screen; its pixels are kept.
    void Frame(bool visible = true)
    {
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetClearColour(Colour::Black);
        Pelvane::ShaderManager::GetInstance().UnbindProgram();
        device.BeginFrame();
        GameTask::Render(0.0f, visible, false);
        frame = gl->ReadPixels(0, 0, view.width, view.height);
        device.EndScene();
        device.EndFrame();
    }

    Pixel At(int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * view.width + x) * 4;
        return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
    }

    Pixel Centre() const { return At(view.width / 2, view.height / 2); }

    // Each corner pixel of the view is the colour (within 2 a channel).
    void ExpectCorners(const Pixel& expected) const
    {
        const int right = view.width - 1;
        const int top = view.height - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{right, 0}, std::pair{0, top}, std::pair{right, top}})
            ExpectPixel(At(x, y), expected, "corner " + std::to_string(x) + "," + std::to_string(y));
    }

    static void ExpectPixel(const Pixel& actual, const Pixel& expected, const std::string& where)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(actual[i] - expected[i]), 2)
                << where << " channel " << i << ": " << int(actual[i]) << " against " << int(expected[i]);
    }

    static Pixel Rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

    GLTestContext* gl = nullptr;
    Pelvane::NativeFileSystem* data = nullptr;
    SizedView view;
    GameCamera camera;
    HudControlList hud;
    std::vector<uint8_t> frame;
};

} // namespace

TEST_F(GameSceneTest, PassesRunInTheirOrderOfCameraModesAndHudMasks)
{
    // The common start: background, objects, particles and splats, the
    // blades on the plain screen, the HUD's screen pass.
    const std::vector<std::string> start = {"camera 1", "camera 0", "hud 0x40", "hud 0x80", "camera 0",
                                            "camera 4", "blades",   "camera 0", "camera 4", "hud 0x1",
                                            "camera 0", "camera 4"};
    const std::vector<std::string> end = {"hud 0x400", "hud 0x100", "camera 0", "hud 0x200", "hud 0x800"};
    const std::vector<std::string> versusHalves = {"camera 2", "hud 0x10", "camera 3", "hud 0x20", "camera 0"};
    struct Case
    {
        const char* name;
        int32_t gameMode;
        float splashTimer;
        std::vector<std::string> middle;
        std::vector<std::string> tail;
    };
    std::vector<std::string> localMiddle = {"camera 2", "hud 0x2", "camera 3", "hud 0x4", "camera 0", "hud 0x8"};
    localMiddle.insert(localMiddle.end(), versusHalves.begin(), versusHalves.end());
    std::vector<std::string> onlineMiddle = {"hud 0x2", "hud 0x8"};
    onlineMiddle.insert(onlineMiddle.end(), versusHalves.begin(), versusHalves.end());
    const Case cases[] = {
        {"classic", 0, 0.0f, {"hud 0x8"}, {}},
        {"zen", 3, 0.0f, {"hud 0x8"}, {}},
        {"classic under the logo", 0, 1.0f, {"hud 0x8"}, {"camera 4"}},
        {"local versus", 5, 0.0f, localMiddle, {}},
        {"toy versus", 7, 0.0f, localMiddle, {}},
        {"online versus", 6, 0.0f, onlineMiddle, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.clear();
        game_work.gameMode = c.gameMode;
        GetGameTaskState().splashTimer = c.splashTimer;
        Frame();
        std::vector<std::string> expected = start;
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        expected.insert(expected.end(), end.begin(), end.end());
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(events, expected);
    }
}

TEST_F(GameSceneTest, BladesStayInThePlayfieldViewDuringAnExplosion)
{
    struct Case
    {
        float explosionTimer;
        const char* modeBeforeBlades;
    };
    const Case cases[] = {{0.0f, "camera 4"}, {2.5f, "camera 0"}, {0.2f, "camera 0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.explosionTimer);
        events.clear();
        game_work.explosionTimer = c.explosionTimer;
        Frame();
        std::string lastMode;
        bool found = false;
        for (const std::string& e : events)
        {
            if (e == "blades")
            {
                found = true;
                break;
            }
            if (e.rfind("camera", 0) == 0)
                lastMode = e;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(lastMode, c.modeBeforeBlades);
    }
}

TEST_F(GameSceneTest, PendingActionOrHiddenScreenDrawsNothingAndOnlyTheHiddenOneUnpauses)
{
    struct Case
    {
        const char* name;
        bool pendingAction;
        bool visible;
        bool drawn;
        uint8_t pausedAfter;
    };
    const Case cases[] = {
        {"deep link waiting", true, true, false, 1},
        {"hidden behind an overlay", false, false, false, 0},
        {"shown", false, true, true, 0},
    };
    RecordedAction action;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.clear();
        GetGameTaskState().backgroundTexture = SmartPtr<Texture>(new TestTexture(kBackground));
        game_work.paused = 1;
        GetGameTaskState().unpauseRequested = 1;
        game_work.pendingAction = c.pendingAction ? &action : nullptr;
        Frame(c.visible);
        EXPECT_EQ(!events.empty(), c.drawn);
        ExpectPixel(Centre(), c.drawn ? Rgb(0x20, 0xC0, 0x40) : Rgb(0, 0, 0), "centre");
        EXPECT_EQ(game_work.paused, c.pausedAfter);
        EXPECT_EQ(GetGameTaskState().unpauseRequested, c.pausedAfter);
    }
}

TEST_F(GameSceneTest, BackgroundCoversTheViewportWhileTheCameraMoves)
{
    struct Case
    {
        const char* name;
        bool shake;
        float blendRoll;
        Pelvane::Vector3 blendPosition;
        std::array<float, 3> tint;
        Pixel expected;
    };
    const Case cases[] = {
        {"still", false, 0.0f, {}, {1.0f, 1.0f, 1.0f}, Rgb(0x20, 0xC0, 0x40)},
        {"tinted", false, 0.0f, {}, {1.0f, 0.5f, 0.0f}, Rgb(0x20, 0x60, 0x00)},
        {"shaking", true, 0.0f, {}, {1.0f, 1.0f, 1.0f}, Rgb(0x20, 0xC0, 0x40)},
        {"rolled and moved by a blend", false, 12.0f, {40.0f, -30.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
         Rgb(0x20, 0xC0, 0x40)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera = GameCamera();
        camera.SetVirtualScreenSize(GetVirtualScreenWidth(), GetVirtualScreenHeight());
        if (c.shake)
        {
            const Pelvane::Vector2 direction{1.0f, 1.0f};
            camera.Shake(&direction, 1.6f, 2.0f);
            for (int i = 0; i < 3; ++i)
                camera.Update(0.01f);
            // Well over a pixel (7.5 units here) off the screen's centre.
            ASSERT_GT(std::abs(camera.viewPosition.x) + std::abs(camera.viewPosition.y), 15.0f);
        }
        if (c.blendRoll != 0.0f)
        {
            camera.blend = 1.0f;
            camera.blendRoll = c.blendRoll;
            camera.blendPosition = c.blendPosition;
            camera.Update(0.0f);
        }
        for (int i = 0; i < 3; ++i)
            hud.backgroundTint[i] = c.tint[i];
        GetGameTaskState().backgroundTexture = SmartPtr<Texture>(new TestTexture(kBackground));
        Frame();
        for (int y = 0; y < view.height; ++y)
        {
            for (int x = 0; x < view.width; ++x)
            {
                if (At(x, y) != c.expected)
                    ExpectPixel(At(x, y), c.expected, std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
}

TEST_F(GameSceneTest, BackgroundBeyondTheScreenIsMirroredOrContinuedAsFarAsTheBorderReaches)
{
    // The camera moved half a screen right: the screen's right edge is at
    // the view's centre. The picture is a 2 x 2 checker, so its right column
    // mirrored repeats the colours left of the edge, while the picture
    // continued from its left column swaps them. The strip reaches 1.5 x the
    // border x the width past the edge: 0.75 x 480 units (48 pixels) by
    // default, 0.375 x 480 (24 pixels) for a border of 0.25.
    struct Case
    {
        const char* name;
        bool equipped;
        float border;
        bool mirror;
        bool sameAcrossTheEdge;
        bool coveredAt28Pixels;
    };
    const Case cases[] = {
        {"no item", false, 0.0f, false, true, true},
        {"item without a border of its own", true, 0.0f, true, true, true},
        {"narrow mirrored border", true, 0.25f, true, true, false},
        {"narrow border, not mirrored", true, 0.25f, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BackgroundItemMenus menus(c.equipped, c.border, c.mirror);
        SetMenuServices(&menus);
        camera = GameCamera();
        camera.SetVirtualScreenSize(GetVirtualScreenWidth(), GetVirtualScreenHeight());
        camera.blend = 1.0f;
        camera.blendPosition = {GetVirtualScreenWidth() * 0.5f, 0.0f, 0.0f};
        camera.Update(0.0f);
        GetGameTaskState().backgroundTexture = SmartPtr<Texture>(new TestTexture(Colour::Red, Colour::Blue, 0));
        Frame();
        SetMenuServices(nullptr);
        const int edge = view.width / 2;
        const int y = view.height / 4;
        EXPECT_EQ(At(edge + 2, y) == At(edge - 3, y), c.sameAcrossTheEdge);
        EXPECT_EQ(At(edge + 28, y) != Rgb(0, 0, 0), c.coveredAt28Pixels);
        EXPECT_NE(At(edge + 20, y), Rgb(0, 0, 0));
    }
}

TEST_F(GameSceneTest, BackgroundCoversTheWholeViewAtOneScaleWhateverItsSize)
{
    // A 2 x 2 checker, however many pixels it reports, on views wider and
    // taller than it: the picture is scaled up to cover the view and cut
    // along the other axis, so the middle row and column change colour
    // exactly once (at the centre) and no corner is left black. A picture
    // shown pixel for pixel, or clamped at its edges, changes every pixel
    // or leaves bars.
    struct Case
    {
        uint32_t reportedSide;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {{2, 64, 32}, {2, 32, 64}, {128, 64, 40}, {128, 40, 64}, {2048, 64, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.reportedSide << " on " << c.width << " x " << c.height);
        UseView(c.width, c.height);
        GetGameTaskState().backgroundTexture =
            SmartPtr<Texture>(new SizedTexture(Colour::White, Colour::Red, c.reportedSide));
        Frame();
        int across = 0;
        for (int x = 1; x < view.width; ++x)
            across += At(x, view.height / 2) != At(x - 1, view.height / 2) ? 1 : 0;
        int down = 0;
        for (int y = 1; y < view.height; ++y)
            down += At(view.width / 2, y) != At(view.width / 2, y - 1) ? 1 : 0;
        EXPECT_EQ(across, 1);
        EXPECT_EQ(down, 1);
        for (auto [x, y] : {std::pair{0, 0}, {view.width - 1, 0}, {0, view.height - 1}, {view.width - 1, view.height - 1}})
            EXPECT_NE(At(x, y), Rgb(0, 0, 0)) << x << ", " << y;
    }
}

TEST_F(GameSceneTest, FlashGrowsFromNothingToTheScreenOrThePlayersHalf)
{
    // A white flash texture on black: a lit pixel shows the flash's alpha,
    // the integer part of the timer times the colour's alpha.
    struct Case
    {
        const char* name;
        int32_t gameMode;
        float flashTimer;
        float flashX;
        std::vector<std::pair<std::pair<int, int>, int>> pixels; // (x, y) and grey level
    };
    const Case cases[] = {
        {"just started: size 0", 0, 0.5f, 0.0f, {{{32, 32}, 0}, {{0, 0}, 0}}},
        {"after 0.1 s: the whole screen", 0, 0.4f, 0.0f, {{{32, 32}, 102}, {{0, 0}, 102}, {{63, 63}, 102}}},
        {"growing: a small square at the centre", 0, 0.499f, 0.0f, {{{32, 32}, 127}, {{16, 32}, 0}, {{0, 0}, 0}}},
        {"local versus, left player", 5, 0.4f, -50.0f, {{{16, 32}, 102}, {{48, 32}, 0}, {{16, 4}, 0}}},
        {"local versus, right player", 5, 0.4f, 50.0f, {{{48, 32}, 102}, {{16, 32}, 0}, {{48, 60}, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameTaskState& state = GetGameTaskState();
        state.flashTexture = SmartPtr<Texture>(new TestTexture(Colour::White, 1));
        state.flashColour = Colour::White;
        state.flashPosition = {c.flashX, 0.0f, 0.0f};
        game_work.gameMode = c.gameMode;
        game_work.flashTimer = c.flashTimer;
        Frame();
        for (const auto& [at, grey] : c.pixels)
            ExpectPixel(At(at.first, at.second), Rgb(grey, grey, grey),
                        std::to_string(at.first) + "," + std::to_string(at.second));
    }
}

TEST_F(GameSceneTest, ExplosionWhitesTheScreenOutBelowTwoSecondsAndFades)
{
    struct Case
    {
        float explosionTimer;
        int grey;
    };
    // Above 2.0 and at it nothing; fully white from 1.55; the alpha is the
    // timer times 255 below 1.
    const Case cases[] = {{2.5f, 0}, {2.0f, 0}, {1.55f, 255}, {1.2f, 255}, {0.5f, 127}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.explosionTimer);
        GameTaskState& state = GetGameTaskState();
        state.flashTexture = SmartPtr<Texture>(new TestTexture(Colour::White, 1));
        state.explosionCentre = {60.0f, -40.0f, -10.0f};
        game_work.explosionTimer = c.explosionTimer;
        Frame();
        ExpectCorners(Rgb(c.grey, c.grey, c.grey));
        ExpectPixel(Centre(), Rgb(c.grey, c.grey, c.grey), "centre");
    }
}

TEST_F(GameSceneTest, LogoSplashDarkensThenFadesOverTheBackground)
{
    // A white logo over the green background: above 0.5 s the logo is grey
    // min(255, 2 (s - 0.5) 255) and opaque; at 0.5 s and below it is black
    // with alpha 2 s 255, letting the background through.
    struct Case
    {
        float splashTimer;
        Pixel centre;
    };
    const Case cases[] = {
        {1.5f, Rgb(255, 255, 255)},
        {1.0f, Rgb(255, 255, 255)},
        {0.75f, Rgb(127, 127, 127)},
        {0.6f, Rgb(51, 51, 51)},
        {0.5f, Rgb(0, 0, 0)},
        {0.25f, Rgb(0x20 * 128 / 255, 0xC0 * 128 / 255, 0x40 * 128 / 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.splashTimer);
        GameTaskState& state = GetGameTaskState();
        state.backgroundTexture = SmartPtr<Texture>(new TestTexture(kBackground));
        state.logoTexture = SmartPtr<Texture>(new TestTexture(Colour::White));
        state.splashTimer = c.splashTimer;
        Frame();
        ExpectPixel(Centre(), c.centre, "centre");
        ExpectCorners(c.centre);
    }
}

TEST_F(GameSceneTest, SplashViewLogoIsTurnedAndStillCoversAWideScreen)
{
    // 64 x 32 pixels: a virtual screen of 640 x 320. Turned a quarter with
    // its sides as they are, the logo would leave the left and right ends of
    // the screen uncovered.
    UseView(GLTestContext::DefaultWidth, GLTestContext::DefaultHeight / 2);
    GameTaskState& state = GetGameTaskState();
    state.logoTexture = SmartPtr<Texture>(new TestTexture(Colour::White));
    state.logoFromSplashView = true;
    state.splashTimer = 1.0f;
    Frame();
    ExpectCorners(Rgb(255, 255, 255));
    ExpectPixel(Centre(), Rgb(255, 255, 255), "centre");
}
