// The game's UI set-up on the offscreen GL context: the font settings of the
// languages, a layout that cannot be read (nothing registered), the game's
// own layout (the UI manager's switches, the game's commands and component
// creators, the fallback face, the later components' creators once) and the
// real UI installed as the start-up's and the session's.
#include "Game/App/Startup/GameUISetup.h"

#include "Game/App/Commands/GameUICommands.h"
#include "Game/App/Startup/GameStartup.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"
#include "Text/Glyph.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManagerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using KestUI::UIManager;
using Pelvane::AsciiString;
using Pelvane::FontManager;

namespace
{

// A CJK code point: the text face has none, the fallback face has it.
constexpr uint32_t kChineseCodePoint = 0x4E2D;
// A private-use code point no face has.
constexpr uint32_t kNowhereCodePoint = 0xF8FF;

std::vector<std::string> CreatorCalls()
{
    std::vector<std::string> found;
    for (const std::string& call : GetStartupCalls())
    {
        if (call.rfind("UI.RegisterCreator", 0) == 0)
            found.push_back(call);
    }
    return found;
}

class GameUISetupTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        game_work.Reset();
        ClearStartupCalls();
        ResetGameComponentCreatorsRegistered();
        FontManager::GetInstance().Shutdown();
    }

    void TearDown() override
    {
        UIManagerFixture::TearDown();
        FontManager& fonts = FontManager::GetInstance();
        fonts.Shutdown();
        fonts.SetLanguageLetterSpacing(0);
        fonts.rightToLeft = false;
        game_work.Reset();
        ClearStartupCalls();
        ResetGameComponentCreatorsRegistered();
    }

    int32_t Run(const char* name, const std::vector<AsciiString>& arguments)
    {
        return UIManager::GetInstance().ExecuteCommand(nullptr, name, arguments);
    }
};

TEST_F(GameUISetupTest, TheFontsTakeTheLanguagesScaleAndLetterSpacingBeforeTheLayoutIsRead)
{
    struct Case
    {
        uint8_t language;
        float scale;
        int32_t spacing;
        bool rightToLeft;
    };
    const Case cases[] = {
        {12, 1.0f, 0, false},  // keeps the scale
        {19, 0.9f, -2, false}, // Russian
        {20, 1.0f, -1, true},  // Arabic
        {11, 0.9f, 0, false},
        {0, 1.0f, 0, false},
    };
    FontManager& fonts = FontManager::GetInstance();
    for (const Case& c : cases)
    {
        game_work.language = c.language;
        // No layout: the font steps come first and still happen.
        EXPECT_FALSE(InitialiseGameUI("UserInterface/NoSuchLayout.xml"));
        EXPECT_TRUE(fonts.IsInitialised());
        EXPECT_FLOAT_EQ(fonts.languageSizeFactor, c.scale) << "language " << int(c.language);
        EXPECT_EQ(fonts.languageLetterSpacing, c.spacing) << "language " << int(c.language);
        EXPECT_EQ(fonts.rightToLeft, c.rightToLeft) << "language " << int(c.language);
        EXPECT_FLOAT_EQ(fonts.GetTextScale(), 2.0f);
        fonts.Shutdown();
    }
}

TEST_F(GameUISetupTest, ALayoutThatCannotBeReadRegistersNothing)
{
    const std::string truncated = "<?xml version=\"1.0\"?>\n<UIProject><projectinfo><name>Kivastorel</na";
    WriteFile("UserInterface/Truncated.xml", std::vector<uint8_t>(truncated.begin(), truncated.end()));
    for (const char* layout : {"UserInterface/Truncated.xml", "UserInterface/NoSuchLayout.xml"})
    {
        EXPECT_FALSE(InitialiseGameUI(layout)) << layout;
        EXPECT_FALSE(UIManager::GetInstance().IsInitialised()) << layout;
        // A manager started afterwards knows none of the game's commands.
        UIManager& manager = Init();
        EXPECT_EQ(Run("if", {AsciiString("1")}), 2) << layout;
        EXPECT_EQ(Run("Log", {AsciiString("x")}), 2) << layout;
        EXPECT_EQ(Run("load", {}), 2) << layout;
        manager.Shutdown();
        FontManager::GetInstance().Shutdown();
    }
    EXPECT_TRUE(CreatorCalls().empty());
}

TEST_F(GameUISetupTest, TheGamesLayoutStartsTheUIWithTheGamesCommandsComponentsAndFonts)
{
    ASSERT_TRUE(InitialiseGameUI(kGameUILayoutFile));
    UIManager& manager = UIManager::GetInstance();
    ASSERT_TRUE(manager.IsInitialised());
    EXPECT_STREQ(manager.GetCurrentSkuName(), "~iPad");
    EXPECT_FALSE(manager.GetLayoutTextOnLoad());
    EXPECT_EQ(manager.GetDefaultLayer(), 1);

    // The delegate commands and the command classes are there.
    EXPECT_EQ(Run("if", {AsciiString("2-1")}), 0);
    EXPECT_EQ(Run("if", {AsciiString("0")}), 1);
    EXPECT_EQ(Run("Log", {AsciiString("x"), AsciiString("y")}), 0);
    manager.SetActiveMask(0);
    EXPECT_EQ(Run("SetUpdateMask", {AsciiString("-1")}), 0);
    EXPECT_EQ(manager.GetActiveMask(), 0xFFFFFFFFu);

    // The library's components and the menu fruit button are made by name.
    for (const char* type : {"ComponentText", "ComponentButton", "ComponentKVMenuButton"})
        EXPECT_NE(manager.GetCreatorForDefinition(type), nullptr) << type;
    // So is the toy game's conveyor belt.
    EXPECT_NE(manager.GetCreatorForDefinition("ComponentConveyorBelt"), nullptr);

    // The text face lacks the Chinese characters: it measures them as its
    // fallback does, not as its own missing-glyph box.
    FontManager& fonts = FontManager::GetInstance();
    Pelvane::FontFace* text = fonts.GetFont(kGameTextFontFile);
    Pelvane::FontFace* fallback = fonts.GetFont(kGameFallbackFontFile);
    ASSERT_TRUE(text->IsLoaded()) << "the build's data folder lacks " << kGameTextFontFile;
    ASSERT_TRUE(fallback->IsLoaded());
    ASSERT_FALSE(text->HasCodePoint(kChineseCodePoint));
    ASSERT_FALSE(text->HasCodePoint(kNowhereCodePoint));
    std::unique_ptr<Pelvane::Glyph> chinese(text->GetGlyphMetrics(kChineseCodePoint, 40.0f));
    std::unique_ptr<Pelvane::Glyph> own(fallback->GetGlyphMetrics(kChineseCodePoint, 40.0f));
    std::unique_ptr<Pelvane::Glyph> missing(text->GetGlyphMetrics(kNowhereCodePoint, 40.0f));
    ASSERT_TRUE(chinese && own && missing);
    ASSERT_NE(own->width, missing->width);
    EXPECT_EQ(chinese->width, own->width);
    // The start-up's later font step finds the same face, loaded.
    PreloadFontsTTF();
    EXPECT_EQ(game_work.fallbackFont, fallback);

    // The later components' creators: once per program, not per start.
    const std::vector<std::string> expected = {"UI.RegisterCreator ComponentSliderTexture",
                                               "UI.RegisterCreator ComponentGodRays"};
    EXPECT_EQ(CreatorCalls(), expected);
    manager.Shutdown();
    ASSERT_TRUE(InitialiseGameUI(kGameUILayoutFile));
    EXPECT_EQ(CreatorCalls(), expected);
    // Yet the restarted manager makes them.
    for (const char* type : {"ComponentSliderTexture", "ComponentGodRays"})
        EXPECT_NE(manager.GetCreatorForDefinition(type), nullptr) << type;
    EXPECT_EQ(Run("if", {AsciiString("1")}), 0) << "a new start registers the commands again";
}

TEST_F(GameUISetupTest, AnotherSessionUIKeepsTheGamesUIOut)
{
    struct OwnUI : GameUI
    {
    } own;
    SetGameUI(&own);
    EXPECT_FALSE(InstallGameUI());
    EXPECT_EQ(&GetGameUI(), &own);
    const auto& startupUI = GetStartupGameUI();
    EXPECT_EQ(typeid(startupUI), typeid(StartupGameUI)) << "the default start-up UI stays";
    RemoveGameUI();
    EXPECT_EQ(&GetGameUI(), &own);
    SetGameUI(nullptr);
}

TEST_F(GameUISetupTest, InstalledTheStartUpAndTheSessionReachTheRealUI)
{
    ASSERT_TRUE(InstallGameUI());
    StartupGameUI& startup = GetStartupGameUI();
    startup.InitialiseGameUI();
    UIManager& manager = UIManager::GetInstance();
    ASSERT_TRUE(manager.IsInitialised());

    float width = 0.0f;
    float height = 0.0f;
    startup.GetViewportSize(width, height);
    float uiWidth = 0.0f;
    float uiHeight = 0.0f;
    manager.GetViewportSize(uiWidth, uiHeight);
    EXPECT_EQ(width, uiWidth);
    EXPECT_EQ(height, uiHeight);
    EXPECT_GT(width, 0.0f);

    // A screen loaded disabled; none for a name without a file.
    KestUI::ComponentScreen* loaded = manager.DisplayOrCreateScreen("TLsupport");
    ASSERT_NE(loaded, nullptr);
    startup.LoadScreenDisabled("TLsupport");
    EXPECT_FALSE(loaded->IsEnabled());
    startup.LoadScreenDisabled("nowhere");
    EXPECT_EQ(manager.FindScreen("nowhere"), nullptr);

    // The HUD of the current mode.
    game_work.gameMode = 0;
    EXPECT_FALSE(startup.IsIngameHudLoaded());
    KestUI::ComponentScreen* hud = manager.DisplayOrCreateScreen("ingameHudClassicScreen");
    EXPECT_TRUE(startup.IsIngameHudLoaded());
    EXPECT_EQ(startup.GetIngameHudScreen(), hud);

    // The session's UI: the 1 x 1 blank texture and the update pass.
    EXPECT_TRUE(static_cast<bool>(GetGameUI().GetDefaultTexture()));
    hud->SetEnabled(false);
    manager.QueueScreenRemoval("ingameHudClassicScreen");
    GetGameUI().Update(0.0f);
    EXPECT_EQ(manager.FindScreen("ingameHudClassicScreen"), nullptr) << "the session's update ran the UI's pass";

    startup.ReleaseUI();
    EXPECT_FALSE(manager.IsInitialised());
    const std::vector<std::string>& calls = GetStartupCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "UI.InitialiseGameUI"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "UI.Release"), calls.end());

    RemoveGameUI();
    EXPECT_FALSE(static_cast<bool>(GetGameUI().GetDefaultTexture())) << "the default session UI is back";
    EXPECT_FALSE(GetStartupGameUI().IsIngameHudLoaded());
}

} // namespace
