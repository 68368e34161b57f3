// A small game for running the whole engine under the shell: it draws
// through the render device and reads its input through the input manager
// with the bindings of "Config/Input.txt", as the real game's system
// initialisation, game task and frame step do.
//
// Scene (SHELL_RENDER_GAME_SCENE): "quad" (the default) clears to ClearColour
// and draws the QuadRect in QuadColour through the untextured program;
// "empty" draws nothing, so a frame is the loop's own work.
// SHELL_RENDER_GAME_FRAMEBUFFER_WIDTH=W asks the render device for a
// viewport of W x 2W/3 at GameInit (a framebuffer of that size).
// With SHELL_RENDER_GAME_INPUT_LOG naming a file, every input event the UI
// is offered and every bound action it reaches is written there at shutdown,
// one line each (see InputLog).
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Shell/PelvaneGame.h"
#include "Platform/Input/InputConsumer.h"
#include "Platform/Input/InputEvent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ShellRenderTest
{

constexpr uint8_t ClearColour[3] = {40, 60, 90};
constexpr uint8_t QuadColour[3] = {230, 200, 20};
// The quad in window pixels, from the top left: x0, y0, x1, y1 (exclusive).
constexpr int QuadRect[4] = {100, 80, 220, 160};

// What the input pass produced, in order. Events:
//   "<frame> button <code> <STATE>"
//   "<frame> axis <code> <value> <delta>"   (always MOVED)
//   "<frame> pointer <sequence> <STATE>"
// and, after an event, each action it reached: "<frame> -> <action name>".
class InputLog : public Pelvane::IInputConsumer
{
public:
    int OfferInput(const Pelvane::InputEvent& event) override;
    void Action(const char* name);

    int32_t frame = 0;
    std::vector<std::string> lines;
};

class RenderGame : public Pelvane::PelvaneGame
{
public:
    RenderGame();
    ~RenderGame() override;
    static Pelvane::PelvaneGame* Create();

    void SystemInit(int32_t a, int32_t b) override;
    void GameInit(int32_t a, int32_t b) override;
    void Update(float dt) override;
    void Render(float dt) override;
    void Shutdown() override;

private:
    struct BoundAction;

    bool drawQuad = true;
    InputLog log;
    std::vector<std::unique_ptr<BoundAction>> actions;
};

} // namespace ShellRenderTest
