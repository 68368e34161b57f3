// The game trace on a UI manager without a GL context: a screen's show
// line waits until its buttons rest and carries their rectangles, hide and
// remove follow only a shown screen, only the game's commands are written
// (an argument with a space quoted), the session's cuts and game over, the
// polled starts and misses, the powers and score changes, the blitz levels,
// the results info box's pages, the equips and the equip sounds, and each
// line's frame.
#include "Game/App/Flow/GameTrace.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/Startup/MenusGlue.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Menus/Results/ResultsInfoBoxTask.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Documents/Settings.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Services/Framework/ServicesTrace.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "support/Runs/GameSessionReset.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::Vector3;

namespace
{

// Gives the score that ends up in a game over line: with 7 for player 0, ending the game with -1
// is expected to read "gameover -1 7".
class ScoreOf : public GameAppServices
{
public:
    int32_t GetScore(int32_t player) override { return player == 0 ? 7 : 0; }
};

// Runs the trace against the process-wide UI manager and reads back the file it writes. The frame
// number in front of a trace line is the number of finished Frame() calls plus one, so something
// done before the first Frame() carries 1 and something done after it carries 2. The expected
// numbers in the tests are counted this way; adding or dropping a Frame() call shifts the ones
// after it.
class GameTraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is a singleton that outlives a test, so it is shut down first in case an
        // earlier suite in the same process left it initialised.
        manager.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        manager.Init(config, "~iPad");
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_NE(manager.GetRoot(), nullptr);
        // The workspace's size, so that UI units are the viewport's pixels.
        Pelvane::RenderDeviceGLES::GetInstance().SetSize(480, 320);
        manager.SetProjection(480.0f, 320.0f);
        ResetGameSession();
        SetGameAppServices(&score);
        // The process id keeps test programs running side by side out of each other's file. Tests
        // within one process share the name, which is why TearDown removes the file.
        path = (std::filesystem::temp_directory_path() / ("kivastorel-game-trace-" + std::to_string(getpid())))
                   .string();
        ::setenv(Pelvane::Settings::EnvironmentName("game_trace").CStr(), path.c_str(), 1);
        // The environment setting names the output file and is in place just for this call; it is
        // cleared straight after, before the assertion below can leave SetUp.
        GameTrace::Start();
        ::unsetenv(Pelvane::Settings::EnvironmentName("game_trace").CStr());
        ASSERT_NE(GameTrace::Get(), nullptr);
    }

    void TearDown() override
    {
        // Stopped before the UI manager shuts down, so that taking the screens apart cannot add to
        // the trace, and before its file is removed.
        GameTrace::Stop();
        manager.Shutdown();
        ResetGameSession();
        std::filesystem::remove(path);
    }

    // A frame as the game runs it: the UI update, then the frame's end.
    void Frame()
    {
        // The update comes first so that EndFrame sees the positions and states of this frame; the
        // other way round, the rest counts and frame numbers in the tests would no longer match.
        manager.Update(1.0f / 60.0f);
        GameTrace::EndFrame();
    }

    // Reads the whole file afresh on each call. Tests call it while the trace is still running, so
    // they rely on a line having reached the file by the time it is written, without waiting for
    // Stop().
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The fixed size of 40 by 20 explains the rectangles in the expected lines, which are left,
    // top, right, bottom: a button at 100,50 reads 100,50,140,70.
    KestUI::ComponentButton* AddButton(KestUI::Component* parent, const char* name, const Vector3& at)
    {
        auto* button = new KestUI::ComponentButton();
        button->SetName(AsciiString(name));
        button->SetPosition(at);
        button->SetSize(40.0f, 20.0f);
        parent->AddChild(button);
        return button;
    }

    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    ScoreOf score;
    std::string path;
};

TEST_F(GameTraceTest, AScreenIsShownOnceItsButtonsRestWithTheirRectangles)
{
    KestUI::ComponentScreen* screen = manager.DisplayOrCreateScreen("menuScreen");
    ASSERT_NE(screen, nullptr);
    KestUI::ComponentButton* play = AddButton(screen, "play", Vector3{100.0f, 50.0f, 0.0f});
    // A plain container without a size of its own. The child's name is written with its parent's,
    // as crosses.cross1, and the container gets no entry itself.
    auto* crosses = new KestUI::PlainVisual();
    crosses->SetName(AsciiString("crosses"));
    screen->AddChild(crosses);
    auto* cross = new KestUI::PlainVisual();
    cross->SetName(AsciiString("cross1"));
    cross->SetPosition(Vector3{300.0f, 10.0f, 0.0f});
    cross->SetSize(16.0f, 16.0f);
    crosses->AddChild(cross);
    KestUI::ComponentButton* hidden = AddButton(screen, "hidden", Vector3{0.0f, 0.0f, 0.0f});
    // An invisible button must not appear in the show line, which the exact comparison below
    // checks.
    hidden->SetVisible(false);

    // The button slides for five frames (frames 1 to 5), then rests.
    for (int i = 0; i < 5; ++i)
    {
        // Moves the button from x = 100 to 140 in steps of 10. Frame 5 sets the last position, so
        // the rest is counted from there and the rectangle starts at 140.
        play->SetPosition(Vector3{100.0f + 10.0f * static_cast<float>(i), 50.0f, 0.0f});
        Frame();
    }
    // Runs two frames more than the rest needs, to show that a resting screen is written once and
    // not again in the frames after.
    for (int i = 0; i < GameTrace::kRestFrames + 2; ++i)
        Frame();
    // Still from frame 5 on: the tenth frame after it writes the line.
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::to_string(5 + GameTrace::kRestFrames) +
                            " show menuScreen button:play=140,50,180,70 cross:crosses.cross1=300,10,316,26");

    // Hidden, shown again (a fresh show line once at rest), then removed.
    screen->SetEnabled(false);
    // With kRestFrames at 10, 17 frames have passed by now, so the hide falls in frame 18. Enabled
    // again, the screen is first seen in frame 19, rests until 29 and is removed in 30.
    Frame();
    screen->SetEnabled(true);
    for (int i = 0; i < GameTrace::kRestFrames + 1; ++i)
        Frame();
    manager.RemoveScreen("menuScreen");
    Frame();
    const std::vector<std::string> after = Lines();
    ASSERT_EQ(after.size(), 4u);
    const int hiddenAt = 5 + GameTrace::kRestFrames + 2 + 1;
    const int shownAgainAt = hiddenAt + 1 + GameTrace::kRestFrames;
    EXPECT_EQ(after[1], std::to_string(hiddenAt) + " hide menuScreen");
    EXPECT_EQ(after[2], std::to_string(shownAgainAt) +
                            " show menuScreen button:play=140,50,180,70 cross:crosses.cross1=300,10,316,26");
    EXPECT_EQ(after[3], std::to_string(shownAgainAt + 1) + " remove menuScreen");
}

TEST_F(GameTraceTest, AShowLineCarriesTheLabelsInViewWithTheirTextsAndTheirMovesHoldNothingBack)
{
    KestUI::ComponentScreen* screen = manager.DisplayOrCreateScreen("menuScreen");
    ASSERT_NE(screen, nullptr);
    AddButton(screen, "play", Vector3{100.0f, 50.0f, 0.0f});
    // No string table is loaded: a label shows its key.
    auto label = [&](const char* name, const char* key, const Vector3& at, bool localised) {
        auto* text = new KestUI::ComponentText();
        text->SetName(AsciiString(name));
        text->SetPosition(at);
        text->SetSize(60.0f, 20.0f);
        text->SetText(AsciiString(key));
        // Decides whether a label is traced: "title" has it set and is written, while "plain" has
        // it off and is left out although it is in view.
        text->GetLocaliseTextProperty()->SetValue(localised);
        screen->AddChild(text);
        return text;
    };
    // The quotes inside the key check the escaping: they come out with a backslash before each,
    // within the quotes around the whole text.
    KestUI::ComponentText* title = label("title", "SLICE \"IT\"", Vector3{10.0f, 100.0f, 0.0f}, true);
    label("plain", "not from the table", Vector3{10.0f, 130.0f, 0.0f}, false);
    // At y = -40 and 20 high, this label ends at -20, wholly above the viewport, so it stays out
    // of the line despite being localised.
    label("waiting", "ABOVE", Vector3{10.0f, -40.0f, 0.0f}, true);

    // The label slides the whole time; the button rests from the start.
    for (int i = 0; i < GameTrace::kRestFrames + 2; ++i)
    {
        // Frame i + 1 puts the label at x = 10 + i. The line is due in frame 11, where i = 10,
        // hence the left edge at 20 and the right one at 80. If labels counted towards the rest,
        // no line would come within this loop.
        title->SetPosition(Vector3{10.0f + static_cast<float>(i), 100.0f, 0.0f});
        Frame();
    }
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The button is first seen in frame 1 and still from frame 2 on; the
    // label is where frame kRestFrames + 1 put it.
    EXPECT_EQ(lines[0], std::to_string(GameTrace::kRestFrames + 1) +
                            " show menuScreen button:play=100,50,140,70 text:title=20,100,80,120:\"SLICE \\\"IT\\\"\"");
}

TEST_F(GameTraceTest, AScreenThatNeverRestsIsShownAfterTheLongestWaitAndOneRemovedEarlyAtOnceUnlessNeverDrawn)
{
    KestUI::ComponentScreen* screen = manager.DisplayOrCreateScreen("restless");
    ASSERT_NE(screen, nullptr);
    KestUI::ComponentButton* button = AddButton(screen, "b", Vector3{0.0f, 0.0f, 0.0f});
    for (int i = 0; i < GameTrace::kLongestWait; ++i)
    {
        // Swaps x between 0 and 1, so the button differs from the frame before every time and the
        // rest count cannot complete. The line then comes from the upper limit on waiting.
        button->SetPosition(Vector3{static_cast<float>(i % 2), 0.0f, 0.0f});
        Frame();
    }
    ASSERT_EQ(Lines().size(), 1u);
    const std::string restless = std::to_string(GameTrace::kLongestWait) + " show restless button:b=";
    // Searching backwards from position 0 can match at the start only, which makes this a prefix
    // test. The rectangle is left out because its x depends on whether kLongestWait is odd or
    // even.
    EXPECT_EQ(Lines()[0].rfind(restless, 0), 0u) << Lines()[0];

    KestUI::ComponentScreen* brief = manager.DisplayOrCreateScreen("brief");
    ASSERT_NE(brief, nullptr);
    AddButton(brief, "go", Vector3{10.0f, 20.0f, 0.0f});
    // One frame is enough for the screen to be seen but too short for its button to rest. The
    // removal below therefore forces out the held show line, and both lines carry the next frame's
    // number.
    Frame();
    manager.RemoveScreen("brief");
    // Enabled and switched off in one frame (as a screen loaded disabled
    // is): never drawn, never written.
    KestUI::ComponentScreen* flash = manager.DisplayOrCreateScreen("flash");
    ASSERT_NE(flash, nullptr);
    flash->SetEnabled(false);
    manager.RemoveScreen("flash");
    Frame();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string frame = std::to_string(GameTrace::kLongestWait + 2);
    EXPECT_EQ(lines[1], frame + " show brief button:go=10,20,50,40");
    EXPECT_EQ(lines[2], frame + " remove brief");
}

TEST_F(GameTraceTest, OnlyTheGameCommandsAreWrittenWithTheirArguments)
{
    using Arguments = std::vector<AsciiString>;
    manager.ExecuteCommand(nullptr, "StartGame", Arguments{AsciiString("CLASSIC")});
    // The known command name sits in the argument here, to show that the name of the command
    // decides and not the text passed with it.
    manager.ExecuteCommand(nullptr, "NotAGameCommand", Arguments{AsciiString("Game-start")});
    Frame();
    // An empty argument is written as a pair of quotes, so that the number of arguments can still
    // be read from the line.
    manager.ExecuteCommand(nullptr, "GameOption", Arguments{AsciiString("a b"), AsciiString("")});
    // A null command name has to be accepted and leave no line. The lines are then read without
    // another Frame(), so commands must be written as they are executed, not at the frame's end.
    manager.ExecuteCommand(nullptr, nullptr, Arguments{});
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1 command StartGame CLASSIC");
    EXPECT_EQ(lines[1], "2 command GameOption \"a b\" \"\"");
}

TEST_F(GameTraceTest, TheOnlineServicesLinesComeWithTheirFramesWhileTheTraceRuns)
{
    Frame();
    Pelvane::WriteServicesTrace("services offline");
    Pelvane::WriteServicesTrace("dialog mandatory");
    Frame();
    // After Stop() the services' writer has nowhere to go: the third text must be dropped without
    // an error.
    GameTrace::Stop();
    Pelvane::WriteServicesTrace("dialog optional");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"2 services offline", "2 dialog mandatory"}));
}

TEST_F(GameTraceTest, GameEventsComeWithTheirFrames)
{
    // Not playing until the game task runs a game: nothing is written.
    Frame();
    // Sets up by hand the state that the trace polls as "playing": an active task, no game over
    // and no start transition. Mode 0 is written as CLASSIC.
    GetTaskDispatcher().taskActive = 1;
    game_work.gameMode = 0;
    game_work.gameOver = 0;
    game_work.startTransition = 0;
    Frame(); // frame 2: the start
    game_work.misses[0] = 1;
    Frame();
    game_work.misses[0] = 2;
    // Overwrites the 2 before any frame has ended, so polling sees the count jump from 1 to 3 and
    // has to fill in the line for 2.
    game_work.misses[0] = 3;
    TraceSession("end-game", -1);
    game_work.gameOver = 1;
    Frame();
    TraceSession("controller-added", 0);
    // A session event the trace does not write: the expected lines hold nothing for it.
    TraceSession("splat-landed", 3);
    Frame();
    TraceSession("controller-ended", 0);
    // A retry: the start transition runs, then play starts again with the
    // misses back at 0.
    game_work.startTransition = 1;
    // A falling count writes no miss line; it just becomes the new starting point.
    game_work.misses[0] = 0;
    Frame();
    game_work.startTransition = 0;
    game_work.gameOver = 0;
    Frame();
    // Two misses in one frame are two lines, and the miss that ends the
    // game comes before its end.
    const std::vector<std::string> expected = {
        "2 start CLASSIC",
        "3 miss 0 1",
        "4 miss 0 2",
        "4 miss 0 3",
        "4 gameover -1 7",
        "5 controller-added CLASSIC",
        "6 controller-ended CLASSIC",
        "7 start CLASSIC",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(GameTraceTest, TheSuperFruitsStepsComeWithTheirFrames)
{
    Frame();
    // The value passed with a slice or an end is not written, while hit, burst and award carry
    // theirs.
    TraceSession("superfruit-slice", 0);
    TraceSession("superfruit-hit", 2);
    Frame();
    TraceSession("superfruit-hit", 3);
    TraceSession("superfruit-burst", 3);
    Frame();
    TraceSession("superfruit-award", 3);
    TraceSession("superfruit-end", 0);
    Frame();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"2 superfruit slice", "2 superfruit hit 2", "3 superfruit hit 3",
                                                 "3 superfruit burst 3", "4 superfruit award 3",
                                                 "4 superfruit end"}));
}

TEST_F(GameTraceTest, EquipsAndEquipSoundsComeWithTheirFrames)
{
    const std::filesystem::path data = std::filesystem::path(path + "-data");
    std::filesystem::create_directories(data / "Config");
    std::ofstream(data / "Config/itemList.xml") << R"(<itemManagerFile>
        <item name="steel" iap_id="10001" type="SLASH_MODIFIER"><slashModInfo>
          <swipeSounds><sound>whoosh</sound></swipeSounds></slashModInfo></item></itemManagerFile>)";
    auto* fs = new Pelvane::NativeFileSystem();
    fs->SetRoot(data.c_str(), true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
    Pelvane::StoreProduct blade;
    // The same id as iap_id in the item list above, which ties the product to the "steel" item.
    blade.SetCatalogueId("10001");
    blade.categoryId = "10000";
    Pelvane::ProductCatalogue::GetInstance().Clear();
    Pelvane::ProductCatalogue::GetInstance().AddProduct(&blade);
    ItemManager::SetStartupAllowance(0);
    ItemManager& items = ItemManager::GetInstance();
    items.Load();
    Frame();
    // The trace's listener is called directly, so no sound pool or audio device is needed to test
    // which names it writes.
    const GameSoundPool::PlayListener played = GameSoundPool::GetPlayListener();
    ASSERT_NE(played, nullptr);
    // Neither this sound, which the item list names as a swipe sound of "steel", nor Sword-swipe-1
    // may produce a line; the two after them do.
    played("whoosh");
    played("Sword-swipe-1");
    played("equip-new-sword");
    played("Bonus-drum-roll");
    items.EquipItem(0, nullptr);
    Frame();
    // Cleaning up happens before the lines are read, so the exact comparison also shows that
    // deleting the items writes nothing more.
    items.DeleteItems();
    Pelvane::ProductCatalogue::GetInstance().Clear();
    Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
    std::filesystem::remove_all(data);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1 equip 0 steel", "1 equip 1 none", "2 sound equip-new-sword",
                                                 "2 sound Bonus-drum-roll", "2 equip 0 none"}));
}

TEST_F(GameTraceTest, PowersAndScoreChangesComeWithTheirFrames)
{
    PowerUpManager& powers = PowerUpManager::GetInstance();
    TiXmlDocument document;
    document.Parse("<powerInfoFile><power name=\"double\"><score_mod length=\"5\"/></power></powerInfoFile>");
    ASSERT_NE(document.RootElement(), nullptr);
    powers.ReadPowerList(*document.RootElement());
    ScoreTask board;
    game_work.scoreBoard = &board;
    game_work.isGamePlaying.Set(true);

    Frame();
    powers.ActivatePower(Pelvane::HashString("double", 6), {}, nullptr);
    // The line gives the player, the signed change and the new total: "score 0 +3 3" here, and
    // "score 0 -1 2" after the later loss of one point.
    board.AddScore(3, 0, true, false, false);
    board.AddScore(0, 0, true, false, false); // no change: no line
    Frame();
    board.AddScore(-1, 0, true, false, false);
    powers.EndTimedPowers();
    Frame();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"2 power double start", "2 score 0 +3 3", "3 score 0 -1 2",
                                                 "3 power double end"}));
    powers.UnloadPowerList();
    // The board is a local variable, gone before TearDown runs, so the global pointer to it has to
    // be cleared here.
    game_work.scoreBoard = nullptr;
}

TEST_F(GameTraceTest, BlitzLevelChangesComeWithTheirFrames)
{
    WaveManager& waves = WaveManager::GetInstance();
    // Resetting with no blitz under way writes no line, unlike the later reset from level 2, which
    // writes "blitz 0".
    waves.ResetBlitz(0);
    Frame();
    waves.UpdateBlitz(3.0f, 0); // a blitz begins
    waves.UpdateBlitz(1.0f, 0); // the same level: no line
    Frame();
    waves.UpdateBlitz(WaveManager::kBlitzQuota, 0);
    // Follows the rise to level 2 within the same frame, and both lines are expected. Comparing
    // levels once at the frame's end would miss the 2.
    waves.ResetBlitz(0);
    Frame();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"2 blitz 1", "3 blitz 2", "3 blitz 0"}));
}

TEST_F(GameTraceTest, EachPageTheResultsInfoBoxTurnsToIsWrittenByItsName)
{
    InstallMenus();
    game_work.gameMode = 2;
    ResultsInfoBoxTask box;
    // Starting the box already selects its first page, which is why a page line comes in frame 1
    // before any turn.
    box.OnStart();
    Frame();
    box.NextPage();
    box.PreviousPage();
    // Versus results have no pages: nothing is selected.
    game_work.gameMode = 4;
    // The box is started again because the mode has changed; neither this start nor the turn after
    // it may add a page line.
    box.OnStart();
    box.NextPage();
    RemoveMenus();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"1 page arcadeResults", "2 page leaderboardsBest", "2 page arcadeResults"}));
}

} // namespace
