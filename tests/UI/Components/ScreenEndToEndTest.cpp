// A screen from its XML source to pixels and back through input: the test
// screen compiled by the build is displayed by name with the shipped project,
// zooms in over half a second, and a tap delivered by the input manager
// presses its button, whose script turns it green and sends a message. The
// game's bindings never hear of the tap.
#include "support/GLTestContext.h"

#include "Core/StringHash.h"
#include "IO/FileSystemRegistry.h"
#include "IO/NativeFileSystem.h"
#include "Platform/InputDevice.h"
#include "Platform/InputEvent.h"
#include "Platform/InputListener.h"
#include "Platform/InputManager.h"
#include "Render/GLES2.h"
#include "Render/RenderDeviceGLES.h"
#include "Render/ShaderManager.h"
#include "UI/ComponentScreen.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/UIManager.h"
#include "UI/UIMessage.h"
#include "UI/UIScriptCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

using KestUI::Component;
using KestUI::ComponentScreen;
using KestUI::UIManager;
using Pelvane::InputEvent;

namespace
{

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kStep = 1.0f / 60.0f;

using Strings = std::vector<std::string>;

// The screen events (the manager's and the screen's own), the button
// presses and the Command messages, in the order they come.
class Record
{
public:
    using Notify = UIManager::NotifyEvent::DelegateType;

    Record()
        : handler("commands", KestUI::UIMessageDelegate(this, &Record::OnMessage),
                  KestUI::UIMessageSelector{0, KestUI::UIMessageType_Command, nullptr})
    {
        UIManager& manager = UIManager::GetInstance();
        manager.AddMessageHandler(&handler);
        manager.screenLoaded.Register(Notify(this, &Record::Loaded));
        manager.screenDisplayed.Register(Notify(this, &Record::Displayed));
        manager.screenEnabled.Register(Notify(this, &Record::Enabled));
        manager.screenDisabled.Register(Notify(this, &Record::Disabled));
        manager.buttonPressed.Register(Notify(this, &Record::Pressed));
    }
    ~Record()
    {
        UIManager& manager = UIManager::GetInstance();
        manager.RemoveMessageHandler(&handler);
        manager.screenLoaded.UnRegister(Notify(this, &Record::Loaded));
        manager.screenDisplayed.UnRegister(Notify(this, &Record::Displayed));
        manager.screenEnabled.UnRegister(Notify(this, &Record::Enabled));
        manager.screenDisabled.UnRegister(Notify(this, &Record::Disabled));
        manager.buttonPressed.UnRegister(Notify(this, &Record::Pressed));
    }

    Strings names;

private:
    void Loaded(Component* c)
    {
        names.emplace_back("screenLoaded");
        // The screen's own events, from before its first one is raised.
        auto* screen = static_cast<ComponentScreen*>(c);
        screen->onScreenLoaded.Register(Notify(this, &Record::OnLoaded));
        screen->onScreenDisplayed.Register(Notify(this, &Record::OnDisplayed));
        screen->onScreenEnabled.Register(Notify(this, &Record::OnEnabled));
        screen->onScreenDisabled.Register(Notify(this, &Record::OnDisabled));
        screen->onScreenTransitionInComplete.Register(Notify(this, &Record::OnTransitionInComplete));
    }
    void Displayed(Component*) { names.emplace_back("screenDisplayed"); }
    void Enabled(Component*) { names.emplace_back("screenEnabled"); }
    void Disabled(Component*) { names.emplace_back("screenDisabled"); }
    void Pressed(Component*) { names.emplace_back("buttonPressed"); }
    void OnLoaded(Component*) { names.emplace_back("OnScreenLoaded"); }
    void OnDisplayed(Component*) { names.emplace_back("OnScreenDisplayed"); }
    void OnEnabled(Component*) { names.emplace_back("OnScreenEnabled"); }
    void OnDisabled(Component*) { names.emplace_back("OnScreenDisabled"); }
    void OnTransitionInComplete(Component*) { names.emplace_back("OnScreenTransitionInComplete"); }
    void OnMessage(const KestUI::UIMessageData& message, int32_t&, bool&)
    {
        names.push_back(std::string("Command ") +
                        static_cast<const KestUI::UIMessageDataText*>(message.payload)->GetText().CStr());
    }

    KestUI::UIMessageHandler handler;
};

// The mouse as the touch device's emulation reports it: axis moves in 0..1
// of the view and the button's press and release, one frame at a time.
class MouseDevice : public Pelvane::InputDevice
{
public:
    void Init() override {}
    void Update(float) override
    {
        for (const InputEvent& event : std::exchange(queued, {}))
        {
            if ((event.eventType & InputEvent::AXIS) != 0)
                SendAxisEvent(event.body.axis.code, event.GetState(), event.body.axis.value, 0.0f, 0, 0);
            else
                SendButtonEvent(event.body.button.code, event.GetState(), 1.0f, 0, 0);
        }
    }
    uint32_t GetKind() const override { return 8; }

    void Tap(float x, float y)
    {
        InputEvent moveX;
        moveX.eventType = InputEvent::AXIS | InputEvent::MOVED;
        moveX.body.axis.code = Pelvane::InputControl::MouseAxisX;
        moveX.body.axis.value = x / kWidth;
        InputEvent moveY = moveX;
        moveY.body.axis.code = Pelvane::InputControl::MouseAxisY;
        moveY.body.axis.value = y / kHeight;
        InputEvent press;
        press.eventType = InputEvent::BUTTON | InputEvent::PRESSED;
        press.body.button.code = Pelvane::InputControl::MouseButton1;
        InputEvent release = press;
        release.eventType = InputEvent::BUTTON | InputEvent::RELEASED;
        queued = {moveX, moveY, press, release};
    }

    std::vector<InputEvent> queued;
};

struct GameActions
{
    Strings calls;
    void Handle(const InputEvent& event) { calls.push_back(std::to_string(event.GetCode())); }
};

class ScreenEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        // Shaders and definitions from the sources, the project file and
        // textures as built, the compiled test screens.
        auto* sources = new Pelvane::NativeFileSystem;
        sources->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        registry.Mount(sources, 0, 0);
        auto* built = new Pelvane::NativeFileSystem;
        built->SetRoot(PELVANE_BINARY_DIR "/data", true);
        registry.Mount(built, 0, 1);
        auto* fixtures = new Pelvane::NativeFileSystem;
        fixtures->SetRoot(PELVANE_BINARY_DIR "/fixtures", true);
        registry.Mount(fixtures, 0, 2);

        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            device.Initialise(0, 0, 0);
        }
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kWidth, kHeight);
        device.SetSize(kWidth, kHeight);
        device.SetDepthTest(false);
        device.SetCullMode(Pelvane::CullNone);
        UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        // Prototypes an earlier test made without the definition files go.
        UIManager::GetInstance().Shutdown();
    }

    void TearDown() override
    {
        Pelvane::InputManager::GetInstance().Shutdown();
        UIManager::GetInstance().Shutdown();
        Pelvane::ShaderManager::GetInstance().UnbindProgram();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &colour);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    }

    // One frame in the game's order: the UI's update, then the input
    // manager's frame, then the UI's layer drawn and read back.
    void Frame()
    {
        UIManager::GetInstance().Update(kStep);
        Pelvane::InputManager::GetInstance().Update(kStep);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        UIManager::GetInstance().DrawLayer(1, 0, true, false);
        pixels = gl->ReadPixels(0, 0, kWidth, kHeight);
    }

    std::array<uint8_t, 3> At(int x, int y) const
    {
        const size_t row = static_cast<size_t>(kHeight - 1 - y);
        const size_t at = (row * kWidth + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    GLTestContext* gl = nullptr;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    std::vector<uint8_t> pixels;
};

using RGB = std::array<uint8_t, 3>;
constexpr RGB kBlack{0, 0, 0};
constexpr RGB kRed{255, 0, 0};
constexpr RGB kGreen{0, 255, 0};
constexpr RGB kBlue{0, 0, 255};

} // namespace

TEST_F(ScreenEndToEndTest, ACompiledScreenZoomsInAndATapPressesItsButtonUnseenByTheGame)
{
    UIManager& manager = UIManager::GetInstance();
    ASSERT_EQ(manager.StartUp("UserInterface/Kivastorel_SkuLayout.xml", "~iPad"), 0);
    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    auto* mouse = new MouseDevice;
    input.AddDevice(mouse);
    GameActions game;
    {
        // The game's binding of the button. (The axis moves that bring the
        // pointer to the button come first in the frame and reach the game
        // while the pointer is not yet over the button.)
        std::vector<uint32_t> codes = {Pelvane::InputControl::MouseButton1};
        const uint32_t action = Pelvane::HashString("Game", 4);
        Pelvane::SmartPtr<Pelvane::InputListener> listener(
            new Pelvane::InputListener(Pelvane::InputDelegate(&game, &GameActions::Handle), action, 1));
        input.Bind(codes, InputEvent::PRESSED | InputEvent::RELEASED, listener);
    }
    Record record;

    ComponentScreen* screen = manager.DisplayScreen("tapmenu");
    ASSERT_NE(screen, nullptr);

    // Halfway through the linear zoom (15 steps of 1/60 s), the background is
    // half its size about the viewport's centre: 256..768 by 192..576.
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_EQ(At(512, 384), kRed);
    EXPECT_EQ(At(258, 194), kBlue);
    EXPECT_EQ(At(765, 573), kBlue);
    EXPECT_EQ(At(253, 194), kBlack);
    EXPECT_EQ(At(258, 189), kBlack);
    EXPECT_EQ(At(771, 573), kBlack);
    EXPECT_EQ(At(765, 579), kBlack);

    // After it, the button sits at (400, 300)-(600, 400) in red on blue.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(At(2, 2), kBlue);
    EXPECT_EQ(At(402, 302), kRed);
    EXPECT_EQ(At(597, 397), kRed);
    EXPECT_EQ(At(397, 302), kBlue);
    EXPECT_EQ(At(603, 397), kBlue);

    // The tap: the button's script turns it green.
    mouse->Tap(500.0f, 350.0f);
    Frame();
    Frame();
    EXPECT_EQ(At(500, 350), kGreen);
    EXPECT_EQ(At(2, 2), kBlue);

    EXPECT_EQ(record.names, (Strings{"screenLoaded", "OnScreenLoaded", "screenDisabled", "OnScreenDisabled",
                                 "screenDisplayed", "OnScreenDisplayed", "screenEnabled", "OnScreenEnabled",
                                 "OnScreenTransitionInComplete", "buttonPressed", "Command pressed"}));
    EXPECT_TRUE(game.calls.empty()) << game.calls.size() << " events reached the game";

    // A tap beside the button lands on the screen, which does not block the
    // game: the game hears its press and release.
    mouse->Tap(100.0f, 100.0f);
    Frame();
    EXPECT_EQ(game.calls, (Strings{"126", "126"}));
}
