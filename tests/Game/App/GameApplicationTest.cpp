// The game application's own decisions: frame pacing by model, the
// orientation vote, the rotation, the published version, the launch text,
// the memory warning, the return to the foreground, Pause and Resume around
// a game, the background frames and SystemInit's order and the right-to-left
// shaping it readies.
#include "Game/App/GameApplication.h"

#include "support/Graphics/GLTestContext.h"
#include "support/Runs/GameSessionReset.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Game/App/Text/GameLanguage.h"
#include "Game/App/Text/GameText.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Hud/HudControl.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Toy/KobbletonToy.h"
#include "IO/Files/FileSystemRegistry.h"
#include "Image/TextureManager.h"
#include "Platform/Input/Keyboard.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Buttons/ComponentButton.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Holds the model check to a whole, case-sensitive match. "iPhone 3GS" begins with "iPhone 3G" yet
// must keep the full rate, so a prefix comparison would fail here, and so would one that ignores
// case, on "iphone 3g". An empty or null model counts as a full-rate device.
TEST(GameApplication, OnlyTheFirstModelsRenderAtHalfFrames)
{
    GameApplication app;
    struct Case
    {
        const char* model;
        bool half;
    };
    for (const Case& c : {Case{"iPhone 1G", true}, Case{"iPhone 3G", true}, Case{"iPod Touch 1G", true},
                          Case{"iPhone 3GS", false}, Case{"iPhone 4", false}, Case{"iPod Touch 2G", false},
                          Case{"iphone 3g", false}, Case{"", false}, Case{nullptr, false}})
        EXPECT_EQ(app.ShouldRenderAtHalfFrames(c.model, "4.0"), c.half) << (c.model != nullptr ? c.model : "null");
    EXPECT_EQ(app.GetTargetFrameRate("iPhone 4", "4.0"), 60.0);
}

// The inner scope ends the application's life, so the second lookup runs after its destructor. It
// uses a fresh reference because the first one has already resolved.
TEST(GameApplication, PublishesItsVersionWhileItLives)
{
    {
        GameApplication app;
        EXPECT_STREQ(app.GetBuildVersion(), "1.8.8");
        RegisteredVarRef version(AsciiString("GAME_VERSION"));
        ASSERT_TRUE(version.Resolve());
        EXPECT_STREQ(version.GetString().CStr(), "1.8.8");
    }
    RegisteredVarRef gone(AsciiString("GAME_VERSION"));
    EXPECT_FALSE(gone.Resolve());
}

TEST(GameApplication, StartsTheSocialProvidersAndHasTheOnlineDocumentsWrittenWhenTheFocusGoes)
{
    // The call log is shared by the whole process. Clearing it before the constructor runs leaves
    // just the constructor's own call to compare.
    ClearStartupCalls();
    GameApplication app;
    EXPECT_EQ(GetStartupCalls(), std::vector<std::string>{"Social.StartProviders"});
    EXPECT_TRUE(Pelvane::Keyboard::GetInstance().IsCreated()) << "the application makes the keyboard";
    // Drops the StartProviders entry, so the exact comparison below sees what losing the focus
    // adds and nothing else.
    ClearStartupCalls();
    ApplicationEvents::GetInstance().RaiseResignActive();
    EXPECT_EQ(GetStartupCalls(), std::vector<std::string>{"Social.WriteChangedDocuments"});
    EXPECT_TRUE(app.IsPaused());
}

// Orientations 2 and 3 are accepted; 0 and 1 are refused, and so is a value outside that range
// such as 7. The inner scope destroys the application so that the last vote can show its handler
// is gone: with nobody to object, orientation 0 passes.
TEST(GameApplication, RefusesPortraitVotesAndFollowsRotations)
{
    ApplicationEvents& events = ApplicationEvents::GetInstance();
    {
        GameApplication app;
        EXPECT_FALSE(events.VoteOrientation(0));
        EXPECT_FALSE(events.VoteOrientation(1));
        EXPECT_TRUE(events.VoteOrientation(2));
        EXPECT_TRUE(events.VoteOrientation(3));
        EXPECT_FALSE(events.VoteOrientation(7));

        EXPECT_EQ(app.GetCurrentOrientation(), 3);
        // The first argument is the orientation turned to, the second the one left: (2, 3) takes
        // the current value from 3 to 2.
        events.RaiseDidRotate(2, 3);
        EXPECT_EQ(app.GetCurrentOrientation(), 2);
    }
    EXPECT_TRUE(events.VoteOrientation(0)) << "no handler left behind";
}

// The count includes the program name, which is skipped, so a count of 1 gives an empty text and a
// count of 0 must not touch the null array. An empty argument still gets its separating space,
// which is why four arguments end in a trailing blank.
TEST(GameApplication, LaunchArgumentsAreJoinedBySpaces)
{
    const char* argv[] = {"kivastorel", "fruit://open", "mode=zen", ""};
    EXPECT_EQ(GameApplication::JoinLaunchArguments(0, nullptr), "");
    EXPECT_EQ(GameApplication::JoinLaunchArguments(1, argv), "");
    EXPECT_EQ(GameApplication::JoinLaunchArguments(3, argv), "fruit://open mode=zen");
    EXPECT_EQ(GameApplication::JoinLaunchArguments(4, argv), "fruit://open mode=zen ");
}

// An opened URL naming the toy asks for the toy game; before the game task
// is ready the request waits for it, and while a toy game plays nothing
// happens.
TEST(GameApplication, AUrlNamingTheToyAsksForTheToyGameUnlessOneIsPlaying)
{
    GameApplication app;
    // The launch request is global state; without this reset, one left by an earlier test would
    // spoil the first check.
    ResetKobbletonToy();
    app.OnOpenURL("kivastorel://x?other", "");
    EXPECT_FALSE(IsKobbletonLaunchRequested());
    app.OnOpenURL("kivastorel://x?Kobbleton", "");
    EXPECT_TRUE(IsKobbletonLaunchRequested());
    EXPECT_EQ(game_work.modeTask, nullptr) << "the game task is not ready";

    // Withdraws the request made above, so that a false answer below means the second URL was
    // ignored.
    ResetKobbletonToy();
    SetKobbletonGameReady();
    // Mode 7 together with the playing flag is what makes a toy game count as under way. The task
    // is marked ready as well, so readiness cannot be the reason the request is dropped.
    game_work.gameMode = 7;
    game_work.isGamePlaying.Set(true);
    app.OnOpenURL("kivastorel://x?Kobbleton", "");
    EXPECT_FALSE(IsKobbletonLaunchRequested());
    EXPECT_EQ(game_work.modeTask, nullptr);
    game_work.Reset();
    ResetKobbletonToy();
}

// The application's own calls in the start-up call log, in order.
std::vector<std::string> ApplicationCalls()
{
    std::vector<std::string> calls;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "App.StartSound" is kept and "Social.StartProviders" is dropped.
    for (const std::string& call : GetStartupCalls())
        if (call.rfind("App.", 0) == 0)
            calls.push_back(call);
    return calls;
}

// The first frame's system half on the build's data, in a GL context: the
// order of its steps, then what a memory warning does to a live texture.
TEST(GameApplicationSystemInit, RunsItsTenStepsInOrderAndAnswersMemoryWarningsOnlyWhileActive)
{
    GLTestContext* gl = GLTestContext::Get();
    ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
    // The device needs its view before SystemInit, which initialises the render device and takes
    // the screen size from the framebuffer.
    RenderDeviceGLES::GetInstance().SetGLView(gl);
    // The process id keeps test processes running at the same time out of one another's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivastorel-systeminit-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "save");
    ResetGameSession();
    {
        GameApplication app;
        // Chosen before SystemInit, whose language step must turn "pt-PT" into language 17 before
        // the game text is loaded.
        app.SetLanguage("pt-PT");
        app.CreateFileSystems(KIVASTOREL_DATA_DIR, (folder / "save").c_str(), (folder / "cache").c_str());
        ClearStartupCalls();
        app.SystemInit(0, 0);

        const std::string rect = "App.SetScreenRect " + std::to_string(gl->GetFramebufferWidth()) + "x" +
                                 std::to_string(gl->GetFramebufferHeight());
        // The whole list is compared, so a missing, added or moved "App." step fails the test. The
        // screen rectangle carries the framebuffer's size although SystemInit was given 0 by 0.
        const std::vector<std::string> expected = {
            "App.ReadDebugSettings Config/debugSettings.cfg",
            "App.StartFrameClock",
            "App.MountAbsolutePaths",
            rect,
            "App.SetLanguage 17",
            "App.LoadGameText",
            "App.InitialiseRenderDevice",
            "App.CreateCaches",
            "App.StartSound",
            "App.CreateInput",
        };
        EXPECT_EQ(ApplicationCalls(), expected);
        EXPECT_EQ(game_work.language, 17);
        // The last file system mounted without an id answers absolute paths.
        IFileSystem* absolute = nullptr;
        // There is no break, so a later match replaces an earlier one and the last file system
        // with id 0 remains.
        for (IFileSystem* mounted : FileSystemRegistry::GetInstance().GetMounted())
            if (mounted->GetId() == 0)
                absolute = mounted;
        ASSERT_NE(absolute, nullptr);
        EXPECT_TRUE(absolute->Exists((std::string(KIVASTOREL_DATA_DIR) + "/Config/Input.txt").c_str()));

        // The game's Arabic texts load shaped: their letters become the
        // presentation forms (U+FE70 to U+FEFF) that a face draws joined.
        GameText::Load(GameLanguage::Arabic);
        const std::string classic = GameText::Get("UI_CLASSIC", 0);
        bool shaped = false;
        // Written as i + 2 < size because size is unsigned: size - 2 would wrap round to a huge
        // number for a text shorter than two bytes.
        for (size_t i = 0; i + 2 < classic.size(); ++i)
        {
            // Plain char may be signed, in which case byte 0xEF would read as -17 and never equal
            // 0xEF.
            const auto lead = static_cast<unsigned char>(classic[i]);
            const auto second = static_cast<unsigned char>(classic[i + 1]);
            const auto third = static_cast<unsigned char>(classic[i + 2]);
            // In UTF-8, U+FE70 is EF B9 B0 and U+FEFF is EF BB BF. After the lead EF, a second
            // byte B9 therefore counts only with a third byte from B0 up, while BA and BB lie
            // wholly inside the range.
            shaped |= lead == 0xEF && ((second == 0xB9 && third >= 0xB0) || second == 0xBA || second == 0xBB);
        }
        EXPECT_TRUE(shaped) << "the Arabic text is not shaped: " << classic;
        // Puts back the texts of the language SystemInit chose, as the text table is shared.
        GameText::Load(game_work.language);

        SmartPtr<Texture> texture = TextureManager::GetInstance().GetTexture("textures/QV_logo.tex");
        ASSERT_TRUE(texture);
        // The handle must be non-zero to begin with, or the zero expected after the second warning
        // would prove nothing.
        ASSERT_NE(texture->GetHandle(), 0u);
        ApplicationEvents& events = ApplicationEvents::GetInstance();
        events.RaiseResignActive();
        ASSERT_TRUE(app.IsPaused());
        events.RaiseMemoryWarning();
        EXPECT_NE(texture->glName, 0u) << "a warning while paused releases nothing";
        events.RaiseBecomeActive();
        events.RaiseMemoryWarning();
        EXPECT_EQ(texture->glName, 0u) << "the texture gives up its GPU copy";
        // Gives up the test's own reference before Shutdown, so that it does not hold a texture
        // past the end of the graphics services.
        texture = nullptr;
        app.Shutdown();
    }
    ResetGameSession();
    std::filesystem::remove_all(folder);
}

// --- Pause and Resume around a game

// A HUD screen with the two panels of the pause buttons; counts the presses
// of each.
class TestHud : public StartupGameUI
{
public:
    // Builds hudScreen with the panels "down" and "redPlayer", each holding a button called
    // "pauseButton". Since the buttons share a name and a handler, only the parent tells them
    // apart.
    TestHud()
    {
        screen = std::make_unique<KestUI::Component>();
        screen->SetName(AsciiString("hudScreen"));
        for (const char* name : {"down", "redPlayer"})
        {
            auto* panel = new KestUI::Component();
            panel->SetName(AsciiString(name));
            screen->AddChild(panel);
            auto* button = new KestUI::ComponentButton();
            button->SetName(AsciiString("pauseButton"));
            panel->AddChild(button);
            // The handler is bound to this object's address, so a TestHud must stay where it was
            // built for as long as its buttons can be pressed.
            button->onButtonPressedEvent.Register({this, &TestHud::OnPressed});
        }
    }

    bool IsIngameHudLoaded() override { return loaded; }
    KestUI::Component* GetIngameHudScreen() override { return screen.get(); }

    void OnPressed(KestUI::ComponentButton* button, bool&)
    {
        // Records the parent's name: a panel for the tree built above, or "hudScreen" for a button
        // placed directly on the screen.
        presses.push_back(button->GetParent()->GetName().CStr());
    }

    bool loaded = true;
    std::unique_ptr<KestUI::Component> screen;
    std::vector<std::string> presses;
};

// Installs a new TestHud as the game's UI for each test and resets the session on both sides,
// since the tests write freely to the global game_work.
class GameApplicationPause : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameSession();
        SetStartupGameUI(&hud);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is withdrawn before that
        // member is destroyed.
        SetStartupGameUI(nullptr);
        ResetGameSession();
    }

    TestHud hud;
};

TEST_F(GameApplicationPause, PressesTheHudPauseButtonOnlyWhileAGameIsPlayedOnTheHud)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        bool hudLoaded;
        bool playing;
        uint8_t pauseAllowed;
        uint8_t paused;
        float explosion;
        int32_t toyState;
        const char* pressed; // the panel, or null
    };
    // Most refusals change a single value of the "classic" row, so a failure points at one
    // condition. Modes 4, 5 and 7 use the red player's button, whereas 6 uses "down" although it
    // is a versus mode. A running explosion timer holds back classic but not arcade.
    const Case cases[] = {
        {"classic", 0, true, true, 1, 0, 0.0f, 0, "down"},
        {"arcade", 2, true, true, 1, 0, 0.0f, 0, "down"},
        {"online versus", 6, true, true, 1, 0, 0.0f, 0, "down"},
        {"zen versus", 4, true, true, 1, 0, 0.0f, 0, "redPlayer"},
        {"classic versus", 5, true, true, 1, 0, 0.0f, 0, "redPlayer"},
        {"toy versus under way", 7, true, true, 1, 0, 0.0f, 2, "redPlayer"},
        {"toy versus not started", 7, true, true, 1, 0, 0.0f, 0, nullptr},
        {"no HUD", 0, false, true, 1, 0, 0.0f, 0, nullptr},
        {"no game", 0, true, false, 1, 0, 0.0f, 0, nullptr},
        {"end of game", 0, true, true, 0, 0, 0.0f, 0, nullptr},
        {"already paused", 0, true, true, 1, 1, 0.0f, 0, nullptr},
        {"classic explosion", 0, true, true, 1, 0, 0.5f, 0, nullptr},
        {"arcade explosion", 2, true, true, 1, 0, 0.5f, 0, "down"},
    };
    GameApplication app;
    for (const Case& c : cases)
    {
        // One application and one HUD serve every row, so the loop clears the presses and sets
        // each value anew; nothing carries over from the row before.
        hud.presses.clear();
        hud.loaded = c.hudLoaded;
        game_work.gameMode = c.mode;
        game_work.isGamePlaying.Set(c.playing);
        game_work.pauseAllowed = c.pauseAllowed;
        game_work.paused = c.paused;
        game_work.explosionTimer = c.explosion;
        game_work.toyVersusState = c.toyState;
        app.Pause();
        // Comparing whole lists also catches a second press of the right button, not just a wrong
        // or missing one.
        const std::vector<std::string> expected =
            c.pressed != nullptr ? std::vector<std::string>{c.pressed} : std::vector<std::string>{};
        EXPECT_EQ(hud.presses, expected) << c.what;
    }
}

// The game's HUD screens keep the button beside their panels, on the screen.
TEST_F(GameApplicationPause, PressesAPauseButtonThatSitsOnTheHudScreenItself)
{
    hud.screen = std::make_unique<KestUI::Component>();
    hud.screen->SetName(AsciiString("hudScreen"));
    auto* button = new KestUI::ComponentButton();
    button->SetName(AsciiString("pauseButton"));
    hud.screen->AddChild(button);
    button->onButtonPressedEvent.Register({&hud, &TestHud::OnPressed});
    game_work.isGamePlaying.Set(true);
    game_work.pauseAllowed = 1;
    // These modes look for different panels, "down" for 0 and "redPlayer" for 5. Neither exists on
    // this screen, so both have to find the button on the screen itself.
    for (const int32_t mode : {0, 5})
    {
        hud.presses.clear();
        game_work.gameMode = mode;
        GameApplication::PressHudPauseButton();
        EXPECT_EQ(hud.presses, std::vector<std::string>{"hudScreen"}) << "mode " << mode;
    }
}

// A non-zero introTimer stands for a game that has not started: -1 must raise the unpause request
// and 0 must leave it alone.
TEST_F(GameApplicationPause, ResumeAsksTheUnpauseOnlyBeforeAGameHasStarted)
{
    GameApplication app;
    for (const float phase : {-1.0f, 0.0f})
    {
        // Cleared on each pass, otherwise the request raised for -1 would still be set when 0 is
        // checked.
        GetGameTaskState().unpauseRequested = 0;
        game_work.introTimer = phase;
        app.Resume();
        EXPECT_EQ(GetGameTaskState().unpauseRequested, phase != 0.0f ? 1 : 0) << "phase " << phase;
    }
}

TEST_F(GameApplicationPause, TheForegroundClearsThePauseAndThePlayedGameMarks)
{
    GameApplication app;
    ApplicationEvents& events = ApplicationEvents::GetInstance();
    // Taken by reference so the marks themselves are set; starting from 1 makes the clearing
    // visible.
    for (uint8_t& played : game_work.playedGame)
        played = 1;
    events.RaiseBackground();
    EXPECT_TRUE(app.IsPaused());
    events.RaiseForeground();
    EXPECT_FALSE(app.IsPaused());
    for (uint8_t played : game_work.playedGame)
        EXPECT_EQ(played, 0);
}

// With no HUD list CancelGame must change nothing: the control stays, gameOver remains 1 and the
// time remains 12. With one, ordinary controls leave the list, persistent ones stay, and both
// values return to zero.
TEST_F(GameApplicationPause, CancelGameClosesTheHudAndReadiesTheWavesOnlyWhileAGameHasAHud)
{
    GameApplication app;
    for (const bool withHud : {false, true})
    {
        SCOPED_TRACE(withHud ? "with a HUD" : "without a HUD");
        HudControlList list;
        auto* closing = new HudControl();
        auto* staying = new HudControl();
        staying->persistent = 1;
        list.AddControl(closing, HudControlList::kFront, "closing");
        list.AddControl(staying, HudControlList::kFront, "staying");
        game_work.hudControls = withHud ? &list : nullptr;
        game_work.gameOver = 1;
        game_work.gameTime = 12.0f;

        app.CancelGame();

        EXPECT_EQ(list.Contains(closing), !withHud);
        EXPECT_TRUE(list.Contains(staying));
        EXPECT_EQ(game_work.gameOver, withHud ? 0 : 1);
        EXPECT_EQ(game_work.gameTime, withHud ? 0.0f : 12.0f);
        // The list is local to this pass, so the global pointer to it must go before the list
        // does.
        game_work.hudControls = nullptr;
    }
}

// Stand-ins with work pending.
class PendingSocial : public SocialNetworks
{
public:
    // Answers for provider 4096 alone, so the test passes only if the application asks about that
    // id.
    bool HasPendingWork(int32_t providerId) override { return pending && providerId == 4096; }
    bool pending = false;
};

class PendingPush : public ServiceManagerSetup
{
public:
    bool HasPushPendingWork() override { return pending; }
    bool pending = false;
};

// Either source is enough by itself: the social work is switched off again before the push work is
// switched on, so the last check rests on push alone.
TEST(GameApplicationBackground, WantsFramesWhileTheOnlineServiceOrThePushServicesHaveWork)
{
    PendingSocial social;
    PendingPush push;
    SetSocialNetworks(&social);
    SetServiceManagerSetup(&push);
    GameApplication app;
    EXPECT_FALSE(app.WantsBackgroundFrames());
    social.pending = true;
    EXPECT_TRUE(app.WantsBackgroundFrames());
    social.pending = false;
    push.pending = true;
    EXPECT_TRUE(app.WantsBackgroundFrames());
    SetSocialNetworks(nullptr);
    SetServiceManagerSetup(nullptr);
}

} // namespace
