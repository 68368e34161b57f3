// A screen from its XML source to pixels and back through input: the test
// screen compiled by the build is displayed by name with the shipped project,
// zooms in over half a second, and a tap delivered by the input manager
// presses its button, whose script turns it green and sends a message. The
// game's bindings never hear of the tap.
#include "UIFramebufferTest.h"
#include "support/Runs/ScriptedMouse.h"
#include "support/Runs/UIEventRecord.h"

#include "Core/Strings/StringHash.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputListener.h"
#include "Platform/Input/InputManager.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"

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

constexpr float kViewWidth = UITestSupport::kFramebufferWidth;
constexpr float kViewHeight = UITestSupport::kFramebufferHeight;
constexpr float kStep = 1.0f / 60.0f;

using Strings = std::vector<std::string>;

using MouseDevice = PelvaneTest::ScriptedMouse;

struct GameActions
{
    Strings calls;
    void Handle(const InputEvent& event) { calls.push_back(std::to_string(event.GetCode())); }
};

class ScreenEndToEndTest : public UITestSupport::UIFramebufferTest
{
protected:
    void TearDown() override
    {
        Pelvane::InputManager::GetInstance().Shutdown();
        UIFramebufferTest::TearDown();
    }

    // One frame in the game's order: the UI's update, then the input
    // manager's frame, then the UI's layer drawn and read back.
    void Frame()
    {
        UIManager::GetInstance().Update(kStep);
        Pelvane::InputManager::GetInstance().Update(kStep);
        Clear();
        UIManager::GetInstance().DrawLayer(1, 0, true, false);
        ReadBack();
    }
};

using UITestSupport::kBlack;
using UITestSupport::kBlue;
using UITestSupport::kGreen;
using UITestSupport::kRed;

} // namespace

TEST_F(ScreenEndToEndTest, ACompiledScreenZoomsInAndATapPressesItsButtonUnseenByTheGame)
{
    UIManager& manager = UIManager::GetInstance();
    ASSERT_EQ(manager.StartUp("UserInterface/Kivastorel_SkuLayout.xml", "~iPad"), 0);
    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    auto* mouse = new MouseDevice(kViewWidth, kViewHeight);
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
    UITestSupport::UIEventRecord record;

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
