/*
 * Checks the services the shell offers a game on Linux: device identity and model traits,
 * settings, the GL view with its framebuffers and input, image conversion, PNG reading and the
 * opening of web addresses. GLViewTest builds a headless view that Display then finds as the
 * current one; its tests push hand-made SDL events into the view and look at what the touch
 * device, the event hub or the keyboard received. Those receivers are reached through process-wide
 * pointers to objects local to a test, so the pointers are taken back before the objects die.
 */
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Log.h"
#include "Core/Shell/TouchSet.h"
#include "Core/Shell/UIDeviceHardware.h"
#include "IO/Documents/Settings.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Platform/Shell/DeviceLinux.h"
#include "Platform/Shell/Display.h"
#include "Platform/Shell/GLViewSDL.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Input/KeyboardDevice.h"
#include "Platform/Views/OpenURL.h"
#include "Picture/Formats/PngFile.h"
#include "Platform/Views/UIImageHelper.h"
#include "Platform/Input/InputTestSupport.h"
#include "Platform/ShellTestGame/TestGame.h"
#include "support/LogCapture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using namespace Pelvane;

namespace
{

// Makes an empty folder named after the test and the process, so test programs running side by
// side do not share one. Leftovers under the same name are removed first; deleting the folder
// afterwards is the caller's part.
std::filesystem::path TempFolder(const char* name)
{
    auto folder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(DeviceLinux, ModelAndClassComeFromTheSettings)
{
    const auto folder = TempFolder("device-settings");
    DeviceLinux phone(folder.c_str(), "Bench Rig 3", "phone");
    EXPECT_STREQ(phone.GetPlatformString(), "Bench Rig 3");
    EXPECT_FALSE(phone.IsTablet());
    DeviceLinux tablet(folder.c_str(), "Bench Rig 3", "tablet");
    EXPECT_TRUE(tablet.IsTablet());
    DeviceLinux unnamed(folder.c_str(), "", "");
    EXPECT_STRNE(unnamed.GetPlatformString(), "");
    std::filesystem::remove_all(folder);
}

TEST(DeviceLinux, DeviceIdIsMadeOnceKeptPrivateAndMendedWhenDamaged)
{
    const auto folder = TempFolder("device-id");
    std::string first;
    std::string second;
    {
        // Each device lives in a block of its own, so the second can know the id only from the
        // file the first left in the folder.
        DeviceLinux device(folder.c_str(), "m", "phone");
        ASSERT_TRUE(device.GetSharedDeviceId(first));
    }
    {
        DeviceLinux device(folder.c_str(), "m", "phone");
        ASSERT_TRUE(device.GetSharedDeviceId(second));
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 36u);
    struct stat info;
    ASSERT_EQ(stat((folder / "device_id").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Text that is not an id is replaced by a fresh one, not by the old: the file was the only
    // copy.
    std::ofstream(folder / "device_id") << "garbage";
    std::string mended;
    DeviceLinux device(folder.c_str(), "m", "phone");
    ASSERT_TRUE(device.GetSharedDeviceId(mended));
    EXPECT_EQ(mended.size(), 36u);
    EXPECT_NE(mended, first);

    DeviceLinux nowhere("", "m", "phone");
    std::string untouched = "kept";
    EXPECT_FALSE(nowhere.GetSharedDeviceId(untouched));
    EXPECT_EQ(untouched, "kept");
    std::filesystem::remove_all(folder);
}

TEST(DeviceLinux, TheModelTableNamesGroupsAndRetina)
{
    struct Case
    {
        const char* identifier;
        const char* name;
        bool fast, displayLink, retinaWhenDense;
    };
    // An identifier the table does not know, such as "Bench Rig 3", is its own name and counts as
    // fast and able to show retina.
    const Case cases[] = {
        {"iPhone1,1", "iPhone 1G", false, false, false},  {"iPhone1,2", "iPhone 3G", false, false, false},
        {"iPhone2,1", "iPhone 3GS", true, true, false},   {"iPhone3,3", "iPhone 4", true, true, true},
        {"iPhone4,1", "iPhone 4S", true, true, true},     {"iPhone5,2", "iPhone 5", true, true, true},
        {"iPod1,1", "iPod Touch 1G", false, false, false}, {"iPod2,1", "iPod Touch 2G", false, true, false},
        {"iPod3,1", "iPod Touch 3G", true, true, false},  {"iPod4,1", "iPod Touch 4G", true, true, true},
        {"iPad1,1", "iPad", true, true, false},           {"iPad2,4", "iPad 2", true, true, false},
        {"iPad2,5", "iPad Mini", true, true, false},      {"iPad3,3", "iPad 3", true, true, true},
        {"x86_64", "iPhone Simulator", true, true, true}, {"Bench Rig 3", "Bench Rig 3", true, true, true},
    };
    const auto folder = TempFolder("device-models");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        DeviceLinux device(folder.c_str(), c.identifier, "phone");
        EXPECT_STREQ(device.GetPlatform(), c.identifier);
        EXPECT_STREQ(device.GetPlatformString(), c.name);
        EXPECT_EQ(device.IsFastHardware(), c.fast);
        EXPECT_EQ(device.CanUseDisplayLink(), c.displayLink);
        EXPECT_EQ(UIDeviceHardware::GetHalfFrames(c.identifier), !c.displayLink);
        EXPECT_FALSE(device.IsRetina()); // a display of ordinary density
        // Retina needs both a model that has it and a dense display, so each row is asked before
        // and after the flag is set: an iPad 2 stays false, an iPad 3 turns true.
        device.SetHighDensityDisplay(true);
        EXPECT_EQ(device.IsRetina(), c.retinaWhenDense);
    }
    EXPECT_FALSE(UIDeviceHardware::IsRetina(nullptr, true));
    EXPECT_STREQ(UIDeviceHardware::GetPlatformString(nullptr), "");
    EXPECT_TRUE(UIDeviceHardware::IsSimulator("i386"));
    EXPECT_FALSE(UIDeviceHardware::IsSimulator("iPhone3,1"));
    std::filesystem::remove_all(folder);
}

TEST(DeviceLinux, ADisplayIsDenseWhenItsDrawableIsTwiceTheWindow)
{
    // Both sides must reach at least twice the window: 960 / 480 and 640 / 320 are 2, 1440 / 480
    // is 3. A window of no size is refused, though any drawable reaches twice zero.
    EXPECT_TRUE(DeviceLinux::IsHighDensity(960, 640, 480, 320));
    EXPECT_TRUE(DeviceLinux::IsHighDensity(1440, 960, 480, 320));
    EXPECT_FALSE(DeviceLinux::IsHighDensity(480, 320, 480, 320));
    EXPECT_FALSE(DeviceLinux::IsHighDensity(720, 480, 480, 320)); // 1.5 times
    EXPECT_FALSE(DeviceLinux::IsHighDensity(960, 320, 480, 320)); // one side only
    EXPECT_FALSE(DeviceLinux::IsHighDensity(960, 640, 0, 0));
}

TEST(Settings, EnvironmentOverridesTheFile)
{
    Settings settings;
    settings.Parse("device_class = tablet\nframe_rate = 30\n");
    EXPECT_STREQ(settings.Get("device_class").CStr(), "tablet");
    EXPECT_STREQ(settings.Get("missing", "fallback").CStr(), "fallback");
    EXPECT_EQ(settings.GetInteger("frame_rate", 60), 30);
    EXPECT_EQ(settings.GetInteger("device_class", 60), 60);
    // The variable is set after Parse and still wins, so the environment is consulted at the time
    // of Get. It is unset again because it would otherwise outlast this test in the process.
    setenv(Pelvane::Settings::EnvironmentName("device_class").CStr(), "phone", 1);
    EXPECT_STREQ(settings.Get("device_class").CStr(), "phone");
    unsetenv(Pelvane::Settings::EnvironmentName("device_class").CStr());
}

TEST(Display, AnswersZeroWithoutAView)
{
    ASSERT_EQ(GLViewSDL::GetCurrent(), nullptr);
    EXPECT_EQ(Display::GetDefaultFramebuffer(), 0u);
    EXPECT_EQ(Display::GetFramebufferWidth(), 0);
    EXPECT_EQ(Display::GetFramebufferHeight(), 0);
    EXPECT_EQ(Display::GetGLView(), nullptr);
    Display::CreateCustomFramebuffer(100, 100); // nothing to do, no crash
}

// Gives each test a headless view, 480 x 320 as no other size is asked for, with its framebuffer
// made and a recording touch device in place. A failed ASSERT in SetUp keeps the test body from
// running.
class GLViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GLViewSDLConfig config;
        config.headless = true;
        ASSERT_TRUE(view.Create(config)) << view.GetError();
        ASSERT_TRUE(view.CreateFramebuffer());
        TouchDevice::SetInstance(&sink);
    }
    // gtest calls TearDown before the fixture's members are destroyed, so the pointer to sink is
    // gone before sink is.
    void TearDown() override { TouchDevice::SetInstance(nullptr); }

    // Builds a left-button or motion event in window pixels. SDL_Event is a union, so the
    // coordinates must go into the member that belongs to the type.
    static SDL_Event Mouse(Uint32 type, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            e.motion.x = x;
            e.motion.y = y;
        }
        else
        {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }

    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    GLViewSDL view;
    ShellTest::RecordingTouchDevice sink;
};

TEST_F(GLViewTest, DisplayReportsTheViewsFramebuffer)
{
    EXPECT_EQ(Display::GetGLView(), &view);
    EXPECT_EQ(Display::GetFramebufferWidth(), 480);
    EXPECT_EQ(Display::GetFramebufferHeight(), 320);
}

TEST_F(GLViewTest, MouseIsOneFingerAndFingersKeepTheirSdlIds)
{
    const SDL_Event events[] = {
        Mouse(SDL_MOUSEMOTION, 10, 10), // no button: not a touch
        Mouse(SDL_MOUSEBUTTONDOWN, 240, 160),
        Mouse(SDL_MOUSEMOTION, 480, 320),
        Mouse(SDL_MOUSEBUTTONUP, 480, 320),
        Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f),
        Finger(SDL_FINGERDOWN, 9, 0.0f, 0.0f),
        Finger(SDL_FINGERUP, 7, 0.3f, 0.5f),
        Finger(SDL_FINGERMOTION, 9, 1.0f, 1.0f),
    };
    for (const SDL_Event& e : events)
        view.HandleEvent(e);
    const std::string mouse = std::to_string(GLViewSDL::MouseTouchId);
    // Each line is the touch id, 1 while down or 0 on lifting, then the place as fractions. The
    // mouse's 240, 160 becomes 0.500 0.500 in the 480 x 320 window; finger places pass through
    // unchanged. The first motion leaves no line.
    const std::vector<std::string> expected = {
        "touch " + mouse + " 1 0.500 0.500", "touch " + mouse + " 1 1.000 1.000", "touch " + mouse + " 0 1.000 1.000",
        "touch 7 1 0.250 0.500",             "touch 9 1 0.000 0.000",             "touch 7 0 0.300 0.500",
        "touch 9 1 1.000 1.000",
    };
    EXPECT_EQ(sink.touches, expected);
}

// The held mouse is a finger among the others; at most sixteen are kept,
// a seventeenth reaches only the touch device (logged once).
TEST_F(GLViewTest, TheHubSeesEveryTouchDownUpToSixteen)
{
    struct Counts
    {
        std::vector<int32_t> counts;
        bool mouseInEach = true;
        void OnTouches(void* touches, void*, int32_t)
        {
            const TouchSet& set = *static_cast<const TouchSet*>(touches);
            counts.push_back(set.count);
            mouseInEach = mouseInEach && set.touches[0].identity == GLViewSDL::MouseTouchId;
        }
    } counts;
    ApplicationEvents::GetInstance().TouchesEvent.Register({&counts, &Counts::OnTouches});
    PelvaneTest::LogCapture log;
    view.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 240, 160));
    // The mouse and fingers 1 to 15 fill the sixteen places, so both 16 and 17 are turned away,
    // yet the log gets one warning.
    for (int id = 1; id <= 17; ++id)
        view.HandleEvent(Finger(SDL_FINGERDOWN, id, 0.5f, 0.5f));
    view.HandleEvent(Finger(SDL_FINGERMOTION, 17, 0.6f, 0.5f));
    view.HandleEvent(Finger(SDL_FINGERUP, 17, 0.6f, 0.5f));
    view.HandleEvent(Finger(SDL_FINGERUP, 3, 0.5f, 0.5f));
    // The same object and method as in Register name the handler to remove, before counts goes out
    // of scope.
    ApplicationEvents::GetInstance().TouchesEvent.UnRegister({&counts, &Counts::OnTouches});

    std::vector<int32_t> expected;
    for (int32_t n = 1; n <= 16; ++n)
        expected.push_back(n);
    expected.push_back(16); // finger 3 lifted, in its own set
    EXPECT_EQ(counts.counts, expected);
    EXPECT_TRUE(counts.mouseInEach);
    // One mouse press, 17 finger presses, one motion and two lifts: 21 events, all passed to the
    // touch device.
    EXPECT_EQ(sink.touches.size(), 21u);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 1);
}

TEST_F(GLViewTest, TheWheelBecomesWholeNotchesWhereThePointerIs)
{
    // SDL's whole-number y is cut to 0 for a wheel report of 0.4; the fraction survives in
    // preciseY alone.
    auto wheel = [](float precise, Uint32 direction, int x, int y, Uint32 mouse = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.which = mouse;
        e.wheel.y = static_cast<Sint32>(precise);
        e.wheel.preciseY = precise;
        e.wheel.direction = direction;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        return e;
    };
    // The view hands wheel turns to the current KeyboardDevice, which offers them to the input
    // consumer in Update. Both pointers lead to locals and are cleared at the end of the test.
    KeyboardDevice keyboard;
    KeyboardDevice::SetInstance(&keyboard);
    PelvaneTest::RecordingConsumer ui;
    InputManager::GetInstance().SetInputConsumer(&ui);
    struct Step
    {
        SDL_Event event;
        const char* sent; // after a frame; "" for nothing
    };
    // The three numbers are x, the notches and y: 240 of 480 is 0.50, 80 of 320 is 0.25, with one
    // notch between. Three reports of 0.4 make 1.2, so the third is the first to give a whole
    // notch.
    const Step steps[] = {
        {wheel(1, SDL_MOUSEWHEEL_NORMAL, 240, 80), "Code136 MOVED 0.50 1.00 0.25"},
        // A flipped wheel's report is undone: still away from the user.
        {wheel(-2, SDL_MOUSEWHEEL_FLIPPED, 0, 320), "Code136 MOVED 0.00 2.00 1.00"},
        {wheel(-1, SDL_MOUSEWHEEL_NORMAL, 480, 0), "Code136 MOVED 1.00 -1.00 0.00"},
        // Fine wheels: fractions gather until a notch is whole.
        {wheel(0.4f, SDL_MOUSEWHEEL_NORMAL, 120, 160), ""},
        {wheel(0.4f, SDL_MOUSEWHEEL_NORMAL, 120, 160), ""},
        {wheel(0.4f, SDL_MOUSEWHEEL_NORMAL, 120, 160), "Code136 MOVED 0.25 1.00 0.50"},
        // The wheel of a touch screen's emulated mouse is none.
        {wheel(3, SDL_MOUSEWHEEL_NORMAL, 10, 10, SDL_TOUCH_MOUSEID), ""},
    };
    for (const Step& step : steps)
    {
        ui.offered.clear();
        view.HandleEvent(step.event);
        keyboard.Update(0);
        std::vector<std::string> expected;
        if (*step.sent != '\0')
            expected.push_back(step.sent);
        std::vector<std::string> got;
        for (const std::string& line : ui.offered)
            got.push_back(line);
        EXPECT_EQ(got, expected) << step.event.wheel.preciseY;
    }
    // Two notches in one frame reach the input pass as one event of two.
    ui.offered.clear();
    view.HandleEvent(wheel(-1, SDL_MOUSEWHEEL_NORMAL, 240, 160));
    view.HandleEvent(wheel(-1, SDL_MOUSEWHEEL_NORMAL, 480, 160));
    keyboard.Update(0);
    EXPECT_EQ(ui.offered, (std::vector<std::string>{"Code136 MOVED 1.00 -2.00 0.50"}));
    InputManager::GetInstance().SetInputConsumer(nullptr);
    KeyboardDevice::SetInstance(nullptr);
}

TEST_F(GLViewTest, AnIncompleteFramebufferIsReported)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // A framebuffer object without attachments is incomplete by GL's rules, which gives the
    // failure at will. The object is unbound before the last check, which then sees the window's
    // framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    {
        PelvaneTest::LogCapture capture;
        EXPECT_FALSE(GLViewSDL::VerifyFramebufferStatus());
        EXPECT_TRUE(capture.Contains("Failed to make complete framebuffer object", LogLevel::Error));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    EXPECT_TRUE(GLViewSDL::VerifyFramebufferStatus());
}

TEST_F(GLViewTest, ViewCaptureIsTopRowFirst)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear ignores the viewport but keeps to the scissor box, so only ten rows turn red. GL
    // counts rows from the bottom, the capture from the top, so the red must come out at row 319.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 480, 10); // GL's bottom rows
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    int w = 0;
    int h = 0;
    // The last argument asks for sides rounded up to powers of two: false keeps 480 x 320, true
    // gives 512 x 512. The buffer is the caller's, to be released with free.
    uint8_t* exact = UIImageHelper::ConvertViewToBitmapRGBA8(480, 320, &w, &h, false);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 320);
    EXPECT_EQ(exact[0], 0);                              // top row: black
    EXPECT_EQ(exact[(size_t(319) * 480) * 4], 255);      // bottom row: red
    free(exact);
    uint8_t* rounded = UIImageHelper::ConvertViewToBitmapRGBA8(480, 320, &w, &h, true);
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);
    free(rounded);
}

TEST_F(GLViewTest, ViewCaptureIsOpaqueWhateverAlphaTheDrawingLeft)
{
    // 0.8, 0.4 and 0.2 of 255 are 204, 102 and 51. The alpha of 0.25 would come out as about 64 if
    // it were handed on.
    glClearColor(0.8f, 0.4f, 0.2f, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    int w = 0;
    int h = 0;
    uint8_t* capture = UIImageHelper::ConvertViewToBitmapRGBA8(480, 320, &w, &h, false);
    ASSERT_NE(capture, nullptr);
    // What the opaque view shows: the colour as drawn, alpha 255.
    EXPECT_NEAR(capture[0], 204, 1);
    EXPECT_NEAR(capture[1], 102, 1);
    EXPECT_NEAR(capture[2], 51, 1);
    EXPECT_EQ(capture[3], 255);
    free(capture);
}

// Reads one pixel of the bound framebuffer, GL's coordinates.
std::array<int, 4> ReadPixel(int x, int y)
{
    uint8_t px[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2], px[3]};
}

// One view goes through three stages here: a custom framebuffer 240 wide, the same after a
// rebuild, and the window's own again. The height follows from the width, 240 * 320 / 480 = 160,
// whatever is passed.
TEST_F(GLViewTest, ACustomFramebufferHasItsOwnSizeAndIsDrawnScaledOverTheWindow)
{
    view.CreateCustomFramebuffer(240, 999); // the height is the window's shape's
    EXPECT_EQ(view.GetFramebufferWidth(), 240);
    EXPECT_EQ(view.GetFramebufferHeight(), 160);
    EXPECT_EQ(view.GetDrawableWidth(), 480);
    EXPECT_EQ(Display::GetFramebufferWidth(), 240);
    const uint32_t custom = Display::GetDefaultFramebuffer();
    ASSERT_NE(custom, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), custom);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GT(depthBits, 0);

    // Left half red, right half blue, in the 240 x 160 framebuffer.
    glViewport(0, 0, 240, 160);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 120, 160);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(120, 0, 120, 160);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ReadPixel(239, 159), (std::array<int, 4>{0, 0, 255, 255}));

    // The present's draw: the window shows it stretched over 480 x 320, and
    // the GL state the renderer set (scissor, viewport) is as it was.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window is first cleared to green, a colour absent from the custom framebuffer, so red or
    // blue found later came from the draw. The scissor has to be off for this, or only its box
    // would be cleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor box is still 120, 0, 120 x 160. A draw that obeyed it would leave pixel 10, 300
    // green.
    glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, custom);
    ASSERT_TRUE(view.DrawCustomFramebufferToWindow());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 240);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), custom);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A window pixel shows the one at half its coordinates: 230 comes from 115, still red, and 250
    // from 125, already blue; the seam lies at 240.
    EXPECT_EQ(ReadPixel(10, 300), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(230, 10), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(250, 10), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(479, 319), (std::array<int, 4>{0, 0, 255, 255}));

    // A rebuild keeps the size asked for; the window's own size goes back to
    // the window's drawable.
    view.DeleteFramebuffer();
    ASSERT_TRUE(view.CreateFramebuffer());
    EXPECT_EQ(view.GetFramebufferWidth(), 240);
    // A width equal to the drawable's needs no framebuffer of its own: the default is 0 again and
    // there is nothing to draw over the window.
    view.CreateCustomFramebuffer(480, 1);
    EXPECT_EQ(view.GetFramebufferWidth(), 480);
    EXPECT_EQ(view.GetFramebufferHeight(), 320);
    EXPECT_EQ(view.GetDefaultFramebuffer(), 0u);
    EXPECT_FALSE(view.DrawCustomFramebufferToWindow());
}

TEST_F(GLViewTest, AFramebufferThatCannotBeHadKeepsTheWindows)
{
    PelvaneTest::LogCapture capture;
    view.CreateCustomFramebuffer(0, 320);
    view.CreateCustomFramebuffer(-5, 320);
    EXPECT_EQ(view.GetFramebufferWidth(), 480);
    view.CreateCustomFramebuffer(1 << 20, 320);
    EXPECT_EQ(view.GetFramebufferWidth(), 480);
    EXPECT_EQ(view.GetFramebufferHeight(), 320);
    EXPECT_EQ(view.GetDefaultFramebuffer(), 0u);
    EXPECT_TRUE(capture.Contains("larger than GL can hold", LogLevel::Error));
    EXPECT_TRUE(capture.Contains("pixels wide was asked for", LogLevel::Error));
}

TEST(UIImageHelper, ImageColoursArePremultipliedByTheirAlpha)
{
    // A colour becomes colour * alpha / 255, rounded to nearest: 200 * 128 / 255 = 100.4 gives
    // 100, and 128 * 1 / 255 = 0.502 gives 1. Alpha itself is kept. Four by one is already a power
    // of two on both sides, so no stretching mixes the pixels.
    const uint8_t pixels[] = {200, 100, 50, 128, 10, 20, 30, 0, 255, 255, 255, 255, 255, 128, 1, 1};
    int w = 0;
    int h = 0;
    uint8_t* out = UIImageHelper::ConvertImageToBitmapRGBA8(pixels, 4, 1, &w, &h);
    ASSERT_NE(out, nullptr);
    const std::vector<uint8_t> got(out, out + 16);
    free(out);
    EXPECT_EQ(got, (std::vector<uint8_t>{100, 50, 25, 128, 0, 0, 0, 0, 255, 255, 255, 255, 1, 1, 0, 1}));
}

TEST(UIImageHelper, ImagesAreStretchedOverPowerOfTwoBuffers)
{
    struct Case
    {
        uint32_t w0, h0;
        int w, h;
    };
    const Case cases[] = {{320, 480, 512, 512}, {512, 512, 512, 512}, {1, 1, 1, 1}, {3, 1, 4, 1}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels(size_t(c.w0) * c.h0 * 4, 0);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255; // opaque
        // The right half of the image is red.
        for (uint32_t y = 0; y < c.h0; ++y)
            for (uint32_t x = c.w0 / 2; x < c.w0; ++x)
                pixels[(size_t(y) * c.w0 + x) * 4] = 255;
        int w = -1;
        int h = -1;
        uint8_t* out = UIImageHelper::ConvertImageToBitmapRGBA8(pixels.data(), c.w0, c.h0, &w, &h);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // The last pixel of the output is red because the image is stretched to fill the buffer;
        // laid in a corner with empty space around it, the image would leave this pixel blank.
        EXPECT_EQ(out[(size_t(h - 1) * w + (w - 1)) * 4], c.w0 > 1 ? 255 : pixels[0]);
        free(out);
    }
}

TEST(UIImageHelper, SizesThatWouldOverflowAreRefused)
{
    int w = -1;
    int h = -1;
    EXPECT_EQ(UIImageHelper::NewBitmapRGBA8(UIImageHelper::MaxSide + 1, 1), nullptr);
    EXPECT_EQ(UIImageHelper::NewBitmapRGBA8(0, 4), nullptr);
    // The sides are refused before the pixels are touched: the null pointer would otherwise be
    // read.
    EXPECT_EQ(UIImageHelper::ConvertImageToBitmapRGBA8(nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, &w, &h), nullptr);
    EXPECT_EQ(w, -1); // sizes are written only on success
    EXPECT_EQ(UIImageHelper::NextPowerOfTwo(0), 1u);
    EXPECT_EQ(UIImageHelper::NextPowerOfTwo(513), 1024u);
    EXPECT_EQ(UIImageHelper::NextPowerOfTwo(UIImageHelper::MaxSide + 1), 0u);
}

// The CRC-32 that PNG puts behind each chunk, worked out bit by bit. 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in just when a one is
// shifted out.
uint32_t Crc32(const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
    {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(PngFile, DamagedAndHugePicturesAreRefusedWithACause)
{
    const auto folder = TempFolder("png-read");
    const std::string path = (folder / "p.png").string();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    ASSERT_TRUE(PngFile::WriteRGBA8(path.c_str(), pixel, 1, 1));
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A PNG starts with an 8-byte signature and a 4-byte length, so the chunk name is at 12, the
    // width at 16, the height at 20 and the checksum at 29.
    ASSERT_EQ(bytes.substr(12, 4), "IHDR");

    // The header claims 100000 x 100000 (with a correct checksum): 40 GB
    // that must never be asked for.
    std::string huge = bytes;
    const uint8_t side[4] = {0x00, 0x01, 0x86, 0xA0};
    huge.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    huge.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    // The checksum covers the name and the 13 data bytes, 17 from offset 12. It must be right, or
    // the file could be refused as damaged before its size is looked at.
    const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(huge.data()) + 12, 17);
    const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    huge.replace(29, 4, crcBytes, 4);
    std::ofstream(path, std::ios::binary) << huge;
    std::vector<uint8_t> pixels = {9};
    uint32_t w = 7;
    uint32_t h = 7;
    {
        PelvaneTest::LogCapture capture;
        EXPECT_FALSE(PngFile::ReadRGBA8(path.c_str(), pixels, w, h));
        EXPECT_TRUE(capture.Contains("larger than", LogLevel::Error));
    }
    // Cut short after the header.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, 40);
    {
        PelvaneTest::LogCapture capture;
        EXPECT_FALSE(PngFile::ReadRGBA8(path.c_str(), pixels, w, h));
        EXPECT_TRUE(capture.Contains("PNG read", LogLevel::Error));
    }
    EXPECT_EQ(pixels, std::vector<uint8_t>{9}); // nothing handed back on failure
    EXPECT_EQ(w, 7u);
    std::filesystem::remove_all(folder);
}

TEST(OpenURL, OnlyWebAddressesAreHandedOn)
{
    // Other schemes, missing hosts, blanks and line breaks are refused, and so is a leading dash,
    // which an opener could take for an option. Shell characters pass, as no shell reads the
    // address.
    const char* refused[] = {nullptr, "", "file:///etc/passwd", "javascript:alert(1)", "ftp://host/x",
                             "http://", "https:///path", "http://host/a b", "http://host/\n--help", "-http://x"};
    for (const char* url : refused)
        EXPECT_FALSE(IsOpenableURL(url)) << (url != nullptr ? url : "(null)");
    EXPECT_TRUE(IsOpenableURL("https://example.org/page?a=1&b=$(rm)"));
    EXPECT_TRUE(IsOpenableURL("HTTP://example.org"));
}

TEST(OpenURL, TheOpenerGetsTheAddressAsOneArgumentWithoutAShell)
{
    const auto folder = TempFolder("open-url");
    const auto opener = folder / "opener";
    const auto record = folder / "argv";
    // The script writes down how many arguments it got and the first of them. Its stream is closed
    // at the end of the statement, which matters since Linux does not execute a file that is open
    // for writing.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string() << "'\nexit 0\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    SetURLOpener(opener.c_str());
    const char* url = "https://example.org/a;touch$IFS/tmp/x&b=`id`";
    EXPECT_TRUE(OpenURL(url));
    // The record is read straight away, so OpenURL must not return before the opener has finished.
    // Waiting also lets it report the failure of "false", which exits with 1.
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    EXPECT_FALSE(OpenURL("file:///etc/passwd"));
    SetURLOpener("false");
    EXPECT_FALSE(OpenURL("https://example.org"));
    SetURLOpener("/nonexistent/opener");
    EXPECT_FALSE(OpenURL("https://example.org"));
    SetURLOpener(nullptr);
    std::filesystem::remove_all(folder);
}

TEST(LaunchImage, TallPhoneRatioToleratesRounding)
{
    EXPECT_TRUE(IsTallPhoneRatio(640.0f / 1136.0f));
    EXPECT_TRUE(IsTallPhoneRatio(1136.0f / 640.0f));
    EXPECT_TRUE(IsTallPhoneRatio(0.5633803f));
    EXPECT_FALSE(IsTallPhoneRatio(640.0f / 960.0f));
    const std::set<std::string> bundle = {"Default-568h@2x", "Default-Landscape@2x", "Default"};
    auto exists = [&](const char* name) { return bundle.count(name) != 0; };
    EXPECT_STREQ(ChooseLaunchImage(640.0f / 1136.0f, false, false, true, exists), "Default-568h@2x");
    EXPECT_STREQ(ChooseLaunchImage(640.0f / 960.0f, false, false, true, exists), "Default-Landscape@2x");
    EXPECT_STREQ(ChooseLaunchImage(0.75f, false, true, false, exists), "Default");
}

} // namespace
