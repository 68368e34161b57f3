/*
 * Checks how component definitions are read from XML and how a property's type, default and owner
 * are then found through bases, aliases and nested components. The fixture tests write their
 * definition files first, call Start, and then ask the shared UIManager for a type, which reads
 * the file on that first request. Some files are missing, malformed or refer back to themselves,
 * and a usable definition must still come out. The last test leaves the fixture aside and reads
 * the shipped definitions, so it sets up and shuts down the manager itself.
 */
#include "UI/Definitions/ComponentDefinition.h"

#include "support/LogCapture.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UIDefinitionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KestUI::ComponentDefinition;
using KestUI::PropertyDefinition;
using Pelvane::AsciiString;

namespace
{

class ComponentDefinitionTest : public PelvaneTest::UIDefinitionFixture
{
protected:
    // Must come after Start. The first request for a type reads its file, so a test that expects
    // warnings starts its LogCapture before calling this.
    ComponentDefinition* Definition(const char* type) { return KestUI::UIManager::GetInstance().GetComponentDefinition(type); }

    std::string DefaultText(ComponentDefinition* definition, const char* property)
    {
        const PropertyDefinition* found = definition->FindPropertyDefinition(property, nullptr);
        if (found == nullptr)
            return "<none>";
        AsciiString text;
        found->FormatDefault(text);
        return text.CStr();
    }
};

// The type name is lower-cased before the path is built, so both spellings reach the one file
// written here. The property lookup ignores case as well: "TEXT" finds "text".
TEST_F(ComponentDefinitionTest, FileIsTheTypeNameLowerCasedUnderTheComponentsFolderInAnyCase)
{
    WriteDefinition("componentbutton",
                    "<componentDefinition><propertyDefinition name=\"text\" type=\"string\" default=\"Go\"/>"
                    "</componentDefinition>");
    Start();
    for (const char* type : {"ComponentButton", "componentBUTTON"})
    {
        ComponentDefinition* definition = Definition(type);
        EXPECT_EQ(std::string(definition->GetFilePath().CStr()), "ui/components/componentbutton.xml") << type;
        EXPECT_TRUE(definition->IsLoaded());
        EXPECT_EQ(DefaultText(definition, "TEXT"), "Go") << type;
    }
}

// The name "Id" is refused whatever its case. Type names are matched with case, so "Float" is
// unknown, while "float" and "UIPT_float" both work. A missing type or name drops the property,
// which leaves "b" and "c".
TEST_F(ComponentDefinitionTest, PropertyDefinitionsWithoutUsableNameOrTypeAreSkipped)
{
    WriteDefinition("kind", "<componentDefinition>"
                            "<propertyDefinition name=\"Id\" type=\"string\"/>"
                            "<propertyDefinition name=\"iD\" type=\"string\"/>"
                            "<propertyDefinition name=\"a\" type=\"Float\"/>"
                            "<propertyDefinition name=\"b\" type=\"float\"/>"
                            "<propertyDefinition name=\"c\" type=\"UIPT_float\"/>"
                            "<propertyDefinition name=\"d\"/>"
                            "<propertyDefinition type=\"int\"/>"
                            "<propertyAlias propertyName=\"b\"/>"
                            "<propertyAlias propertyName=\"b\" target=\"x.y\"/>"
                            "</componentDefinition>");
    Start();
    ComponentDefinition* definition = Definition("Kind");
    std::vector<std::string> names;
    for (const PropertyDefinition* property : definition->GetPropertyDefinitions())
        names.push_back(property->GetName().CStr());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(definition->GetPropertyType("B"), KestUI::UIPT_float);
    EXPECT_EQ(definition->GetPropertyType("a"), KestUI::UIPT_Invalid);
    EXPECT_EQ(definition->GetPropertyType("id"), KestUI::UIPT_Invalid);
    // The alias without a target is dropped. The other is split at the dot into the path "x" to
    // the component and the property "y" on it; neither has to exist when the file is read.
    ASSERT_EQ(definition->GetPropertyAliases().size(), 1u);
    EXPECT_EQ(std::string(definition->GetPropertyAliases()[0].target.path.CStr()), "x");
    EXPECT_EQ(std::string(definition->GetPropertyAliases()[0].target.property.CStr()), "y");
}

// An item list limits the default, and the match is made on the written text and not the number:
// "3" is not among "1.0" and "3.0", so "f3" falls to the first item, 1, while "3.0" is found. Case
// is ignored, and "Left" keeps its own spelling rather than the item's. Without a default
// attribute the first item counts as one, as for "flag". "Z" is no known font, so "font" takes the
// project's default, B.
TEST_F(ComponentDefinitionTest, DefaultsAgainstItemsCompareTexts)
{
    config.fonts = {"A", "B"};
    config.defaultFont = "B";
    WriteDefinition("kind",
                    "<componentDefinition>"
                    "<propertyDefinition name=\"f3\" type=\"float\" default=\"3\"><item>1.0</item><item>3.0</item>"
                    "</propertyDefinition>"
                    "<propertyDefinition name=\"f30\" type=\"float\" default=\"3.0\"><item>1.0</item><item>3.0</item>"
                    "</propertyDefinition>"
                    "<propertyDefinition name=\"align\" type=\"string\" default=\"Left\"><item>left</item>"
                    "<item>right</item></propertyDefinition>"
                    "<propertyDefinition name=\"flag\" type=\"bool\"><item>True</item><item>False</item>"
                    "</propertyDefinition>"
                    "<propertyDefinition name=\"plain\" type=\"int\" default=\"7\"/>"
                    "<propertyDefinition name=\"none\" type=\"int\"/>"
                    "<propertyDefinition name=\"font\" type=\"string\" default=\"Z\" dropDownSource=\"FontNames\">"
                    "<item>C</item></propertyDefinition>"
                    "</componentDefinition>");
    Start();
    ComponentDefinition* definition = Definition("Kind");
    const struct
    {
        const char* property;
        const char* defaultText;
        bool hasDefault;
    } cases[] = {
        {"f3", "1", true},        {"f30", "3", true},    {"align", "Left", true}, {"flag", "True", true},
        {"plain", "7", true},     {"none", "0", false},  {"font", "B", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DefaultText(definition, c.property), c.defaultText) << c.property;
        EXPECT_EQ(definition->FindPropertyDefinition(c.property, nullptr)->HasDefault(), c.hasDefault) << c.property;
    }
    const auto* font = definition->FindTypedPropertyDefinition<AsciiString>("font", nullptr);
    ASSERT_NE(font, nullptr);
    std::vector<std::string> items;
    for (const AsciiString& item : font->GetItems())
        items.push_back(item.CStr());
    EXPECT_EQ(items, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(definition->FindTypedPropertyDefinition<float>("font", nullptr), nullptr);
}

// With no default in the file or the project, the first font is taken. The source name is matched
// without case: "fontnames" works like "FontNames".
TEST_F(ComponentDefinitionTest, FontNamesWithoutProjectDefaultTakeTheFirstFont)
{
    config.fonts = {"A", "B"};
    WriteDefinition("kind", "<componentDefinition><propertyDefinition name=\"font\" type=\"string\" "
                            "dropDownSource=\"fontnames\"/></componentDefinition>");
    Start();
    EXPECT_EQ(DefaultText(Definition("Kind"), "font"), "A");
}

// "caption" has no default of its own and takes "hello" by following its alias to the nested
// label's definition. "loose" names no component and "wrongType" asks a string for an int, so both
// end with the type's empty value and found false.
TEST_F(ComponentDefinitionTest, AliasDefaultComesFromTheNestedComponentsDefinition)
{
    WriteDefinition("label", "<componentDefinition><propertyDefinition name=\"text\" type=\"string\" "
                             "default=\"hello\"/></componentDefinition>");
    WriteDefinition("panel", "<componentDefinition>"
                             "<propertyDefinition name=\"caption\" type=\"string\"><alias target=\"label.text\"/>"
                             "</propertyDefinition>"
                             "<propertyDefinition name=\"loose\" type=\"string\"><alias target=\"text\"/>"
                             "</propertyDefinition>"
                             "<propertyDefinition name=\"wrongType\" type=\"int\"><alias target=\"label.text\"/>"
                             "</propertyDefinition>"
                             "<component type=\"Label\" Id=\"label\"/>"
                             "</componentDefinition>");
    Start();
    ComponentDefinition* panel = Definition("Panel");
    bool found = false;
    EXPECT_EQ(std::string(panel->GetDefault<AsciiString>("caption", &found)->CStr()), "hello");
    EXPECT_TRUE(found);
    EXPECT_EQ(std::string(panel->GetDefault<AsciiString>("loose", &found)->CStr()), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(*panel->GetDefault<int32_t>("wrongType", &found), 0);
    EXPECT_FALSE(found);
    // Even for an unknown property GetDefault returns a pointer to an empty value and not null, so
    // a caller tells a real default by found alone.
    EXPECT_EQ(*panel->GetDefault<int32_t>("missing", &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(panel->FindNestedDefinition("LABEL"), Definition("Label"));
}

// The lookup goes from the definition to its base and stops at the first name that matches without
// case, so "Size" with 2 hides the base's "size" with 1, while "shared" is found in the base.
TEST_F(ComponentDefinitionTest, DerivedDefinitionIsFoundBeforeItsBase)
{
    WriteDefinition("base", "<componentDefinition>"
                            "<propertyDefinition name=\"size\" type=\"float\" default=\"1\"/>"
                            "<propertyDefinition name=\"shared\" type=\"int\" default=\"5\"/>"
                            "<propertyAlias propertyName=\"size\" target=\"inner.width\"/>"
                            "<component type=\"Leaf\" Id=\"inner\"/>"
                            "</componentDefinition>");
    WriteDefinition("derived", "<componentDefinition baseDefinition=\"Base\">"
                               "<propertyDefinition name=\"Size\" type=\"float\" default=\"2\"/>"
                               "<propertyDefinition name=\"own\" type=\"bool\"/>"
                               "<propertyAlias propertyName=\"own\" target=\"x.visible\"/>"
                               "</componentDefinition>");
    Start();
    ComponentDefinition* derived = Definition("Derived");
    ComponentDefinition* base = Definition("Base");
    ASSERT_EQ(derived->GetBase(), base);

    ComponentDefinition* owner = nullptr;
    EXPECT_EQ(derived->FindPropertyDefinition("size", &owner)->GetName(), AsciiString("Size"));
    EXPECT_EQ(owner, derived);
    EXPECT_EQ(*derived->GetDefault<float>("size", nullptr), 2.0f);
    EXPECT_EQ(*derived->GetDefault<int32_t>("shared", nullptr), 5);
    derived->FindPropertyDefinition("shared", &owner);
    EXPECT_EQ(owner, base);
    EXPECT_EQ(derived->FindNestedDefinition("inner"), Definition("Leaf"));

    // The chain from the definition's last property to its first, then the
    // base's the same way.
    std::vector<std::string> walk;
    // The cursor hides nothing: the base's "size" is visited though "Size" has taken its place for
    // lookups. Code that applies values in this order therefore lets the base have the last word.
    for (KestUI::PropertyDefinitionCursor cursor(derived); !cursor.AtEnd(); cursor.Advance())
        walk.push_back(cursor.GetProperty()->GetName().CStr());
    EXPECT_EQ(walk, (std::vector<std::string>{"own", "Size", "shared", "size"}));

    std::vector<const KestUI::PropertyAlias*> aliases;
    derived->CollectPropertyAliases(aliases);
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_EQ(aliases[0]->propertyName, AsciiString("own"));
    EXPECT_EQ(aliases[1]->propertyName, AsciiString("size"));
}

// GetNestedComponents lists the direct children, so "deep" is not counted, yet the built-in mark
// reaches down to it. Inside editorPrefabs the "other" element is ignored, and the prefab is kept
// apart: not built in and not found by FindNestedDefinition.
TEST_F(ComponentDefinitionTest, NestedComponentsAreBuiltInAndPrefabsAreNot)
{
    WriteDefinition("leaf", "<componentDefinition/>");
    WriteDefinition("kind", "<componentDefinition>"
                            "<component type=\"Leaf\" Id=\"one\"><component type=\"Leaf\" Id=\"deep\"/></component>"
                            "<editorPrefabs><component type=\"Leaf\" Id=\"prefab\"/><other/></editorPrefabs>"
                            "<component type=\"Leaf\" Id=\"two\"/>"
                            "</componentDefinition>");
    Start();
    ComponentDefinition* kind = Definition("Kind");
    ASSERT_EQ(kind->GetNestedComponents().size(), 2u);
    EXPECT_EQ(kind->GetNestedComponents()[0]->GetName(), AsciiString("one"));
    EXPECT_TRUE(kind->GetNestedComponents()[0]->IsBuiltIn());
    EXPECT_TRUE(kind->GetNestedComponents()[0]->GetFirstChild()->IsBuiltIn());
    EXPECT_EQ(kind->GetNestedComponents()[1]->GetName(), AsciiString("two"));
    ASSERT_EQ(kind->GetEditorPrefabs().size(), 1u);
    EXPECT_EQ(kind->GetEditorPrefabs()[0]->GetName(), AsciiString("prefab"));
    EXPECT_FALSE(kind->GetEditorPrefabs()[0]->IsBuiltIn());
    EXPECT_EQ(kind->FindNestedDefinition("one.deep"), Definition("Leaf"));
    EXPECT_EQ(kind->FindNestedDefinition("prefab"), nullptr);
}

// A file that is absent, has another root element or ends in mid-element gives the same result: a
// definition that is marked loaded and has no properties and no base, so callers get an object and
// not null.
TEST_F(ComponentDefinitionTest, MissingOrForeignFilesLeaveAnEmptyLoadedDefinition)
{
    WriteDefinition("foreign", "<notADefinition><propertyDefinition name=\"a\" type=\"int\"/></notADefinition>");
    WriteDefinition("broken", "<componentDefinition><propertyDefinition name=\"a\" type=\"int\"");
    Start();
    PelvaneTest::LogCapture log;
    for (const char* type : {"Missing", "Foreign", "Broken"})
    {
        ComponentDefinition* definition = Definition(type);
        EXPECT_TRUE(definition->IsLoaded()) << type;
        EXPECT_TRUE(definition->GetPropertyDefinitions().empty()) << type;
        EXPECT_EQ(definition->GetBase(), nullptr) << type;
    }
}

// A definition is marked before its file is read, so a base chain that comes
// back to a type ends at the mark: the link that would close the cycle is
// not set, and the refusal is logged.
TEST_F(ComponentDefinitionTest, BaseChainsThatComeBackAreCut)
{
    WriteDefinition("self", "<componentDefinition baseDefinition=\"Self\"/>");
    // Asking for First reads Second, which reads Third, whose base First exists already but has no
    // base yet, so that link is accepted. Second then gets Third, and First is refused Second,
    // because that would close the ring. The chain ends up as Second, Third, First.
    WriteDefinition("first", "<componentDefinition baseDefinition=\"Second\"/>");
    WriteDefinition("second", "<componentDefinition baseDefinition=\"Third\"/>");
    WriteDefinition("third", "<componentDefinition baseDefinition=\"First\">"
                             "<propertyDefinition name=\"p\" type=\"int\" default=\"3\"/></componentDefinition>");
    Start();
    PelvaneTest::LogCapture log;
    EXPECT_EQ(Definition("Self")->GetBase(), nullptr);
    EXPECT_TRUE(log.Contains("self.xml", Pelvane::LogLevel::Warning));

    ComponentDefinition* first = Definition("First");
    EXPECT_TRUE(log.Contains("leads back", Pelvane::LogLevel::Warning));
    // The limit of 10 ends the walk even if the bases did form a ring, so a failure is reported
    // and does not hang the test.
    int links = 0;
    for (const ComponentDefinition* d = first; d != nullptr && links < 10; d = d->GetBase())
        ++links;
    EXPECT_LT(links, 10);
    EXPECT_EQ(first->GetBase(), nullptr);
    EXPECT_EQ(Definition("Third")->GetBase(), first);
    EXPECT_EQ(*Definition("Second")->GetDefault<int32_t>("p", nullptr), 3);
    // SetBase makes the same check when called directly: First can already be reached from Second
    // through Third.
    EXPECT_FALSE(Definition("First")->SetBase(Definition("Second")));
}

// A built-in child whose type leads back to the type being read would make
// every instance build itself again; it is refused with a log, and the
// defaults that would follow aliases round it end.
TEST_F(ComponentDefinitionTest, NestedComponentsThatComeBackAreRefused)
{
    // The same type is accepted as an editor prefab, which is not built in and so causes no
    // endless building.
    WriteDefinition("box", "<componentDefinition>"
                           "<component type=\"Box\" Id=\"again\"/>"
                           "<component type=\"Leaf\" Id=\"fine\"/>"
                           "<editorPrefabs><component type=\"Box\" Id=\"prefab\"/></editorPrefabs>"
                           "</componentDefinition>");
    WriteDefinition("outer", "<componentDefinition>"
                             "<propertyDefinition name=\"p\" type=\"string\"><alias target=\"inner.q\"/>"
                             "</propertyDefinition>"
                             "<component type=\"Inner\" Id=\"inner\"/></componentDefinition>");
    WriteDefinition("inner", "<componentDefinition>"
                             "<propertyDefinition name=\"q\" type=\"string\"><alias target=\"back.p\"/>"
                             "</propertyDefinition>"
                             "<component type=\"Leaf\" Id=\"holder\"><component type=\"Outer\" Id=\"back\"/></component>"
                             "</componentDefinition>");
    Start();
    PelvaneTest::LogCapture log;
    ComponentDefinition* box = Definition("Box");
    ASSERT_EQ(box->GetNestedComponents().size(), 1u);
    EXPECT_EQ(box->GetNestedComponents()[0]->GetName(), AsciiString("fine"));
    EXPECT_EQ(box->GetEditorPrefabs().size(), 1u);
    EXPECT_TRUE(log.Contains("box.xml:1", Pelvane::LogLevel::Warning));

    // Outer is asked for first and is still being read when Inner is reached, so the refusal falls
    // on Inner's side. The Outer sits one level down, inside "holder", and the whole of "holder"
    // goes with it, while Outer keeps its "inner".
    ComponentDefinition* outer = Definition("Outer");
    ComponentDefinition* inner = Definition("Inner");
    ASSERT_EQ(outer->GetNestedComponents().size(), 1u);
    ASSERT_EQ(inner->GetNestedComponents().size(), 0u);
    // Starts as true so that the false below must have been written by GetDefault. The default of
    // "p" goes to "q" of "inner", whose alias names "back"; that component was refused, so the
    // search ends with an empty string.
    bool found = true;
    EXPECT_EQ(std::string(outer->GetDefault<AsciiString>("p", &found)->CStr()), "");
    EXPECT_FALSE(found);
}

// The shipped definitions: ComponentQuad extends ComponentVisual extends
// Component, and the root type takes input by default.
TEST(ShippedComponentDefinitionsTest, ChainFromQuadToComponentWithInputOn)
{
    auto* data = new Pelvane::NativeFileSystem();
    data->SetRoot(PELVANE_BINARY_DIR "/data", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    KestUI::UIProjectConfig config;
    config.rootPath = "ui";
    config.createsSimple2D = false;
    config.loadsDefaultTextures = false;
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    // The manager is shared by the whole program, so what an earlier test left in it is cleared
    // before Init starts it with this configuration.
    manager.Shutdown();
    manager.Init(config, "~base");

    ComponentDefinition* quad = manager.GetComponentDefinition("ComponentQuad");
    ComponentDefinition* visual = manager.GetComponentDefinition("ComponentVisual");
    ComponentDefinition* component = manager.GetComponentDefinition("Component");
    EXPECT_EQ(quad->GetBase(), visual);
    EXPECT_EQ(visual->GetBase(), component);
    ComponentDefinition* owner = nullptr;
    bool found = false;
    EXPECT_TRUE(*quad->GetDefault<bool>("inputEnabled", &found));
    EXPECT_TRUE(found);
    quad->FindPropertyDefinition("inputEnabled", &owner);
    EXPECT_EQ(owner, component);
    EXPECT_EQ(quad->GetPropertyType("colour"), KestUI::UIPT_colour);
    EXPECT_EQ(*quad->GetDefault<float>("width", nullptr), 100.0f);
    EXPECT_TRUE(*quad->GetDefault<bool>("clipsChildren", nullptr));

    // The manager goes down before the file system it reads from is unmounted, the reverse of the
    // order in which they were set up.
    manager.Shutdown();
    Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
}

} // namespace
