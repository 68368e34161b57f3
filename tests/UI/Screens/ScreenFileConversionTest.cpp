/*
 * Tests the conversion between a tree of component descriptions and the records of a binary screen
 * file, in both directions, and what each direction refuses or drops. A test starts either from
 * XML text, turned into records by BuildScreenFile, or from records put together by hand.
 * RoundTrip then takes the records through bytes back to a tree, which is checked value by value
 * or against the XML tree. Records refer to types, parents and SKUs by index, while a tree keeps
 * its values by SKU record, so many of the cases concern how an index is resolved.
 */
#include "UI/Screens/ScreenFileConversion.h"

#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Definitions/UIDefinitionFixture.h"
#include "UI/Screens/UIScreenFile.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using KestUI::ComponentDescription;
using KestUI::UIFileComponent;
using KestUI::UIScreenFile;
using Pelvane::AsciiString;

namespace
{

// A type with one property of each value type.
const char kWidgetDefinition[] = "<componentDefinition>"
                                 "<propertyDefinition name=\"flag\" type=\"bool\"/>"
                                 "<propertyDefinition name=\"label\" type=\"string\"/>"
                                 "<propertyDefinition name=\"spot\" type=\"vector3\"/>"
                                 "<propertyDefinition name=\"extent\" type=\"vector2\"/>"
                                 "<propertyDefinition name=\"size\" type=\"float\"/>"
                                 "<propertyDefinition name=\"turn\" type=\"rotation\"/>"
                                 "<propertyDefinition name=\"count\" type=\"int\"/>"
                                 "<propertyDefinition name=\"tint\" type=\"colour\"/>"
                                 "</componentDefinition>";

// Every part a screen file carries, for the fixture's SKUs.
const char kScreen[] = R"(
<screen version="2.0.1" Id="main">
  <event name="OnScreenLoaded">
    <command name="SendMessage"><parameter value="Command"/><parameter value="loaded"/></command>
    <command name="endif"/>
  </event>
  <component type="Widget" Id="first">
    <property name="flag" value="True"><v sku="~phone" value="False"/></property>
    <property name="label" value="hello"><v sku="~iPad" value="tablet"/><v sku="~nowhere" value="x"/></property>
    <property name="spot" value="1.5,-2,3"/>
    <property name="extent" value="640,480"><v sku="~phone" value="320,240"/></property>
    <property name="size" value="nan"/>
    <property name="turn" value="0,0,45"/>
    <property name="count" value="-7"><v sku="~default" value="9"/></property>
    <property name="tint" value="1,2,3,4"><v sku="~iPad" value="250,128,0,255"/></property>
    <animation name="Move" loop="forever" nextAnimation="Rest" hasGhostFrame="True">
      <keyframe timeMillis="0">
        <keyframeValue property="flag" value="True"/>
        <keyframeValue property="label" value="a"/>
        <keyframeValue property="spot" value="0,0,0" interpolation="EaseOutEaseIn"/>
        <keyframeValue property="extent" value="1,1"/>
        <keyframeValue property="size" value="1"/>
        <keyframeValue property="turn" value="0,0,0"/>
        <keyframeValue property="count" value="1"/>
        <keyframeValue property="tint" value="0,0,0,0" interpolation="Bogus"/>
        <ghostKeyframe property="spot" interpolation="EaseOutEaseIn"/>
        <ghostKeyframe property="size" interpolation="Linear"/>
      </keyframe>
      <keyframe time="1.5">
        <keyframeValue property="spot" value="10,20,30"/>
        <keyframeValue property="tint" value="255,255,255,255"/>
      </keyframe>
      <keyframeEvent timeMillis="700" type="sound" param="ping"/>
      <keyframeEvent timeMillis="700"><command name="Wait"><parameter value="2"/></command></keyframeEvent>
      <keyframeEvent timeMillis="100"><command name="Wait"/></keyframeEvent>
    </animation>
    <skuAnims name="Pulse">
      <sku name="~iPad" loop="3"><keyframe timeMillis="5"><keyframeValue property="size" value="2"/></keyframe></sku>
      <sku name="~phone"><keyframe timeMillis="9"><keyframeValue property="count" value="4"/></keyframe></sku>
      <sku name="~nowhere"><keyframe timeMillis="9"><keyframeValue property="count" value="4"/></keyframe></sku>
    </skuAnims>
    <component type="Widget" Id="a"/>
    <component type="Widget" Id="b"><component type="Widget" Id="b1"/></component>
  </component>
  <component type="Widget" Id="second"/>
  <component type="Unknown" Id="untyped"/>
</screen>)";

class ScreenFileConversionTest : public PelvaneTest::UIDefinitionFixture
{
protected:
    void SetUp() override
    {
        UIDefinitionFixture::SetUp();
        // The definition must be on disk before Start, so that the UI knows the types of Widget's
        // properties when the tests read XML. No definition is written here for the "Unknown" type
        // in kScreen.
        WriteDefinition("widget", kWidgetDefinition);
        Start();
    }

    // The XML document lives only for this call, so the returned tree has to stand without it. A
    // failed read marks the test as failed but still returns the node.
    std::unique_ptr<ComponentDescription> ReadXml(const char* text)
    {
        auto node = std::make_unique<ComponentDescription>();
        TiXmlDocument document;
        EXPECT_EQ(node->ReadXml(Parse(document, text), 0), 1);
        return node;
    }

    // Writes the file, reads it back and converts it.
    static std::unique_ptr<ComponentDescription> RoundTrip(const UIScreenFile& file)
    {
        std::vector<uint8_t> bytes;
        file.Write(bytes);
        return std::unique_ptr<ComponentDescription>(
            KestUI::ReadScreenDescription(bytes.data(), static_cast<uint32_t>(bytes.size()), "test.uiscreen"));
    }

    // A record of that type (added to the type table) and parent.
    static UIFileComponent& Add(UIScreenFile& file, const char* type, int32_t parent, const char* name = "")
    {
        // Looks for the type first and appends it only when the search reaches the end: the first
        // "Widget" meets an empty table and gets index 0, and later ones find that entry again.
        int32_t index = 0;
        while (index < static_cast<int32_t>(file.typeTable.size()) && file.typeTable[index].GetText() != type)
            ++index;
        if (index == static_cast<int32_t>(file.typeTable.size()))
            file.typeTable.emplace_back(type);
        auto record = std::make_unique<UIFileComponent>();
        record->typeIndex = index;
        record->parentIndex = parent;
        record->name = name;
        file.components.push_back(std::move(record));
        file.RefreshNames();
        // The list holds pointers to the records, so this reference stays valid while later calls
        // make the list grow. A test can keep its root and go on adding children.
        return *file.components.back();
    }

    // Gives null when the property holds a value of another type, so it also serves to check which
    // type a property ended up with.
    template <typename T>
    static const KestUI::TypedSkuPropertyValue<T>* Typed(const ComponentDescription& node, const char* name)
    {
        return KestUI::TypedSkuPropertyValue<T>::From(node.GetPropertyValues().Find(name));
    }

    static KestUI::SkuRecord* Sku(const char* name) { return KestUI::UIManager::GetInstance().GetSkuRecord(name); }

    // Lists direct children only, in sibling order, so a comparison also catches children that
    // changed places.
    static std::vector<std::string> ChildNames(const ComponentDescription& node)
    {
        std::vector<std::string> names;
        for (const ComponentDescription* child = node.GetFirstChild(); child != nullptr;
             child = child->GetNextSibling())
            names.emplace_back(child->GetName().CStr());
        return names;
    }
};

} // namespace

TEST_F(ScreenFileConversionTest, XmlTreeSurvivesTheFile)
{
    std::unique_ptr<ComponentDescription> xml = ReadXml(kScreen);
    UIScreenFile file;
    ASSERT_TRUE(KestUI::BuildScreenFile(*xml, file));
    std::unique_ptr<ComponentDescription> back = RoundTrip(file);
    ASSERT_NE(back, nullptr);

    std::string difference;
    EXPECT_TRUE(KestUI::SameDescriptionTrees(*xml, *back, &difference)) << difference;

    // Spot checks that do not lean on the comparison.
    EXPECT_TRUE(back->IsScreen());
    EXPECT_EQ(back->GetVersion(), AsciiString("2.0.1"));
    EXPECT_EQ(ChildNames(*back), (std::vector<std::string>{"first", "second", "untyped"}));
    const ComponentDescription& first = *back->GetFirstChild();
    EXPECT_EQ(ChildNames(first), (std::vector<std::string>{"a", "b"}));
    // The text "250,128,0,255" and the struct list their channels differently: the first number of
    // the text is the third member, and the third number is the first.
    EXPECT_EQ(Typed<Pelvane::Colour>(first, "tint")->GetSkuValues().at(Sku("~iPad")),
              (Pelvane::Colour{0, 128, 250, 255}));
    // The ~phone override "320,240" must come back, not the base value, whose second number is
    // 480.
    EXPECT_EQ(Typed<Pelvane::Vector2>(first, "extent")->GetSkuValues().at(Sku("~phone")).y, 240.0f);
    // NaN is not equal to itself, so it needs isnan here. The tree comparison above must likewise
    // accept NaN on both sides as the same value.
    EXPECT_TRUE(std::isnan(Typed<float>(first, "size")->GetSkuValues().at(Sku("~base"))));
    EXPECT_EQ(Typed<int32_t>(first, "count")->GetSkuValues().at(Sku("~default")), 9);
    const KestUI::UIAnimationDefinition* move = const_cast<ComponentDescription&>(first).FindAnimation("Move", "~base");
    ASSERT_NE(move, nullptr);
    // The text "forever" is held as -1 loops.
    EXPECT_EQ(move->loops, -1);
    // The "time" attribute is in seconds, so 1.5 becomes 1500 ms; "timeMillis" is taken as it
    // stands.
    EXPECT_EQ(move->FindTrack<Pelvane::Vector3>("spot")->GetKeyframe(1).time.GetMilliseconds(), 1500u);
    // An interpolation name the reader does not know does not fail the read; it becomes the
    // invalid type, which the file has to carry as well.
    EXPECT_EQ(move->FindTrack<Pelvane::Colour>("tint")->GetKeyframe(0).GetLerpType(), KestUI::kLerpTypeInvalid);
    // The two events at 700 ms share one keyframe, and the sound event counts as a command there,
    // which makes two. The event at 100 ms comes second, so keyframes keep the order of the text
    // and are not sorted by time.
    ASSERT_EQ(move->eventKeyframes.size(), 2u);
    EXPECT_EQ(move->eventKeyframes[0].commands.size(), 2u);
    // Of the three variants the one for ~nowhere is dropped, as the UI has no such SKU.
    EXPECT_EQ(const_cast<ComponentDescription&>(first).FindAnimationSet("Pulse")->size(), 2u);
    EXPECT_EQ(back->FindEvent("OnScreenLoaded")->at(0).GetArguments()[1], AsciiString("loaded"));

    // One tree always gives the same bytes; a changed value is noticed.
    UIScreenFile again;
    ASSERT_TRUE(KestUI::BuildScreenFile(*xml, again));
    std::vector<uint8_t> a, b;
    file.Write(a);
    again.Write(b);
    EXPECT_EQ(a, b);
    // Changes one value from 9 to 10, so the comparison must fail and its message must name the
    // property.
    KestUI::TypedSkuPropertyValue<int32_t>::From(back->GetFirstChild()->GetPropertyValues().Find("count"))
        ->SetSkuValue(Sku("~default")) = 10;
    EXPECT_FALSE(KestUI::SameDescriptionTrees(*xml, *back, &difference));
    EXPECT_NE(difference.find("count"), std::string::npos) << difference;
}

TEST_F(ScreenFileConversionTest, ConvertsRecordsAsTheFileGivesThem)
{
    UIScreenFile file;
    file.version = "9.9";
    // Values and variants below refer to this table by index: 0 is ~base, 1 is ~iPad, and 2 is a
    // name the UI does not know.
    file.skuTable = {"~base", "~iPad", "~nowhere"};
    // Listed 0 (root), 1 (parent 0), 2 (parent 3), 3 (parent 0): a parent
    // may come after its child.
    UIFileComponent& root = Add(file, "Widget", -1, "root");
    Add(file, "Widget", 0, "one");
    Add(file, "Widget", 3, "two");
    Add(file, "Widget", 0, "three");

    auto& flags = root.GetBlock<bool>().properties.emplace_back();
    flags.name = "flag";
    // Each entry is a SKU index and a stored number. Only 1 is read as true here: the 2 given for
    // ~base comes back as false, so the reader does not simply test for non-zero.
    flags.skuValues = {{0, {2}}, {1, {1}}};
    auto& tint = root.GetBlock<Pelvane::Colour>().properties.emplace_back();
    tint.name = "tint";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels are stored as floats and lose their fraction: 255.9 gives 255 and 0.5 gives 0. The
    // first and third then change places, so the ~base entry is expected as {0, 128, 255, 255}.
    tint.skuValues = {{0, {255.9f, 128.0f, 0.5f, 255.0f}}, {1, {nan, 1e10f, -1.0f, -4294967296.0f}}};
    // "text" as a string, then as a float: the later block wins.
    root.GetBlock<Pelvane::AsciiString>().properties.emplace_back().name = "text";
    root.GetBlock<Pelvane::AsciiString>().properties.back().skuValues = {{0, {"words"}}};
    root.GetBlock<float>().properties.emplace_back().name = "text";
    root.GetBlock<float>().properties.back().skuValues = {{0, 3.0f}};
    // Values only of SKUs the UI does not know still leave the name.
    root.GetBlock<int32_t>().properties.emplace_back().name = "count";
    root.GetBlock<int32_t>().properties.back().skuValues = {{2, 5}};

    auto& lost = root.animations.emplace_back();
    lost.name = "Lost";
    // This variant belongs to ~nowhere and is dropped, but the name "Lost" remains with an empty
    // set.
    lost.variants.emplace_back().skuIndex = 2;
    // Two records of one name: the second's variants only.
    root.animations.emplace_back().name = "Twice";
    root.animations.back().variants.emplace_back().skuIndex = 0;
    auto& twice = root.animations.emplace_back();
    twice.name = "Twice";
    auto& variant = twice.variants.emplace_back();
    variant.skuIndex = 1;
    // Two track records of one property make one track, in file order.
    auto& tracks = variant.GetTracks<float>();
    // A keyframe's second number is its interpolation and its third the value; the 7 after the
    // list is the ghost interpolation. 38 is kept, whereas 39 and 0xFFFFFFFF are out of range and
    // become the invalid type.
    tracks.push_back({"size", {{0, 38, 1.0f}, {10, 39, 2.0f}}, 7});
    tracks.push_back({"size", {{5, 0xFFFFFFFFu, 3.0f}}, 7});
    // A track record without keyframes makes no track at all.
    tracks.push_back({"empty", {}, 0});

    std::unique_ptr<ComponentDescription> back = RoundTrip(file);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsScreen());
    EXPECT_EQ(back->GetVersion(), AsciiString("9.9"));
    EXPECT_EQ(back->GetName(), AsciiString("root"));
    EXPECT_EQ(ChildNames(*back), (std::vector<std::string>{"one", "three"}));
    // "two" was listed before its parent "three" and must still end up below it.
    EXPECT_EQ(ChildNames(*back->GetLastChild()), (std::vector<std::string>{"two"}));

    EXPECT_FALSE(Typed<bool>(*back, "flag")->GetSkuValues().at(Sku("~base")));
    EXPECT_TRUE(Typed<bool>(*back, "flag")->GetSkuValues().at(Sku("~iPad")));
    EXPECT_EQ(Typed<Pelvane::Colour>(*back, "tint")->GetSkuValues().at(Sku("~base")),
              (Pelvane::Colour{0, 128, 255, 255}));
    // NaN and values beyond 32 bits give 0; -1 keeps its low byte.
    EXPECT_EQ(Typed<Pelvane::Colour>(*back, "tint")->GetSkuValues().at(Sku("~iPad")),
              (Pelvane::Colour{255, 0, 0, 0}));
    // The string value is replaced, not kept beside the float one.
    EXPECT_EQ(Typed<Pelvane::AsciiString>(*back, "text"), nullptr);
    EXPECT_EQ(Typed<float>(*back, "text")->GetSkuValues().at(Sku("~base")), 3.0f);
    ASSERT_NE(Typed<int32_t>(*back, "count"), nullptr);
    EXPECT_EQ(Typed<int32_t>(*back, "count")->GetSkuValueCount(), 0u);

    ASSERT_NE(back->FindAnimationSet("Lost"), nullptr);
    EXPECT_TRUE(back->FindAnimationSet("Lost")->empty());
    // The second "Twice" replaces the first instead of adding to it, so the ~base variant is gone.
    EXPECT_EQ(back->FindAnimation("Twice", "~base"), nullptr);
    const KestUI::UIAnimationDefinition* converted = back->FindAnimation("Twice", "~iPad");
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->FindTrack<float>("empty"), nullptr);
    const auto* size = converted->FindTrack<float>("size");
    ASSERT_EQ(size->GetKeyframeCount(), 3u);
    EXPECT_EQ(size->GetKeyframe(0).GetLerpType(), 38);
    EXPECT_EQ(size->GetKeyframe(1).GetLerpType(), KestUI::kLerpTypeInvalid);
    // The keyframe at 5 stays behind the one at 10: the second record is appended without sorting.
    EXPECT_EQ(size->GetKeyframe(2).value, 3.0f);
    EXPECT_EQ(size->GetGhostLerpType(), 7);
}

TEST_F(ScreenFileConversionTest, BadIndicesRefuseTheFile)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*spoil)(UIScreenFile&);
    };
    // Each case breaks one index of a file with three records in a chain, 0 over 1 over 2, one
    // type and one SKU. Index 1 is therefore the first past either table and 3 the first past the
    // list. In the cycle case record 1 gets parent 2 while 2 still has parent 1.
    const Case cases[] = {
        {"type index -1", [](UIScreenFile& f) { f.components[1]->typeIndex = -1; }},
        {"type index past the table", [](UIScreenFile& f) { f.components[1]->typeIndex = 1; }},
        {"parent past the list", [](UIScreenFile& f) { f.components[2]->parentIndex = 3; }},
        {"root with a parent", [](UIScreenFile& f) { f.components[0]->parentIndex = 2; }},
        {"own parent", [](UIScreenFile& f) { f.components[2]->parentIndex = 2; }},
        {"two-record cycle", [](UIScreenFile& f) { f.components[1]->parentIndex = 2; }},
        {"property SKU index",
         [](UIScreenFile& f) { f.components[2]->GetBlock<float>().properties[0].skuValues[0].skuIndex = 1; }},
        {"animation SKU index",
         [](UIScreenFile& f) { f.components[2]->animations.emplace_back().variants.emplace_back().skuIndex = 9; }},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so no damage carries over to the next.
        UIScreenFile file;
        file.skuTable = {"~base"};
        Add(file, "Widget", -1);
        Add(file, "Widget", 0);
        // The SKU case overwrites properties[0].skuValues[0], so this record needs one property
        // with one value.
        Add(file, "Widget", 1).GetBlock<float>().properties.push_back({"size", 0, -1, 0.0f, {{0, 1.0f}}, {}});
        // The unspoilt file converts.
        EXPECT_NE(RoundTrip(file), nullptr) << c.what;
        c.spoil(file);

        // Starts after the good conversion, so it holds only what the refusal logs.
        PelvaneTest::LogCapture log;
        // Reads into a root made here because RoundTrip would only return null, and the state of
        // the root after the refusal is part of the check. Had the file been applied, its "Widget"
        // type would have made IsScreen false.
        std::unique_ptr<ComponentDescription> root(ComponentDescription::CreateScreen());
        EXPECT_FALSE(root->ReadScreenFile(file, "spoilt.uiscreen")) << c.what;
        EXPECT_TRUE(log.Contains("spoilt.uiscreen")) << c.what;
        // Nothing of the file reached the root.
        EXPECT_TRUE(root->IsScreen()) << c.what;
        EXPECT_EQ(root->GetFirstChild(), nullptr) << c.what;
    }
}

// Unlike a bad index, a stray record does not refuse the file. Record 0 is the root; another
// record with parent -1 is left out together with its child, and "kept", listed after them, still
// arrives.
TEST_F(ScreenFileConversionTest, RecordsOutsideTheRootsTreeAreDropped)
{
    UIScreenFile file;
    Add(file, "Widget", -1, "root");
    Add(file, "Widget", -1, "orphan");
    Add(file, "Widget", 1, "orphansChild");
    Add(file, "Widget", 0, "kept");
    std::unique_ptr<ComponentDescription> back = RoundTrip(file);
    ASSERT_NE(back, nullptr);
    // The leak checker sees the orphans freed.
    EXPECT_EQ(ChildNames(*back), (std::vector<std::string>{"kept"}));
}

TEST_F(ScreenFileConversionTest, WhatAFileCannotHoldIsReported)
{
    // A project whose primary SKU is not defined keeps the primary values
    // and animations under no SKU name.
    config.primarySkuName = "~undefined";
    // SetUp has already started the UI with the usual settings; this second start makes the
    // changed primary SKU take effect before the XML is read.
    Start();
    std::unique_ptr<ComponentDescription> xml = ReadXml(R"(
<screen version="1">
  <component type="Widget" Id="w">
    <property name="size" value="2"><v sku="~iPad" value="3"/></property>
    <animation name="Spin"/>
  </component>
  <screen version="2"/>
</screen>)");
    UIScreenFile file;
    std::vector<KestUI::ScreenFileProblem> problems;
    EXPECT_FALSE(KestUI::BuildScreenFile(*xml, file, &problems));
    // The build does not stop at the first problem but collects all three. The ~iPad value of
    // "size" has a SKU and is not reported; only the primary value 2 is.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].kind, KestUI::ScreenFileProblem::PropertyWithoutSku);
    // Nodes are numbered from the root, which is 0, so "w" is 1 and the nested screen 2.
    EXPECT_EQ(problems[0].nodeIndex, 1u);
    EXPECT_EQ(problems[0].name, AsciiString("size"));
    EXPECT_EQ(problems[1].kind, KestUI::ScreenFileProblem::AnimationWithoutSku);
    EXPECT_EQ(problems[1].name, AsciiString("Spin"));
    // The file has a single version field, so a screen inside another cannot keep its own.
    EXPECT_EQ(problems[2].kind, KestUI::ScreenFileProblem::NestedScreenVersion);
    EXPECT_EQ(problems[2].nodeIndex, 2u);
}

TEST_F(ScreenFileConversionTest, ScreenFilesAreReadThroughTheFileSystems)
{
    std::ifstream golden(PELVANE_SOURCE_DIR "/tests/fixtures/uiscreen/empty.uiscreen", std::ios::binary);
    // Copies the stored file into the fixture's file system, so that the read by path below goes
    // through the mounted systems and not straight to the source tree.
    Write("UI/screens/empty.uiscreen", std::string(std::istreambuf_iterator<char>(golden), {}));
    // Ends after four characters, so the read must give null and name the path in the log.
    Write("UI/screens/short.uiscreen", "UISF");

    std::unique_ptr<ComponentDescription> empty(KestUI::ReadScreenDescription("UI/screens/empty.uiscreen"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsScreen());
    EXPECT_TRUE(empty->GetVersion().IsEmpty());
    EXPECT_EQ(empty->GetFirstChild(), nullptr);

    PelvaneTest::LogCapture log;
    EXPECT_EQ(KestUI::ReadScreenDescription("UI/screens/short.uiscreen"), nullptr);
    EXPECT_TRUE(log.Contains("UI/screens/short.uiscreen"));
    // A path with no file behind it also gives null; no log message is required for it here.
    EXPECT_EQ(KestUI::ReadScreenDescription("UI/screens/missing.uiscreen"), nullptr);
}
