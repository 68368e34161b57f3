// Definitions and descriptions applied to components, aliases, cloning and
// the loaded values, with definition files written by each test.
#include "UI/ComponentBase/Component.h"

#include "support/LogCapture.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Definitions/SkuPropertyValue.h"
#include "UIDefinitionFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using KestUI::Component;
using KestUI::ComponentDescription;
using KestUI::UIManager;
using Pelvane::AsciiString;

namespace
{

// A "label" with a string "text", and a "Button" that carries one and
// aliases its own "text" onto it.
const char kLabel[] = "<componentDefinition baseDefinition=\"Component\">"
                      "<propertyDefinition name=\"text\" type=\"string\" default=\"label\"/>"
                      "<propertyDefinition name=\"size\" type=\"float\" default=\"1\"/>"
                      "</componentDefinition>";
const char kButton[] = "<componentDefinition baseDefinition=\"Component\">"
                       "<propertyDefinition name=\"text\" type=\"string\" default=\"press\"/>"
                       "<propertyDefinition name=\"tint\" type=\"colour\" default=\"1,2,3,4\"/>"
                       "<propertyAlias propertyName=\"text\" target=\"label.text\"/>"
                       "<component type=\"Label\" Id=\"label\"/>"
                       "</componentDefinition>";

class ComponentApplyTest : public PelvaneTest::UIDefinitionFixture
{
protected:
    void SetUp() override
    {
        UIDefinitionFixture::SetUp();
        WriteDefinition("label", kLabel);
        WriteDefinition("button", kButton);
    }

    // A description node read from XML; its definitions load on reading.
    static std::unique_ptr<ComponentDescription> ReadNode(const char* text)
    {
        auto node = std::make_unique<ComponentDescription>();
        TiXmlDocument document;
        EXPECT_EQ(node->ReadXml(Parse(document, text), 0), 1);
        return node;
    }

    template <typename T>
    static T Value(const Component* component, const char* name)
    {
        const KestUI::ComponentProperty* property = component->GetPropertyList(KestUI::UIValueTraits<T>::kTypeId)
                                                        .Find(name);
        EXPECT_NE(property, nullptr) << name;
        return property != nullptr ? static_cast<const KestUI::TypedComponentProperty<T>*>(property)->GetValue()
                                   : T{};
    }

    template <typename T>
    static void Set(Component* component, const char* name, const T& value)
    {
        auto* property = static_cast<KestUI::TypedComponentProperty<T>*>(
            component->GetPropertyList(KestUI::UIValueTraits<T>::kTypeId).Find(name));
        ASSERT_NE(property, nullptr) << name;
        property->SetValue(value);
    }
};

// Records the name of each component whose property changed.
std::vector<std::string>& Changes()
{
    static std::vector<std::string> changes;
    return changes;
}

void RecordChange(Component* component, KestUI::ComponentProperty*, bool&)
{
    Changes().push_back(component->GetName().CStr());
}

void IgnoreTouch(Component*, const Pelvane::Vector2&, bool&)
{
}

TEST_F(ComponentApplyTest, TheBaseDefaultIsAppliedLast)
{
    WriteDefinition("tinted", "<componentDefinition baseDefinition=\"Component\">"
                              "<propertyDefinition name=\"tint\" type=\"colour\" default=\"255,255,255,255\"/>"
                              "<propertyDefinition name=\"only\" type=\"int\" default=\"7\"/>"
                              "</componentDefinition>");
    WriteDefinition("redtinted", "<componentDefinition baseDefinition=\"Tinted\">"
                                 "<propertyDefinition name=\"tint\" type=\"colour\" default=\"255,0,0,255\"/>"
                                 "<propertyDefinition name=\"mine\" type=\"int\" default=\"3\"/>"
                                 "</componentDefinition>");
    UIManager& manager = Start();
    std::unique_ptr<Component> red(manager.CreateByType("RedTinted"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(Value<Pelvane::Colour>(red.get(), "tint"), Pelvane::Colour::White);
    EXPECT_EQ(Value<int32_t>(red.get(), "only"), 7);
    EXPECT_EQ(Value<int32_t>(red.get(), "mine"), 3);
    EXPECT_EQ(red->GetDefinition(), manager.FindComponentDefinition("RedTinted"));
    // The definitions' defaults become the reset values.
    Set<int32_t>(red.get(), "mine", 9);
    red->RestoreResetValues();
    EXPECT_EQ(Value<int32_t>(red.get(), "mine"), 3);
}

// The prefab's "text" drives its label's: the alias default reaches the
// label, and a change is seen by the prefab first, then by the label.
TEST_F(ComponentApplyTest, AnAliasedPrefabPropertyDrivesItsChildAndNotifiesItAfterThePrefab)
{
    UIManager& manager = Start();
    Component* button = manager.CreateByType("Button");
    ASSERT_NE(button, nullptr);
    button->SetName("Button");
    manager.GetRoot()->AddChild(button);
    button->FinishLoading();
    Component* label = button->FindChild("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(button->GetChildCount(), 1u);
    EXPECT_EQ(Value<AsciiString>(label, "text"), AsciiString("press"));

    Changes().clear();
    button->onPropertyChangedEvent.Register(&RecordChange);
    label->onPropertyChangedEvent.Register(&RecordChange);
    Set<AsciiString>(button, "text", AsciiString("go"));
    EXPECT_EQ(Value<AsciiString>(label, "text"), AsciiString("go"));
    EXPECT_EQ(Changes(), (std::vector<std::string>{"Button", "label"}));

    // Another button's label follows its own button only.
    Component* other = manager.CreateByType("Button");
    manager.GetRoot()->AddChild(other);
    Set<AsciiString>(other, "text", AsciiString("other"));
    EXPECT_EQ(Value<AsciiString>(label, "text"), AsciiString("go"));
    EXPECT_EQ(Value<AsciiString>(other->FindChild("label"), "text"), AsciiString("other"));
}

// An alias may name an ancestor ("^", "parent"); one that would bind the
// ancestor's property into a cycle is refused and the values stay usable.
TEST_F(ComponentApplyTest, AnAliasOntoAnAncestorBindsUnlessItClosesACycle)
{
    WriteDefinition("inner", "<componentDefinition baseDefinition=\"Component\">"
                             "<propertyDefinition name=\"caption\" type=\"string\" default=\"in\"/>"
                             "<propertyAlias propertyName=\"caption\" target=\"^.title\"/>"
                             "<propertyAlias propertyName=\"caption\" target=\"this.title\"/>"
                             "</componentDefinition>");
    WriteDefinition("plainouter", "<componentDefinition baseDefinition=\"Component\">"
                                  "<propertyDefinition name=\"title\" type=\"string\" default=\"out\"/>"
                                  "<component type=\"Inner\" Id=\"inner\"/>"
                                  "</componentDefinition>");
    WriteDefinition("outer", "<componentDefinition baseDefinition=\"Component\">"
                             "<propertyDefinition name=\"title\" type=\"string\" default=\"out\">"
                             "<alias target=\"inner.caption\"/></propertyDefinition>"
                             "<component type=\"Inner\" Id=\"inner\"/>"
                             "</componentDefinition>");
    UIManager& manager = Start();

    // Attached, the inner's alias reaches its parent's "title" (and the pair
    // starts with the parent's value).
    Component* plain = manager.CreateByType("PlainOuter");
    manager.GetRoot()->AddChild(plain);
    Component* inner = plain->FindChild("inner");
    ASSERT_NE(inner, nullptr);
    inner->ApplyAliases(false);
    EXPECT_EQ(Value<AsciiString>(inner, "caption"), AsciiString("out"));
    EXPECT_TRUE(plain->FindProperty("title")->IsBound());
    Set<AsciiString>(inner, "caption", AsciiString("moved"));
    EXPECT_EQ(Value<AsciiString>(plain, "title"), AsciiString("moved"));

    // Here the outer's "title" already drives the inner's "caption".
    Component* outer = manager.CreateByType("Outer");
    manager.GetRoot()->AddChild(outer);
    inner = outer->FindChild("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Value<AsciiString>(inner, "caption"), AsciiString("out"));
    {
        PelvaneTest::LogCapture log;
        inner->ApplyAliases(true);
        EXPECT_TRUE(log.Contains("cycle", Pelvane::LogLevel::Error));
    }
    EXPECT_FALSE(outer->FindProperty("title")->IsBound());
    Set<AsciiString>(outer, "title", AsciiString("next"));
    EXPECT_EQ(Value<AsciiString>(inner, "caption"), AsciiString("next"));
    EXPECT_EQ(Value<AsciiString>(outer, "title"), AsciiString("next"));
}

// Values for the current SKU (or its fallbacks), definition defaults only
// when asked, unknown names and foreign events skipped, animations kept
// per current SKU, event calls appended.
TEST_F(ComponentApplyTest, ADescriptionAppliesTheCurrentSkusValuesEventsAndAnimations)
{
    const char* const text = "<component type=\"Label\" Id=\"l\">"
                         "<property name=\"text\" value=\"base\"><skuval sku=\"~iPad\" value=\"pad\"/></property>"
                         "<property name=\"size\"><skuval sku=\"~phone\" value=\"5\"/></property>"
                         "<skuAnims name=\"pulse\"><sku name=\"~base\" loop=\"3\"/></skuAnims>"
                         "<skuAnims name=\"phoneOnly\"><sku name=\"~phone\" loop=\"2\"/></skuAnims>"
                         "<event name=\"onTouchDownEvent\"><command name=\"A\"/><command name=\"B\"/></event>"
                         "<event name=\"NoSuchEvent\"><command name=\"C\"/></event>"
                         "</component>";
    UIManager& manager = Start("~phone");
    auto node = ReadNode(text);
    // A stored value for a name the component does not know.
    auto unknown = std::make_unique<KestUI::TypedSkuPropertyValue<int32_t>>(AsciiString("unknown"));
    unknown->ParseSkuValue(manager.GetCurrentSku(), "4");
    node->GetPropertyValues().Set(std::move(unknown));

    std::unique_ptr<Component> label(manager.CreateByType("Label"));
    label->SetDescription(node.get());
    label->ApplyDescription(false, true);
    EXPECT_EQ(Value<AsciiString>(label.get(), "text"), AsciiString("pad")); // ~phone falls back to ~iPad
    EXPECT_EQ(Value<float>(label.get(), "size"), 5.0f);
    EXPECT_EQ(label->FindProperty("unknown"), nullptr);
    ASSERT_EQ(label->onTouchDownEvent.GetCallCount(), 2u);
    EXPECT_EQ(label->onTouchDownEvent.GetCall(1).GetName(), AsciiString("B"));
    ASSERT_NE(label->FindAnimationDefinition("phoneOnly"), nullptr);
    ASSERT_NE(label->FindAnimationDefinition("pulse"), nullptr); // through the fallbacks
    EXPECT_EQ(label->FindAnimationDefinition("pulse")->loops, 3);
    label->SetDescription(nullptr);

    // Under "~iPad" the "size" stored for "~phone" is not there: kept, or
    // the definition's default when asked for, and events only when asked.
    label.reset();
    node.reset();
    Start("~iPad");
    node = ReadNode(text);
    std::unique_ptr<Component> pad(manager.CreateByType("Label"));
    Set<float>(pad.get(), "size", 8.0f);
    pad->SetDescription(node.get());
    pad->ApplyDescription(false, false);
    EXPECT_EQ(Value<float>(pad.get(), "size"), 8.0f);
    EXPECT_EQ(pad->FindAnimationDefinition("phoneOnly"), nullptr);
    pad->ApplyDescription(true, false);
    EXPECT_EQ(Value<float>(pad.get(), "size"), 1.0f);
    EXPECT_EQ(pad->onTouchDownEvent.GetCallCount(), 0u);
    pad->SetDescription(nullptr);
}

// A stored int for a property the definition declares float goes to the int
// list under that name; the float property keeps its value.
TEST_F(ComponentApplyTest, AnIntValueForAFloatPropertyIsAddedToTheIntList)
{
    UIManager& manager = Start();
    ComponentDescription node;
    auto size = std::make_unique<KestUI::TypedSkuPropertyValue<int32_t>>(AsciiString("size"));
    size->ParseSkuValue(manager.GetCurrentSku(), "3");
    node.GetPropertyValues().Set(std::move(size));
    std::unique_ptr<Component> label(manager.CreateByType("Label"));
    label->SetDescription(&node);
    label->ApplyDescription(false, false);
    label->SetDescription(nullptr);
    EXPECT_EQ(Value<int32_t>(label.get(), "size"), 3);
    EXPECT_EQ(Value<float>(label.get(), "size"), 1.0f);
    // By name, the property is the one of the declared type.
    EXPECT_EQ(label->GetPropertyType("size"), KestUI::UIValueTraits<float>::kTypeId);
    EXPECT_EQ(label->FindProperty("size"), label->GetPropertyList(KestUI::UIValueTraits<float>::kTypeId).Find("size"));
}

TEST_F(ComponentApplyTest, LoadedValuesComeFromTheNodeOrAsEmptyValuesOfTheDefinition)
{
    UIManager& manager = Start();
    std::unique_ptr<Component> label(manager.CreateByType("Label"));
    KestUI::PropertyValueMap values;
    // No node: false, although the definition has a default.
    EXPECT_FALSE(label->GetLoadedPropertyValue("text", values));
    EXPECT_TRUE(values.IsEmpty());

    auto node = ReadNode("<component type=\"Label\"><property name=\"text\" value=\"stored\"/></component>");
    label->SetDescription(node.get());
    EXPECT_TRUE(label->GetLoadedPropertyValue("text", values));
    EXPECT_TRUE(label->GetLoadedPropertyValue("size", values));
    EXPECT_FALSE(label->GetLoadedPropertyValue("missing", values));
    label->SetDescription(nullptr);

    ASSERT_EQ(values.Size(), 2u);
    AsciiString text;
    values.Find("text")->FormatForSku(text, manager.GetPrimarySku());
    EXPECT_EQ(text, AsciiString("stored"));
    const KestUI::SkuPropertyValue* size = values.Find("size");
    EXPECT_EQ(size->GetType(), KestUI::UIValueTraits<float>::kTypeId);
    EXPECT_TRUE(size->HasNoSkuValues());
}

// A component whose class makes a child "label" itself.
class Framed : public Component
{
public:
    Framed()
    {
        auto* label = new Component();
        label->SetName("label");
        AddChild(label);
    }
};

// A clone carries values, subtree, event calls and animation definitions,
// binds its aliases to its own children and takes no delegates; a child the
// clone's class made already receives the prototype's child of that name.
TEST_F(ComponentApplyTest, ACloneCarriesValuesSubtreeScriptsAndMergesChildrenOfOneName)
{
    WriteDefinition("framed", "<componentDefinition baseDefinition=\"Component\">"
                              "<component type=\"Label\" Id=\"label\"><property name=\"text\" value=\"nested\"/>"
                              "</component></componentDefinition>");
    UIManager& manager = Start();
    static KestUI::ComponentCreatorOf<Framed> framedCreator("Framed");
    manager.RegisterComponentType("Framed", &framedCreator);

    // The prototype holds two children named "label"; the clone one.
    std::unique_ptr<Component> framed(manager.CreateByType("Framed"));
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(manager.FindPrototype("Framed")->GetChildCount(), 2u);
    ASSERT_EQ(framed->GetChildCount(), 1u);
    EXPECT_EQ(Value<AsciiString>(framed->GetChildAt(0), "text"), AsciiString("nested"));

    std::unique_ptr<Component> button(manager.CreateByType("Button"));
    Set<AsciiString>(button.get(), "text", AsciiString("mine"));
    Set<Pelvane::Colour>(button.get(), "tint", Pelvane::Colour::Red);
    button->SetName("Original");
    auto node = ReadNode("<component type=\"Button\"><animation name=\"spin\" loop=\"4\"/>"
                         "<event name=\"OnTouchUpEvent\"><command name=\"Go\"/></event></component>");
    button->SetDescription(node.get());
    button->ApplyDescription(false, true);
    button->SetDescription(nullptr);
    button->onTouchUpEvent.Register(&IgnoreTouch);

    std::unique_ptr<Component> copy(button->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), AsciiString("Original"));
    EXPECT_EQ(Value<Pelvane::Colour>(copy.get(), "tint"), Pelvane::Colour::Red);
    EXPECT_EQ(copy->onTouchUpEvent.GetCallCount(), 1u);
    EXPECT_EQ(copy->onTouchUpEvent.GetDelegateCount(), 0);
    ASSERT_NE(copy->FindAnimationDefinition("spin"), nullptr);
    EXPECT_EQ(copy->FindAnimationDefinition("spin")->loops, 4);
    EXPECT_FALSE(copy->IsLoaded());
    ASSERT_EQ(copy->GetChildCount(), 1u);
    Component* label = copy->FindChild("label");
    EXPECT_EQ(Value<AsciiString>(label, "text"), AsciiString("mine"));
    Set<AsciiString>(copy.get(), "text", AsciiString("copy"));
    EXPECT_EQ(Value<AsciiString>(label, "text"), AsciiString("copy"));
    EXPECT_EQ(Value<AsciiString>(button->FindChild("label"), "text"), AsciiString("mine"));
}

} // namespace
