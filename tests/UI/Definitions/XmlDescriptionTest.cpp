/*
 * Reads small XML texts into ComponentDescription nodes and checks the tree that results: types,
 * names and versions, per-SKU property values, events with their commands, and animations. The
 * fixture writes one component definition and starts the manager before each test, because the
 * reader checks property names, types and items against that definition. Read parses a text into a
 * new node, and Value and Commands then turn parts of the node into plain strings that are easy to
 * compare. Where elements are skipped or replaced, the tests also check that what follows them is
 * still read.
 */
#include "UI/Definitions/ComponentDescription.h"

#include "UI/Definitions/ComponentDefinition.h"
#include "UIDefinitionFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using KestUI::ComponentDescription;
using KestUI::UIAnimationDefinition;
using Pelvane::AsciiString;

namespace
{

// A type "Widget" with a float "size", a string "align" with the items left
// and right, a colour "tint" and a bool "shown".
const char kWidgetDefinition[] = "<componentDefinition>"
                                 "<propertyDefinition name=\"size\" type=\"float\" default=\"1\"/>"
                                 "<propertyDefinition name=\"align\" type=\"string\" default=\"left\">"
                                 "<item>left</item><item>right</item></propertyDefinition>"
                                 "<propertyDefinition name=\"tint\" type=\"colour\"/>"
                                 "<propertyDefinition name=\"shown\" type=\"bool\"/>"
                                 "</componentDefinition>";

class XmlDescriptionTest : public PelvaneTest::UIDefinitionFixture
{
protected:
    // The order matters: the base class makes and mounts the data folder, the definition goes into
    // it, and then the manager starts. The base SetUp only fills in the project and does not start
    // the manager itself.
    void SetUp() override
    {
        UIDefinitionFixture::SetUp();
        WriteDefinition("widget", kWidgetDefinition);
        Start();
    }

    // Reads text into a fresh node; the result of ReadXml in result.
    std::unique_ptr<ComponentDescription> Read(const char* text, int* result = nullptr, uint32_t builtIn = 0)
    {
        auto node = std::make_unique<ComponentDescription>();
        // The document is gone when this function returns while the node lives on, so the tests
        // rely on the node keeping no pointers into the XML.
        TiXmlDocument document;
        const int read = node->ReadXml(Parse(document, text), builtIn);
        if (result != nullptr)
            *result = read;
        return node;
    }

    static KestUI::SkuRecord* Sku(const char* name) { return KestUI::UIManager::GetInstance().GetSkuRecord(name); }

    // The text stored under exactly that SKU, "<none>" without one, and
    // "<absent>" when the node has no value of that name.
    static std::string Value(const ComponentDescription& node, const char* property, const char* sku)
    {
        const KestUI::SkuPropertyValue* value = node.GetPropertyValues().Find(property);
        if (value == nullptr)
            return "<absent>";
        // Has to be asked first, since FormatSkuValue gives the type's default for a SKU without a
        // value, and that would look like a stored one.
        if (!value->HasSkuValue(Sku(sku)))
            return "<none>";
        AsciiString text;
        value->FormatSkuValue(text, Sku(sku));
        return text.CStr();
    }

    // Gives one line per command, its name followed by each argument in brackets, as in "Two [x]
    // []". An empty argument thus stays visible. A missing event and an event without commands
    // both give an empty list.
    static std::vector<std::string> Commands(const ComponentDescription& node, const char* event)
    {
        std::vector<std::string> lines;
        const std::vector<KestUI::UICommandCall>* calls = node.FindEvent(event);
        if (calls == nullptr)
            return lines;
        for (const KestUI::UICommandCall& call : *calls)
        {
            std::string line = call.GetName().CStr();
            for (const AsciiString& argument : call.GetArguments())
                line += std::string(" [") + argument.CStr() + "]";
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(XmlDescriptionTest, ComponentWithTypeAndIdGivesAChildlessNodeWithTheCallersFlag)
{
    int result = 0;
    auto node = Read("<component type=\"Widget\" Id=\"ok\"/>", &result, 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(node->GetTypeName(), AsciiString("Widget"));
    EXPECT_EQ(node->GetName(), AsciiString("ok"));
    EXPECT_TRUE(node->IsBuiltIn());
    EXPECT_FALSE(node->IsScreen());
    EXPECT_EQ(node->GetFirstChild(), nullptr);
    // Compares pointers: the node refers to the manager's own definition and does not hold a copy.
    EXPECT_EQ(node->GetDefinition(), KestUI::UIManager::GetInstance().GetComponentDefinition("Widget"));
}

TEST_F(XmlDescriptionTest, TypesOfScreensAndUntypedComponents)
{
    int result = 0;
    // The children cover an element without a type, a screen element without a type, a screen
    // given as a component type, and a tag in capitals. All four become nodes, and the untyped one
    // does not make the parent's read fail.
    auto node = Read("<component type=\"Widget\">"
                     "<component Id=\"untyped\"><property name=\"size\" value=\"3\"/></component>"
                     "<screen Id=\"inner\" version=\"1.2.3.4\"/>"
                     "<component type=\"ComponentScreen\" version=\"2\"/>"
                     "<COMPONENT type=\"Widget\" Id=\"upper\"/>"
                     "</component>",
                     &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(node->GetChildCount(), 4u);
    const ComponentDescription* untyped = node->GetFirstChild();
    // Without a type the element leaves an empty node: neither its Id nor its property is taken
    // over.
    EXPECT_TRUE(untyped->GetTypeName().IsEmpty());
    EXPECT_TRUE(untyped->GetName().IsEmpty());
    EXPECT_EQ(untyped->GetPropertyValues().Size(), 0u);
    const ComponentDescription* inner = untyped->GetNextSibling();
    EXPECT_TRUE(inner->IsScreen());
    // A screen element needs no type attribute and gets this type name by itself.
    EXPECT_EQ(inner->GetTypeName(), AsciiString("ComponentScreen"));
    EXPECT_EQ(inner->GetVersion(), AsciiString("1.2.3.4"));
    EXPECT_EQ(inner->GetNextSibling()->GetVersion(), AsciiString("2"));
    // The last child was written as COMPONENT, so the tag is matched without regard to letter
    // case.
    EXPECT_EQ(node->GetLastChild()->GetName(), AsciiString("upper"));

    // At the top a missing or empty type does make the read fail, unlike the untyped child above.
    Read("<component Id=\"x\"/>", &result);
    EXPECT_EQ(result, 0);
    Read("<component type=\"\"/>", &result);
    EXPECT_EQ(result, 0);

    // A node made as a screen stays one whatever the element says.
    std::unique_ptr<ComponentDescription> screen(ComponentDescription::CreateScreen());
    TiXmlDocument document;
    EXPECT_EQ(screen->ReadXml(Parse(document, "<component type=\"Widget\" version=\"9\"/>"), 0), 1);
    EXPECT_TRUE(screen->IsScreen());
    EXPECT_EQ(screen->GetVersion(), AsciiString("9"));
}

TEST_F(XmlDescriptionTest, IdPropertyRenamesTheNodeInAnyCase)
{
    // The property wins over the Id attribute of the element.
    EXPECT_EQ(Read("<component type=\"Widget\" Id=\"a\"><property name=\"iD\" value=\"b\"/></component>")->GetName(),
              AsciiString("b"));
    // Without a value attribute the name becomes empty; it does not keep "a".
    EXPECT_EQ(Read("<component type=\"Widget\" Id=\"a\"><property name=\"ID\"/></component>")->GetName(),
              AsciiString(""));
}

TEST_F(XmlDescriptionTest, PerSkuValuesFollowTheSkusAndTheItems)
{
    // The tag of a per-SKU child plays no part, as both "s" and "v" are read. The reader passes
    // over SKUs the manager does not know, such as "~nowhere", and properties the definition
    // lacks.
    auto node = Read("<component type=\"Widget\">"
                     "<property name=\"SIZE\" value=\"2\"><s sku=\"~iPad\" value=\"4\"/>"
                     "<s sku=\"~phone\" value=\"~EMPTY~\"/><s sku=\"~nowhere\" value=\"9\"/></property>"
                     "<property name=\"align\" value=\"centre\"><v sku=\"~iPad\" value=\"RIGHT\"/>"
                     "<v sku=\"~phone\" value=\"middle\"/></property>"
                     "<property name=\"tint\"><v sku=\"~nowhere\" value=\"1,2,3,4\"/></property>"
                     "<property name=\"shown\"><v sku=\"~phone\" value=\"~\"/></property>"
                     "<property name=\"unknown\" value=\"1\"/>"
                     "</component>");
    // The plain value attribute lands under "~base". For "size", "~EMPTY~" leaves "~phone" without
    // a value. For "align", the plain "centre" is kept though it is no item, while per-SKU texts
    // are matched to the items: "RIGHT" takes the item's spelling "right", and "middle" matches
    // none and becomes "left". "tint" and "shown" end up with no usable value at all, so the node
    // has no entry for them.
    const struct
    {
        const char* property;
        const char* sku;
        const char* expected;
    } cases[] = {
        {"size", "~base", "2"},         {"size", "~iPad", "4"},        {"size", "~phone", "<none>"},
        {"align", "~base", "centre"},   {"align", "~iPad", "right"},   {"align", "~phone", "left"},
        {"tint", "~base", "<absent>"},  {"shown", "~base", "<absent>"}, {"unknown", "~base", "<absent>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(*node, c.property, c.sku), c.expected) << c.property << " " << c.sku;
}

// A property without a name used to end the reading of everything after it,
// and a malformed per-SKU child the rest of the property's values. Each is
// now skipped on its own, with a warning naming the file and line.
TEST_F(XmlDescriptionTest, MalformedElementsAreSkippedAloneWithAWarning)
{
    // Must exist before the read, or the warnings would go by uncaught.
    PelvaneTest::LogCapture log;
    auto node = Read("<component type=\"Widget\" Id=\"w\">\n"
                     "<property value=\"nameless\"/>\n"
                     "<property name=\"size\" value=\"2\">\n"
                     "  <v value=\"5\"/>\n"
                     "  <v sku=\"\" value=\"6\"/>\n"
                     "  <v sku=\"~iPad\" value=\"7\"/>\n"
                     "</property>\n"
                     "<animation name=\"spin\"/>\n"
                     "<event name=\"OnTap\"><command name=\"Hide\"/></event>\n"
                     "<component type=\"Widget\" Id=\"child\"/>\n"
                     "</component>");
    EXPECT_EQ(Value(*node, "size", "~base"), "2");
    EXPECT_EQ(Value(*node, "size", "~iPad"), "7");
    EXPECT_NE(node->FindAnimationSet("spin"), nullptr);
    EXPECT_EQ(Commands(*node, "OnTap"), (std::vector<std::string>{"Hide"}));
    ASSERT_NE(node->GetFirstChild(), nullptr);
    EXPECT_EQ(node->GetFirstChild()->GetName(), AsciiString("child"));
    // One warning for each skipped element, and none for the valid ones around them.
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Warning), 3);
    EXPECT_TRUE(log.Contains("fixture.xml:2:", Pelvane::LogLevel::Warning));
    EXPECT_TRUE(log.Contains("fixture.xml:4:", Pelvane::LogLevel::Warning));
    EXPECT_TRUE(log.Contains("fixture.xml:5:", Pelvane::LogLevel::Warning));
}

TEST_F(XmlDescriptionTest, LaterAnimationsAndEventsOfOneNameReplaceEarlierOnes)
{
    // Replacement works on the whole set of a name: the plain "b" drops both per-SKU entries
    // before it. In "c" only "~iPad" gets an entry, as the sku with a reference and the unknown
    // SKU add none. Letter case counts for some tags: "SKU" is accepted, while "Parameter" and
    // "Command" are skipped.
    auto node = Read("<component type=\"Widget\">"
                     "<animation name=\"a\" loop=\"1\"/><animation name=\"a\" loop=\"2\"/>"
                     "<skuAnims name=\"b\"><sku name=\"~iPad\"/><sku name=\"~phone\"/></skuAnims>"
                     "<animation name=\"b\" loop=\"3\"/>"
                     "<skuAnims name=\"c\"><SKU name=\"~iPad\" loop=\"4\"/><sku name=\"~phone\" reference=\"~iPad\"/>"
                     "<sku name=\"~nowhere\"/></skuAnims>"
                     "<event name=\"OnTap\"><command name=\"One\"/></event>"
                     "<event name=\"OnTap\"><command name=\"Two\"><parameter value=\"x\"/><parameter/>"
                     "<Parameter value=\"skipped\"/></command><Command name=\"skipped\"/></event>"
                     "</component>");
    ASSERT_EQ(node->FindAnimationSet("a")->size(), 1u);
    EXPECT_EQ(node->FindAnimation("a", "~base")->loops, 2);
    ASSERT_EQ(node->FindAnimationSet("b")->size(), 1u);
    EXPECT_EQ(node->FindAnimation("b", "~base")->loops, 3);
    // An animation element outside skuAnims is filed under "~base".
    EXPECT_EQ(node->FindAnimation("b", "~base")->skuName, AsciiString("~base"));
    ASSERT_EQ(node->FindAnimationSet("c")->size(), 1u);
    EXPECT_EQ(node->FindAnimation("c", "~iPad")->loops, 4);
    EXPECT_EQ(node->FindAnimation("c", "~iPad")->name, AsciiString("c"));
    // "One" is gone because the second event replaced the first and did not add to it. The
    // parameter without a value still counts, as an empty argument.
    EXPECT_EQ(Commands(*node, "OnTap"), (std::vector<std::string>{"Two [x] []"}));
}

TEST_F(XmlDescriptionTest, AnimationElementsReadLoopsTimesKeyframesAndEvents)
{
    // A timeMillis attribute wins over time, which is in seconds: the first keyframe is at 250 ms
    // and not at 9 s, and "1.5" gives 1500 ms. The event at 0.1 s and the one at 100 ms fall on
    // the same moment and share one event keyframe.
    auto node = Read(
        "<component type=\"Widget\">"
        "<animation name=\"a\" loop=\"forever\" nextAnimation=\"b\" hasGhostFrame=\"tRUE\">"
        "<keyframe timeMillis=\"250\" time=\"9\"><keyframeValue property=\"SIZE\" value=\"3\" interpolation=\"EaseOutEaseIn\"/>"
        "<keyframeValue property=\"size\" value=\"4\" interpolation=\"\"/><keyframeValue property=\"nothing\" value=\"1\"/>"
        "<ghostKeyframe property=\"tint\" interpolation=\"EaseOutEaseIn\"/></keyframe>"
        "<keyframe time=\"1.5\"><keyframeValue property=\"SIZE\" value=\"5\"/></keyframe>"
        "<keyframe time=\"-2\"><keyframeValue property=\"align\" value=\"right\"/></keyframe>"
        "<keyframeEvent time=\"0.1\" type=\"sound\" param=\"boom\"/>"
        "<keyframeEvent timeMillis=\"100\"><command name=\"Hide\"><parameter value=\"this\"/></command></keyframeEvent>"
        "<keyframeEvent time=\"2\" type=\"Sound\"/>"
        "<keyframeEvent time=\"3\"/>"
        "</animation>"
        "<animation name=\"plain\" loop=\"Forever\"/><animation name=\"minus\" loop=\"-1\" hasGhostFrame=\"1\"/>"
        "</component>");
    const UIAnimationDefinition* a = node->FindAnimation("a", "~base");
    ASSERT_NE(a, nullptr);
    // The lower-case word "forever" gives -1, the same as writing "-1".
    EXPECT_EQ(a->loops, -1);
    EXPECT_EQ(a->nextAnimationName, AsciiString("b"));
    EXPECT_EQ(a->hasGhostFrame, 1u);
    // With a capital F the word is not recognised and the count comes out as 0.
    EXPECT_EQ(node->FindAnimation("plain", "~base")->loops, 0);
    EXPECT_EQ(node->FindAnimation("minus", "~base")->loops, -1);
    // The flag is set by the word "true", in mixed case too as "tRUE" shows, but not by "1".
    EXPECT_EQ(node->FindAnimation("minus", "~base")->hasGhostFrame, 0u);

    // Two spellings of one property are two tracks, each in document order.
    const auto* upper = a->FindTrack<float>("SIZE");
    const auto* lower = a->FindTrack<float>("size");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(upper->GetKeyframeCount(), 2u);
    EXPECT_EQ(upper->GetKeyframe(0).time.GetMilliseconds(), 250u);
    EXPECT_EQ(upper->GetKeyframe(0).value, 3.0f);
    EXPECT_EQ(upper->GetKeyframe(0).GetLerpType(), KestUI::kLerpTypeEaseOutEaseIn);
    EXPECT_EQ(upper->GetKeyframe(1).time.GetMilliseconds(), 1500u);
    // A missing interpolation attribute means linear, whereas an empty one, as on the lower-case
    // track, gives the invalid type.
    EXPECT_EQ(upper->GetKeyframe(1).GetLerpType(), KestUI::kLerpTypeLinear);
    EXPECT_EQ(lower->GetKeyframe(0).GetLerpType(), KestUI::kLerpTypeInvalid);
    const auto* align = a->FindTrack<AsciiString>("align");
    ASSERT_NE(align, nullptr);
    // The time of -2 seconds is raised to zero.
    EXPECT_EQ(align->GetKeyframe(0).time.GetMilliseconds(), 0u);
    EXPECT_EQ(align->GetKeyframe(0).value, AsciiString("right"));
    const auto* tint = a->FindTrack<Pelvane::Colour>("tint");
    ASSERT_NE(tint, nullptr);
    // A ghost keyframe creates the track and sets its ghost interpolation, but adds no ordinary
    // keyframe. Code that walks tracks has to expect an empty one.
    EXPECT_EQ(tint->GetKeyframeCount(), 0u);
    EXPECT_EQ(tint->GetGhostLerpType(), KestUI::kLerpTypeEaseOutEaseIn);
    // "SIZE", "size", "align" and "tint". The property "nothing" is not in the definition and gets
    // no track.
    EXPECT_EQ(a->GetTrackCount(), 4u);

    // Four elements give three entries, because the two at 100 ms were merged, with their commands
    // in document order.
    ASSERT_EQ(a->eventKeyframes.size(), 3u);
    EXPECT_EQ(a->eventKeyframes[0].time.GetMilliseconds(), 100u);
    ASSERT_EQ(a->eventKeyframes[0].commands.size(), 2u);
    EXPECT_EQ(a->eventKeyframes[0].commands[0].GetName(), AsciiString("PlaySound"));
    EXPECT_EQ(a->eventKeyframes[0].commands[0].GetArguments(), std::vector<AsciiString>{"boom"});
    EXPECT_EQ(a->eventKeyframes[0].commands[1].GetName(), AsciiString("Hide"));
    EXPECT_EQ(a->eventKeyframes[1].commands.size(), 1u);
    // Only the lower-case type "sound" turns into PlaySound with param as its argument. "Sound" is
    // taken as the name of a command.
    EXPECT_EQ(a->eventKeyframes[1].commands[0].GetName(), AsciiString("Sound"));
    EXPECT_TRUE(a->eventKeyframes[1].commands[0].GetArguments().empty());
    // An event without type or commands still keeps its place in the list, so an entry may have
    // nothing to run.
    EXPECT_TRUE(a->eventKeyframes[2].commands.empty());
}

} // namespace
