#include "support/Runs/UIShellGame.h"

#include "support/Runs/UIEventRecord.h"

#include "Core/Log.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputListener.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Views/UIImageHelper.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Manager/UIManager.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace UITestSupport
{

using KestUI::UIManager;
using Pelvane::InputEvent;

namespace
{

// The run the next game is made for (the shell's factory takes no argument).
UIShellRun* currentRun = nullptr;

Pelvane::PelvaneGame* CreateForCurrentRun()
{
    return currentRun != nullptr ? new UIShellGame(*currentRun) : nullptr;
}

constexpr uint32_t kGameOwner = 1;
constexpr int32_t kTopLayer = 5;
// Touch1 to Touch16.
constexpr uint32_t kFingers = 16;

} // namespace

std::array<uint8_t, 3> UIShellPicture::At(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0};
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

bool NearColour(const std::array<uint8_t, 3>& actual, const std::array<uint8_t, 3>& expected, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return false;
    return true;
}

const UIShellPicture* UIShellResult::Picture(int64_t frame) const
{
    for (const UIShellPicture& picture : pictures)
        if (picture.frame == frame)
            return &picture;
    return nullptr;
}

int RunUIShell(UIShellRun& run)
{
    static int runs = 0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("uishell-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    std::vector<std::string> args = {"kivastorel",
                                     "--fixed-step",
                                     "--size",
                                     std::to_string(run.width) + "x" + std::to_string(run.height),
                                     "--frames",
                                     std::to_string(run.frames),
                                     "--data",
                                     PELVANE_BINARY_DIR "/data",
                                     "--save",
                                     (folder / "save").string()};
    if (!run.windowed)
        args.insert(args.begin() + 1, "--headless");
    if (!run.touchScript.empty())
    {
        const std::string script = (folder / "touches.txt").string();
        std::ofstream(script) << run.touchScript;
        args.insert(args.end(), {"--touch-script", script});
    }
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());

    run.result = UIShellResult();
    currentRun = &run;
    const int status = Pelvane::RunApplicationShellWithRenderDevice(static_cast<int>(argv.size()), argv.data(),
                                                                    &CreateForCurrentRun);
    currentRun = nullptr;
    if (run.windowed)
    {
        // The shell leaves the video system up for the process's next run;
        // a window's holds a connection to a display that may end with the
        // test (its virtual X server), after which stopping it would end
        // the process. It stops while the display is still there.
        for (int i = 0; i < 1000 && SDL_WasInit(SDL_INIT_VIDEO) != 0; ++i)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::filesystem::remove_all(folder);
    return status;
}

UIShellGame::UIShellGame(UIShellRun& run) : run(run) {}

UIShellGame::~UIShellGame()
{
    UIShellGame::Shutdown();
}

void UIShellGame::CreateFileSystems(const char*, const char*, const char*)
{
    // The compiled test screens, asked before the game's data.
    auto* fixtures = new Pelvane::NativeFileSystem;
    fixtures->SetRoot(PELVANE_BINARY_DIR "/fixtures", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(fixtures, Pelvane::HashString("fixtures", 8), 1);
}

double UIShellGame::GetTargetFrameRate(const char*, const char*)
{
    // Headless frames need not wait for a display: the fixed step keeps the
    // game's time, so the run goes as fast as it can draw.
    return 1000.0;
}

void UIShellGame::SystemInit(int32_t, int32_t)
{
    Pelvane::FrameClock::Initialise();
    Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
    device.Initialise(0, 0, 0);
    device.SetClearColour(Pelvane::Colour{0, 0, 0, 255});
    device.SetDepthTest(false);
    device.SetCullMode(Pelvane::CullNone);
    if (const GLubyte* name = glGetString(GL_RENDERER))
        run.result.renderer = reinterpret_cast<const char*>(name);
    Pelvane::InputManager::GetInstance().CreateDevices(14);
    Pelvane::TextureManager::GetInstance().Init();
    if (!Pelvane::FontManager::GetInstance().Init(1.0f, 1.0f, 1))
        PELVANE_LOG_ERROR("The test game's fonts did not start: no text is drawn");
    UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
    // The game owns the UI for its run and shuts it down at its end. A UI
    // that other code of the process left up (the UI benchmarks start theirs
    // without a batcher) goes first: brought up from the project, it has
    // the batcher and textures the project asks for, and every draw lands.
    if (UIManager::GetInstance().IsInitialised())
        UIManager::GetInstance().Shutdown();
    if (UIManager::GetInstance().StartUp(run.project.c_str(), run.sku.c_str()) != 0)
        PELVANE_LOG_ERROR("The test game's UI did not start with \"%s\"", run.project.c_str());
    started = true;
}

void UIShellGame::GameInit(int32_t, int32_t)
{
    record = std::make_unique<UIEventRecord>();
    // The game's own bindings: the mouse button a finger emulates, and
    // every finger.
    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    const uint32_t action = Pelvane::HashString("Game", 4);
    std::vector<uint32_t> codes = {Pelvane::InputControl::MouseButton1};
    for (uint32_t finger = 0; finger < kFingers; ++finger)
        codes.push_back(Pelvane::InputControl::Touch1 + finger);
    for (uint32_t code : codes)
    {
        Pelvane::SmartPtr<Pelvane::InputListener> listener(
            new Pelvane::InputListener(Pelvane::InputDelegate(this, &UIShellGame::OnGameInput), action, kGameOwner));
        input.Bind({code}, InputEvent::PRESSED | InputEvent::RELEASED, listener);
    }
    KestUI::ComponentScreen* screen = UIManager::GetInstance().DisplayScreen(run.screen.c_str());
    run.result.screenShown = screen != nullptr;
    if (screen == nullptr)
        PELVANE_LOG_ERROR("The test game could not display the screen \"%s\"", run.screen.c_str());
    else if (run.onDisplayed)
        run.onDisplayed(screen);
}

void UIShellGame::Update(float dt)
{
    frameStart = std::chrono::steady_clock::now();
    if (frame == 0)
        firstFrameStart = frameStart;
    run.result.frameStarts.push_back(
        std::chrono::duration<double, std::milli>(frameStart - firstFrameStart).count());
    ++frame;
    Pelvane::InputManager::GetInstance().Update(dt);
    UIManager::GetInstance().Update(dt);
    if (run.afterUpdate)
        run.afterUpdate(frame);
}

void UIShellGame::Render(float)
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The project's layers bottom to top (0 background ... 5 top); a layer
    // without screens draws nothing.
    for (int32_t layer = 0; layer <= kTopLayer; ++layer)
        UIManager::GetInstance().DrawLayer(layer, 0, true, false);
    glFinish();
    run.result.frameMilliseconds.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count());
    run.result.frames = frame;
    if (std::find(run.pictureFrames.begin(), run.pictureFrames.end(), frame) == run.pictureFrames.end())
        return;
    const Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
    int w = 0;
    int h = 0;
    uint8_t* pixels = Pelvane::UIImageHelper::ConvertViewToBitmapRGBA8(
        static_cast<uint32_t>(device.GetViewWidth()), static_cast<uint32_t>(device.GetViewHeight()), &w, &h, false);
    if (pixels == nullptr)
        return;
    UIShellPicture picture;
    picture.frame = frame;
    picture.width = w;
    picture.height = h;
    picture.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    free(pixels);
    run.result.pictures.push_back(std::move(picture));
}

void UIShellGame::Shutdown()
{
    if (!started)
        return;
    started = false;
    if (record)
        run.result.events = record->names;
    record.reset();
    Pelvane::InputManager::GetInstance().Shutdown();
    UIManager::GetInstance().Shutdown();
    Pelvane::ShaderManager::GetInstance().UnbindProgram();
    Pelvane::FontManager::GetInstance().Shutdown();
    Pelvane::TextureManager::GetInstance().Shutdown();
    Pelvane::FrameClock::Shutdown();
}

void UIShellGame::OnGameInput(const InputEvent& event)
{
    const bool mouse = event.GetCode() == Pelvane::InputControl::MouseButton1;
    const bool pressed = (event.GetState() & InputEvent::PRESSED) != 0;
    run.result.gameInput.push_back(std::string(mouse ? "mouse " : "touch ") + (pressed ? "press" : "release") + " " +
                                   std::to_string(frame));
}

} // namespace UITestSupport
