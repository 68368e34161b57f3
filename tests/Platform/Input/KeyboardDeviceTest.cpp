#include "InputTestSupport.h"

#include "Platform/Input/KeyboardDevice.h"
#include "Platform/Input/KeyboardDeviceSDL.h"

#include <gtest/gtest.h>

using namespace PelvaneTest;

namespace
{

using Lines = std::vector<std::string>;

// The events without their time stamps.
Lines WithoutTimes(const Lines& lines)
{
    Lines out;
    for (const std::string& line : lines)
        out.push_back(line.substr(0, line.find(" @")));
    return out;
}

// The keyboard under the recording UI, which sees every event it sends.
class KeyboardDeviceTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        keyboard = new KeyboardDevice();
        Manager().AddDevice(keyboard);
    }

    Lines Frame()
    {
        ui.offered.clear();
        Manager().Update(1.0f / 60);
        return WithoutTimes(ui.offered);
    }

    KeyboardDevice* keyboard = nullptr;
};

TEST_F(KeyboardDeviceTest, EachFrameTellsWhatTheKeysDidSinceTheLast)
{
    const uint32_t esc = InputControl::KeyEscape;
    const uint32_t p = InputControl::KeyA + ('P' - 'A');
    const std::string e = "Code" + std::to_string(esc);
    const std::string q = "Code" + std::to_string(p);

    EXPECT_EQ(Frame(), Lines{}); // idle keys send nothing
    keyboard->ButtonInput(esc, true);
    Manager().Update(0);
    ASSERT_EQ(ui.offered.size(), 2u);
    EXPECT_EQ(ui.offered[0], e + " PRESSED @2"); // stamped with the device's frame
    Manager().ResetDevices();
    Frame();
    keyboard->ButtonInput(esc, true);
    keyboard->ButtonInput(esc, true); // a repeated report is no second press
    EXPECT_EQ(Frame(), (Lines{e + " PRESSED", e + " DOWN"}));
    EXPECT_EQ(Frame(), (Lines{e + " DOWN"}));
    // A tap shorter than a frame is not lost; codes go out in order.
    keyboard->ButtonInput(p, true);
    keyboard->ButtonInput(p, false);
    keyboard->ButtonInput(esc, false);
    EXPECT_EQ(Frame(), (Lines{q + " PRESSED", q + " DOWN", q + " RELEASED", q + " UP", e + " RELEASED", e + " UP"}));
    EXPECT_EQ(Frame(), Lines{});
    keyboard->ButtonInput(esc, false); // up while up: nothing
    EXPECT_EQ(Frame(), Lines{});

    // Let go and pressed again between two frames while held.
    keyboard->ButtonInput(esc, true);
    Frame();
    keyboard->ButtonInput(esc, false);
    keyboard->ButtonInput(esc, true);
    EXPECT_EQ(Frame(), (Lines{e + " RELEASED", e + " UP", e + " PRESSED", e + " DOWN"}));

    // A reset (the game pauses) forgets held keys without a release, and
    // their late key-up changes nothing.
    Manager().ResetDevices();
    EXPECT_EQ(Frame(), Lines{});
    keyboard->ButtonInput(esc, false);
    EXPECT_EQ(Frame(), Lines{});
}

TEST_F(KeyboardDeviceTest, IsTheCurrentKeyboardUntilDestroyed)
{
    EXPECT_EQ(KeyboardDevice::GetInstance(), nullptr);
    KeyboardDevice::SetInstance(keyboard);
    EXPECT_EQ(KeyboardDevice::GetInstance(), keyboard);
    Manager().Shutdown();
    EXPECT_EQ(KeyboardDevice::GetInstance(), nullptr);
}

TEST(KeyboardDeviceSDL, KeysAndTheOtherMouseButtonsBecomeControls)
{
    auto key = [](uint32_t type, SDL_Keycode sym, uint8_t repeat) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    };
    auto button = [](uint32_t type, uint8_t which, uint32_t mouseId) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.which = mouseId;
        return e;
    };
    struct Case
    {
        SDL_Event event;
        uint32_t code; // 0: not taken
    };
    const Case cases[] = {
        {key(SDL_KEYDOWN, SDLK_ESCAPE, 0), InputControl::KeyEscape},
        {key(SDL_KEYDOWN, SDLK_ESCAPE, 1), 0}, // key repeat
        {key(SDL_KEYUP, SDLK_BACKSPACE, 0), InputControl::KeyBackspace},
        {key(SDL_KEYDOWN, SDLK_p, 0), InputControl::KeyA + 15},
        {key(SDL_KEYDOWN, SDLK_PAUSE, 0), InputControl::KeyPause},
        {key(SDL_KEYDOWN, SDLK_0, 0), InputControl::Key0},
        {key(SDL_KEYDOWN, SDLK_F12, 0), InputControl::KeyF12},
        {key(SDL_KEYDOWN, SDLK_KP_ENTER, 0), InputControl::KeyReturn},
        {key(SDL_KEYDOWN, SDLK_F13, 0), 0},
        {key(SDL_KEYDOWN, SDLK_LSHIFT, 0), 0},
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0), InputControl::MouseButton1 + 1},
        {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0), InputControl::MouseButton1 + 2},
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 0), InputControl::MouseButton1 + 4},
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0), 0},                // a touch
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, SDL_TOUCH_MOUSEID), 0}, // made up from a touch
    };
    for (const Case& c : cases)
    {
        // Each event alone on a fresh device, read back through one frame.
        KeyboardDevice device;
        RecordingConsumer ui;
        InputManager::GetInstance().SetInputConsumer(&ui);
        EXPECT_EQ(KeyboardDeviceSDL::HandleEvent(&device, c.event), c.code != 0) << c.event.type;
        device.Update(0);
        InputManager::GetInstance().SetInputConsumer(nullptr);
        // An up before any down is no change.
        if (c.code == 0 || c.event.type == SDL_KEYUP || c.event.type == SDL_MOUSEBUTTONUP)
            EXPECT_TRUE(ui.offered.empty()) << c.event.type;
        else
            EXPECT_EQ(WithoutTimes(ui.offered), (Lines{"Code" + std::to_string(c.code) + " PRESSED",
                                         "Code" + std::to_string(c.code) + " DOWN"}))
                << c.event.type;
    }
    EXPECT_FALSE(KeyboardDeviceSDL::HandleEvent(nullptr, key(SDL_KEYDOWN, SDLK_ESCAPE, 0)));
}

TEST(KeyboardDeviceSDL, ScriptKeyNamesNeedNoVideoSystem)
{
    struct Case
    {
        const char* name;
        SDL_Keycode key;
    };
    const Case cases[] = {
        {"Escape", SDLK_ESCAPE}, {"escape", SDLK_ESCAPE}, {"P", SDLK_p},       {"p", SDLK_p},
        {"7", SDLK_7},           {"Pause", SDLK_PAUSE},   {"F1", SDLK_F1},     {"f12", SDLK_F12},
        {"F13", SDLK_UNKNOWN},   {"F0", SDLK_UNKNOWN},    {"F01", SDLK_UNKNOWN}, {"Shift", SDLK_UNKNOWN},
        {"", SDLK_UNKNOWN},      {"Backspace", SDLK_BACKSPACE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardDeviceSDL::GetKeyFromName(c.name), c.key) << c.name;
    // Every named key has a control.
    for (const char* name : {"Escape", "Backspace", "Tab", "Return", "Space", "Pause", "Left", "Right", "Up", "Down"})
        EXPECT_NE(KeyboardDeviceSDL::GetKeyControl(KeyboardDeviceSDL::GetKeyFromName(name)), 0u) << name;
}

} // namespace
