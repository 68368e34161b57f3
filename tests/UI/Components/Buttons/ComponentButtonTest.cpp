// The push button through the UI input pass: the press look, taps that
// leave and come back, keys, the order of its listeners, the caption.
#include "ButtonTestSupport.h"
#include "UI/Components/DefinitionCheck.h"

#include "UI/Scripts/CommandScript.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/Scripts/UICommandCall.h"
#include "UI/Components/Buttons/ComponentButton.h"

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Colour;
namespace Control = Pelvane::InputControl;

namespace
{

// These tests drive buttons with simulated touches and keys, then compare the pressed flag, the
// colour, the focus and a log of what the listeners heard. SetUp hooks a listener on the manager
// and Make hooks one on the new button; both append to the shared log, so one full activation adds
// two entries, the manager's first. Each entry also holds the button's colour at the moment of the
// call, which lets a test tell whether the look was restored, or a script had run, before that
// listener. The grey below equals the default "PressedStateColour".
constexpr Colour kGrey{127, 127, 127, 255};

class ComponentButtonTest : public ButtonFixture
{
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // next line would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        manager->buttonPressed.Register({this, &ComponentButtonTest::ManagerPressed});
    }

    void TearDown() override
    {
        // The delegate points into this fixture, so it comes off, with the same object and method
        // pair, before the base class tears down.
        manager->buttonPressed.UnRegister({this, &ComponentButtonTest::ManagerPressed});
        ButtonFixture::TearDown();
    }

    // Builds the button through the factory directly under the screen, so a button made later lies
    // above an earlier one where they overlap. The check is an EXPECT because ASSERT needs a
    // function that returns void.
    ComponentButton* Make(const char* name, float x, float y, float w, float h)
    {
        Component* made = manager->CreateComponent(screen, ComponentTypes::ComponentButton, name);
        EXPECT_NE(made, nullptr);
        auto* button = static_cast<ComponentButton*>(made);
        Place(button, x, y, w, h);
        button->onButtonPressedEvent.Register({this, &ComponentButtonTest::OwnPressed});
        return button;
    }

    // Writes a colour in the same "r,g,b,a" form that the colour properties use, so kGrey gives
    // "127,127,127,255".
    static std::string Text(const Colour& c)
    {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
               std::to_string(c.a);
    }

    // The colour is read during the call, not afterwards. The cast relies on the sender being a
    // visual component, which holds for the buttons of these tests.
    void ManagerPressed(Component* c)
    {
        events.push_back(std::string("buttonPressed:") + c->GetName().CStr() + " " +
                         Text(static_cast<ComponentVisual*>(c)->GetColour()));
    }
    // The flag is read and left unchanged. A flag already set on entry adds " handled", so the
    // exact comparisons below also check that it arrives as false.
    void OwnPressed(ComponentButton* b, bool& handled)
    {
        events.push_back(std::string("OnButtonPressed:") + b->GetName().CStr() + " " + Text(b->GetColour()) +
                         (handled ? " handled" : ""));
    }

    // Entries pile up across taps, so a test either clears the log between steps or counts on from
    // the earlier total.
    Strings events;
};

} // namespace

TEST_F(ComponentButtonTest, TheFactoryMakesButtonsWithTheirPropertiesEventAndAnimationNames)
{
    ComponentButton* button = Make("ok", 0, 0, 10, 10);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetComponentType()->GetId(), 12u);
    EXPECT_TRUE(button->IsOfType(&ComponentTypes::ComponentVisual));
    // The all-lower-case spelling still has to find the event: lookup by name ignores case.
    EXPECT_EQ(button->FindEvent(AsciiString("onbuttonpressed")), &button->onButtonPressedEvent);
    button->SetLabel(AsciiString("Play"));
    EXPECT_STREQ(button->GetLabel().CStr(), "Play");

    // The "text" row expects "Play" because SetLabel ran just above, which shows that the label
    // and the property share one value. The other rows are what the constructor left.
    const struct
    {
        uint32_t type;
        const char* name;
        const char* value;
    } defaults[] = {{UIPT_string, "text", "Play"},
                    {UIPT_string, "KeyName", ""},
                    {UIPT_float, "fontSize", "30"},
                    {UIPT_colour, "textColour", "255,255,255,255"},
                    {UIPT_colour, "NormalStateColour", "255,255,255,255"},
                    {UIPT_colour, "PressedStateColour", "127,127,127,255"}};
    for (const auto& d : defaults)
    {
        const ComponentProperty* property = button->GetPropertyList(d.type).Find(d.name);
        ASSERT_NE(property, nullptr) << d.name;
        AsciiString text;
        property->ToString(text);
        EXPECT_STREQ(text.CStr(), d.value) << d.name;
    }

    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentButton");

    std::vector<AsciiString> names;
    button->GetBuiltInAnimationNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].CStr(), "ButtonPressed");
    EXPECT_STREQ(names[1].CStr(), "ButtonReleased");
}

TEST_F(ComponentButtonTest, WithoutAnimationsAPressTintsTheButtonAndItsChildrenAndTheReleaseRestoresIt)
{
    ComponentButton* button = Make("ok", 100, 100, 200, 100);
    auto* child = static_cast<ComponentVisual*>(manager->CreateComponent(button, ComponentTypes::ComponentVisual, "c"));
    ASSERT_NE(child, nullptr);

    EXPECT_TRUE(Down(150, 150));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->GetColour(), kGrey);
    // The button's own colour is checked straight after the touch, but the child's inherited
    // colour only after settling.
    Settle();
    EXPECT_EQ(child->GetInheritedColour(), kGrey);
    EXPECT_EQ(manager->GetFocusedComponent(), button);
    // A touch down alone reports nothing; the activation waits for the release.
    EXPECT_TRUE(events.empty());

    EXPECT_TRUE(Up(160, 160));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(button->GetColour(), Colour::White);
    Settle();
    EXPECT_EQ(child->GetInheritedColour(), Colour::White);
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);
    // The release comes before the activation: listeners see the normal look.
    EXPECT_EQ(events, (Strings{"buttonPressed:ok 255,255,255,255", "OnButtonPressed:ok 255,255,255,255"}));
}

TEST_F(ComponentButtonTest, AFingerThatLeavesAndComesBackFiresOnceAndOneLiftedOutsideFiresNothing)
{
    ComponentButton* button = Make("ok", 100, 100, 200, 100);
    // One gesture in four steps, so the rows depend on their order. The button spans x 100 to 300,
    // which puts 600 outside: leaving drops the pressed state, and coming back restores it without
    // a new touch down.
    const struct
    {
        const char* phase;
        float x;
        bool pressed;
    } steps[] = {{"down", 150, true}, {"out", 600, false}, {"in", 150, true}, {"up", 150, false}};
    for (const auto& s : steps)
    {
        const std::string phase = s.phase;
        if (phase == "down")
            Down(s.x, 150);
        else if (phase == "up")
            Up(s.x, 150);
        else
            Move(s.x, 150);
        EXPECT_EQ(button->IsPressed(), s.pressed) << s.phase;
        EXPECT_EQ(button->GetColour(), s.pressed ? kGrey : Colour::White) << s.phase;
    }
    // Two entries are one activation, heard once by the manager's listener and once by the
    // button's own.
    EXPECT_EQ(events.size(), 2u);

    // Down, out, up outside: nothing fires and the focus goes.
    events.clear();
    Down(150, 150);
    Move(600, 600);
    // The release is consumed although nothing lies at this point, unlike the fresh tap there
    // below, because the gesture began on the button.
    EXPECT_TRUE(Up(600, 600));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(button->GetColour(), Colour::White);
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);

    // Beside it: not consumed.
    EXPECT_FALSE(Tap(600, 600));
    EXPECT_TRUE(events.empty());
}

TEST_F(ComponentButtonTest, ThePressAnimationsReplaceTheTintAndASecondDownDoesNotReplayIt)
{
    ComponentButton* button = Make("ok", 100, 100, 200, 100);
    // Differs from the white the button starts with, so a release that restores this colour can be
    // told from one that leaves the colour alone.
    const Colour normal{0, 0, 200, 255};
    static_cast<ColourProperty*>(button->GetPropertyList(UIPT_colour).Find("NormalStateColour"))->SetValue(normal);
    // The animation has a duration but no content, so it stays playing long enough to be seen and
    // changes no colour itself. A colour still white after the press therefore means the tint was
    // skipped.
    button->AddAnimation(AsciiString("buttonpressed"), 0, AsciiString())->ExtendDuration(1000);
    const AsciiString pressedName("ButtonPressed");

    Down(150, 150);
    EXPECT_TRUE(button->IsAnimationPlaying(pressedName, false));
    EXPECT_EQ(button->GetColour(), Colour::White);
    // A second touch down while pressed does not start it again.
    button->StopAnimation(pressedName, false);
    Down(150, 150);
    EXPECT_FALSE(button->IsAnimationPlaying(pressedName, false));

    // Started again by hand, since it was stopped above; otherwise the release would have nothing
    // to stop.
    button->PlayAnimation(pressedName, false);
    Up(150, 150);
    EXPECT_FALSE(button->IsAnimationPlaying(pressedName, false));
    // There is no "ButtonReleased" animation yet, so the release falls back to setting the normal
    // colour.
    EXPECT_EQ(button->GetColour(), normal);
    EXPECT_EQ(events.size(), 2u);

    // With "ButtonReleased" too: the release plays it, the next press stops it.
    const AsciiString releasedName("ButtonReleased");
    button->AddAnimation(releasedName, 0, AsciiString())->ExtendDuration(1000);
    // Red matches neither the normal nor the pressed colour, so a tint applied by the press or the
    // release would show.
    button->SetColour(Colour::Red);
    Down(150, 150);
    Up(150, 150);
    EXPECT_TRUE(button->IsAnimationPlaying(releasedName, false));
    EXPECT_EQ(button->GetColour(), Colour::Red);
    Down(150, 150);
    EXPECT_FALSE(button->IsAnimationPlaying(releasedName, false));
    EXPECT_TRUE(button->IsAnimationPlaying(pressedName, false));
}

TEST_F(ComponentButtonTest, OfStackedButtonsOnlyTheUpperOneIsPressed)
{
    Make("lower", 100, 100, 300, 300);
    // Covers 150 to 250 inside the lower button's 100 to 400, so a tap at (200, 200) hits both.
    ComponentButton* upper = Make("upper", 150, 150, 100, 100);
    EXPECT_TRUE(Tap(200, 200));
    ASSERT_EQ(events.size(), 2u);
    // rfind from position 0 tests for a prefix, which leaves the colour at the end of the entry
    // out of the comparison.
    EXPECT_EQ(events[0].rfind("buttonPressed:upper", 0), 0u);
    // With the upper one disabled, the lower one takes the tap.
    events.clear();
    upper->SetEnabled(false);
    EXPECT_TRUE(Tap(200, 200));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind("buttonPressed:lower", 0), 0u);
    // Input disabled on both: the tap reaches nothing.
    events.clear();
    // The upper button is still disabled from the step before, while this one loses just its
    // input; either setting keeps a button from taking the tap.
    screen->FindChild(AsciiString("lower"))->SetInputEnabled(false);
    EXPECT_FALSE(Tap(200, 200));
    EXPECT_TRUE(events.empty());
}

TEST_F(ComponentButtonTest, TheControlNamedByKeyNameFiresItWithoutTheLookAlsoWhileAFingerHoldsIt)
{
    ComponentButton* button = Make("key", 100, 100, 50, 50);
    // The names are set one after another on the same button. The empty name follows code 127, so
    // its 0 shows that clearing the name drops the old code. "keya" shows that case is ignored,
    // and an unknown name also gives 0.
    const struct
    {
        const char* name;
        uint32_t code;
    } cases[] = {{"KeyA", Control::KeyA}, {"keya", Control::KeyA}, {"MouseButton2", 127}, {"", 0}, {"NoSuchKey", 0}};
    for (const auto& c : cases)
    {
        button->GetPropertyList(UIPT_string).Find("KeyName")->FromString(c.name);
        EXPECT_EQ(button->GetKeyCode(), c.code) << c.name;
        // True for the first two rows alone: a button without a matching key code does not ask for
        // the key event.
        EXPECT_EQ(button->WantsInputEvent(Button(Control::KeyA, Pelvane::InputEvent::PRESSED)),
                  c.code == Control::KeyA)
            << c.name;
    }

    button->GetPropertyList(UIPT_string).Find("KeyName")->FromString("KeyA");
    EXPECT_TRUE(Key(Control::KeyA));
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(button->GetColour(), Colour::White);

    Down(120, 120);
    EXPECT_TRUE(Key(Control::KeyA));
    // Two entries came from the first key press and two from this one; the finger still holding
    // the button has added none.
    EXPECT_EQ(events.size(), 4u);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->GetColour(), kGrey);

    // Another key, or a disabled button: nothing.
    EXPECT_FALSE(Key(Control::KeySpace));
    button->SetEnabled(false);
    EXPECT_FALSE(Key(Control::KeyA));
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(ComponentButtonTest, TheManagersListenersHearAPressBeforeTheScriptAndAStoppedScriptKeepsTheDelegatesOut)
{
    ComponentButton* button = Make("ok", 100, 100, 200, 100);
    // The script paints the button green, so the colour in each entry shows which side of the
    // script its listener ran on: white before it, green after it.
    button->onButtonPressedEvent.AddCall(
        UICommandCall(AsciiString("SetProperty_colour"), {AsciiString("this"), AsciiString("colour"),
                                                          AsciiString("0,255,0,255")}));
    Tap(150, 150);
    EXPECT_EQ(events, (Strings{"buttonPressed:ok 255,255,255,255", "OnButtonPressed:ok 0,255,0,255"}));

    // A script that stops before its end: the manager still hears it.
    events.clear();
    // Appended after the colour call. No animation named "none" has finished, so the script stops
    // here and the button's own delegate is not reached.
    button->onButtonPressedEvent.AddCall(
        UICommandCall(AsciiString("IsAnimFinished"), {AsciiString("this"), AsciiString("none")}));
    Tap(150, 150);
    // White again although the first tap's script left the button green: the release sets the
    // normal colour before the manager's listener runs.
    EXPECT_EQ(events, (Strings{"buttonPressed:ok 255,255,255,255"}));
}

TEST_F(ComponentButtonTest, AButtonTextChildFollowsTheButtonsSizeAndOriginAndOtherChildrenAreLeftAlone)
{
    // The second pass is the control: same child name, but a type that is not text, so nothing may
    // be bound.
    for (bool isText : {true, false})
    {
        // Created unattached, so that the child and its name are in place before FinishLoading,
        // after which the caption is expected to be found.
        Component* made = manager->CreateByType("ComponentButton");
        ASSERT_NE(made, nullptr);
        auto* button = static_cast<ComponentButton*>(made);
        button->SetSize(200, 80);
        button->SetName(AsciiString(isText ? "withCaption" : "withOther"));
        auto* child = static_cast<ComponentVisual*>(manager->CreateByType(isText ? "ComponentText" : "ComponentVisual"));
        ASSERT_NE(child, nullptr);
        child->SetName(AsciiString("BTNTEXT"));
        // A position away from zero, so that the caption being moved to the button's corner is
        // visible: x goes from 5 to 0, while the other child keeps its 5.
        child->SetPosition(Pelvane::Vector3{5, 6, 0});
        button->AddChild(child);
        screen->AddChild(button);
        button->FinishLoading();

        EXPECT_EQ(button->GetCaption(), isText ? child : nullptr);
        // 200 is the button's width taken over by the caption; 100 is the width an unbound visual
        // has by itself.
        const float expected = isText ? 200.0f : 100.0f;
        EXPECT_EQ(child->GetWidth(), expected);
        EXPECT_EQ(child->GetPosition().x, isText ? 0.0f : 5.0f);

        // Bound: the button's changes reach the caption, and the caption's
        // writes land in the button.
        button->SetSize(300, 90);
        static_cast<Vector3Property*>(button->GetPropertyList(UIPT_vector3).Find("origin"))
            ->SetValue(Pelvane::Vector3{10, 20, 0});
        EXPECT_EQ(child->GetWidth(), isText ? 300.0f : 100.0f);
        EXPECT_EQ(child->GetHeight(), isText ? 90.0f : 100.0f);
        EXPECT_EQ(child->GetOrigin().y, isText ? 20.0f : 0.0f);
        // The binding works in both directions: resizing the caption to 50 narrows the button from
        // 300 to 50, while the unbound child leaves it at 300.
        child->SetSize(50, 40);
        EXPECT_EQ(button->GetWidth(), isText ? 50.0f : 300.0f);
    }
}
