// Every label of every screen fits its box in every language, at a size
// that can be read. The game's screens are loaded once, from the build's
// compiled screens; then, for each language, its string tables and its
// text settings (size factor, letter spacing, direction) are put in place
// and every label is laid out again as the game lays it out.
//
// A label fits when its lines, at the size the layout chose, are no wider
// than its box and stack no higher than it (the block's nominal height, as
// the label aligns it: the first line's size and a line height for each
// further line; accents and descenders may reach past it, as they do for
// any text), and when the size its glyphs are drawn at is a legible one on
// the 480 x 320 workspace the default window shows at one pixel a unit.
// Every label that does not fit is reported with its language, path, text
// and sizes.
//
// The suite comes after the scripted session in the program's order: that
// session must be the first to open a GL context in its process.
#include "Game/App/Startup/GameUISetup.h"
#include "Game/App/Text/GameLanguage.h"
#include "Game/App/Text/GameText.h"
#include "Game/Session/Core/GameWork.h"
#include "Text/FontManager.h"
#include "Text/TextLayout.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Manager/UIManagerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using KestUI::Component;

namespace
{

// The smallest drawn text size a player can read on the workspace.
constexpr float kLegibleSize = 9.0f;
// What rounding to whole pixels may add to a line's width or a block's
// height.
constexpr float kSlack = 1.0f;

struct Label
{
    std::string path;
    KestUI::ComponentText* text;
};

class TextFitTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        if (HasFatalFailure())
            return;
        game_work.language = 0;
        Pelvane::FontManager::InstallRightToLeftShaper();
        ASSERT_TRUE(InitialiseGameUI(kGameUILayoutFile));
    }

    void TearDown() override
    {
        GameText::Unload();
        SetLanguageTextSettings(0);
        UIManagerFixture::TearDown();
        Pelvane::FontManager::GetInstance().Shutdown();
        game_work.Reset();
        ResetGameComponentCreatorsRegistered();
    }

    // The screens written for the game.
    static std::vector<std::string> ScreenNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(PELVANE_SOURCE_DIR "/Data/screens"))
            if (entry.path().extension() == ".xml")
                names.push_back(entry.path().stem().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The labels of a subtree that have a box of their own to fit: curved
    // lines and labels that size themselves to their text have none.
    static void CollectLabels(Component* component, const std::string& path, std::vector<Label>& labels)
    {
        if (component->IsOfType(&KestUI::ComponentTypes::ComponentText))
        {
            auto* text = static_cast<KestUI::ComponentText*>(component);
            if (!text->GetText().IsEmpty() && text->GetWidth() > 0.0f && text->GetHeight() > 0.0f)
                labels.push_back({path, text});
        }
        for (Component* child = component->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            CollectLabels(child, path + "." + child->GetName().CStr(), labels);
    }

    // The layers drawn around a label's glyphs (stroke, shadows, glow and
    // bevel) take no part in where its lines break or how big they are: they
    // are taken off for the check, so that only the fill's glyphs are made.
    static void MeasureOnly(KestUI::ComponentText* label)
    {
        for (const char* effect : {"strokeSize", "softShadowSize", "innerGlowSize", "bevelEnabled"})
            if (KestUI::ComponentProperty* property = label->FindProperty(Pelvane::AsciiString(effect)))
                property->FromString(effect[0] == 'b' ? "False" : "0");
    }

    // Why the label, laid out now, does not fit; empty when it does.
    static std::string Misfit(KestUI::ComponentText* label)
    {
        label->Rebuild();
        const Pelvane::TextLayout* layout = label->GetTextLayout();
        if (layout == nullptr || layout->GetLines().empty())
            return "";
        std::ostringstream why;
        const float drawn =
            layout->GetEffectiveFontSizeExact() * Pelvane::FontManager::GetInstance().languageSizeFactor;
        if (drawn < kLegibleSize)
            why << "drawn at " << drawn << " (designed " << label->GetFontSize() << "); ";
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        layout->GetLineBounds(left, top, right, bottom);
        const float width = static_cast<float>(right - left);
        const auto lines = static_cast<float>(layout->GetLines().size());
        const float height = layout->GetEffectiveFontSizeExact() +
                             (lines - 1.0f) * static_cast<float>(layout->GetLineHeight());
        // The box the layout was given: the label's less its margins.
        float boxWidth = 0.0f, boxHeight = 0.0f;
        label->GetAvailableSize(boxWidth, boxHeight);
        if ((boxWidth > 0.0f && width > boxWidth + kSlack) || (boxHeight > 0.0f && height > boxHeight + kSlack))
            why << lines << (lines == 1.0f ? " line " : " lines ") << width << " x " << height << " in a box of "
                << boxWidth << " x " << boxHeight << "; ";
        return why.str();
    }
};

TEST_F(TextFitTest, EveryLabelFitsItsBoxAtALegibleSizeInEveryLanguage)
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    const std::vector<std::string> screens = ScreenNames();
    ASSERT_GE(screens.size(), 30u);
    std::vector<Label> labels;
    for (const std::string& screen : screens)
    {
        KestUI::ComponentScreen* shown = ui.DisplayScreen(screen.c_str());
        ASSERT_NE(shown, nullptr) << screen;
        CollectLabels(shown, screen, labels);
    }
    ASSERT_GE(labels.size(), 200u);
    for (const Label& label : labels)
        MeasureOnly(label.text);

    std::ostringstream report;
    int misfits = 0;
    int checked = 0;
    for (uint8_t language = 0; language < GameLanguage::FakeDebug; ++language)
    {
        const char* name = GameLanguage::GetLanguageName(language);
        game_work.language = language;
        GameText::Load(language);
        SetLanguageTextSettings(language);
        for (const Label& label : labels)
        {
            const std::string why = Misfit(label.text);
            checked += label.text->GetTextLayout() != nullptr ? 1 : 0;
            if (why.empty())
                continue;
            ++misfits;
            report << name << " " << label.path << " \"" << label.text->GetDisplayText() << "\": " << why << "\n";
        }
    }
    // Every language's labels were laid out.
    EXPECT_GE(checked, static_cast<int>(GameLanguage::FakeDebug * 200));
    EXPECT_EQ(misfits, 0) << misfits << " labels do not fit:\n" << report.str();
}

} // namespace
