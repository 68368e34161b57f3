// The in-game HUD's texts over 600 frames whose numbers do not change: the
// countdown writes its time texts every frame while the game is paused,
// and not one text of the HUD may be laid out again (each text component
// counts the layouts it builds and the texts it hands them). The game's own
// UI set-up and compiled HUD screens are used; once the game goes on the
// time changes and is laid out, so the count is seen to move.
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/App/Hud/TimerTask.h"
#include "Game/App/Startup/GameUISetup.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/SaveData.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Manager/UIManagerFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using KestUI::Component;
using Pelvane::AsciiString;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSteadyFrames = 600;

// The layouts built and the texts handed to them by the subtree's texts.
uint64_t CountTextLayouts(const Component* component)
{
    uint64_t count = 0;
    if (component->IsOfType(&KestUI::ComponentTypes::ComponentText))
    {
        const auto* text = static_cast<const KestUI::ComponentText*>(component);
        count += text->GetTextRefreshCount() + text->GetRebuildCount();
    }
    for (const Component* child = component->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        count += CountTextLayouts(child);
    return count;
}

// The text a path of the HUD shows; "<none>" when it holds no text.
std::string TextAt(Component* hud, const char* path)
{
    Component* found = hud->FindComponent(AsciiString(path));
    if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentText))
        return "<none>";
    return static_cast<KestUI::ComponentText*>(found)->GetDisplayText();
}

class HudTextLayoutTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        game_work.Reset();
        game_work.saveData = &save;
        Pelvane::FontManager::GetInstance().Shutdown();
        ASSERT_TRUE(InitialiseGameUI(kGameUILayoutFile));
        InstallGameUI();
    }

    void TearDown() override
    {
        tasks.DeleteAll();
        game_work.scoreBoard = nullptr;
        game_work.timerTask = nullptr;
        RemoveGameUI();
        UIManagerFixture::TearDown();
        Pelvane::FontManager::GetInstance().Shutdown();
        game_work.Reset();
    }

    // The HUD of the mode shown as a game shows it, with the score board and
    // the countdown running and a game being played.
    Component* StartHud(int32_t mode)
    {
        game_work.gameMode = mode;
        game_work.isGamePlaying.Set(true);
        board = tasks.Add(new ScoreTask());
        game_work.scoreBoard = board;
        timer = tasks.Add(new TimerTask());
        game_work.timerTask = timer;
        board->BeginGame();
        Component* hud = GetIngameHudScreen();
        if (hud != nullptr)
            ShowScreenWithAnimation(GetIngameHudScreenName(mode));
        return hud;
    }

    // One frame as the game runs it: the HUD tasks, then the UI's update and
    // draw passes.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            game_work.frameTime = kFrame;
            tasks.Update(kFrame);
            GetGameUI().Update(kFrame);
            GetGameUI().DrawLayer(KestUI::UIDrawAllLayers, 0.4f, 0.3f);
        }
    }

    SaveData save;
    TaskList tasks;
    ScoreTask* board = nullptr;
    TimerTask* timer = nullptr;
};

TEST_F(HudTextLayoutTest, UnchangedTimeTextsAreNotLaidOutAgainOver600Frames)
{
    struct Case
    {
        int32_t mode;
        std::vector<const char*> paths; // the time texts the countdown writes
        const char* shown;    // what they show, paused at the start
    };
    const Case cases[] = {
        {2, {"top.rightSide.timeText"}, "1:00"},
        {3, {"top.rightSide.timeText"}, "1:30"},
        // Two-player zen with the fourth game time, 120 s.
        {4, {"redPlayer.timeText", "bluePlayer.timeText"}, "2:00"},
        {6, {"timer.timeText"}, "1:00"},
    };
    save.SetValue("vs_option_zen", 3, false, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode));
        Component* hud = StartHud(c.mode);
        ASSERT_NE(hud, nullptr) << GetIngameHudScreenName(c.mode) << " did not load";
        game_work.paused = 1;
        // The animate-in runs out.
        Frames(120);
        for (const char* path : c.paths)
            EXPECT_EQ(TextAt(hud, path), c.shown) << path;

        const uint64_t settled = CountTextLayouts(hud);
        Frames(kSteadyFrames);
        EXPECT_EQ(CountTextLayouts(hud), settled) << "texts laid out again with the numbers unchanged";

        // The game goes on: a second later the time has changed and is laid
        // out.
        game_work.paused = 0;
        Frames(90);
        EXPECT_GT(CountTextLayouts(hud), settled);
        for (const char* path : c.paths)
            EXPECT_NE(TextAt(hud, path), c.shown) << path;

        KestUI::UIManager::GetInstance().RemoveScreen(GetIngameHudScreenName(c.mode));
        tasks.DeleteAll();
        game_work.scoreBoard = nullptr;
        game_work.timerTask = nullptr;
        game_work.paused = 0;
    }
}

} // namespace
