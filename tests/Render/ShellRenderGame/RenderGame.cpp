/*
 * Runs a small game that draws one flat quad and records the input it receives, so that a test can
 * compare both with exact expectations. Events reach the log first as the input manager's
 * consumer, then go on to the bound actions, which write to the same log. Update advances the
 * log's frame number, so each line carries the frame it arrived in. Environment variables choose
 * the scene, the framebuffer size and the log's path. The delegates and the consumer are raw
 * pointers into the game object, so Shutdown has to detach them before the objects they point at
 * go.
 */
#include "ShellRenderGame/RenderGame.h"

#include "Core/Log.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Strings/StringHash.h"
#include "Platform/Input/InputManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/Texture.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ShellRenderTest
{

using namespace Pelvane;

namespace
{

const char* StateName(uint32_t state)
{
    switch (state)
    {
    case InputEvent::PRESSED:
        return "PRESSED";
    case InputEvent::DOWN:
        return "DOWN";
    case InputEvent::RELEASED:
        return "RELEASED";
    case InputEvent::UP:
        return "UP";
    case InputEvent::MOVED:
        return "MOVED";
    default:
        return "?";
    }
}

uint32_t Hash(const std::string& name)
{
    return HashString(name.c_str(), static_cast<unsigned>(name.size()));
}

} // namespace

// The test compares these lines as whole strings, so a change of wording or precision here must be
// made there too.
int InputLog::OfferInput(const InputEvent& event)
{
    char text[128];
    const uint32_t state = event.GetState();
    // The type is tested as bit flags, so the first matching branch decides the format.
    if ((event.eventType & InputEvent::BUTTON) != 0)
        snprintf(text, sizeof(text), "%d button %u %s", frame, event.body.button.code, StateName(state));
    else if ((event.eventType & InputEvent::AXIS) != 0)
        snprintf(text, sizeof(text), "%d axis %u %.3f %.3f", frame, event.body.axis.code, event.body.axis.value,
                 event.body.axis.delta);
    else if ((event.eventType & InputEvent::POINTER) != 0)
        snprintf(text, sizeof(text), "%d pointer %u %s", frame, event.body.pointer.sequence, StateName(state));
    else
        snprintf(text, sizeof(text), "%d other %x", frame, event.eventType);
    lines.push_back(text);
    return 0; // the UI consumes nothing here: every event goes on to the bindings
}

// Follows the line of the event that fired it, since OfferInput logs before the bindings run: "2
// button 37 PRESSED", then "2 -> RegressMenu".
void InputLog::Action(const char* name)
{
    lines.push_back(std::to_string(frame) + " -> " + name);
}

// One action of the bindings file and the delegate the game gives it.
struct RenderGame::BoundAction
{
    std::string name;
    // Borrowed from the game, which must outlive this action.
    InputLog* log;
    void OnInput(const InputEvent&) { log->Action(name.c_str()); }
};

RenderGame::RenderGame()
{
    const char* scene = getenv("SHELL_RENDER_GAME_SCENE");
    // The quad is drawn unless the variable is exactly "empty"; unset counts as drawn.
    drawQuad = scene == nullptr || strcmp(scene, "empty") != 0;
}

// Defined here because destroying the owned actions needs the complete BoundAction type.
RenderGame::~RenderGame() = default;

PelvaneGame* RenderGame::Create()
{
    return new RenderGame();
}

void RenderGame::SystemInit(int32_t, int32_t)
{
    FrameClock::Initialise();
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.Initialise(0, 0, 0);
    // ClearColour is in red, green, blue order, but Colour takes blue first, hence the reversed
    // indices.
    device.SetClearColour(Colour{ClearColour[2], ClearColour[1], ClearColour[0], 255});
    InputManager& input = InputManager::GetInstance();
    input.CreateDevices(14);
    input.SetInputConsumer(&log);
}

void RenderGame::GameInit(int32_t, int32_t)
{
    if (const char* width = getenv("SHELL_RENDER_GAME_FRAMEBUFFER_WIDTH"))
    {
        // A framebuffer of another size than the window's, asked for the
        // way a game does: through the render device's viewport.
        const int32_t w = atoi(width);
        // Height comes before width here, and the multiplication comes before the integer
        // division: 240 gives 240 * 2 / 3 = 160.
        RenderDeviceGLES::GetInstance().SetViewport(0, w * 2 / 3, 0, w);
    }
    InputManager& input = InputManager::GetInstance();
    if (!input.LoadBindings("Config/Input.txt"))
        PELVANE_LOG_ERROR("The test game found no input bindings");
    // The actions "Config/Input.txt" names.
    std::vector<std::string> names = {"RegressMenu", "ShowPauseMenu"};
    // Four actions for each of the sixteen touch slots, 64 in all besides the two menu actions.
    for (int i = 0; i < 16; ++i)
    {
        const std::string n = std::to_string(i);
        names.insert(names.end(), {"TouchMove_X" + n, "TouchMove_Y" + n, "TouchDown_" + n, "TouchReleased_" + n});
    }
    for (const std::string& name : names)
    {
        // Each action has its own allocation because the delegate keeps its address, which must
        // survive the vector growing.
        actions.push_back(std::make_unique<BoundAction>(BoundAction{name, &log}));
        input.SetActionDelegate(Hash(name), InputDelegate(actions.back().get(), &BoundAction::OnInput));
    }
}

void RenderGame::Update(float dt)
{
    // Advanced before the input update, so that the events it sends out carry the new frame's
    // number.
    ++log.frame;
    InputManager::GetInstance().Update(dt);
}

void RenderGame::Render(float)
{
    if (!drawQuad)
        return;
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    const float width = static_cast<float>(device.GetViewWidth());
    const float height = static_cast<float>(device.GetViewHeight());
    // Window pixels, y down, to clip space.
    Matrix4 projection = Matrix4::Identity();
    // Scale, then offset: at width 480, x = 240 becomes 240 * 2 / 480 - 1 = 0, the centre. The
    // negative y scale puts row 0 at +1, the top.
    projection.m[0] = 2.0f / width;
    projection.m[5] = -2.0f / height;
    projection.m[12] = -1.0f;
    projection.m[13] = 1.0f;
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    transforms.ResetAll();
    transforms.SetMatrix(RenderTransforms::ProjectionSlot, projection);
    transforms.Apply(false);

    const float x0 = QuadRect[0], y0 = QuadRect[1], x1 = QuadRect[2], y1 = QuadRect[3];
    const float r = QuadColour[0], g = QuadColour[1], b = QuadColour[2];
    auto v = [&](float x, float y) { return MeshVertex{{x, y, 0}, {0, 0, 1}, {r, g, b, 255}, {0, 0}}; };
    // Two triangles sharing the diagonal from (x0, y0) to (x1, y1). The right and lower edges are
    // exclusive, so the last covered pixel is x1 - 1, y1 - 1.
    const MeshVertex quad[6] = {v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y0), v(x1, y1), v(x0, y1)};
    // No texture bound: the draw goes through the untextured program.
    Texture::Unbind(0);
    DrawHelpers::DrawTriangles(quad, 6, 0, nullptr, SmartPtr<Texture>());
}

void RenderGame::Shutdown()
{
    InputManager& input = InputManager::GetInstance();
    input.Shutdown();
    input.SetInputConsumer(nullptr);
    // Freed only after the input manager has shut down, as its delegates point at these objects.
    actions.clear();
    FrameClock::Shutdown();
    // Written last, so it holds every line logged during the run; without the variable nothing is
    // written.
    if (const char* path = getenv("SHELL_RENDER_GAME_INPUT_LOG"))
    {
        if (FILE* out = fopen(path, "w"))
        {
            for (const std::string& line : log.lines)
                fprintf(out, "%s\n", line.c_str());
            fclose(out);
        }
    }
}

} // namespace ShellRenderTest
