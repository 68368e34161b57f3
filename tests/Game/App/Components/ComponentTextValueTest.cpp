// The value text on the running UI manager: the template filled from int,
// float and text variables, placeholders without a binding or past {3},
// localised values from the screen's and the default string table, the
// text laid out again once for a change and never for unchanged values,
// "autoUpdate" off, a variable registered after the screen loaded, and the
// definition file against the constructor.
#include "Game/App/Components/ComponentTextValue.h"

#include "Core/Vars/RegisteredVarHandle.h"
#include "Text/TextLayout.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/Text/TextTestSupport.h"
#include "UI/Definitions/ComponentType.h"

#include <gtest/gtest.h>

#include <string>

using Pelvane::AsciiString;
using Pelvane::RegisteredVarHandle;

namespace
{

// Each test fills a template from registered variables and compares the string that the text
// layout ends up holding, so binding, filling and laying out are checked together. Variables are
// owned by RegisteredVarHandle objects local to the tests.
class ComponentTextValueTest : public TextUITest
{
protected:
    void SetUp() override
    {
        // Registered before the base set-up, so the type name is already known when a test first
        // asks for the component by name.
        KestUI::UIManager::AddComponentRegistrar(RegisterTextValueCreator);
        TextUITest::SetUp();
    }

    // A value text under the screen, not loaded yet.
    ComponentTextValue* Value(const char* text, const char* variable0 = "", const char* variable1 = "")
    {
        // Only slots 0 and 1 are set here, an empty name leaving a slot without a variable. A test
        // that needs slots 2 or 3 sets them itself before it calls Load().
        auto* value = Make<ComponentTextValue>("ComponentTextValue");
        value->SetText(AsciiString(text));
        value->SetSize(300, 60);
        value->FindProperty(AsciiString("fontSize"))->FromString("24");
        value->SetVariable(0, AsciiString(variable0));
        value->SetVariable(1, AsciiString(variable1));
        return value;
    }

    // Reads the text from the layout, not the template from the component. A missing layout or a
    // null text gives a marker string, so it can't pass for an empty text, and no std::string is
    // built from null.
    static std::string Shown(const ComponentTextValue* value)
    {
        const Pelvane::TextLayout* layout = value->GetTextLayout();
        return layout != nullptr && layout->GetText() != nullptr ? layout->GetText() : "<no layout>";
    }
};

TEST_F(ComponentTextValueTest, IsMadeByItsTypeNameAndMatchesItsDefinitionFile)
{
    KestUI::Component* made = manager->CreateByType("ComponentTextValue");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponentType(), &KestUI::ComponentTypes::ComponentTextValue);
    // The id is spelled out as a number so that renumbering the type fails here.
    EXPECT_EQ(KestUI::ComponentTypes::ComponentTextValue.GetId(), 1055u);
    EXPECT_NE(dynamic_cast<KestUI::ComponentText*>(made), nullptr);
    EXPECT_TRUE(static_cast<ComponentTextValue*>(made)->GetAutoUpdate());
    delete made;
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentTextValue");
}

TEST_F(ComponentTextValueTest, PlaceholdersAreFilledScanningLeftToRight)
{
    // Slot 2 is empty on purpose: its placeholder must vanish, as in "[]", while a number past
    // slot 3 stays in the text as written.
    const std::string values[ComponentTextValue::kBindingCount] = {"7", "12", "", "last"};
    // In "{{0}}" the first brace opens no number and is copied, the scan goes on at "{0}", which
    // gives 7, and the last brace is copied too: "{7}". Leading zeros are accepted, so "{00}" is
    // slot 0. The twenty-digit number is larger than 64 bits can hold and must stay literal, not
    // wrap round to a valid slot.
    const struct
    {
        const char* base;
        const char* filled;
    } cases[] = {
        {"{0} / {1}", "7 / 12"},
        {"{3}{0}{3}", "last7last"},
        {"[{2}]", "[]"},
        {"{5} and {10}", "{5} and {10}"},
        {"{x} {", "{x} {"},
        {"{{0}}", "{7}"},
        {"{}", "{}"},
        {"{00}", "7"},
        {"{0", "{0"},
        {"{99999999999999999999}", "{99999999999999999999}"},
        {"no placeholder", "no placeholder"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComponentTextValue::FillTemplate(c.base, values), c.filled) << c.base;
}

TEST_F(ComponentTextValueTest, TemplateShowsIntFloatAndTextVariablesAndLeavesUnboundOnesEmpty)
{
    RegisteredVarHandle<int> score(AsciiString("tvScore"), 7);
    RegisteredVarHandle<AsciiString> name(AsciiString("tvName"), AsciiString("Kiri"));
    RegisteredVarHandle<float> ratio(AsciiString("tvRatio"), 0.5f);
    ComponentTextValue* value = Value("{0} / {1} / {2} / {3}", "tvScore", "tvName");
    value->SetVariable(2, AsciiString("tvRatio"));
    value->SetVariable(3, AsciiString("tvNobodyRegistersThis"));
    Load();
    Frame();
    // The float arrives with six decimals, and the unregistered fourth variable leaves nothing
    // after the last slash.
    EXPECT_EQ(Shown(value), "7 / Kiri / 0.500000 / ");
    EXPECT_EQ(value->GetLastValue(0), "7");
    EXPECT_EQ(value->GetLastValue(3), "");
}

TEST_F(ComponentTextValueTest, LocalisedValuesAreLookedUpInTheScreenTableThenTheDefaultTable)
{
    const struct
    {
        const char* key;
        const char* shown;
    } cases[] = {
        {"SHARED_KEY", "From the screen"},
        {"DEFAULT_ONLY", "Only in the default table"},
        {"NOWHERE", "STRING NOT FOUND"},
    };
    // Starts empty, so every case in the loop below is a change of value that the next Frame() has
    // to pick up.
    RegisteredVarHandle<AsciiString> key(AsciiString("tvKey"), AsciiString());
    ComponentTextValue* value = Value("<{0}>", "tvKey");
    value->SetLocalised(0, true);
    Load();
    for (const auto& c : cases)
    {
        key.Set(AsciiString(c.key));
        Frame();
        EXPECT_EQ(Shown(value), std::string("<") + c.shown + ">") << c.key;
    }

    // Switching localisation off shows the key itself at once.
    value->SetLocalised(0, false);
    EXPECT_EQ(Shown(value), "<NOWHERE>");
    // Outside any screen only the default table is asked.
    auto* loose = static_cast<ComponentTextValue*>(manager->CreateByType("ComponentTextValue"));
    // This component was never added to a screen. Its direct lookup reports a missing key as null,
    // whereas the shown text above turned one into "STRING NOT FOUND".
    EXPECT_STREQ(loose->LookUpText(AsciiString("DEFAULT_ONLY")), "Only in the default table");
    EXPECT_EQ(loose->LookUpText(AsciiString("SCREEN_TITLE")), nullptr);
    delete loose;
}

TEST_F(ComponentTextValueTest, TextIsLaidOutAgainOnceForAChangeAndNeverForUnchangedValues)
{
    RegisteredVarHandle<int> p0(AsciiString("tvP0"), 10);
    RegisteredVarHandle<int> p1(AsciiString("tvP1"), 20);
    ComponentTextValue* value = Value("{0}-{1}", "tvP0", "tvP1");
    Load();
    Frame();
    ASSERT_EQ(Shown(value), "10-20");

    // Counted from here, after the first frame, so the refreshes that loading itself causes don't
    // matter. The checks below compare against this number only.
    const uint32_t settled = value->GetTextRefreshCount();
    for (int frame = 0; frame < 600; ++frame)
        Frame();
    EXPECT_EQ(value->GetTextRefreshCount(), settled);

    // Both change in one frame: one refresh shows both.
    p0.Set(11);
    p1.Set(21);
    Frame();
    EXPECT_EQ(value->GetTextRefreshCount(), settled + 1);
    EXPECT_EQ(Shown(value), "11-21");
    Frame();
    EXPECT_EQ(value->GetTextRefreshCount(), settled + 1);

    // Set to the same value again: nothing to lay out.
    p1.Set(21);
    Frame();
    EXPECT_EQ(value->GetTextRefreshCount(), settled + 1);
}

TEST_F(ComponentTextValueTest, AutoUpdateOffKeepsTheTextUntilItIsSwitchedBackOn)
{
    RegisteredVarHandle<int> score(AsciiString("tvScore"), 1);
    ComponentTextValue* value = Value("{0}", "tvScore");
    // Switched off before loading, yet the first text still shows 1: the flag stops later changes
    // from being followed, not the first fill.
    value->SetAutoUpdate(false);
    Load();
    Frame();
    ASSERT_EQ(Shown(value), "1");
    const uint32_t settled = value->GetTextRefreshCount();

    score.Set(2);
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(Shown(value), "1");
    EXPECT_EQ(value->GetTextRefreshCount(), settled);

    value->SetAutoUpdate(true);
    // No Frame() in between: switching the flag on fills the text with the current value at once.
    EXPECT_EQ(Shown(value), "2");
    score.Set(3);
    Frame();
    EXPECT_EQ(Shown(value), "3");
}

TEST_F(ComponentTextValueTest, VariableRegisteredAfterLoadingIsFoundAndAWithdrawnOneIsNotKept)
{
    ComponentTextValue* value = Value("score {0}", "tvLate");
    Load();
    Frame();
    EXPECT_EQ(Shown(value), "score ");
    // A name that nobody has registered is looked for again in later frames, but that search must
    // not lay the text out each time.
    const uint32_t waiting = value->GetTextRefreshCount();
    Frame();
    EXPECT_EQ(value->GetTextRefreshCount(), waiting);

    {
        // The handle lives only in this block. Its destructor withdraws the variable at the
        // closing brace, while the component still has the name.
        RegisteredVarHandle<unsigned> late(AsciiString("tvLate"), 42u);
        Frame();
        EXPECT_EQ(Shown(value), "score 42");
    }
    // The owner withdrew it: the text keeps what it showed and reads nothing.
    const uint32_t shown = value->GetTextRefreshCount();
    Frame();
    EXPECT_EQ(value->GetTextRefreshCount(), shown);
    EXPECT_EQ(Shown(value), "score 42");

    // Another owner registers the name again: the text follows the new one.
    RegisteredVarHandle<int> again(AsciiString("tvLate"), 5);
    // The new owner registers an int where the old one had an unsigned, so nothing about the
    // earlier variable may be relied on.
    Frame();
    EXPECT_EQ(Shown(value), "score 5");
}

TEST_F(ComponentTextValueTest, RenamingAVariableAfterLoadingRebindsIt)
{
    RegisteredVarHandle<int> first(AsciiString("tvFirst"), 1);
    RegisteredVarHandle<int> second(AsciiString("tvSecond"), 2);
    ComponentTextValue* value = Value("{0}", "tvFirst");
    Load();
    Frame();
    ASSERT_EQ(Shown(value), "1");
    // Renaming rebinds and refills straight away, without waiting for a frame.
    value->SetVariable(0, AsciiString("tvSecond"));
    EXPECT_EQ(Shown(value), "2");
    EXPECT_EQ(value->GetVariableName(0), "tvSecond");
    // The old variable changes after the rename; 9 would appear below if the component still read
    // it.
    first.Set(9);
    Frame();
    EXPECT_EQ(Shown(value), "2");
}

} // namespace
