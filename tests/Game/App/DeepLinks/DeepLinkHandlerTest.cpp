// Deep links in the game: the action each set of options makes, actions
// held while a game runs, the toy URL during a game, "directed_open", gifts
// that only notifications bring (paid once, also after a restart), the
// delayed and waiting tasks and the LookupVar parameter kind.
#include "Game/App/DeepLinks/DeepLinkHandler.h"

#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "Game/App/DeepLinks/DeepLinkActions.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/App/Online/LookupVar.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Analytics/AnalyticBuilder.h"
#include "Services/Analytics/AnalyticParameterFactory.h"
#include "Services/Analytics/AnalyticTrigger.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/PushNotificationData.h"
#include "Services/Store/Wallet.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "support/Fakes/ServiceFakes.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::DeepLinkOptions;

namespace
{

// Keeps acknowledged ids apart from ids asked for again, so a test can tell a settled gift from
// one that is still to come. The fixture hands it to the services by address, so it has to live
// until TearDown has initialised the service manager again.
class AcknowledgingPush : public ServiceFakes::FakePushService
{
public:
    AcknowledgingPush() : FakePushService("Provider_Push") {}
    void AcknowledgeNotification(const AsciiString& id) override { acks.emplace_back(id.CStr()); }
    void DeliverAgain(const AsciiString& id) override { again.emplace_back(id.CStr()); }
    std::vector<std::string> acks;
    std::vector<std::string> again;
};

DeepLinkOptions Options(std::initializer_list<std::pair<const char*, const char*>> values)
{
    DeepLinkOptions options;
    for (const auto& [key, value] : values)
        options.Set(key, value);
    return options;
}

// Fixture around the process-wide singletons the handler works with: UI manager, wallet, task
// list, service manager and game_work. As these outlive a test, SetUp brings them to a known state
// and TearDown undoes it. A test sends options to the handler, advances time with Frames() and
// then reads the wallet, the push service's lists and the trace.
class DeepLinkHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        ui.Init(config, "~iPad");
        ResetGameSession();
        // The process id keeps test processes running side by side out of each other's folders;
        // remove_all then clears what an earlier process with the same id may have left.
        folder = std::filesystem::temp_directory_path() / ("kivastorel-deeplinks-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The pointer is kept in saveMount because TearDown unmounts by it. The mount must be
        // there before the wallet loads "dlSave", since 6 is the length of that name and its hash
        // is what the mount is registered under.
        auto* save = new Pelvane::NativeFileSystem;
        save->SetRoot(folder.c_str(), false);
        saveMount = save;
        Pelvane::FileSystemRegistry::GetInstance().Mount(save, Pelvane::HashString("dlSave", 6), 1);
        Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
        wallet.GetStore().SetRecord({"1", "Starfruit", 0});
        wallet.Load("dlSave");

        // The trace lies beside the folder, not in it, so removing the folder leaves it and
        // TearDown deletes it separately.
        tracePath = (folder.parent_path() / ("kivastorel-deeplinks-trace-" + std::to_string(getpid()))).string();
        ::setenv(Pelvane::Settings::EnvironmentName("game_trace").CStr(), tracePath.c_str(), 1);
        // The variable is set just around this call, so a trace started later in the process does
        // not pick up this path. Without a running trace Lines() would come back empty, hence the
        // assertion.
        GameTrace::Start();
        ::unsetenv(Pelvane::Settings::EnvironmentName("game_trace").CStr());
        ASSERT_NE(GameTrace::Get(), nullptr);

        Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        // The push service goes in after Initialise, into the backend the manager has from then
        // on.
        Pelvane::ServiceManager::GetInstance().GetBackend()->AddService(&push);
        push.SetEnabled(true);
        // The handler is a singleton too: an inbox or a held action left by an earlier test would
        // otherwise leak into this one.
        handler.Reset();
    }

    void TearDown() override
    {
        handler.Reset();
        // The tests never run the pending action, so it is deleted here; deleting null is harmless
        // when there is none.
        delete game_work.pendingAction;
        game_work.pendingAction = nullptr;
        // Done while push still exists: the fixture's members are destroyed only after TearDown
        // has returned.
        Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        GameTrace::Stop();
        ResetGameSession();
        ui.Shutdown();
        // Unmounted before its folder is removed, so no mount is left pointing at a missing path.
        Pelvane::FileSystemRegistry::GetInstance().Unmount(saveMount);
        std::filesystem::remove_all(folder);
        std::filesystem::remove(tracePath);
    }

    // The trace's lines without their frame numbers, from the first
    // "deeplink" or "gift" line on.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(tracePath);
        for (std::string line; std::getline(in, line);)
        {
            // Cuts the frame number: "12 gift 7 currency 25 paid" becomes "gift 7 currency 25
            // paid". In a line without a space, find gives npos and adding 1 wraps to 0, which
            // keeps the whole line. Each line is then tested by its prefix alone, so other kinds
            // of line drop out wherever they stand.
            const std::string text = line.substr(line.find(' ') + 1);
            if (text.rfind("deeplink ", 0) == 0 || text.rfind("gift ", 0) == 0)
                lines.push_back(text);
        }
        return lines;
    }

    // Frames of the handler and the task list until the summed time passes
    // seconds.
    void Frames(float seconds)
    {
        // Steps of 0.25 are exact in binary, so the number of frames is certain: Frames(1.25f)
        // makes five. The handler goes first, so a task it adds in a frame is already given that
        // frame's 0.25 s.
        for (float t = 0.0f; t < seconds; t += 0.25f)
        {
            handler.Update();
            TaskList::GetInstance().Update(0.25f);
        }
    }

    int Starfruit() { return Pelvane::Wallet::GetInstance().GetCurrencyAmount("1"); }

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    DeepLinkHandler& handler = DeepLinkHandler::GetInstance();
    AcknowledgingPush push;
    std::filesystem::path folder;
    Pelvane::IFileSystem* saveMount = nullptr;
    std::string tracePath;
};

} // namespace

TEST_F(DeepLinkHandlerTest, OptionsMakeTheirActionInTheFactoryOrder)
{
    struct Case
    {
        DeepLinkOptions options;
        const char* kind; // null: no action
    };
    // The names are matched with their case, as "iapscreen" shows. Where several options compete,
    // a currency gift beats an item gift, and either beats startGame. The factory does not check a
    // gift's limits: an amount of 0 still makes an action here, while the handler refuses it.
    const Case cases[] = {
        {Options({{"openScreen", "IAPScreen"}}), "iapScreen"},
        {Options({{"openScreen", "PrizeDash"}}), "prizeDash"},
        {Options({{"openScreen", "Movie"}}), "movieScreen"},
        {Options({{"openScreen", "senseiScreen"}, {"highlightItem", "10002"}}), "senseiScreen"},
        {Options({{"openScreen", "parvelleScreen"}}), "parvelleScreen"},
        {Options({{"openScreen", "socialPage"}}), "socialPage"},
        {Options({{"openScreen", "lorrikCart"}}), "lorrikCart"},
        {Options({{"openScreen", "videoScreen"}}), nullptr},
        {Options({{"openScreen", "iapscreen"}}), nullptr},
        {Options({{"highlightItem", "1"}}), nullptr},
        {Options({}), nullptr},
        // A gift opens the screen of the options, else its own.
        {Options({{"giveCurrency", "5"}, {"openScreen", "senseiScreen"}}), "senseiScreen"},
        {Options({{"giveCurrency", "0"}}), "giveCurrency"},
        {Options({{"giveItem", "40001"}}), "giveItem"},
        {Options({{"giveCurrency", "5"}, {"giveItem", "40001"}}), "giveCurrency"},
        // A start discards the screen, but not a gift's action.
        {Options({{"openScreen", "Movie"}, {"startGame", "arcade"}}), "startGame"},
        {Options({{"giveItem", "40001"}, {"startGame", "zen"}}), "giveItem"},
    };
    for (const Case& c : cases)
    {
        // The factory returns a raw pointer that the caller owns, or null when the options ask for
        // nothing it knows.
        std::unique_ptr<DeepLinkAction> action(CreateDeepLinkAction(c.options));
        if (c.kind == nullptr)
        {
            EXPECT_EQ(action, nullptr);
            continue;
        }
        ASSERT_NE(action, nullptr) << c.kind;
        EXPECT_STREQ(action->GetKindName(), c.kind);
    }
    // Mode names are case-sensitive as well, and 0 is the answer for a name that is not known.
    EXPECT_EQ(GetDeepLinkGameMode("arcade"), 2);
    EXPECT_EQ(GetDeepLinkGameMode("zen"), 3);
    EXPECT_EQ(GetDeepLinkGameMode("Zen"), 0);
    EXPECT_EQ(GetDeepLinkGameMode("versus"), 0);
}

TEST_F(DeepLinkHandlerTest, GiftsComeOnlyFromNotificationsWithinTheirLimitsAndArePaidOnce)
{
    // Refused at once, each acknowledged when it has an id.
    handler.OnDeepLink(Options({{"giveCurrency", "500"}}));
    // These four carry a usable id, so it is the gift itself that is refused: 501 and 0 lie
    // outside the allowed amounts, "25x" is not a number to its end, and 50101 is not an item that
    // may be given.
    handler.OnDeepLink(Options({{"giveCurrency", "501"}, {"notificationId", "a"}}));
    handler.OnDeepLink(Options({{"giveCurrency", "0"}, {"notificationId", "b"}}));
    handler.OnDeepLink(Options({{"giveCurrency", "25x"}, {"notificationId", "c"}}));
    handler.OnDeepLink(Options({{"giveItem", "50101"}, {"notificationId", "d"}}));
    // An id with a space counts as no id: the gift is refused although 40001 is an item, nothing
    // is acknowledged, and the trace shows "-" in the id's place.
    handler.OnDeepLink(Options({{"giveItem", "40001"}, {"notificationId", "has space"}}));
    EXPECT_TRUE(handler.GetInbox().empty());
    EXPECT_EQ(push.acks, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(game_work.pendingAction, nullptr) << "a refused gift opens no gift screen";

    // Accepted: the inbox, by id; the same id again changes nothing.
    handler.OnDeepLink(Options({{"giveCurrency", "25"}, {"notificationId", "7"}}));
    // The first delivery wins: the amount stays 25, not 400. While the gift is still in the inbox,
    // a repeated id leaves no line in the trace either.
    handler.OnDeepLink(Options({{"giveCurrency", "400"}, {"notificationId", "7"}}));
    // The gift goes into the inbox and the options' screen becomes the action, so the trace names
    // iapScreen, not giveItem.
    handler.OnDeepLink(Options({{"giveItem", "40002"}, {"notificationId", "8"}, {"openScreen", "IAPScreen"}}));
    ASSERT_EQ(handler.GetInbox().size(), 2u);
    EXPECT_EQ(handler.GetInbox()[0].amount, 25);
    EXPECT_EQ(Starfruit(), 0) << "nothing is paid when the gift is made";

    // Not during a game: the payment waits, and then takes 1.5 s.
    game_work.isGamePlaying.Set(true);
    // Twelve frames, twice the time a payment needs, so time spent in a game is shown not to count
    // towards it.
    Frames(3.0f);
    EXPECT_EQ(Starfruit(), 0);
    game_work.isGamePlaying.Set(false);
    // Five frames give 1.25 s, still short of 1.5 s; the first of the next two reaches it.
    Frames(1.25f);
    EXPECT_EQ(Starfruit(), 0);
    Frames(0.5f);
    EXPECT_EQ(Starfruit(), 25);
    EXPECT_EQ(Pelvane::Wallet::GetInstance().GetItemCount("40002"), 1);
    EXPECT_TRUE(handler.GetInbox().empty());
    // The ids "7" and "8" join the list with their payment, in inbox order; accepting a gift does
    // not acknowledge it.
    EXPECT_EQ(push.acks, (std::vector<std::string>{"a", "b", "c", "d", "7", "8"}));

    // A restart: the wallet read back from disk still knows both ids.
    ASSERT_TRUE(Pelvane::Wallet::GetInstance().Load("dlSave"));
    EXPECT_EQ(Starfruit(), 25);
    // A gift already paid is acknowledged again, which makes 6 + 2 = 8, so that it stops coming.
    // It opens no screen, even with openScreen set: the trace has a duplicate line for it and no
    // action line.
    handler.OnDeepLink(Options({{"giveCurrency", "25"}, {"notificationId", "7"}, {"openScreen", "IAPScreen"}}));
    handler.OnDeepLink(Options({{"giveItem", "40002"}, {"notificationId", "8"}}));
    // Longer than the 1.5 s of a payment, so a second one would show in the balance.
    Frames(2.0f);
    EXPECT_EQ(Starfruit(), 25);
    EXPECT_EQ(Pelvane::Wallet::GetInstance().GetItemCount("40002"), 1);
    EXPECT_EQ(push.acks.size(), 8u);

    // Refused gifts are traced with the value as it arrived, "25x" included. A link with a
    // notification id is traced as "push".
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "gift - currency 500 refused",
                           "gift a currency 501 refused",
                           "gift b currency 0 refused",
                           "gift c currency 25x refused",
                           "gift d item 50101 refused",
                           "gift - item 40001 refused",
                           "deeplink push giveCurrency run",
                           "deeplink push iapScreen run",
                           "gift 7 currency 25 paid",
                           "gift 8 item 40002 paid",
                           "gift 7 currency 25 duplicate",
                           "gift 8 item 40002 duplicate",
                       }));
}

TEST_F(DeepLinkHandlerTest, TheInboxHoldsSixteenAndTheRestWaitForTheirNextDelivery)
{
    // Seventeen gifts, "n0" to "n16", of 1 each, so that the balance counts the payments.
    for (int i = 0; i < 17; ++i)
    {
        const std::string id = "n" + std::to_string(i);
        handler.OnDeepLink(Options({{"giveCurrency", "1"}, {"notificationId", id.c_str()}}));
    }
    EXPECT_EQ(handler.GetInbox().size(), DeepLinkHandler::kInboxSize);
    EXPECT_TRUE(push.acks.empty()) << "the seventeenth is neither paid nor acknowledged: it comes again";
    // Asking again while the inbox is full would only bring a gift that still has no place.
    EXPECT_TRUE(push.again.empty());
    // All sixteen are paid within these 2 s: the delay is for the whole inbox, as sixteen delays
    // of 1.5 s would take 24 s.
    Frames(2.0f);
    EXPECT_EQ(Starfruit(), 16);
    EXPECT_EQ(push.acks.size(), 16u);
    // Paid, the inbox has room: the seventeenth is asked for again, and at
    // its next delivery it is taken and paid in this run.
    EXPECT_EQ(push.again, std::vector<std::string>{"n16"});
    handler.OnDeepLink(Options({{"giveCurrency", "1"}, {"notificationId", "n16"}}));
    Frames(2.0f);
    EXPECT_EQ(Starfruit(), 17);
    EXPECT_EQ(push.acks.size(), 17u);
    // Once delivered, "n16" is not asked for a second time.
    EXPECT_EQ(push.again.size(), 1u);
}

TEST_F(DeepLinkHandlerTest, AnActionDuringAGameIsHeldAndTheNewestRunsOnceItIsOver)
{
    struct Busy
    {
        const char* what;
        void (*set)(bool);
    };
    // Each state is switched on alone, so each must be enough by itself to hold an action back.
    const Busy states[] = {
        {"playing", [](bool on) { game_work.isGamePlaying.Set(on); }},
        {"start transition", [](bool on) { game_work.startTransition = on ? 1 : 0; }},
        {"end-of-game controller",
         [](bool on) {
             // Static because game_work keeps the address after the lambda has returned.
             static Task controller;
             game_work.resultsController = on ? &controller : nullptr;
         }},
    };
    for (const Busy& busy : states)
    {
        busy.set(true);
        // There is room for one held action: startGame replaces iapScreen, which never runs and
        // gets no further trace line.
        handler.OnDeepLink(Options({{"openScreen", "IAPScreen"}}));
        handler.OnDeepLink(Options({{"startGame", "arcade"}}));
        EXPECT_EQ(game_work.pendingAction, nullptr) << busy.what;
        EXPECT_TRUE(handler.HasHeldAction()) << busy.what;
        // An update during the busy state must leave the action held; the one after the state ends
        // passes it to game_work.
        handler.Update();
        EXPECT_EQ(game_work.pendingAction, nullptr) << busy.what;
        busy.set(false);
        handler.Update();
        ASSERT_NE(game_work.pendingAction, nullptr) << busy.what;
        // The cast holds because the pointer was null before and the handler has just put its own
        // action there.
        EXPECT_STREQ(static_cast<DeepLinkAction*>(game_work.pendingAction)->GetKindName(), "startGame");
        EXPECT_FALSE(handler.HasHeldAction());
        // Nothing here runs the action, so the test deletes it. The pointer must be null again for
        // the checks of the next state.
        delete game_work.pendingAction;
        game_work.pendingAction = nullptr;
    }
    // Outside a game the newest replaces a waiting one at once.
    handler.OnDeepLink(Options({{"openScreen", "Movie"}}));
    handler.OnDeepLink(Options({{"openScreen", "IAPScreen"}, {"notificationId", "3"}}));
    ASSERT_NE(game_work.pendingAction, nullptr);
    EXPECT_STREQ(static_cast<DeepLinkAction*>(game_work.pendingAction)->GetKindName(), "iapScreen");
    delete game_work.pendingAction;
    game_work.pendingAction = nullptr;

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "deeplink url iapScreen held");
    EXPECT_EQ(lines[1], "deeplink url startGame held");
    EXPECT_EQ(lines[2], "deeplink url startGame run");
    EXPECT_EQ(lines[10], "deeplink push iapScreen run");
}

namespace
{

// Turns an event into one line, its name followed by " key=value" for each parameter in the order
// added, so a test can compare whole events as text.
class RecordingBuilder : public Pelvane::AnalyticBuilder
{
public:
    explicit RecordingBuilder(std::vector<std::string>& sent) : sent(sent) {}
    void Send(Pelvane::Event& event) override
    {
        std::string line = event.GetName();
        for (Pelvane::IAnalyticParameter* parameter : parameters)
            line += std::string(" ") + parameter->GetKey().CStr() + "=" + parameter->GetValue(event).CStr();
        sent.push_back(line);
    }
    void AddParameter(Pelvane::IAnalyticParameter* parameter) override { parameters.push_back(parameter); }

private:
    std::vector<std::string>& sent;
    std::vector<Pelvane::IAnalyticParameter*> parameters;
};

// Every builder it makes writes to the same vector by reference, so that vector must outlive the
// creator and its builders.
class RecordingCreator : public Pelvane::AnalyticBuilderCreator
{
public:
    explicit RecordingCreator(std::vector<std::string>& sent) : sent(sent) {}
    const char* GetName() const override { return "Recording"; }
    Pelvane::AnalyticBuilder* Create() override { return new RecordingBuilder(sent); }

private:
    std::vector<std::string>& sent;
};

} // namespace

TEST_F(DeepLinkHandlerTest, OpeningsReachTheAnalyticBuildersAndAToyUrlMidGameChangesOnlyTheParameters)
{
    // Must come before the triggers are loaded, because the XML below asks for a LookupVar
    // parameter by its kind.
    RegisterLookupVar();
    std::vector<std::string> sent;
    auto creator = std::make_unique<RecordingCreator>(sent);
    // The factory takes over the creator, so the plain pointer is kept for unregistering it at the
    // end.
    const RecordingCreator* registered = creator.get();
    Pelvane::AnalyticBuilderFactory::RegisterCreator(std::move(creator));
    TiXmlDocument document;
    document.Parse("<section><event trigger=\"directed_open\"><builder type=\"Recording\">"
                   "<param type=\"EventArg\" key=\"m\" arg=\"method\"/>"
                   "<param type=\"LookupVar\" key=\"p\" value=\"DEEPLINKING_PARAMS\"/>"
                   "</builder></event></section>");
    Pelvane::AnalyticTriggerMap triggers;
    Pelvane::LoadAnalyticTriggers(*document.RootElement(), triggers);

    game_work.gameMode = 0;
    game_work.isGamePlaying.Set(true);
    // The launch parameters change at once even though the action itself is held.
    handler.OnOpenUrl("kivastorel://open?Kobbleton=1&a=b");
    EXPECT_EQ(game_work.launchParams.Get(AsciiString("Kobbleton")), AsciiString("1"));
    EXPECT_EQ(game_work.gameMode, 0) << "the running game goes on";
    EXPECT_TRUE(game_work.isGamePlaying.Get());
    EXPECT_EQ(game_work.pendingAction, nullptr);
    EXPECT_TRUE(handler.HasHeldAction()) << "the toy game starts once this one is over";

    // Drops the held toy action, so that the next check sees only what the second URL does.
    handler.Reset();
    game_work.gameMode = 7;
    // isGamePlaying is still set here, so an action made now would be held and seen. A key without
    // "=" does not reach the parameters, and the earlier ones are replaced, not merged: the event
    // carries just the method.
    handler.OnOpenUrl("kivastorel://open?Kobbleton");
    EXPECT_FALSE(handler.HasHeldAction()) << "a toy game is running already";

    Pelvane::PushNotificationData notification;
    // The leading "g" makes this a startGame with the rest as its mode in lower case, so "gZen"
    // gives gameMode "zen".
    notification.options[1] = AsciiString("gZen");
    handler.OnPushNotification(notification);
    EXPECT_EQ(game_work.launchParams.Get(AsciiString("gameMode")), AsciiString("zen"));

    // The parameters come as a JSON object with sorted keys, capitals first, and the line feed at
    // the end is part of the value.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "directed_open m=url p={\"Kobbleton\":\"1\",\"a\":\"b\",\"method\":\"url\"}\n",
                        "directed_open m=url p={\"method\":\"url\"}\n",
                        "directed_open m=push p={\"gameMode\":\"zen\",\"method\":\"push\",\"type\":\"startGame\"}\n",
                    }));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"deeplink url toy held"}));
    // The triggers go first, as their builders came from this creator. Leaving it registered would
    // keep a reference to the local vector "sent" beyond this test.
    triggers.Clear();
    Pelvane::AnalyticBuilderFactory::UnregisterCreator(registered);
}

TEST_F(DeepLinkHandlerTest, DelayedActionsRunWhenTheirTimeIsSpentAndTheAnimationWaitEndsAfterTenSeconds)
{
    struct Count : PendingAction
    {
        explicit Count(int& runs) : runs(runs) {}
        void Run() override { ++runs; }
        int& runs;
    };
    int runs = 0;
    // The list holds the task from here on. The pointer is just compared with the list's contents,
    // and not used after the update that ends the task.
    DelayedActionTask* delayed = TaskList::GetInstance().Add(new DelayedActionTask(new Count(runs), 1.5f));
    // The frame in which the task is added counts in full: 0.5 + 0.5 = 1.0 is short of 1.5, and
    // the third step reaches it exactly.
    TaskList::GetInstance().Update(0.5f);
    TaskList::GetInstance().Update(0.5f);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(TaskList::GetInstance().Contains(delayed));
    TaskList::GetInstance().Update(0.5f);
    EXPECT_EQ(runs, 1) << "the frame in which the summed times reach the delay";
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);

    // A screen that never comes, and one whose animation never plays.
    for (const char* screen : {"noSuchScreen", ""})
    {
        WaitForScreenAnimTask wait(screen, 1, "animateIn");
        float waited = 0.0f;
        // Update returns true while the task still waits, and the update that ends it is not added
        // to the sum. With steps of 0.04 the float total is not exact, hence a range from 9.9 to
        // 10 and not a count of frames. The upper bound also stops the loop if the task never
        // ends.
        while (wait.Update(0.04f))
        {
            waited += 0.04f;
            ASSERT_LT(waited, 10.0f) << screen;
        }
        EXPECT_GT(waited, 9.9f) << screen;
        // Not started means the time limit ended the wait, not an animation.
        EXPECT_FALSE(wait.IsStarted());
    }
}

TEST_F(DeepLinkHandlerTest, LookupVarReadsItsFourValuesByName)
{
    RegisterLookupVar();
    // The document is gone when the node is returned, so a node must not depend on the XML it was
    // loaded from.
    const auto load = [](const char* xml) {
        TiXmlDocument document;
        document.Parse(xml);
        LookupVar node;
        node.Load(*document.RootElement());
        return node;
    };
    EXPECT_FALSE(load("<param key=\"k\"/>").IsValid()) << "no value named";
    // Part of a known name, such as the end of STARFRUIT_BALANCE, is not accepted.
    EXPECT_FALSE(load("<param key=\"k\" value=\"BALANCE\"/>").IsValid());
    EXPECT_FALSE(load("<param value=\"TOTAL_ITEMS\"/>").IsValid()) << "no key";

    Pelvane::Wallet::GetInstance().AddCurrency("1", 42);
    game_work.launchParams = LaunchParams::ParseUrl("s://o?x=1", true);
    const Pelvane::Event event("e");
    // Asked of the item manager, so the test does not depend on how many items are unlocked.
    const std::string items = std::to_string(ItemManager::GetInstance().GetUnlockedCount());
    // Both arrays are in the order of the node's index, so i serves as the expected index too. The
    // two object values end in a line feed, while the two numbers do not.
    const char* expected[] = {"42", items.c_str(), "{}\n", "{\"method\":\"url\",\"x\":\"1\"}\n"};
    const char* names[] = {"STARFRUIT_BALANCE", "TOTAL_ITEMS", "PARVELLE_ITEMS", "DEEPLINKING_PARAMS"};
    for (int i = 0; i < 4; ++i)
    {
        const std::string xml = std::string("<param key=\"k\" value=\"") + names[i] + "\"/>";
        LookupVar node = load(xml.c_str());
        EXPECT_TRUE(node.IsValid()) << names[i];
        EXPECT_EQ(node.GetIndex(), i);
        EXPECT_STREQ(node.GetValue(event).CStr(), expected[i]) << names[i];
    }

    // An unknown name keeps the index; Override takes the other's of the same key.
    TiXmlDocument document;
    document.Parse("<param key=\"k\" value=\"SOMETHING\"/>");
    LookupVar node = load("<param key=\"k\" value=\"TOTAL_ITEMS\"/>");
    // A second Load on a node that already has index 1: the unknown name neither resets nor
    // invalidates it.
    node.Load(*document.RootElement());
    EXPECT_EQ(node.GetIndex(), 1);
    node.Override(load("<param key=\"k\" value=\"PARVELLE_ITEMS\"/>"));
    EXPECT_EQ(node.GetIndex(), 2);
    node.Override(load("<param key=\"other\" value=\"STARFRUIT_BALANCE\"/>"));
    EXPECT_EQ(node.GetIndex(), 2);
    // Works because of the registration at the start of the test; the caller owns the object made.
    std::unique_ptr<Pelvane::IAnalyticParameter> made(Pelvane::AnalyticParameterFactory::Create("LookupVar"));
    EXPECT_NE(made, nullptr) << "registered as an analytic parameter kind";
}
