/*
 * Drives the update check with a level set by the test, a clock that moves on demand and a
 * presenter that stores dialogs instead of showing them. A test sets the level, sends a main-menu
 * or in-game event, then reads which prompt came up and whether the services went offline;
 * pressing a stored button carries the answer back into the check. Clock, presenter and settings
 * are shared by the process, so they are put back or cleared afterwards. The later tests cover the
 * download link, the version aggregate, the default presenter and the provider that brings the
 * check.
 */
#include "Services/ServiceFixtures.h"
#include "support/Fakes/ServiceFakes.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/StringHash.h"
#include "Core/Time/Clock.h"
#include "IO/Documents/Settings.h"
#include "IO/Documents/StringTable.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/Provider_Default.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Framework/ServicesTrace.h"
#include "Services/Interfaces/UpdateCheckService.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Pelvane;
using namespace ServiceFakes;

namespace
{

// Seconds, moved forward by the tests to let the ask-later time and the time in the background
// pass. SetUp puts it back to the same start.
int64_t g_now = 1000000;
int64_t TestNow()
{
    return g_now;
}

// Keeps the dialogs it is asked to show; the test presses their buttons.
class RecordingPresenter : public DialogPresenter
{
public:
    // Holds its own copies of the texts and the handler, so they can still be checked and pressed
    // after ShowDialog has returned.
    struct Shown
    {
        std::string kind;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        ButtonHandler pressed;
    };

    // Returns without an answer, so as far as the check knows the prompt stays on screen until a
    // test presses a button.
    void ShowDialog(const Dialog& dialog, const ButtonHandler& handler) override
    {
        Shown shown{dialog.kind, dialog.title, dialog.message, {}, handler};
        for (int i = 0; i < dialog.buttonCount; ++i)
        {
            shown.buttons.push_back(dialog.buttons[i]);
        }
        dialogs.push_back(shown);
    }
    void OpenLink(const char* url) override { links.push_back(url); }

    // Answers the newest dialog, so there must be one. The dialog stays in the list, which means
    // that the sizes compared in the tests count all dialogs shown so far and not the open ones.
    void Press(int index) { dialogs.back().pressed.Call(index); }
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const Shown& shown : dialogs)
        {
            kinds.push_back(shown.kind);
        }
        return kinds;
    }

    std::vector<Shown> dialogs;
    std::vector<std::string> links;
};

// The update check with its level set by the test.
class LevelledUpdateCheck : public UpdateCheckService
{
public:
    using UpdateCheckService::UpdateCheckService;
    // Takes the place of the level that the real check reads from the remote document.
    int GetUpdateState() override { return level; }
    int level = 0;
};

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MountServiceFixtures();
        // The former source is kept so that TearDown can put it back for other tests in the same
        // process.
        previousClock = SetCalendarSource(&TestNow);
        g_now = 1000000;
        DialogPresenter::Set(&presenter);
        // A provider with a push service beside the check, which the manager
        // document keeps from being made by the manager.
        manager.Initialise("updatecheck", "1.0.0");
        manager.RegisterProvider(&builder);
        manager.InitialiseProviders();
        // Made by hand after the providers are ready, because the manager must not make a check of
        // its own here: two of them would both answer the same events.
        check = std::make_unique<LevelledUpdateCheck>(&manager);
        manager.GetBackend()->AddService(check.get());
        check->SetEnabled(true);
    }
    void TearDown() override
    {
        // The presenter is a member of this fixture and is about to be destroyed, so the shared
        // pointer must let go of it first.
        DialogPresenter::Set(nullptr);
        SetCalendarSource(previousClock);
    }

    // The checks are started by event name, the way the game starts them, and not by calling the
    // service.
    void MainMenu() { Event("OnMainMenu").Send(); }
    void InGame() { Event("OnInGameCheck").Send(); }
    // Looks at the first push service, the one that came with Provider_A, as a sample for the
    // services a check takes offline.
    bool PushOnline() { return manager.GetServiceAggregate<IPushService>()->GetService(0)->IsOnline(); }

    CalendarSource previousClock = nullptr;
    RecordingPresenter presenter;
    RecordingBuilder builder{"Provider_A"};
    ServiceManager manager;
    std::unique_ptr<LevelledUpdateCheck> check;
};

} // namespace

TEST_F(UpdateCheckTest, EachLevelSetsTheServicesAndPromptOfItsCheck)
{
    struct Case
    {
        int level;
        bool inGame;
        const char* prompt; // "" for none
        int buttons;
        bool online;
    };
    // Level 1 prompts and leaves the services online. Levels 2 and 3 take them offline, and 3 is
    // stricter in the main menu, with a single button, than in the game, where its prompt is the
    // one of level 2. The unknown level 7 acts like 0.
    const Case cases[] = {
        {0, false, "", 0, true},
        {1, false, "optional", 2, true},
        {1, true, "optional", 2, true},
        {2, false, "online-required", 2, false},
        {3, false, "mandatory", 1, false},
        {3, true, "online-required", 2, false},
        {7, false, "", 0, true},
    };
    for (const Case& c : cases)
    {
        // The backend was given a plain pointer, so the check is taken out before it is destroyed.
        manager.GetBackend()->RemoveService(check.get());
        check.reset();
        // A new check for each case, so that no open prompt or ask-later time carries over. It is
        // not added to the backend: being constructed is enough for it to hear the events.
        check = std::make_unique<LevelledUpdateCheck>(&manager);
        presenter.dialogs.clear();
        check->level = c.level;
        c.inGame ? InGame() : MainMenu();
        const std::string what = "level " + std::to_string(c.level) + (c.inGame ? " in game" : " main menu");
        if (c.prompt[0] == '\0')
        {
            EXPECT_TRUE(presenter.dialogs.empty()) << what;
        }
        else
        {
            ASSERT_EQ(presenter.dialogs.size(), 1u) << what;
            EXPECT_EQ(presenter.dialogs[0].kind, c.prompt) << what;
            EXPECT_EQ(presenter.dialogs[0].buttons.size(), static_cast<size_t>(c.buttons)) << what;
            EXPECT_EQ(presenter.dialogs[0].title, "Update Available");
        }
        EXPECT_EQ(PushOnline(), c.online) << what;
        EXPECT_EQ(manager.GetProvider("Provider_A")->IsOnline(), c.online) << what;
        // Back to online for the next case.
        check->level = 0;
        // Called directly because some cases show no dialog that could be pressed. It closes an
        // open prompt, and the main-menu check at level 0 that follows brings the services back.
        // The ask-later time it may start ends with this check object.
        check->OnPromptButton(1);
        MainMenu();
    }
}

TEST_F(UpdateCheckTest, AskMeLaterSilencesTheOptionalPromptForADayAndDownloadDoesNot)
{
    check->level = 1;
    MainMenu();
    ASSERT_EQ(presenter.Kinds(), (std::vector<std::string>{"optional"}));
    EXPECT_EQ(presenter.dialogs[0].message,
              "A newer version of the game is now available. Would you like to upgrade now?");
    EXPECT_EQ(presenter.dialogs[0].buttons, (std::vector<std::string>{"Download", "Ask me later"}));
    MainMenu();
    EXPECT_EQ(presenter.dialogs.size(), 1u) << "no second prompt while one is on screen";

    presenter.Press(1);
    EXPECT_FALSE(check->IsPromptShowing());
    // One second before the time is up neither event prompts. One second later, at exactly
    // kAskLaterSeconds, the main menu prompts again.
    g_now += UpdateCheckService::kAskLaterSeconds - 1;
    MainMenu();
    InGame();
    EXPECT_EQ(presenter.dialogs.size(), 1u);
    g_now += 1;
    MainMenu();
    EXPECT_EQ(presenter.dialogs.size(), 2u);

    presenter.Press(0);
    EXPECT_TRUE(presenter.links.empty()) << "no remote document: no download link";
    // Download closed the prompt without starting the ask-later time, so the next check prompts
    // with the clock unmoved.
    MainMenu();
    EXPECT_EQ(presenter.dialogs.size(), 3u);
}

TEST_F(UpdateCheckTest, TheMandatoryPromptComesBackAfterDownload)
{
    check->level = 3;
    MainMenu();
    presenter.Press(0);
    // The second dialog comes from the press itself, with no new event in between, so Download
    // does not let the player past the prompt.
    EXPECT_EQ(presenter.Kinds(), (std::vector<std::string>{"mandatory", "mandatory"}));
    EXPECT_TRUE(check->IsPromptShowing());
    EXPECT_EQ(presenter.dialogs[0].message, "To continue playing, please download the latest version!");
    EXPECT_EQ(check->GetUpdateURL(), nullptr);
}

TEST_F(UpdateCheckTest, ReturningAfterMoreThanFiveMinutesRunsTheMainMenuCheck)
{
    // At level 3 the main menu gives "mandatory" and the game "online-required", so the kind of
    // the dialog tells which of the two checks ran on the return.
    check->level = 3;
    ApplicationEvents& application = ApplicationEvents::GetInstance();
    application.RaiseBackground();
    // Exactly the limit is not yet long enough; the second round, one second longer, is. The time
    // is counted anew from each move to the background, otherwise the two stays would add up.
    g_now += UpdateCheckService::kLongBackgroundSeconds;
    application.RaiseForeground();
    EXPECT_TRUE(presenter.dialogs.empty());
    application.RaiseBackground();
    g_now += UpdateCheckService::kLongBackgroundSeconds + 1;
    application.RaiseForeground();
    EXPECT_EQ(presenter.Kinds(), (std::vector<std::string>{"mandatory"}));
}

TEST_F(UpdateCheckTest, ALevelFallingFromTwoToZeroBringsEveryServiceBackOnline)
{
    check->level = 2;
    MainMenu();
    EXPECT_FALSE(PushOnline());
    // This is the check's record of the other services. Its own online state, tested next, does
    // not follow it.
    EXPECT_FALSE(check->AreServicesOnline());
    EXPECT_TRUE(check->IsOnline()) << "the version services are left alone";
    // Closes the level 2 prompt, so that the single dialog counted at the end shows that level 0
    // added none.
    presenter.Press(1);
    check->level = 0;
    MainMenu();
    EXPECT_TRUE(PushOnline());
    EXPECT_TRUE(manager.GetProvider("Provider_A")->IsOnline());
    EXPECT_EQ(presenter.dialogs.size(), 1u);
}

TEST_F(UpdateCheckTest, AGoneCheckHearsNoMoreEvents)
{
    // At level 3 a main-menu event would bring up a prompt, so a listener left behind by the
    // destroyed check would be noticed.
    check->level = 3;
    manager.GetBackend()->RemoveService(check.get());
    // The event senders outlive the check. Its destructor has to end its subscriptions, or the
    // events below would call into a destroyed object.
    check.reset();
    MainMenu();
    ApplicationEvents::GetInstance().RaiseBackground();
    ApplicationEvents::GetInstance().RaiseForeground();
    EXPECT_TRUE(presenter.dialogs.empty());
}

// The game registers the online service's translations ("translations_tollamer"
// in the player's language) with the UI as "Tollamer"; the prompts ask for
// "tollamer". Here the build's tables stand in for the game's.
TEST_F(UpdateCheckTest, ThePromptsSpeakTheLanguageOfTheOnlineServicesTableAndEnglishWithoutIt)
{
    auto* data = new NativeFileSystem();
    data->SetRoot(PELVANE_BINARY_DIR "/data", true);
    FileSystemRegistry::GetInstance().Mount(data, HashString("updatetexts", 11), 100);
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();

    struct Texts
    {
        const char* title;
        const char* optional;
        const char* onlineRequired;
        const char* mandatory;
        const char* download;
        const char* askLater;
    };
    const Texts english = {
        "Update Available",
        "A newer version of the game is now available. Would you like to upgrade now?",
        "A new version of the game is required to use online features. Would you like to upgrade now?",
        "To continue playing, please download the latest version!",
        "Download",
        "Ask me later",
    };
    const Texts french = {
        "Mise à jour disponible",
        "Une nouvelle version du jeu est disponible. Voulez-vous la mettre à jour maintenant ?",
        "Une nouvelle version du jeu est nécessaire pour utiliser les fonctions en ligne. Voulez-vous la mettre à "
        "jour maintenant ?",
        "Pour continuer à jouer, téléchargez la dernière version !",
        "Télécharger",
        "Me le rappeler plus tard",
    };
    struct Case
    {
        const char* table; // null: none registered
        const char* language;
        const char* registeredAs;
        const Texts& expected;
    };
    // The first two rows differ only in the case of the registered name, and both are found. The
    // american table carries the same words as the built-in texts, so that row expects the same
    // result as having no table.
    const Case cases[] = {
        {"translations_tollamer", "french", "Tollamer", french},
        {"translations_tollamer", "french", "TOLLAMER", french},
        {"translations_tollamer", "english_us", "Tollamer", english},
        // A table without the keys: each falls back to its built-in text.
        {"KivastorelMobileTollamerGame", "french", "Tollamer", english},
        {nullptr, nullptr, nullptr, english},
    };
    for (const Case& c : cases)
    {
        // Lives for one round, while the UI is given a pointer to it; it must be taken out of the
        // UI before the round ends.
        StringTable table;
        std::string what = "no table";
        if (c.table != nullptr)
        {
            what = std::string(c.table) + " in " + c.language + " as " + c.registeredAs;
            ASSERT_TRUE(table.Load(c.table, c.language)) << what;
            ui.AddStringTable(c.registeredAs, KestUI::StringTableHolder{&table, false});
        }
        presenter.dialogs.clear();
        // "Download" closes the optional and online-required prompts without
        // silencing them; any other index closes the mandatory one.
        for (const auto& [level, button] : {std::pair{1, 0}, {2, 0}, {3, 1}})
        {
            check->level = level;
            MainMenu();
            presenter.Press(button);
        }
        if (c.table != nullptr)
        {
            // Done before the ASSERT below, which leaves the test on failure and would leave the
            // UI with a pointer to a table that is gone.
            ui.RemoveStringTable(c.registeredAs);
        }
        // The three entries are read by index further down, so the test stops here if one is
        // absent.
        ASSERT_EQ(presenter.Kinds(), (std::vector<std::string>{"optional", "online-required", "mandatory"})) << what;
        for (const RecordingPresenter::Shown& shown : presenter.dialogs)
        {
            EXPECT_EQ(shown.title, c.expected.title) << what;
            EXPECT_EQ(shown.buttons.front(), c.expected.download) << what;
        }
        EXPECT_EQ(presenter.dialogs[0].message, c.expected.optional) << what;
        EXPECT_EQ(presenter.dialogs[0].buttons.back(), c.expected.askLater) << what;
        EXPECT_EQ(presenter.dialogs[1].message, c.expected.onlineRequired) << what;
        EXPECT_EQ(presenter.dialogs[1].buttons.back(), c.expected.askLater) << what;
        EXPECT_EQ(presenter.dialogs[2].message, c.expected.mandatory) << what;
        // The mandatory prompt offers no "ask me later" in any language.
        EXPECT_EQ(presenter.dialogs[2].buttons.size(), 1u) << what;
        // Moves past any ask-later time, so that the next table starts with all prompts due.
        g_now += UpdateCheckService::kAskLaterSeconds;
    }
    FileSystemRegistry::GetInstance().Unmount(data);
}

TEST_F(UpdateCheckTest, TheDownloadLinkIsTheLinkBaseFollowedByANonEmptyBuildIdText)
{
    Settings settings;
    settings.Parse("update_link_base = https://get.kivastorel.invalid/u/\n");
    // The shared pointer now refers to a local object, so each way out of this test sets it back
    // to null, the skip included.
    Settings::SetInstance(&settings);
    ServiceManager own;
    own.Initialise("updatecheck", "1.0.0");
    // The real service, because here the level has to come from the document and not from the
    // test.
    UpdateCheckService real(&own);
    EXPECT_EQ(real.GetUpdateURL(), nullptr) << "no remote document";

    struct Case
    {
        const char* document;
        const char* url;
        int level;
    };
    // The link needs a build id that is a text and not empty: "b42" is appended to the link base,
    // while an absent id, "" or the number 42 gives null. The level is read in all four rows, so a
    // bad build id does not spoil it.
    const Case cases[] = {
        {R"({"update": 1, "buildId": "b42"})", "https://get.kivastorel.invalid/u/b42", 1},
        {R"({"update": 3})", nullptr, 3},
        {R"({"update": 2, "buildId": ""})", nullptr, 2},
        {R"({"update": 0, "buildId": 42})", nullptr, 0},
    };
    uint8_t signature[ServiceManagerConfig::kSignatureSize] = {};
    const uint8_t data[16] = {1};
    for (const Case& c : cases)
    {
        // Gives every reply a signature of its own, with a first byte from 1 to 4.
        ++signature[0];
        own.GetConfig()->OnRemoteConfigReply(RemoteConfigResult::Updated, own.GetConfig()->GetRequestName().CStr(),
                                             c.document, signature, data, sizeof(data), g_now + 60);
        if (!own.GetConfig()->HasRemoteConfig())
        {
            Settings::SetInstance(nullptr);
            GTEST_SKIP() << "the remote configuration of this build holds no documents";
        }
        const char* url = real.GetUpdateURL();
        // EXPECT_STREQ accepts null on both sides as equal, which the rows without a link depend
        // on.
        EXPECT_STREQ(url, c.url) << c.document;
        EXPECT_EQ(real.GetUpdateState(), c.level) << c.document;
    }
    // Empties the settings. The document still has a build id, but without a link base there is
    // nothing to put it behind.
    settings.Parse("");
    own.GetConfig()->OnRemoteConfigReply(RemoteConfigResult::Updated, "", cases[0].document, signature, data,
                                         sizeof(data), g_now + 60);
    EXPECT_EQ(real.GetUpdateURL(), nullptr) << "no link base";
    Settings::SetInstance(nullptr);
}

TEST(VersionServiceAggregate, StateIsTheFirstMemberStateThatIsNotFour)
{
    ServiceManager manager;
    LevelledUpdateCheck first(&manager);
    LevelledUpdateCheck second(&manager);
    manager.GetBackend()->AddService(&first);
    // A second service of the same key is refused: give it another provider.
    struct OtherProvider : LevelledUpdateCheck
    {
        using LevelledUpdateCheck::LevelledUpdateCheck;
        const AsciiString& GetCustomName() const override
        {
            // Static because the function returns a reference, which must stay valid after the
            // call.
            static const AsciiString name("second");
            return name;
        }
    };
    OtherProvider other(&manager);
    manager.GetBackend()->AddService(&other);
    VersionServiceAggregate* versions = manager.GetServiceAggregate<IVersionService>();
    ASSERT_NE(versions, nullptr);
    EXPECT_EQ(versions->GetServiceCount(), 2);
    struct Case
    {
        int first;
        int other;
        int state;
    };
    // A state of 4 passes the question on to the next member, so {4, 3} gives 3. Any other value
    // ends the search, 0 included, so {0, 3} gives 0 and {9, 1} gives 9. If all members say 4 the
    // result is 0.
    const Case cases[] = {{0, 3, 0}, {4, 3, 3}, {4, 4, 0}, {2, 4, 2}, {9, 1, 9}};
    for (const Case& c : cases)
    {
        first.level = c.first;
        other.level = c.other;
        EXPECT_EQ(versions->GetUpdateState(), c.state) << c.first << "," << c.other;
        versions->OnRemoteConfigApplied();
        // The last state is the first member's own, without the passing on: for {4, 3} it is 4,
        // while GetUpdateState gives 3.
        EXPECT_EQ(versions->GetLastState(), c.first);
    }
    EXPECT_EQ(versions->GetUpdateURL(), nullptr);
    manager.GetBackend()->RemoveService(&first);
    manager.GetBackend()->RemoveService(&other);
    // With no members left the aggregate answers 0, the level at which nothing is prompted.
    EXPECT_EQ(versions->GetUpdateState(), 0);
}

TEST(DialogPresenter, TheDefaultWritesTheTraceLineAndPressesNothing)
{
    // The writer is a plain function pointer, so the lambda cannot capture and can reach static
    // variables but no local ones. The list is cleared because a static keeps its lines if the
    // test is repeated.
    static std::vector<std::string> lines;
    lines.clear();
    const ServicesTraceWriter previous = SetServicesTraceWriter(+[](const char* line) { lines.push_back(line); });
    static int presses = 0;
    DialogPresenter::Dialog dialog;
    dialog.kind = "mandatory";
    dialog.buttons[0] = "Download";
    dialog.buttonCount = 1;
    DialogPresenter::Get().ShowDialog(dialog, DialogPresenter::ButtonHandler(+[](int) { ++presses; }));
    // Put back before the checks, so the lambda no longer receives lines from other code.
    SetServicesTraceWriter(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"dialog mandatory"}));
    EXPECT_EQ(presses, 0);
}

TEST(Provider_Default, InitialiseAddsTheEnabledUpdateCheckAndTheDestructorTakesItOut)
{
    ServiceManager manager;
    manager.Initialise("no-such-folder", "1.0.0");
    manager.InitialiseProviders();
    // The test registered no provider itself; the manager brings this one along, even when its
    // folder does not exist.
    auto* provider = static_cast<Provider_Default*>(manager.GetProvider("Provider_Default"));
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->GetUpdateCheckService(), nullptr);
    EXPECT_TRUE(provider->GetUpdateCheckService()->IsEnabled());
    EXPECT_EQ(provider->GetUpdateCheckService()->GetProviderName(), "Provider_Default");
    VersionServiceAggregate* versions = manager.GetServiceAggregate<IVersionService>();
    ASSERT_NE(versions, nullptr);
    // The aggregate holds the very object the provider owns, not a copy.
    EXPECT_EQ(versions->GetService(0), provider->GetUpdateCheckService());
    EXPECT_EQ(versions->GetUpdateState(), 0) << "no remote document: level 0";
    // The provider and its check are gone after this, so their pointers must not be used again.
    // The aggregate belongs to the manager and can still be asked.
    manager.RemoveProvider("Provider_Default");
    EXPECT_EQ(versions->GetServiceCount(), 0);
}
