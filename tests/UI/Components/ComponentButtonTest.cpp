// The push button through the UI input pass: taps, stacked buttons, keys.
#include "UI/UIManagerFixture.h"

#include "Platform/InputEvent.h"
#include "UI/ComponentType.h"
#include "UI/Components/ComponentButton.h"
#include "UI/Components/ComponentVisual.h"
#include "UI/Components/RegisterComponentCreators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KestUI;
using Pelvane::InputEvent;
namespace Control = Pelvane::InputControl;

namespace
{

using Strings = std::vector<std::string>;

// One word carries both the event's kind and its state, so BUTTON is OR-ed with PRESSED or
// RELEASED. The event has no position; Tap gives that to the manager through SetTouchPosition.
InputEvent Button(uint32_t code, uint32_t state)
{
    InputEvent event;
    event.eventType = InputEvent::BUTTON | state;
    event.body.button.code = code;
    return event;
}

// Each test gets a screen that covers the viewport, with input enabled. The manager's event and
// each button's own event append to the same list, so one comparison checks who fired, how often
// and in which order.
class ComponentButtonTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        // Added ahead of Init so that the creators are known by the time CreateByType asks for a
        // visual.
        UIManager::AddComponentRegistrar(RegisterComponentCreators);
        manager = &Init();
        ASSERT_NE(manager->GetRoot(), nullptr);
        // A full-viewport visual stands for the screen.
        auto* visual = static_cast<ComponentVisual*>(manager->CreateByType("ComponentVisual"));
        ASSERT_NE(visual, nullptr);
        visual->SetSize(1024, 768);
        visual->SetName("Screen");
        screen = visual;
        screen->SetInputEnabled(true);
        // Input is switched on at each level above a button here, root and screen, and on the
        // button itself in Make.
        manager->GetRoot()->SetInputEnabled(true);
        manager->GetRoot()->AddChild(screen);
        manager->buttonPressed.Register({this, &ComponentButtonTest::ManagerPressed});
    }

    void TearDown() override
    {
        // The binding holds this fixture's address, so it must be gone before the fixture is.
        manager->buttonPressed.UnRegister({this, &ComponentButtonTest::ManagerPressed});
        UIManagerFixture::TearDown();
    }

    ComponentButton* Make(const char* name, float x, float y, float w, float h)
    {
        // Buttons become children of the screen in the order of the calls. The stacking test
        // relies on a later button lying above an earlier one.
        Component* made = manager->CreateComponent(screen, ComponentTypes::ComponentButton, name);
        EXPECT_NE(made, nullptr);
        auto* button = static_cast<ComponentButton*>(made);
        button->SetInputEnabled(true);
        button->SetPosition(Pelvane::Vector3{x, y, 0});
        button->SetSize(w, h);
        button->onButtonPressedEvent.Register({this, &ComponentButtonTest::OwnPressed});
        return button;
    }

    // One frame: the touch goes down and up at (x, y) in UI pixels.
    bool Tap(float x, float y, float upX, float upY)
    {
        // Geometry settles over two passes.
        manager->Update(0.0f);
        manager->Update(0.0f);
        manager->BeginInputFrame();
        manager->SetTouchPosition(x, y);
        bool consumed = manager->HandleInputEvent(Button(Control::MouseButton1, InputEvent::PRESSED));
        // The touch moves before the release, so upX and upY decide where the tap ends. The result
        // of the release is dropped: the returned value speaks for the press alone.
        manager->SetTouchPosition(upX, upY);
        manager->HandleInputEvent(Button(Control::MouseButton1, InputEvent::RELEASED));
        manager->EndInputFrame();
        return consumed;
    }

    void ManagerPressed(Component* c) { events.push_back(std::string("buttonPressed:") + c->GetName().CStr()); }
    void OwnPressed(Component* c) { events.push_back(std::string("OnButtonPressed:") + c->GetName().CStr()); }

    UIManager* manager = nullptr;
    Component* screen = nullptr;
    Strings events;
};

} // namespace

TEST_F(ComponentButtonTest, TheFactoryMakesButtonsWithTheirPropertiesAndEvent)
{
    ComponentButton* button = Make("ok", 0, 0, 10, 10);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetComponentType()->GetId(), 12u);
    EXPECT_TRUE(button->IsOfType(&ComponentTypes::ComponentVisual));
    EXPECT_TRUE(button->TakesHits());
    // The lookup uses a lower-case name, and comparing addresses shows that it finds the button's
    // own member, not a copy.
    EXPECT_EQ(button->FindEvent(Pelvane::AsciiString("onbuttonpressed")), &button->onButtonPressedEvent);
    button->SetLabel(Pelvane::AsciiString("Play"));
    EXPECT_STREQ(button->GetText().CStr(), "Play");
    for (const char* name : {"text", "texture", "KeyName"})
        EXPECT_NE(button->GetPropertyList(UIPT_string).Find(name), nullptr) << name;
}

TEST_F(ComponentButtonTest, ATapInsideRaisesTheManagersEventThenItsOwnAndOnlyATapDoes)
{
    ComponentButton* button = Make("ok", 100, 100, 200, 100);
    // The button covers x 100 to 300 and y 100 to 200, so both points are inside although the
    // touch moves between them.
    EXPECT_TRUE(Tap(150, 150, 160, 160));
    EXPECT_EQ(events, (Strings{"buttonPressed:ok", "OnButtonPressed:ok"}));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);

    // Pressed inside, released outside: no press, and the focus is gone.
    events.clear();
    // The press is consumed because it began on the button, even though the release at (600, 600)
    // misses it.
    EXPECT_TRUE(Tap(150, 150, 600, 600));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);
    // Beside it: not consumed.
    EXPECT_FALSE(Tap(600, 600, 600, 600));
    EXPECT_TRUE(events.empty());
}

TEST_F(ComponentButtonTest, OfStackedButtonsOnlyTheUpperOneIsPressed)
{
    Make("lower", 100, 100, 300, 300);
    // This one covers 150 to 250 on both axes, wholly within the lower one's 100 to 400, so (200,
    // 200) hits both.
    ComponentButton* upper = Make("upper", 150, 150, 100, 100);
    EXPECT_TRUE(Tap(200, 200, 200, 200));
    EXPECT_EQ(events, (Strings{"buttonPressed:upper", "OnButtonPressed:upper"}));
    // With the upper one disabled, the lower one takes the tap.
    events.clear();
    upper->SetEnabled(false);
    EXPECT_TRUE(Tap(200, 200, 200, 200));
    EXPECT_EQ(events, (Strings{"buttonPressed:lower", "OnButtonPressed:lower"}));
}

TEST_F(ComponentButtonTest, TheControlNamedByKeyNamePressesIt)
{
    ComponentButton* button = Make("key", 100, 100, 50, 50);
    // Names match without regard to case, and an unknown name gives code 0. As the same button is
    // reused, each row also shows that the previous code was replaced.
    const struct
    {
        const char* name;
        uint32_t code;
    } cases[] = {{"KeyA", Control::KeyA}, {"keya", Control::KeyA}, {"MouseButton2", 127}, {"", 0}, {"NoSuchKey", 0}};
    for (const auto& c : cases)
    {
        button->GetPropertyList(UIPT_string).Find("KeyName")->FromString(c.name);
        EXPECT_EQ(button->GetKeyCode(), c.code) << c.name;
        EXPECT_EQ(button->WantsInputEvent(Button(Control::KeyA, InputEvent::PRESSED)), c.code == Control::KeyA)
            << c.name;
    }

    // The loop ends with code 0, so the key has to be set again.
    button->GetPropertyList(UIPT_string).Find("KeyName")->FromString("KeyA");
    manager->Update(0.0f);
    manager->BeginInputFrame();
    // No touch position is set and no release is sent: unlike a tap, the key raises both events on
    // its press alone.
    EXPECT_TRUE(manager->HandleInputEvent(Button(Control::KeyA, InputEvent::PRESSED)));
    manager->EndInputFrame();
    EXPECT_EQ(events, (Strings{"buttonPressed:key", "OnButtonPressed:key"}));
}
