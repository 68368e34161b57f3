// Check boxes and radio buttons through the UI input pass: the state
// children, the order of the change events and the veto, drags that leave,
// radio groups, the initial state from a registered variable, and both
// built from a description with the fixtures' state pictures.
#include "ButtonTestSupport.h"
#include "UI/Components/DefinitionCheck.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "UI/Components/Buttons/ComponentButtonRadio.h"
#include "UI/Components/Buttons/ComponentButtonToggle.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Definitions/ComponentDescription.h"

#include <tinyxml.h>

#include <memory>

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Colour;

namespace
{

class ComponentButtonToggleTest : public ButtonFixture
{
protected:
    // A toggle (or radio) at (x, 100), 100 x 100, with its two state
    // children, loaded.
    template <typename T>
    T* Make(const char* type, const char* name, float x, bool checked = false)
    {
        auto* toggle = static_cast<T*>(manager->CreateByType(type));
        EXPECT_NE(toggle, nullptr);
        toggle->SetName(AsciiString(name));
        Place(toggle, x, 100, 100, 100);
        toggle->SetChecked(checked);
        for (const char* childName : {"enabledTexture", "disabledTexture"})
        {
            Component* child = manager->CreateByType("ComponentVisual");
            child->SetName(AsciiString(childName));
            toggle->AddChild(child);
        }
        screen->AddChild(toggle);
        toggle->FinishLoading();
        toggle->onCheckChangedEvent.Register({this, &ComponentButtonToggleTest::Changed});
        toggle->onCheckChangedEventEx.Register({this, &ComponentButtonToggleTest::ChangedEx});
        toggle->onToggleOn.Register({this, &ComponentButtonToggleTest::On});
        toggle->onToggleOff.Register({this, &ComponentButtonToggleTest::Off});
        return toggle;
    }

    ComponentButtonToggle* Toggle(const char* name, float x, bool checked = false)
    {
        return Make<ComponentButtonToggle>("ComponentButtonToggle", name, x, checked);
    }

    ComponentButtonRadio* Radio(const char* name, float x, int32_t group, bool checked = false)
    {
        auto* radio = Make<ComponentButtonRadio>("ComponentButtonRadio", name, x, checked);
        radio->SetGroupId(group);
        return radio;
    }

    static std::string Shown(ComponentButtonToggle* toggle)
    {
        return std::string(toggle->GetEnabledChild()->GetEnabledValue() ? "E" : "-") +
               (toggle->GetDisabledChild()->GetEnabledValue() ? "D" : "-");
    }

    void Changed(bool* value) { events.push_back(std::string("changed ") + (*value ? "1" : "0")); }
    void ChangedEx(ComponentButtonToggle* t, bool previous, bool* value)
    {
        events.push_back(std::string("changedEx ") + t->GetName().CStr() + " " + (previous ? "1" : "0") + ">" +
                         (*value ? "1" : "0"));
        if (veto)
            *value = !*value;
        veto = false;
        if (locked)
            *value = previous;
    }
    void On(ComponentButtonToggle* t) { events.push_back(std::string("on ") + t->GetName().CStr()); }
    void Off(ComponentButtonToggle* t) { events.push_back(std::string("off ") + t->GetName().CStr()); }

    Strings events;
    bool veto = false;
    // Every change is turned back.
    bool locked = false;
};

} // namespace

TEST_F(ComponentButtonToggleTest, TheDefinitionFilesMatchTheConstructors)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentButtonToggle");
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentButtonRadio");
}

TEST_F(ComponentButtonToggleTest, ATapFlipsTheStateChildrenAndRaisesTheEventsInOrder)
{
    ComponentButtonToggle* toggle = Toggle("box", 100, true);
    EXPECT_EQ(toggle->GetComponentType()->GetId(), 14u);
    EXPECT_EQ(Shown(toggle), "E-");
    // The children take the toggle's size.
    EXPECT_EQ(static_cast<ComponentVisual*>(toggle->GetEnabledChild())->GetWidth(), 100.0f);
    toggle->SetSize(60, 40);
    EXPECT_EQ(static_cast<ComponentVisual*>(toggle->GetDisabledChild())->GetHeight(), 40.0f);
    toggle->SetSize(100, 100);

    EXPECT_TRUE(Down(150, 150));
    EXPECT_EQ(toggle->GetColour(), (Colour{127, 127, 127, 255}));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Up(150, 150));
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_EQ(toggle->GetColour(), Colour::White);
    EXPECT_EQ(Shown(toggle), "-D");
    EXPECT_EQ(events, (Strings{"changed 0", "changedEx box 1>0", "off box"}));
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);

    events.clear();
    Tap(150, 150);
    EXPECT_EQ(events, (Strings{"changed 1", "changedEx box 0>1", "on box"}));
    EXPECT_EQ(Shown(toggle), "E-");

    // A state child destroyed later is forgotten, not touched.
    delete toggle->GetEnabledChild();
    EXPECT_EQ(toggle->GetEnabledChild(), nullptr);
    Tap(150, 150);
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_TRUE(toggle->GetDisabledChild()->GetEnabledValue());
}

TEST_F(ComponentButtonToggleTest, ADelegateThatRewritesTheValueVetoesTheChangeAndItsOnOffEvent)
{
    ComponentButtonToggle* toggle = Toggle("box", 100);
    veto = true;
    Tap(150, 150);
    // The change to true is written back to false: that write raises its own
    // events, and the vetoed change raises no "OnToggleOn".
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_EQ(events, (Strings{"changed 1", "changedEx box 0>1", "changed 0", "changedEx box 1>0", "off box"}));
    EXPECT_EQ(Shown(toggle), "-D");

    // A delegate that turns every change back: the change back is not
    // turned back again, so the tap ends with the state it began with.
    events.clear();
    locked = true;
    Tap(150, 150);
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_EQ(events, (Strings{"changed 1", "changedEx box 0>1", "changed 0", "changedEx box 1>0", "off box"}));
}

TEST_F(ComponentButtonToggleTest, AFingerDraggedOffOrADisabledToggleLeavesTheStateAlone)
{
    ComponentButtonToggle* toggle = Toggle("box", 100);
    Down(150, 150);
    Move(600, 150);
    EXPECT_EQ(toggle->GetColour(), Colour::White);
    // Coming back does not press it again; lifting over it does not flip it.
    Move(150, 150);
    EXPECT_FALSE(toggle->IsPressed());
    Up(150, 150);
    EXPECT_FALSE(toggle->IsChecked());
    Down(150, 150);
    Up(600, 150);
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);

    toggle->SetInputEnabled(false);
    EXPECT_FALSE(Tap(150, 150));
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_TRUE(events.empty());
}

TEST_F(ComponentButtonToggleTest, TheRegisteredVariableSetsTheStateAtLoadingAndWhenEnabled)
{
    Pelvane::RegisteredVarHandle<bool> sound(AsciiString("test.soundOn"), true);
    auto* toggle = static_cast<ComponentButtonToggle*>(manager->CreateByType("ComponentButtonToggle"));
    toggle->GetPropertyList(UIPT_string).Find("initStateVar")->FromString("test.soundOn");
    screen->AddChild(toggle);
    toggle->FinishLoading();
    EXPECT_TRUE(toggle->IsChecked());

    // Missing children: the state still changes.
    toggle->SetChecked(false);
    toggle->SetEnabled(false);
    toggle->SetEnabled(true);
    EXPECT_TRUE(toggle->IsChecked());
    EXPECT_TRUE(sound.Get());

    // A name no variable has leaves the state alone.
    toggle->GetPropertyList(UIPT_string).Find("initStateVar")->FromString("test.none");
    toggle->SetChecked(false);
    toggle->SetEnabled(false);
    toggle->SetEnabled(true);
    EXPECT_FALSE(toggle->IsChecked());
}

TEST_F(ComponentButtonToggleTest, CheckingARadioUnchecksTheOthersOfItsGroup)
{
    ComponentButtonRadio* first = Radio("first", 0, 7);
    ComponentButtonRadio* second = Radio("second", 200, 7);
    ComponentButtonRadio* third = Radio("third", 400, 7);
    ComponentButtonRadio* alone = Radio("alone", 600, -1, true);
    EXPECT_EQ(first->GetComponentType()->GetId(), 13u);
    ASSERT_EQ(manager->GetRadioButtonGroup(7).size(), 3u);
    third->SetInputEnabled(false);
    third->SetChecked(true);
    second->SetChecked(true);
    EXPECT_TRUE(third->IsChecked());
    static_cast<ComponentVisual*>(second->GetDisabledChild())->SetColour(Colour::Red);
    events.clear();

    Tap(50, 150);
    EXPECT_TRUE(first->IsChecked());
    EXPECT_FALSE(second->IsChecked());
    // The unusable member keeps its state; the one outside any group too.
    EXPECT_TRUE(third->IsChecked());
    EXPECT_TRUE(alone->IsChecked());
    EXPECT_EQ(static_cast<ComponentVisual*>(second->GetDisabledChild())->GetColour(), Colour::White);
    // The member is unchecked (its "changed" twice) before the tapped radio
    // reports its own change.
    EXPECT_EQ(events, (Strings{"changed 0", "changedEx second 1>0", "off second", "changed 0", "changed 1",
                               "changedEx first 0>1", "on first"}));

    // Tapping the checked radio unchecks it: the group may have none.
    Tap(50, 150);
    EXPECT_FALSE(first->IsChecked());
    // A radio with no group is a plain toggle.
    Tap(650, 150);
    EXPECT_FALSE(alone->IsChecked());

    // A changed group id moves the radio at once; a destroyed one leaves.
    second->SetGroupId(8);
    EXPECT_EQ(manager->GetRadioButtonGroup(7).size(), 2u);
    EXPECT_EQ(manager->GetRadioButtonGroup(8).size(), 1u);
    delete third;
    EXPECT_EQ(manager->GetRadioButtonGroup(7), (std::vector<Component*>{first}));
}

TEST_F(ComponentButtonToggleTest, BuiltFromADescriptionRadiosJoinAtOnceAndTheStatePicturesLoad)
{
    // The fixtures' state pictures.
    auto* fixtures = new Pelvane::NativeFileSystem;
    fixtures->SetRoot(PELVANE_BINARY_DIR "/fixtures", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(fixtures, 0, 3);

    const char tree[] =
        "<component type=\"ComponentVisual\" Id=\"panel\">"
        "<component type=\"ComponentButtonToggle\" Id=\"sound\">"
        "<property name=\"checked\" value=\"True\"/>"
        "<property name=\"width\" value=\"64\"/><property name=\"height\" value=\"48\"/>"
        "<component type=\"ComponentTexture\" Id=\"enabledTexture\">"
        "<property name=\"texture\" value=\"textures/toggle_green.tex\"/></component>"
        "<component type=\"ComponentTexture\" Id=\"disabledTexture\">"
        "<property name=\"texture\" value=\"textures/toggle_red.tex\"/></component>"
        "</component>"
        "<component type=\"ComponentButtonRadio\" Id=\"a\"><property name=\"groupId\" value=\"3\"/></component>"
        "<component type=\"ComponentButtonRadio\" Id=\"b\"><property name=\"groupId\" value=\"3\"/></component>"
        "</component>";
    TiXmlDocument document;
    document.Parse(tree);
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    auto node = std::make_unique<ComponentDescription>();
    ASSERT_EQ(node->ReadXml(document.FirstChildElement(), 0), 1);
    Component* panel = manager->CreateFromDescription(screen, node.get());
    ASSERT_NE(panel, nullptr);

    // Before any update the radios are in their group, in order.
    EXPECT_EQ(manager->GetRadioButtonGroup(3),
              (std::vector<Component*>{panel->FindChild(AsciiString("a")), panel->FindChild(AsciiString("b"))}));

    Settle();
    auto* toggle = static_cast<ComponentButtonToggle*>(panel->FindChild(AsciiString("sound")));
    ASSERT_TRUE(toggle->IsLoaded());
    auto* on = static_cast<ComponentTexture*>(toggle->GetEnabledChild());
    auto* off = static_cast<ComponentTexture*>(toggle->GetDisabledChild());
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(Shown(toggle), "E-");
    EXPECT_EQ(on->GetWidth(), 64.0f);
    EXPECT_EQ(off->GetHeight(), 48.0f);
    // The hidden picture loads once it is shown.
    EXPECT_TRUE(on->GetTextureHandler().HasTexture());
    toggle->SetChecked(false);
    Settle();
    EXPECT_EQ(Shown(toggle), "-D");
    EXPECT_TRUE(off->GetTextureHandler().HasTexture());
}
