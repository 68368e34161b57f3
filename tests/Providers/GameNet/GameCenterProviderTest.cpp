/*
 * Drives the game network provider through sign-in, friends, screens, matchmaking and
 * achievements. A test builds a rig from settings and a stored player file, initialises it and
 * then runs frames, because sign-ins, friend lists and opponents met on other threads take effect
 * in a frame and not in the call that asks for them. Results are read from the provider, from the
 * lists of changes and screen calls the rig records, or from a second store loaded from disk. A
 * fake matchmaking stands in for the real one and records what the provider asks of it.
 */
#include "GameNetRig.h"
#include "Game/App/Text/GameText.h"
#include "Game/App/Online/OnlineAccount.h"
#include "Platform/Views/Dialog.h"
#include "Platform/Views/DialogManager.h"
#include "Platform/Touch/TouchDevice.h"
#include "Providers/GameNet/GameNetMatchmaking.h"
#include "Services/Social/SocialAchievement.h"
#include "Services/Social/SocialNetworkUserList.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace GameNetTest;

namespace
{

// The matchmaking a program would install, as far as the provider uses it.
class FakeMatchmaking : public GameNetMatchmaking
{
public:
    using GameNetMatchmaking::GameNetMatchmaking;
    // Clears last if it still points here, so an older instance that goes late can't wipe out a
    // newer one. The tests read a null last as proof that the provider destroyed its matchmaking.
    ~FakeMatchmaking() override
    {
        if (last == this)
            last = nullptr;
    }

    void Start() override { calls.push_back("start"); }
    void Stop() override { calls.push_back("stop"); }
    bool IsAvailable() const override { return true; }
    // Counted apart from calls, since it comes with the frames and would bury the start, begin and
    // cancel entries whose order the tests compare.
    void Service() override { ++serviced; }
    bool BeginMatchmaking() override
    {
        calls.push_back("begin");
        // A refused start leaves IsMatchmaking false, so the fake never claims to search after
        // answering false.
        matchmaking = beginAnswer;
        return beginAnswer;
    }
    void CancelMatchmaking() override
    {
        calls.push_back("cancel");
        matchmaking = false;
    }
    bool IsMatchmaking() const override { return matchmaking; }
    bool NeedsRealTimePacing() const override { return false; }

    // A plain static function, so that its address can be installed as the factory. It keeps no
    // ownership: last is for looking, and the provider that receives the pointer has to delete it.
    static GameNetMatchmaking* Make(Pelvane::ISocialNetworkProvider* provider)
    {
        last = new FakeMatchmaking(provider);
        return last;
    }

    static inline FakeMatchmaking* last = nullptr;
    std::vector<std::string> calls;
    int serviced = 0;
    // Tests also set this directly, to play a search that ended without a cancel.
    bool matchmaking = false;
    bool beginAnswer = true;
};

// Takes the dialog at the front of the queue off it; the test owns it.
std::unique_ptr<Pelvane::Dialog> TakeFrontDialog()
{
    Pelvane::DialogManager& dialogs = Pelvane::DialogManager::GetInstance();
    // Null when the queue is empty, and the caller then gets an empty pointer. Otherwise the
    // dialog leaves the queue before the unique_ptr takes it, so the manager doesn't keep a
    // pointer to something the test will delete.
    Pelvane::Dialog* front = dialogs.GetFrontDialog();
    if (front != nullptr)
        dialogs.OnDialogClosed(front);
    return std::unique_ptr<Pelvane::Dialog>(front);
}

// Accepts lower-case digits only; an id with capitals would fail here.
bool IsHexId(const std::string& id)
{
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(GameCenterProviderStart, TheProviderIsAlwaysAddedAndDeclaresItsFeatures)
{
    for (const char* settings : {"gamenet_enabled = 1", "gamenet_enabled = 0"})
    {
        SCOPED_TRACE(settings);
        // The provider must exist with the setting off too, since the game still asks it questions
        // then.
        Rig rig(settings);
        EXPECT_EQ(rig.manager.FindProvider(2), rig.provider);
        EXPECT_STREQ(rig.provider->GetName(), "GameCenter");
        EXPECT_EQ(GameCenterProvider::GetInstance(), rig.provider);
        rig.Initialise();
        const std::set<int> declared = {0, 1, 2, 5, 11, 12};
        // Runs from -1 up to and including kFeatureCount, so a number just outside either end must
        // be answered with false as well.
        for (int kind = -1; kind <= Pelvane::ISocialNetworkProvider::kFeatureCount; ++kind)
            EXPECT_EQ(rig.provider->SupportsFeature(kind), declared.count(kind) != 0) << kind;
        EXPECT_FALSE(rig.provider->IsConnecting());
    }
}

TEST(GameCenterProviderSignIn, ThePlayerSignsInAtTheNextFrameWithAnIdKeptInTheStore)
{
    // Declared outside the block because the rig, and the user that owns the text, are gone at its
    // end.
    std::string id;
    {
        Rig rig;
        rig.Initialise();
        // Initialise alone signs nobody in and reports no change; the frame below does both.
        EXPECT_FALSE(rig.provider->IsSignedIn());
        EXPECT_TRUE(rig.changes.empty());
        rig.Frame();
        ASSERT_TRUE(rig.provider->IsSignedIn());
        Pelvane::SocialNetworkUser* user = rig.provider->GetLocalUser();
        ASSERT_NE(user, nullptr);
        id = user->GetId();
        EXPECT_TRUE(IsHexId(id)) << id;
        EXPECT_TRUE(user->IsLocal());
        // No alias is set in this rig, so the name has to be the one derived from the new id.
        const std::string alias = GameCenterProvider::DefaultAlias(id);
        EXPECT_EQ(user->GetDisplayName(), alias);
        EXPECT_EQ(rig.changes, std::vector<std::string>{"0 2 " + alias});
        // The id is on disk before anyone signs in again.
        GameNetStore saved(SaveId(), GameNetStore::kFileName);
        ASSERT_TRUE(saved.Load());
        EXPECT_EQ(saved.GetLocalId(), id);
    }
    EXPECT_TRUE(IsHexId(GameCenterProvider::NewPlayerId()));
    EXPECT_NE(GameCenterProvider::NewPlayerId(), GameCenterProvider::NewPlayerId());
}

TEST(GameCenterProviderSignIn, TheAliasIsTheSettingOrPlayerAndFourDigits)
{
    // The digits match the first eight hex digits taken as a number, modulo 10 000: 0x01234567 is
    // 19 088 743, which gives 8743. Zero is padded to 0000.
    EXPECT_EQ(GameCenterProvider::DefaultAlias("0123456789abcdef0123456789abcdef"), "Player 8743");
    EXPECT_EQ(GameCenterProvider::DefaultAlias("00000000ffffffffffffffffffffffff"), "Player 0000");
    Rig rig("gamenet_alias = Kiwi Blade", "weekly.json");
    rig.Initialise();
    rig.Frame();
    ASSERT_NE(rig.provider->GetLocalUser(), nullptr);
    EXPECT_STREQ(rig.provider->GetLocalUser()->GetId(), kLocalId);
    EXPECT_STREQ(rig.provider->GetLocalUser()->GetDisplayName(), "Kiwi Blade");
    // The alias from the settings is also written to the store under the player's id. The null
    // check comes first because the next line dereferences the result.
    ASSERT_NE(rig.provider->GetStore().FindAlias(kLocalId), nullptr);
    EXPECT_EQ(*rig.provider->GetStore().FindAlias(kLocalId), "Kiwi Blade");
}

TEST(GameCenterProviderSignIn, TheSamePlayerTwiceFiresOneChangeAndAnotherReplaces)
{
    Rig rig("gamenet_alias = Kiwi", "weekly.json");
    rig.Initialise();
    rig.Frame();
    Pelvane::SocialNetworkUser* first = rig.provider->GetLocalUser();
    ASSERT_NE(first, nullptr);
    rig.provider->Connect();
    rig.Frame();
    rig.Frame();
    // Connecting again as the same player keeps the same user object, so pointers held by the game
    // stay good, and no second change is reported.
    EXPECT_EQ(rig.provider->GetLocalUser(), first);
    EXPECT_EQ(rig.changes, std::vector<std::string>{"0 2 Kiwi"});

    // Changing the stored id makes the next Connect find another player. The alias comes from the
    // settings and stays Kiwi, so both change entries read alike and the id is what tells the
    // players apart.
    ASSERT_TRUE(rig.provider->GetStore().SetLocalId("fedcba9876543210fedcba9876543210"));
    rig.provider->Connect();
    rig.Frame();
    ASSERT_NE(rig.provider->GetLocalUser(), nullptr);
    EXPECT_STREQ(rig.provider->GetLocalUser()->GetId(), "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(rig.changes, (std::vector<std::string>{"0 2 Kiwi", "0 2 Kiwi"}));
    EXPECT_TRUE(rig.provider->IsSignedIn());
}

TEST(GameCenterProviderSignIn, SwitchedOffNobodyIsSignedIn)
{
    Rig rig("gamenet_enabled = 0", "weekly.json");
    rig.Initialise();
    // Several frames, so that a sign-in arriving late would be caught too.
    for (int frame = 0; frame < 3; ++frame)
        rig.Frame();
    EXPECT_FALSE(rig.provider->IsSignedIn());
    EXPECT_EQ(rig.provider->GetLocalUser(), nullptr);
    EXPECT_FALSE(rig.manager.IsProviderSignedIn(2));
    EXPECT_TRUE(rig.changes.empty());

    // Switched off while signed in: the player goes, and the change is told.
    rig.settings.Parse("gamenet_enabled = 1");
    // The new setting is followed by Connect and then a frame; the sign-in state is checked after
    // all three steps.
    rig.provider->Connect();
    rig.Frame();
    ASSERT_TRUE(rig.provider->IsSignedIn());
    rig.settings.Parse("gamenet_enabled = 0");
    rig.provider->Connect();
    rig.Frame();
    EXPECT_FALSE(rig.provider->IsSignedIn());
    EXPECT_EQ(rig.provider->GetLocalUser(), nullptr);
    // One entry for the sign-in and one for the sign-out, the second without a user.
    ASSERT_EQ(rig.changes.size(), 2u);
    EXPECT_EQ(rig.changes[1], "0 2 (none)");
}

TEST(GameCenterProviderSignIn, TheGamesAccountAnswersForTheNetworkFromTheProvider)
{
    Rig rig("", "weekly.json", true);
    rig.Initialise();
    rig.manager.SetCurrentProvider(kGameCenterProviderId);
    OnlineAccount& account = GetOnlineAccount();
    EXPECT_EQ(account.GetCurrentProviderId(), kGameCenterProviderId);
    EXPECT_TRUE(account.IsProviderAvailable(kGameCenterProviderId));
    EXPECT_FALSE(account.IsProviderSignedIn(kGameCenterProviderId));
    // Starts as true so that the false expected after the first frame must have been written by
    // the call. The return value tells whether there is an answer at all, and canShow carries the
    // answer.
    bool canShow = true;
    EXPECT_FALSE(account.GetCurrentUserLeaderboardAnswer(canShow)) << "no player yet";
    rig.Frame();
    EXPECT_TRUE(account.IsProviderSignedIn(kGameCenterProviderId));
    // With a player but no friends yet there is an answer, and it is no. The next frame loads the
    // friends and turns it into yes.
    ASSERT_TRUE(account.GetCurrentUserLeaderboardAnswer(canShow));
    EXPECT_FALSE(canShow) << "the friends load a frame later";
    rig.Frame();
    ASSERT_TRUE(account.GetCurrentUserLeaderboardAnswer(canShow));
    EXPECT_TRUE(canShow);

    rig.settings.Parse("gamenet_enabled = 0");
    account.ConnectGameCenter();
    rig.Frame();
    EXPECT_FALSE(account.IsProviderSignedIn(kGameCenterProviderId));
    // Available means the provider is there, signed in means it has a player; switching off
    // changes the second and not the first.
    EXPECT_TRUE(account.IsProviderAvailable(kGameCenterProviderId)) << "switched off is still there";
    rig.settings.Parse("gamenet_enabled = 1");
    account.ConnectGameCenter();
    rig.Frame();
    EXPECT_TRUE(account.IsProviderSignedIn(kGameCenterProviderId));
}

TEST(GameCenterProviderFriends, FriendsLoadAFrameAfterTheSignIn)
{
    Rig rig("", "weekly.json");
    rig.Initialise();
    rig.Frame();
    Pelvane::SocialNetworkUser* user = rig.provider->GetLocalUser();
    ASSERT_NE(user, nullptr);
    EXPECT_FALSE(user->AreFriendsLoaded());
    // Before loading, the list is null and not empty, so callers have to check before they use it.
    EXPECT_EQ(user->GetFriends(), nullptr);
    rig.Frame();
    ASSERT_TRUE(user->AreFriendsLoaded());
    Pelvane::SocialNetworkUserList* friends = user->GetFriends();
    ASSERT_NE(friends, nullptr);
    ASSERT_EQ(friends->GetCount(), 6);
    // Both friends are called Twin, so a lookup has to go by id.
    Pelvane::SocialNetworkUser* twinA = friends->FindById("e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5");
    Pelvane::SocialNetworkUser* twinB = friends->FindById("f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6");
    ASSERT_NE(twinA, nullptr);
    ASSERT_NE(twinB, nullptr);
    EXPECT_STREQ(twinA->GetDisplayName(), "Twin");
    EXPECT_STREQ(twinB->GetDisplayName(), "Twin");
    EXPECT_FALSE(twinA->IsLocal());
}

TEST(GameCenterProviderFriends, AnOpponentMetOffTheMainThreadIsKeptOnTheMainThread)
{
    Rig rig("", "weekly.json");
    rig.Initialise();
    rig.Frame();
    // The second frame loads the friends, so the newcomer is added to a list that already exists.
    rig.Frame();
    const std::string newcomer = "77777777777777777777777777777777";
    std::thread([&] {
        // Three cases: a valid newcomer, an id that isn't well formed, and the local player's own
        // id. The thread is joined before the checks, so the test itself never reads the store
        // while the calls run.
        rig.provider->OnOpponentMet(newcomer.c_str(), "Nine\xc3\xa9");
        rig.provider->OnOpponentMet("bad id", "Nobody");
        rig.provider->OnOpponentMet(kLocalId, "Myself");
    }).join();
    // Nothing changes until the main thread's frame.
    EXPECT_EQ(rig.provider->GetStore().FindAlias(newcomer), nullptr);
    // The calls have returned by now, but the store must not be touched from the other thread; the
    // opponent waits for the next frame.
    EXPECT_FALSE(rig.provider->GetStore().IsFriend(newcomer));
    rig.Frame();
    ASSERT_NE(rig.provider->GetStore().FindAlias(newcomer), nullptr);
    EXPECT_EQ(*rig.provider->GetStore().FindAlias(newcomer), "Nine\xc3\xa9");
    // Six friends from the file and one newcomer: neither the bad id nor the local player was
    // added.
    EXPECT_EQ(rig.provider->GetStore().GetFriends().size(), 7u);
    EXPECT_EQ(rig.provider->GetStore().GetFriends().back(), newcomer);
    // The signed-in user's friend list has to follow the store in the same frame, without a new
    // sign-in.
    ASSERT_NE(rig.provider->GetLocalUser()->GetFriends(), nullptr);
    EXPECT_NE(rig.provider->GetLocalUser()->GetFriends()->FindById(newcomer.c_str()), nullptr);
    EXPECT_EQ(rig.provider->GetStore().FindAlias("bad id"), nullptr);
    // And it is on disk.
    GameNetStore saved(SaveId(), GameNetStore::kFileName);
    ASSERT_TRUE(saved.Load());
    EXPECT_TRUE(saved.IsFriend(newcomer));
}

class TouchedDevice : public Pelvane::TouchDevice
{
};

TEST(GameCenterProviderViews, SignedInEveryKindShowsTheNetworksScreenAndResetsTouches)
{
    Rig rig("", "weekly.json");
    rig.Initialise();
    rig.Frame();
    ASSERT_TRUE(rig.provider->IsSignedIn());
    TouchedDevice touches;
    // The device lives on this stack but is installed globally, so it is taken out again before
    // the test ends.
    Pelvane::TouchDevice::SetInstance(&touches);
    struct Case
    {
        int kind;
        const char* argument;
    };
    // The argument may be null, empty or the name of an unknown board, and a screen still comes
    // up. Kind 8 is left out because it needs matchmaking and has a test of its own.
    for (const Case& c : {Case{0, nullptr}, Case{1, ""}, Case{2, "MULTIPLAYER_WINS"}, Case{2, "NO_SUCH_BOARD"},
                          Case{5, nullptr}, Case{7, nullptr}, Case{29, nullptr}})
    {
        SCOPED_TRACE(c.kind);
        rig.screens.calls.clear();
        // A finger is down as the screen opens. Its release may never reach the game, so ShowView
        // has to reset the touches, or the game would see a finger held down.
        touches.TouchInput(1, 1, 0.5f, 0.5f);
        EXPECT_EQ(rig.provider->ShowView(c.kind, c.argument), 1);
        // The count is read after an update, so that the reset has been processed.
        touches.Update(0.0f);
        EXPECT_EQ(touches.GetActiveTouchCount(), 0u) << "a touch stayed down under the view";
        EXPECT_EQ(rig.screens.calls, std::vector<std::string>{"show gameNetView"});
        EXPECT_TRUE(rig.screens.IsShown(GameNetScreens::kGameNetView));
        // The game draws our screens: neither its update nor its drawing
        // may stop while one is up.
        EXPECT_FALSE(rig.provider->IsShowingView());
        EXPECT_EQ(rig.manager.GetProvidersShowingView(), 0);
        // True means that the game's update may go on while the screen is up.
        EXPECT_TRUE(Pelvane::ApplicationEvents::GetInstance().RaisePreUpdate(1.0f / 60.0f));
        // Pressing closes the screen, so the next case begins with none shown.
        rig.screens.Press(GameNetScreens::kGameNetView);
        EXPECT_FALSE(rig.screens.IsShown(GameNetScreens::kGameNetView));
    }
    Pelvane::TouchDevice::SetInstance(nullptr);
    // Signed in, no view may fall back to the dialog that asks for a sign-in.
    EXPECT_EQ(Pelvane::DialogManager::GetInstance().GetQueuedCount(), 0u);
}

TEST(GameCenterProviderViews, NotSignedInTheDialogAsksToSignInAndSignInConnects)
{
    Rig rig("gamenet_enabled = 0", "weekly.json");
    rig.Initialise();
    rig.Frame();
    ASSERT_FALSE(rig.provider->IsSignedIn());
    TouchedDevice touches;
    Pelvane::TouchDevice::SetInstance(&touches);
    touches.TouchInput(1, 1, 0.5f, 0.5f);
    // Returns 0 because no view came up, yet the touches are still reset, since the dialog covers
    // the game as well.
    EXPECT_EQ(rig.provider->ShowView(2, "MULTIPLAYER_WINS"), 0);
    touches.Update(0.0f);
    EXPECT_EQ(touches.GetActiveTouchCount(), 0u);
    Pelvane::TouchDevice::SetInstance(nullptr);
    EXPECT_TRUE(rig.screens.calls.empty());
    // Taking the dialog out of the queue lets the test press its buttons several times and leaves
    // nothing behind for other tests.
    std::unique_ptr<Pelvane::Dialog> dialog = TakeFrontDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetButtonCount(), 2);
    EXPECT_EQ(dialog->GetTitle(), GameText::Get(GameCenterProvider::kDisabledTitle, 0));
    EXPECT_EQ(dialog->GetButtonText(1), GameText::Get(GameCenterProvider::kSignInText, 0));

    // Still switched off, "Sign In" signs nobody in.
    dialog->Press(1);
    // The press asks for a connection, but the setting is still off, so the frame ends without a
    // player.
    rig.Frame();
    EXPECT_FALSE(rig.provider->IsSignedIn());
    // Switched on: "Cancel" does nothing, "Sign In" connects.
    rig.settings.Parse("gamenet_enabled = 1");
    dialog->Press(0);
    rig.Frame();
    EXPECT_FALSE(rig.provider->IsSignedIn());
    dialog->Press(1);
    rig.Frame();
    EXPECT_TRUE(rig.provider->IsSignedIn());
    // Three presses and one change: only the last press led to a sign-in.
    EXPECT_EQ(rig.changes.size(), 1u);
}

TEST(GameCenterProviderViews, TheMatchmakerScreenFollowsTheMatchmaking)
{
    // The factory has to be in place before the rig is built, because the matchmaking is made
    // along with it, before Initialise.
    SetGameNetMatchmakingFactory(&FakeMatchmaking::Make);
    {
        Rig rig("", "weekly.json");
        // Taken out at once, so that the second rig further down is built without matchmaking.
        SetGameNetMatchmakingFactory(nullptr);
        FakeMatchmaking* matchmaking = FakeMatchmaking::last;
        ASSERT_NE(matchmaking, nullptr);
        EXPECT_EQ(rig.provider->GetMultiplayerService(), matchmaking);
        rig.Initialise();
        rig.Frame();
        EXPECT_EQ(matchmaking->calls, std::vector<std::string>{"start"});
        EXPECT_EQ(matchmaking->serviced, 1);

        // Cancel from the screen.
        EXPECT_EQ(rig.provider->ShowView(8, nullptr), 1);
        EXPECT_EQ(rig.screens.calls, std::vector<std::string>{"show matchmakerView"});
        // Pressing this screen cancels the search and takes the screen away in the same call, with
        // no frame in between.
        rig.screens.Press(GameNetScreens::kMatchmakerView);
        EXPECT_EQ(matchmaking->calls, (std::vector<std::string>{"start", "begin", "cancel"}));
        EXPECT_FALSE(rig.screens.IsShown(GameNetScreens::kMatchmakerView));

        // A match starts: the screen goes at the next frame.
        rig.screens.calls.clear();
        ASSERT_EQ(rig.provider->ShowView(8, nullptr), 1);
        rig.Frame();
        EXPECT_TRUE(rig.screens.IsShown(GameNetScreens::kMatchmakerView));
        // The search ends without CancelMatchmaking being called, so the provider has to notice it
        // by asking IsMatchmaking in its frame.
        matchmaking->matchmaking = false;
        rig.Frame();
        EXPECT_EQ(rig.screens.calls, (std::vector<std::string>{"show matchmakerView", "remove matchmakerView"}));
        // One service call per frame: one from the sign-in frame and two from the frames just
        // above.
        EXPECT_EQ(matchmaking->serviced, 3);

        // The lobby refuses: no screen, and the caller hears 0.
        rig.screens.calls.clear();
        // With a refused start no screen may appear, because no search would be running that could
        // later close it.
        matchmaking->beginAnswer = false;
        EXPECT_EQ(rig.provider->ShowView(8, nullptr), 0);
        EXPECT_TRUE(rig.screens.calls.empty());
        // Shutting down destroys the matchmaking, so the local pointer must not be used past this
        // line.
        rig.manager.Shutdown();
        EXPECT_EQ(FakeMatchmaking::last, nullptr) << "the provider owns its matchmaking";
    }
    // Without matchmaking nothing is shown for kind 8, and the caller hears 0.
    Rig rig("", "weekly.json");
    rig.Initialise();
    rig.Frame();
    EXPECT_EQ(rig.provider->GetMultiplayerService(), nullptr);
    EXPECT_EQ(rig.provider->ShowView(8, nullptr), 0);
    EXPECT_TRUE(rig.screens.calls.empty());
}

// Each row of the view as "position|name|value", with " *" when marked.
std::vector<std::string> Rows(const GameNetViewContent& content)
{
    std::vector<std::string> rows;
    // A board row reads like "2|Stranger|10000". Achievements have no position, so their rows
    // begin with the bar.
    for (const GameNetViewRow& row : content.rows)
        rows.push_back(row.position + "|" + row.name + "|" + row.value + (row.marked ? " *" : ""));
    return rows;
}

// In the last expected name the literal is cut after each escape, because a hex escape in C++
// takes in as many hex digits as follow: in "\xafc" the letter c would become part of the number.
TEST(GameCenterProviderViews, TheLeaderboardListsTheBoardAndTheAchievementsTheirPercents)
{
    Rig rig("", "weekly.json");
    rig.Initialise();
    rig.Frame();
    ASSERT_EQ(rig.provider->ShowView(2, "MULTIPLAYER_WINS"), 1);
    // Copied, because the next ShowView fills the same slot again. The board has no age limit and
    // isn't narrowed to friends, so b's score from 30 days ago leads and the stranger is listed.
    const GameNetViewContent board = rig.screens.filled[GameNetScreens::kGameNetView];
    EXPECT_EQ(board.titleKey, "UI_GAMENET_LEADERBOARDS");
    // Everyone the store keeps on the board, best first, the player marked.
    EXPECT_EQ(Rows(board), (std::vector<std::string>{
                               "1|Elevenchars|3000000000",
                               "2|Stranger|10000",
                               "3|Twin|900",
                               "4|Thirteenchars|700",
                               "5|" + GameCenterProvider::DefaultAlias("0123456789abcdef0123456789abcdef") + "|600 *",
                               "6|Tenletters|500",
                               "7|Twin|400",
                               "8|\xc3\x9c" "n\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 \xe5\x90\x8d\xe5\x89\x8d|300",
                           }));

    // A board nobody scored on: the empty text; titled by its mode.
    ASSERT_EQ(rig.provider->ShowView(2, "ZEN_SCORES"), 1);
    // An empty board still opens its screen, with a text key in place of rows.
    const GameNetViewContent zen = rig.screens.filled[GameNetScreens::kGameNetView];
    EXPECT_EQ(zen.titleKey, "UI_ZEN");
    EXPECT_TRUE(zen.rows.empty());
    EXPECT_EQ(zen.emptyKey, "UI_GAMENET_NO_SCORES");

    // The achievements: every one the network knows, in the order of their
    // text keys, with the percent it keeps; an earned one is marked.
    rig.provider->GetAchievement("kivastorel.sandwich")->ForceComplete();
    // Both kinds must lead to the same list.
    for (int kind : {1, 29})
    {
        ASSERT_EQ(rig.provider->ShowView(kind, nullptr), 1);
        const GameNetViewContent achievements = rig.screens.filled[GameNetScreens::kGameNetView];
        EXPECT_EQ(achievements.titleKey, "UI_GAMENET_ACHIEVEMENTS");
        const std::vector<std::string> rows = Rows(achievements);
        // The size is asserted first, before front and at reach into the list.
        ASSERT_EQ(rows.size(), rig.provider->GetAchievements().size());
        // Without the game's texts the names are the achievements' ids.
        EXPECT_EQ(rows.front(), "|kivastorel.games_10|0%");
        // No progress is set here, so the value comes from the stored file. Two steps of three are
        // 66.67 percent, shown cut off as 66% and not rounded up to 67%.
        EXPECT_EQ(rows.at(14), "|kivastorel.rainbow|66%");
        EXPECT_EQ(rows.at(15), "|kivastorel.sandwich|100% *");
    }

    // This kind brings a title and no rows, even though the list shown before it had some.
    ASSERT_EQ(rig.provider->ShowView(0, nullptr), 1);
    EXPECT_EQ(rig.screens.filled[GameNetScreens::kGameNetView].titleKey, "UI_GAMENET_TITLE");
    EXPECT_TRUE(rig.screens.filled[GameNetScreens::kGameNetView].rows.empty());
}

TEST(GameCenterProviderAchievements, PercentsAreStored)
{
    struct Case
    {
        int progress;
        int maximum;
        double percent;
    };
    // Progress outside the range is clamped: -1 of 3 gives 0 and 5 of 3 gives 100. Two of three
    // has no exact binary form, hence the comparison with a tolerance.
    for (const Case& c : {Case{2, 3, 200.0 / 3.0}, Case{0, 3, 0.0}, Case{-1, 3, 0.0}, Case{5, 3, 100.0},
                          Case{3, 3, 100.0}, Case{1, 1, 100.0}})
        EXPECT_NEAR(GameCenterAchievement::PercentOf(c.progress, c.maximum), c.percent, 1e-9)
            << c.progress << "/" << c.maximum;

    Rig rig("", "weekly.json");
    rig.Initialise();
    rig.Frame();
    Pelvane::SocialAchievement* rainbow = rig.provider->GetAchievement("kivastorel.rainbow");
    ASSERT_NE(rainbow, nullptr);
    EXPECT_EQ(rainbow->GetMaxProgress(), 3);
    // The network has its own name for the achievement, and the percent is stored under that one,
    // as the lookups below show.
    EXPECT_STREQ(rainbow->GetProviderId(), "rainbow_3");
    rainbow->SetProgress(2);
    // Already unchanged right after SetProgress, so the progress was handed on within the call and
    // waits for no frame.
    EXPECT_FALSE(rainbow->IsChanged());
    Pelvane::SocialAchievement* sandwich = rig.provider->GetAchievement("kivastorel.sandwich");
    ASSERT_NE(sandwich, nullptr);
    sandwich->SetProgress(0);
    // Completing works from zero progress too, without passing through the steps between.
    sandwich->ForceComplete();

    // A second store reads the file, so the checks see what reached the disk and not what the
    // provider holds in memory.
    GameNetStore saved(SaveId(), GameNetStore::kFileName);
    ASSERT_TRUE(saved.Load());
    // Not a possible percent, so a lookup that wrote nothing can't pass for a stored 0.
    double percent = -1;
    ASSERT_TRUE(saved.GetPercent("rainbow_3", percent));
    EXPECT_NEAR(percent, 66.6666666, 1e-6);
    ASSERT_TRUE(saved.GetPercent("sandwich", percent));
    // Compared exactly: 100 has an exact binary form and must come back unchanged from the file.
    EXPECT_EQ(percent, 100.0);
}

} // namespace
