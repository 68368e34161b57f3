// The game's screen helpers on the offscreen GL context, with screens the
// tests compile into a scratch folder: the HUD's miss crosses (the cases of
// each mode and panel, and the score board's misses through the
// application's services), the clearing of screens for a game, the unlock
// banner, the online waiting indicator, the start screens and the HUD's
// number warm-up.
#include "Game/App/Flow/GameScreens.h"

#include "Core/Vars/RegisteredVarRef.h"
#include "Game/App/Startup/GameSessionServices.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Waves/WaveManager.h"
#include "Text/FontManager.h"
#include "Text/TextLayout.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManagerFixture.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Screens/UIScreenFile.h"
#include "support/ReleaseWatch.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

using KestUI::Component;
using KestUI::UIManager;
using Pelvane::AsciiString;

namespace
{

// A one-second animation of that name (its track holds "layerOffset" at 0,
// which every component has): playing or not is all the tests read.
std::string Animation(const char* name)
{
    // Both keyframes hold the same value, so playing the animation changes nothing on screen. The
    // second keyframe gives it its length, so it is still running when a test looks right after
    // the call that started it.
    return std::string("<animation name=\"") + name +
           "\"><keyframe timeMillis=\"0\"><keyframeValue property=\"layerOffset\" value=\"0\"/></keyframe>"
           "<keyframe timeMillis=\"1000\"><keyframeValue property=\"layerOffset\" value=\"0\"/></keyframe>"
           "</animation>";
}

// The inner text goes in as raw XML, so it can hold animations, properties or further nodes, and
// siblings are made by joining strings. The ids become the parts of the dotted paths that
// FindComponent takes, as in "top.rightSide.crosses.cross1".
std::string Node(const char* id, const std::string& inner, const char* type = "Component")
{
    return std::string("<component type=\"") + type + "\" Id=\"" + id + "\">" + inner + "</component>";
}

// Three crosses, each with "cross" and "uncross".
std::string Crosses()
{
    const std::string animations = Animation("cross") + Animation("uncross");
    return Node("crosses", Node("cross1", animations) + Node("cross2", animations) + Node("cross3", animations));
}

// A HUD with the crosses of all three panels.
std::string HudWithCrosses()
{
    return Node("top", Node("rightSide", Crosses())) + Node("redPlayer", Crosses()) + Node("bluePlayer", Crosses());
}

// A missing component counts as not playing. A test that expects silence must therefore make sure
// that the component exists, or a wrong path would pass unnoticed.
bool Playing(const Component* component, const char* animation)
{
    return component != nullptr && component->IsAnimationPlaying(AsciiString(animation), false);
}

// Gives each test a freshly initialised UI manager and resets the state that outlives a test:
// game_work, the game hooks, the recorded startup calls, the installed services and the wave
// manager's versus fields. Tests write their screens with WriteScreen and load them with Display,
// or leave the loading to the helper under test.
class GameScreensTest : public UIManagerFixture
{
protected:
    // The component creators are registered before Init, so they are in place before any screen is
    // loaded. A fatal failure here makes GoogleTest skip the test body, so the tests use the
    // manager without checking it again.
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        game_work.Reset();
        ClearStartupCalls();
        ResetGameHooks();
        UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        manager = &Init(Project(), "~default");
        ASSERT_NE(manager->GetRoot(), nullptr);
    }

    // The neighbours, the services and the versus link may point at locals of the test body, which
    // are gone by now. They are set to null here so that the next test does not start with them.
    void TearDown() override
    {
        UIManagerFixture::TearDown();
        SetGameScreenNeighbours(nullptr);
        SetGameAppServices(nullptr);
        ResetGameHooks();
        WaveManager& waves = WaveManager::GetInstance();
        // The wave manager is a singleton, so the wait that a test set up would carry over. These
        // values mean that no wait is on: no time waited, synchronised, not waiting.
        waves.versusWaitTimer = 0.0f;
        waves.versusSynchronised = 1;
        waves.versusWaiting = 0;
        waves.SetVersusLink(nullptr);
        game_work.Reset();
        ClearStartupCalls();
    }

    // The fixture's project, whose values and animations are the root SKU's
    // (a screen file names the SKU of each).
    static KestUI::UIProjectConfig Project()
    {
        KestUI::UIProjectConfig config = Config();
        config.primarySkuName = "~default";
        return config;
    }

    // Compiles the screen into the scratch folder's "UI/screens/".
    void WriteScreen(const char* name, const std::string& body)
    {
        // The name serves both as the screen's Id and as its file name, so the same string later
        // loads and finds the screen. The text passes through TinyXML, a component description and
        // the screen file before it is written as bytes.
        const std::string xml = std::string("<screen Id=\"") + name + "\" version=\"1.0.0.0\">" + body + "</screen>";
        TiXmlDocument document;
        document.Parse(xml.c_str());
        ASSERT_FALSE(document.Error()) << document.ErrorDesc();
        KestUI::ComponentDescription node;
        ASSERT_EQ(node.ReadXml(document.FirstChildElement(), 0), 1);
        KestUI::UIScreenFile screenFile;
        std::vector<KestUI::ScreenFileProblem> problems;
        // The message is built only when the assertion fails, so front() is not called on the
        // empty problem list of a good build.
        ASSERT_TRUE(KestUI::BuildScreenFile(node, screenFile, &problems))
            << problems.size() << " problems, the first of kind " << static_cast<int>(problems.front().kind) << " at "
            << problems.front().nodeIndex << " " << problems.front().name.CStr();
        std::vector<uint8_t> bytes;
        screenFile.Write(bytes);
        WriteFile(std::string("UI/screens/") + name + ".uiscreen", bytes);
    }

    // A fatal assertion in WriteScreen leaves only WriteScreen, and this function still goes on to
    // load the screen. That is why callers assert that the result is not null.
    KestUI::ComponentScreen* Display(const char* name, const std::string& body)
    {
        WriteScreen(name, body);
        return manager->DisplayScreen(name);
    }

    // The names come in the order of the root's children, so comparing the list checks which
    // screens are left and also their order.
    std::vector<std::string> RootScreens() const
    {
        std::vector<std::string> names;
        for (Component* child : manager->GetRoot()->GetChildren())
            names.emplace_back(child->GetName().CStr());
        return names;
    }

    // Set in SetUp from the reference that Init returns, and not deleted here. A test that shuts
    // the manager down and calls Init again must assign it anew.
    UIManager* manager = nullptr;
};

// ---- Miss crosses -------------------------------------------------------------------

TEST_F(GameScreensTest, MissCrossesPlayOnlyInTheClassicModesOnCrossesOneToThreeOfThePanel)
{
    // Pairs a game mode with its HUD. All three are loaded together, so a cross played on the
    // wrong HUD is noticed. The HUD of mode 4 has crosses as well, so its silence comes from the
    // mode and not from missing components.
    const std::vector<std::pair<int32_t, const char*>> huds = {
        {0, "ingameHudClassicScreen"}, {4, "ingameHudMultiLocalZenScreen"}, {5, "ingameHudMultiLocalClassicScreen"}};
    for (const auto& hud : huds)
        ASSERT_NE(Display(hud.second, HudWithCrosses()), nullptr);
    // The index is the panel number given to SetMissCross: 0 is the single player's side, 1 red
    // and 2 blue.
    const char* const panels[] = {"top.rightSide", "redPlayer", "bluePlayer"};

    struct Case
    {
        // The arguments of SetMissCross in their order. With uncross 0 the count names the cross
        // itself, so count 3 plays cross 3. With uncross 1 the count is the misses that remain, so
        // the cross played is one higher: count 2 plays cross 3, and count 3 would need a fourth.
        int32_t mode, panel, uncross, count;
        const char* hud;       // where the animation plays; null: nowhere
        int32_t panelPlayed;   // its panel
        int32_t cross;         // 1 to 3
        const char* animation; // "cross" or "uncross"
    };
    // The first six cases play one animation each, the other eight none.
    const Case cases[] = {
        {0, 0, 0, 1, "ingameHudClassicScreen", 0, 1, "cross"},
        {0, 0, 0, 3, "ingameHudClassicScreen", 0, 3, "cross"},
        {0, 0, 1, 0, "ingameHudClassicScreen", 0, 1, "uncross"},
        {0, 0, 1, 2, "ingameHudClassicScreen", 0, 3, "uncross"},
        {5, 1, 0, 2, "ingameHudMultiLocalClassicScreen", 1, 2, "cross"},
        {5, 2, 1, 1, "ingameHudMultiLocalClassicScreen", 2, 2, "uncross"},
        {0, 0, 0, 0, nullptr, 0, 0, nullptr},  // a cross of count 0: number -1
        {0, 0, 0, 4, nullptr, 0, 0, nullptr},  // no fourth cross
        {0, 0, 1, 3, nullptr, 0, 0, nullptr},  // an uncross of count 3
        {0, 0, 2, 1, nullptr, 0, 0, nullptr},  // action 2 does nothing
        {4, 1, 0, 1, nullptr, 0, 0, nullptr},  // two-player zen has no crosses
        {2, 0, 0, 1, nullptr, 0, 0, nullptr},  // nor arcade
        {7, 0, 0, 1, nullptr, 0, 0, nullptr},  // the toy mode's HUD is not loaded
        {0, 3, 0, 1, nullptr, 0, 0, nullptr},  // no fourth panel
    };
    for (const Case& c : cases)
    {
        // Stops what the previous case started, as its animation would otherwise still be running
        // and be taken for this case's result.
        for (const auto& hud : huds)
            manager->FindScreen(hud.second)->StopAllAnimations(true);
        SetMissCross(c.mode, c.panel, c.uncross, c.count);
        for (const auto& hud : huds)
        {
            // Looks at every cross of every HUD and not just the expected one: 3 HUDs, 3 panels, 3
            // crosses and 2 animations make 54 checks a case, of which at most one may find
            // something playing.
            for (int32_t panel = 0; panel < 3; ++panel)
            {
                for (int32_t cross = 1; cross <= 3; ++cross)
                {
                    const std::string path = std::string(hud.second) + "." + panels[panel] + ".crosses.cross" +
                                             std::to_string(cross);
                    Component* component = manager->FindComponent(path.c_str());
                    ASSERT_NE(component, nullptr) << path;
                    // The null test has to come first, since a std::string cannot be built from a
                    // null pointer. The animation name below is guarded in the same way, by
                    // testing expected before it.
                    const bool expected = c.hud != nullptr && std::string(c.hud) == hud.second &&
                                          panel == c.panelPlayed && cross == c.cross;
                    for (const char* animation : {"cross", "uncross"})
                    {
                        const bool played = expected && std::string(animation) == c.animation;
                        EXPECT_EQ(Playing(component, animation), played)
                            << "mode " << c.mode << " panel " << c.panel << " uncross " << c.uncross << " count "
                            << c.count << ": " << path << " " << animation;
                    }
                }
            }
        }
    }

    // A disabled HUD shows nothing.
    KestUI::ComponentScreen* classic = manager->FindScreen("ingameHudClassicScreen");
    // Repeats the call of the first case, which did play cross 1, so the disabled screen is the
    // only thing that can keep it silent.
    classic->StopAllAnimations(true);
    classic->SetEnabled(false);
    SetMissCross(0, 0, 0, 1);
    EXPECT_FALSE(Playing(manager->FindComponent("ingameHudClassicScreen.top.rightSide.crosses.cross1"), "cross"));
}

// Nothing here calls SetMissCross. The misses and points go in through SetMisses and AddScore, and
// the test sees only what reaches the HUD, so it covers the installed services and the session's
// tasks together.
TEST_F(GameScreensTest, TheScoreBoardsMissesAndExtraLifePlayOnTheHudsCrosses)
{
    ASSERT_NE(Display("ingameHudClassicScreen", HudWithCrosses()), nullptr);
    auto cross = [&](int32_t number) {
        return manager->FindComponent(
            ("ingameHudClassicScreen.top.rightSide.crosses.cross" + std::to_string(number)).c_str());
    };
    // The services are installed and the session's tasks created before the first miss. Both app
    // and list are locals, so the tasks are taken down at the end of the test while the two still
    // exist.
    GameSessionServices app;
    SetGameAppServices(&app);
    TaskList list;
    ASSERT_TRUE(app.CreateSessionTasks(list));
    // Mode 0 is the one whose crosses are on the HUD loaded above.
    game_work.gameMode = 0;
    game_work.isGamePlaying.Set(true);

    // Two misses at once cross the first two.
    SetMisses(2, 0);
    // The misses jump from 0 to 2 in one call, so each cross passed on the way has to play, not
    // just the one of the final count.
    EXPECT_TRUE(Playing(cross(1), "cross"));
    EXPECT_TRUE(Playing(cross(2), "cross"));
    EXPECT_FALSE(Playing(cross(3), "cross"));

    // 100 points give a life back: the second cross is taken back, and the
    // next miss crosses it again.
    manager->FindScreen("ingameHudClassicScreen")->StopAllAnimations(true);
    // The first call leaves the score short of 100 and the second takes it to 105, so the life
    // must come from passing 100 and not from hitting it exactly.
    app.AddScore(95, 0, 0, 0, false);
    app.AddScore(10, 0, 0, 0, false);
    ASSERT_EQ(GetMisses(0), 1);
    // One of the two misses is taken back and one remains. An uncross of count 1 plays on cross 2,
    // so cross 1 must stay untouched.
    EXPECT_TRUE(Playing(cross(2), "uncross"));
    EXPECT_FALSE(Playing(cross(1), "uncross"));
    // The count goes from 1 to 2 again, which is a single new miss, so cross 2 has to be crossed a
    // second time.
    SetMisses(2, 0);
    EXPECT_TRUE(Playing(cross(2), "cross"));

    app.DestroySessionTasks();
    list.DeleteAll();
}

// ---- Clearing the screens for a game -----------------------------------------------

// The results info box: counts the times its pages were emptied.
class ResultsInfoBox final : public Task
{
public:
    void Clear() override { ++clears; }
    int32_t clears = 0;
};

// The pairs of neighbours, such as "first" and "second", would expose a loop that steps over the
// next child after removing one. The kept screens stand between removed ones, so their order is
// checked too.
TEST_F(GameScreensTest, ClearingForAGameKeepsTLsupportTLinterstitialAndTopBarAndRemovesEveryOtherScreen)
{
    // Adjacent screens to remove, between and after the three that stay.
    for (const char* name :
         {"first", "second", "TLsupport", "third", "fourth", "topBar", "fifth", "TLinterstitial", "sixth"})
        ASSERT_NE(Display(name, name == std::string("topBar") ? Animation("animateOutPauseScreen") : ""), nullptr)
            << name;
    // Created before the call under test, so that it can tell afterwards whether the fruit and the
    // bombs were released.
    ReleaseWatch playfield;
    ResultsInfoBox box;
    game_work.resultsInfoTask = &box;
    // The prize progress bar lives on the top bar here, which stays.
    PrizeProgressTask progress;
    game_work.prizeProgress = &progress;
    // The bar is handed to the top bar as a child and the test does not delete it.
    auto* bar = new KestUI::ComponentWindow();
    manager->FindScreen("topBar")->AddChild(bar);
    progress.SetProgressBar(bar);
    // Makes sure that the link is there first, so that the null found after the call is a real
    // change.
    ASSERT_EQ(progress.GetProgressBar(), bar);
    game_work.paused = 1;
    // Starts from an empty mask, so that the full mask expected below can only come from the call.
    manager->SetActiveMask(0);

    ClearScreensForGame();

    EXPECT_EQ(RootScreens(), (std::vector<std::string>{"TLsupport", "topBar", "TLinterstitial"}));
    for (const char* name : {"first", "second", "third", "fourth", "fifth", "sixth"})
        EXPECT_EQ(manager->FindScreen(name), nullptr) << name;
    EXPECT_TRUE(Playing(manager->FindScreen("topBar"), "animateOutPauseScreen")) << "the game is paused";
    EXPECT_EQ(manager->GetActiveMask(), 0xFFFFFFFFu);
    EXPECT_TRUE(playfield.FruitReleased());
    EXPECT_TRUE(playfield.BombReleased());
    EXPECT_EQ(box.clears, 1);
    // The bar's parent is a screen that stays, so the link must be cut by the clearing itself and
    // not as a result of the bar's screen being removed.
    EXPECT_EQ(progress.GetProgressBar(), nullptr);
    // SetUp emptied the record, so the comparison also proves that no other startup call was
    // recorded on the way.
    const std::vector<std::string>& calls = GetStartupCalls();
    EXPECT_EQ(calls, (std::vector<std::string>{"Screens.DestroyAllDataSources"}));

    // Not paused, the top bar stays as it is; no results box, none emptied.
    manager->FindScreen("topBar")->StopAllAnimations(true);
    // The second run finds only the three kept screens and must leave them alone. With a null
    // results task the count of clears stays at 1 from the first run.
    game_work.paused = 0;
    game_work.resultsInfoTask = nullptr;
    ClearScreensForGame();
    EXPECT_FALSE(Playing(manager->FindScreen("topBar"), "animateOutPauseScreen"));
    EXPECT_EQ(box.clears, 1);
    EXPECT_EQ(RootScreens(), (std::vector<std::string>{"TLsupport", "topBar", "TLinterstitial"}));
    // The task is a local, so the global pointer to it is dropped before it goes out of scope.
    game_work.prizeProgress = nullptr;
}

// ---- The unlock banner ---------------------------------------------------------------

TEST_F(GameScreensTest, TheUnlockBannerFillsItsVariablesAndDropsInByKind)
{
    // The screen is only written, not displayed. The first banner call therefore has to load the
    // top bar itself.
    WriteScreen("topBar", Node("unlockBanner", Animation("dropInAchievement") + Animation("dropInSwag")));
    ASSERT_EQ(manager->FindScreen("topBar"), nullptr);
    // These find the variables by name, and each must resolve before its value is read. The test
    // reads the banner's values through them, not from the components.
    Pelvane::RegisteredVarRef value(AsciiString("achievement_value"));
    Pelvane::RegisteredVarRef icon(AsciiString("icon_name"));
    Pelvane::RegisteredVarRef text(AsciiString("achievement_desc"));
    ASSERT_TRUE(value.Resolve() && icon.Resolve() && text.Resolve()) << "published from the program's start";

    // Kind 1 selects "dropInAchievement" and kind 2, further down, "dropInSwag". The icon name
    // gets "textures/" in front and is otherwise kept, with or without an extension: "blade"
    // becomes "textures/blade".
    ShowUnlockBanner("Sliced 100 fruit", 25, "medal_gold.tex", 1);
    KestUI::ComponentScreen* bar = manager->FindScreen("topBar");
    ASSERT_NE(bar, nullptr) << "loaded";
    EXPECT_TRUE(bar->IsEnabled());
    Component* banner = bar->FindChild(AsciiString("unlockBanner"));
    EXPECT_TRUE(Playing(banner, "dropInAchievement"));
    EXPECT_FALSE(Playing(banner, "dropInSwag"));
    EXPECT_EQ(value.GetInt(), 25);
    EXPECT_STREQ(icon.GetString().CStr(), "textures/medal_gold.tex");
    EXPECT_STREQ(text.GetString().CStr(), "Sliced 100 fruit");

    // Without this the first animation would still be running, and the check below that only the
    // second kind plays would fail.
    banner->StopAllAnimations(false);
    ShowUnlockBanner("A new blade", 0, "blade", 2);
    EXPECT_TRUE(Playing(banner, "dropInSwag"));
    EXPECT_FALSE(Playing(banner, "dropInAchievement"));
    EXPECT_STREQ(icon.GetString().CStr(), "textures/blade");
}

// ---- The online waiting indicator ------------------------------------------------------

// A reconnection the test sets.
class Reconnection final : public GameScreenNeighbours
{
public:
    // The timer is read through this call, so the test can change the field between two updates. A
    // value of 0 stands for no reconnection.
    float GetReconnectionTimer() override { return timer; }
    float timer = 0.0f;
};

// A match in play, as the waves see it.
struct MatchOn final : VersusWaveLink
{
    bool IsMatchOn() override { return true; }
};

// The steps depend on each other: whether an animation plays is decided by the wait of this step
// and by whether the indicator was already shown after the one before. Reordering or dropping a
// step changes what the later ones must expect.
TEST_F(GameScreensTest, TheWaitingIndicatorPlaysEachAnimationOnceAsTheWaitCrossesThreeSeconds)
{
    KestUI::ComponentScreen* hud =
        Display("ingameHudOnlineScreen", Animation("waitingAnimateIn") + Animation("waitingAnimateOut"));
    ASSERT_NE(hud, nullptr);
    Reconnection reconnection;
    SetGameScreenNeighbours(&reconnection);
    WaveManager& waves = WaveManager::GetInstance();
    MatchOn match;
    waves.SetVersusLink(&match);
    // The indicator works in this mode only; the end of the test switches to mode 0 to show it.
    game_work.gameMode = 6;

    struct Step
    {
        float waited;
        float reconnecting;
        // The number on display. While waiting it is 15 less the seconds waited, with the fraction
        // cut off: 3.5 gives 11.5 and so 11. While reconnecting it is the reconnection timer cut
        // the same way, 7.5 giving 7, and the wait does not count: 20 s waited with a timer of 2
        // shows 2.
        int32_t timeOut;
        const char* played; // null: nothing
        // True makes the wave manager unsynchronised and waiting. False means the wave is under
        // way, so a long time on the timer is no wait for the opponent and the indicator goes out,
        // though the number still follows the timer: 6 s gives 9.
        bool atWaveStart = true;
    };
    const Step steps[] = {
        {0.5f, 0.0f, 14, nullptr},             // hidden from the start: no "out"
        {3.0f, 0.0f, 12, nullptr},             // not more than 3 s
        {3.5f, 0.0f, 11, "waitingAnimateIn"},  // shown
        {6.0f, 0.0f, 9, nullptr},              // not twice in a row
        {0.0f, 0.0f, 15, "waitingAnimateOut"}, // the opponent answered
        {0.0f, 0.0f, 15, nullptr},
        {0.0f, 7.5f, 7, "waitingAnimateIn"},   // reconnecting: the timer shows
        {20.0f, 2.0f, 2, nullptr},
        {6.0f, 0.0f, 9, "waitingAnimateOut", false}, // a long wave: nothing to wait for
        {1.0f, 0.0f, 14, nullptr},
    };
    for (const Step& s : steps)
    {
        // Clears the animations but not the indicator's own shown state, so what plays afterwards
        // was started by this step's update alone.
        hud->StopAllAnimations(false);
        waves.versusWaitTimer = s.waited;
        waves.versusSynchronised = s.atWaveStart ? 0 : 1;
        waves.versusWaiting = s.atWaveStart ? 1 : 0;
        reconnection.timer = s.reconnecting;
        UpdateOnlineWaitingIndicator();
        EXPECT_EQ(GetNetworkTimeOutVariable(), s.timeOut) << "waited " << s.waited;
        for (const char* animation : {"waitingAnimateIn", "waitingAnimateOut"})
            EXPECT_EQ(Playing(hud, animation), s.played != nullptr && std::string(s.played) == animation)
                << "waited " << s.waited << " reconnecting " << s.reconnecting << ": " << animation;
    }

    // Outside online versus nothing changes.
    game_work.gameMode = 0;
    // Five seconds would show the indicator and give the number 10 in online versus. The number
    // stays at 14, left by the last step's wait of 1 s, which proves that the update did nothing.
    waves.versusWaitTimer = 5.0f;
    UpdateOnlineWaitingIndicator();
    EXPECT_EQ(GetNetworkTimeOutVariable(), 14);
    EXPECT_FALSE(Playing(hud, "waitingAnimateIn"));
    EXPECT_FALSE(IsOnlineWaitingIndicatorShown());
}

// ---- The start screens ------------------------------------------------------------------

TEST_F(GameScreensTest, TheStartScreensShowTheMenuAndTopBarWhenNoGameIsPlaying)
{
    // These screens are only written, so finding one later means that ShowStartScreens loaded it.
    // The HUD alone is displayed beforehand.
    WriteScreen("mainscreen", Animation("animateIn"));
    WriteScreen("topBar", Animation("animateIn"));
    WriteScreen("TLsupport", "");
    WriteScreen("effectsScreen", Node("tuteHand", ""));
    KestUI::ComponentScreen* hud = Display("ingameHudClassicScreen", "");
    ASSERT_NE(hud, nullptr);
    GameSessionServices app;

    // While a game is playing the call must neither load the menu nor touch the HUD.
    game_work.isGamePlaying.Set(true);
    app.ShowStartScreens();
    EXPECT_EQ(manager->FindScreen("mainscreen"), nullptr) << "a game is playing";
    EXPECT_TRUE(hud->IsEnabled());

    game_work.isGamePlaying.Set(false);
    app.ShowStartScreens();
    // The HUD is disabled and not removed, so the pointer taken at the start can still be used.
    EXPECT_FALSE(hud->IsEnabled());
    for (const char* name : {"mainscreen", "topBar"})
    {
        KestUI::ComponentScreen* screen = manager->FindScreen(name);
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_TRUE(screen->IsEnabled()) << name;
        EXPECT_TRUE(Playing(screen, "animateIn")) << name;
    }
    ASSERT_NE(manager->FindScreen("TLsupport"), nullptr);
    // This screen is loaded but left disabled, unlike "effectsScreen" below, which has to be
    // enabled.
    EXPECT_FALSE(manager->FindScreen("TLsupport")->IsEnabled());
    ASSERT_NE(manager->FindScreen("effectsScreen"), nullptr);
    EXPECT_TRUE(manager->FindScreen("effectsScreen")->IsEnabled());
}

// ---- The HUD's number warm-up ------------------------------------------------------------

TEST_F(GameScreensTest, TheHudLoadedForAGameLaysEveryNumberOutAndKeepsItsTexts)
{
    // Text needs a font to be laid out, so the font manager is started first. The UI manager from
    // SetUp has no default font set here, so it is shut down and started again with one.
    Pelvane::FontManager& fonts = Pelvane::FontManager::GetInstance();
    ASSERT_TRUE(fonts.Init(1.0f, 1.0f, 1));
    manager->Shutdown();
    KestUI::UIProjectConfig config = Project();
    config.defaultFont = "Fonts/Sansation_Bold.ttf";
    manager = &Init(config, "~default");
    // With layout on load switched off, any layout found later must come from the warm-up and not
    // from loading the screen.
    manager->SetLayoutTextOnLoad(false);
    // Localising is off, so the shown string stays exactly as written and can be compared at the
    // end.
    auto text = [](const char* id, const char* shown) {
        return Node(id,
                    std::string("<property name=\"width\" value=\"200\"/><property name=\"height\" value=\"40\"/>"
                                "<property name=\"text\" value=\"") +
                        shown + "\"/><property name=\"localiseText\" value=\"False\"/>",
                    "ComponentText");
    };
    WriteScreen("ingameHudClassicScreen",
                Node("top", Node("leftSide", text("scoreNumber", "Score")) + Node("rightSide", text("timeText", ""))));
    game_work.gameMode = 0;

    // The screen has not been displayed, so this call loads it for mode 0, runs the warm-up and
    // returns it disabled.
    Component* hud = GetIngameHudScreen();
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->IsEnabled()) << "loaded for later";
    auto* score = dynamic_cast<KestUI::ComponentText*>(
        manager->FindComponent("ingameHudClassicScreen.top.leftSide.scoreNumber"));
    auto* time = dynamic_cast<KestUI::ComponentText*>(
        manager->FindComponent("ingameHudClassicScreen.top.rightSide.timeText"));
    ASSERT_TRUE(score != nullptr && time != nullptr);
    // Every number was handed to the layout, the last one laid out last;
    // the component's own text is back.
    ASSERT_NE(score->GetTextLayout(), nullptr) << "the hidden HUD's text was never laid out";
    // A lower bound only: the texts from 0 to 10 would make eleven refreshes, and further ones do
    // no harm to the check.
    EXPECT_GE(score->GetTextRefreshCount(), 11u);
    // The layout still holds the last warm-up text while the component already has its own "Score"
    // back. The two differ because putting the text back does not lay it out again.
    EXPECT_STREQ(score->GetTextLayout()->GetText(), "10");
    EXPECT_STREQ(score->GetText().CStr(), "Score");
    ASSERT_NE(time->GetTextLayout(), nullptr);
    EXPECT_STREQ(time->GetTextLayout()->GetText(), "0:50");
    EXPECT_STREQ(time->GetText().CStr(), "");

    // Found the next time: no second warm-up.
    const uint32_t refreshes = score->GetTextRefreshCount();
    // The second call must return the same screen, and an unchanged refresh count shows that its
    // numbers were not laid out again.
    EXPECT_EQ(GetIngameHudScreen(), hud);
    EXPECT_EQ(score->GetTextRefreshCount(), refreshes);

    // The UI manager goes first and the fonts last, so no text component is left when the fonts
    // are shut down.
    manager->Shutdown();
    fonts.Shutdown();
}

} // namespace
