// A small game for running the UI through the whole platform shell: at its
// start it brings up the render device, the input manager and the UI manager
// with the shipped project file and component definitions, and displays one
// compiled screen by name; each frame it updates and draws the UI. It
// records the screen events and Command messages (UIEventRecord), the input
// that reached the game's own bindings, and the frames a run asks to read
// back.
//
// Use: fill UIShellRun with what the run needs and call RunUIShell, which
// runs RunApplicationShell (headless unless asked for a window, fixed step)
// and returns its exit status; then read UIShellRun::result. Main thread; runs may follow one
// another in the same process.
#pragma once

#include "Core/Shell/PelvaneGame.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KestUI
{
class ComponentScreen;
}

namespace Pelvane
{
struct InputEvent;
}

namespace UITestSupport
{

class UIEventRecord;

// A frame read back after its render, first row at the top, RGBA8.
struct UIShellPicture
{
    int64_t frame = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    // The colour at (x, y) in view pixels (y down); black outside.
    std::array<uint8_t, 3> At(int32_t x, int32_t y) const;
};

// Whether every channel of actual lies within tolerance of expected's.
bool NearColour(const std::array<uint8_t, 3>& actual, const std::array<uint8_t, 3>& expected, int tolerance);

// What the run saw.
struct UIShellResult
{
    // UIEventRecord::names of the whole run.
    std::vector<std::string> events;
    // "mouse|touch press|release FRAME" for every press and release that
    // reached the game's bindings on the mouse button (126) and the fingers
    // (137 to 152).
    std::vector<std::string> gameInput;
    // The frames asked for, in frame order.
    std::vector<UIShellPicture> pictures;
    // Frames updated and drawn by the game.
    int64_t frames = 0;
    // The screen was displayed.
    bool screenShown = false;
    // Each frame's work on the game's side, in milliseconds: the UI's update
    // and draw, finished on the GL side (glFinish) before the clock stops.
    std::vector<double> frameMilliseconds;
    // When each frame's update began, in milliseconds from the first's.
    std::vector<double> frameStarts;

    // The GL renderer the run drew with.
    std::string renderer;

    const UIShellPicture* Picture(int64_t frame) const;
};

// A run of the shell with the test game.
struct UIShellRun
{
    // The compiled screen to display by name ("ui/screens/<name>.uiscreen").
    std::string screen;
    int64_t frames = 60;
    int32_t width = 1024;
    int32_t height = 768;
    // Touch script text (see Platform/Touch/TouchScript.h); empty: none.
    std::string touchScript;
    // Frames (from 1) to read back after their render.
    std::vector<int64_t> pictureFrames;
    // The project file and SKU the UI starts with.
    std::string project = "UserInterface/Kivastorel_SkuLayout.xml";
    std::string sku = "~iPad";
    // In a real window on the display DISPLAY names (a virtual X server in
    // the tests) rather than headless; still at the fixed step.
    bool windowed = false;
    // Called once the screen is displayed, and after every frame's update
    // with the frame number (from 1); tests use them to look at components.
    std::function<void(KestUI::ComponentScreen*)> onDisplayed;
    std::function<void(int64_t)> afterUpdate;

    UIShellResult result;
};

// Runs the shell: "--headless --fixed-step --size WxH --frames N" (without
// "--headless" for a windowed run) with the build's data folder and the built fixtures mounted, a temporary save
// folder, and the touch script written to a file. The shell's exit status
// (0 on a clean run);
// the result is filled as far as the run went.
int RunUIShell(UIShellRun& run);

class UIShellGame : public Pelvane::PelvaneGame
{
public:
    explicit UIShellGame(UIShellRun& run);
    ~UIShellGame() override;

    void CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachesPath) override;
    void SystemInit(int32_t a, int32_t b) override;
    void GameInit(int32_t a, int32_t b) override;
    void Update(float dt) override;
    void Render(float dt) override;
    void Shutdown() override;
    bool IsFirstFrameReady() override { return true; }
    double GetTargetFrameRate(const char* platform, const char* version) override;

private:
    void OnGameInput(const Pelvane::InputEvent& event);

    UIShellRun& run;
    std::unique_ptr<UIEventRecord> record;
    int64_t frame = 0;
    std::chrono::steady_clock::time_point frameStart{};
    std::chrono::steady_clock::time_point firstFrameStart{};
    bool started = false;
};

} // namespace UITestSupport
