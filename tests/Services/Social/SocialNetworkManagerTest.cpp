/*
 * Runs the social manager against recording fakes instead of real networks and stores. A test adds
 * fakes, loads XML fixtures, calls Initialise and then looks things up. Loading creates named
 * handles in the manager, and a look-up binds a handle to the matching object held by a provider.
 * The fakes write their calls into one shared Journal, which tests compare as an ordered list;
 * since it is shared, it is emptied before each test and again before a step whose entries are to
 * be measured alone.
 */
#include "Services/Social/SocialFakes.h"

#include "Services/Social/AchievementHandle.h"
#include "Services/Social/LeaderboardHandle.h"
#include "Services/Social/SocialNetworkManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace Pelvane;
using namespace SocialFakes;

namespace
{

// Providers and stores are made with plain new and handed to the manager, whose Shutdown releases
// them, so the tests do not delete them.
class SocialNetworkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MountSocialFixtures();
        Journal().clear();
    }

    // Runs even when an ASSERT ends a test early, so fakes already added are still released. Tests
    // that shut down themselves rely on a repeated Shutdown doing nothing.
    void TearDown() override { manager.Shutdown(); }

    // Lists the names in the order the handle map yields them. Expected lists are sorted, with the
    // empty name of the fallback handle first, so a comparison covers order and count too.
    static std::vector<std::string> HandleNames(const SocialNetworkManager& m)
    {
        std::vector<std::string> names;
        for (const auto& [name, handle] : m.GetAchievementHandles())
        {
            names.push_back(name);
        }
        return names;
    }

    SocialNetworkManager manager;
};

// Keeps every (result, code) pair, so a test also sees how often the callback ran.
struct SyncListener
{
    std::vector<std::pair<int, int>> heard;
    void OnResult(int result, int code) { heard.emplace_back(result, code); }
};

} // namespace

// Both providers load a file that defines some ids more than once. The manager still has one
// handle per id plus the fallback, while each provider holds the object of the last definition
// that applies.
TEST_F(SocialNetworkManagerTest, HandlesAreMadeOncePerIdThatAppliesWhileProvidersKeepTheLaterObject)
{
    auto* first = new RecordingNetwork(2, "First");
    auto* second = new RecordingNetwork(4096, "Second");
    manager.AddProvider(first);
    manager.AddProvider(second);
    manager.LoadSettings("redefined.xml", nullptr, "HD", "ios");
    EXPECT_EQ(HandleNames(manager), (std::vector<std::string>{"", "BOTH_BLOCKS", "TWICE"}));
    for (RecordingNetwork* network : {first, second})
    {
        EXPECT_STREQ(network->GetAchievement("BOTH_BLOCKS")->GetName(), "block two") << network->GetName();
    }

    // The filter cases, read by the manager with its own product and
    // platform: a handle exactly for the ids that apply.
    SocialNetworkManager filtered;
    // No provider is added here, so these handles come from the manager's own reading of the file.
    filtered.LoadSettings("filters.xml", nullptr, "HD", "ios");
    EXPECT_EQ(HandleNames(filtered), (std::vector<std::string>{"", "BAD_RANGE", "BASE", "EMPTY_LISTS", "HD_OR_SD",
                                                              "IOS_LISTED"}))
        << "\"hd\", \"SD, HD\", \"SD\" and an android platform list keep their ids out";
    std::vector<std::string> boards;
    for (const auto& [name, handle] : filtered.GetLeaderboardHandles())
    {
        boards.push_back(name);
    }
    EXPECT_EQ(boards, (std::vector<std::string>{"", "BOARD", "BOARD_HD_OR_SD", "HIDDEN_BOARD"}));
    EXPECT_EQ(filtered.GetProduct(), "HD");
    EXPECT_EQ(filtered.GetPlatform(), "ios");
}

TEST_F(SocialNetworkManagerTest, APlatformLeftOutIsTheFirstProvidersAndHandlesSurviveASecondLoad)
{
    auto* network = new RecordingNetwork(2, "First");
    // Set before the load, because the null platform argument is filled from this provider: the
    // result is "android", not the "ios" a provider starts with.
    network->SetPlatform("android");
    manager.AddProvider(network);
    manager.LoadSettings("filters.xml", nullptr, "HD", nullptr);
    EXPECT_EQ(manager.GetPlatform(), "android");
    EXPECT_TRUE(manager.GetAchievementHandles().contains("WRONG_PLATFORM")) << "listed for HD on android";
    EXPECT_TRUE(manager.GetAchievementHandles().contains("IOS_LISTED")) << "\"android,ios\" lists android";

    manager.Initialise(0);
    AchievementHandle* kept = manager.GetAchievement("BASE");
    ASSERT_EQ(kept->GetBound(), network->GetAchievement("BASE"));
    manager.LoadSettings("filters.xml", nullptr, "HD", nullptr);
    // The provider replaced (and released) its BASE: the handle lets go of it
    // rather than point at freed memory, and binds again on the next look-up.
    EXPECT_EQ(kept->GetBound(), nullptr);
    // An unbound handle answers 0. The next look-up binds it to the new object, whose 4 comes from
    // the file.
    EXPECT_EQ(kept->GetMaxProgress(), 0);
    EXPECT_EQ(manager.GetAchievement("BASE"), kept) << "existing handles are never replaced";
    EXPECT_EQ(kept->GetMaxProgress(), 4);
    // Another file adds its ids to the handles already there, so TWICE appears and BASE stays.
    manager.LoadSettings("redefined.xml", nullptr, "HD", "ios");
    EXPECT_TRUE(manager.GetAchievementHandles().contains("TWICE"));
    EXPECT_TRUE(manager.GetAchievementHandles().contains("BASE"));

    // With no arguments and no provider to ask, product and platform become empty. Empty filter
    // lists still pass, but a list that names products does not match an empty one.
    SocialNetworkManager bare;
    bare.LoadSettings("filters.xml", nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.GetPlatform(), "");
    EXPECT_EQ(bare.GetProduct(), "");
    EXPECT_TRUE(bare.GetAchievementHandles().contains("EMPTY_LISTS"));
    EXPECT_FALSE(bare.GetAchievementHandles().contains("HD_OR_SD"));
}

// The three files fail to load as settings and lead to the same state: one fallback handle of each
// kind. A look-up of an undefined id then gives that fallback, recognisable by its empty id,
// instead of null.
TEST_F(SocialNetworkManagerTest, ASettingsFileThatDoesNotLoadLeavesOnlyTheFallbackHandles)
{
    for (const char* file : {"truncated.xml", "no-such-file.xml", "sndata.xml"})
    {
        SocialNetworkManager broken;
        broken.LoadSettings(file, nullptr, "HD", "ios");
        EXPECT_EQ(HandleNames(broken), (std::vector<std::string>{""})) << file;
        EXPECT_EQ(broken.GetLeaderboardHandles().size(), 1u) << file;
        EXPECT_EQ(broken.GetPlayerDashboard()->GetManager(), &broken) << file << ": the forwarder is bound anyway";
        AchievementHandle* handle = broken.GetAchievement("BASE");
        ASSERT_NE(handle, nullptr) << file;
        EXPECT_STREQ(handle->GetId(), "") << file;
    }
}

TEST_F(SocialNetworkManagerTest, EachProviderGetsTheFirstSavedElementThatNamesIt)
{
    auto* net = new RecordingNetwork(2, "Net");
    auto* other = new RecordingNetwork(4, "Other");
    auto* unsaved = new RecordingNetwork(64, "Unsaved");
    manager.AddProvider(net);
    manager.AddProvider(other);
    manager.AddProvider(unsaved);
    manager.LoadSettings("provider-blocks.xml", "sndata.xml", "HD", "ios");
    EXPECT_EQ(net->savedSettings, "first");
    EXPECT_EQ(other->savedSettings, "other's");
    EXPECT_EQ(unsaved->savedSettings, "");
    EXPECT_STREQ(net->GetSetting("SERVER"), "later") << "providers read the settings file too";
    EXPECT_STREQ(other->GetSetting("OTHER"), "o");
}

// A selection consists of an id and a pointer. The id is stored as given, even if nothing has it;
// the pointer is null unless a registered object matches when the selection is made.
TEST_F(SocialNetworkManagerTest, LookupsBySelectionAndIdAnswerNullFalseOrZeroWithoutAMatch)
{
    manager.SetCurrentProvider(4096); // before it is registered
    auto* game = new RecordingNetwork(2, "Game");
    auto* online = new RecordingNetwork(4096, "Online");
    manager.AddProvider(game);
    manager.AddProvider(online);
    manager.AddPurchaseStore(new RecordingStore(8, "Apple"));
    // A second entry for the same object would have Shutdown release it twice.
    manager.AddProvider(game); // held once
    EXPECT_EQ(manager.GetProviders().size(), 2u);
    EXPECT_EQ(manager.GetCurrentProvider(), nullptr) << "a provider added later is not picked up";
    EXPECT_EQ(manager.GetCurrentProviderId(), 4096);
    EXPECT_EQ(manager.GetCurrentUser(), nullptr);

    // The pointer is still null although the id is 4096, so Initialise takes Game and overwrites
    // the id with 2. Selecting 4096 again afterwards resolves, because Online is registered by
    // then.
    manager.Initialise(0);
    EXPECT_EQ(manager.GetCurrentProvider(), game) << "Initialise picks the first when no pointer is selected";
    EXPECT_EQ(manager.GetCurrentProviderId(), 2);
    manager.SetCurrentProvider(4096);
    manager.Initialise(0);
    EXPECT_EQ(manager.GetCurrentProvider(), online) << "a selected provider stays";

    struct Case
    {
        int id;
        ISocialNetworkProvider* provider;
    };
    // For the unknown 64 the inventory pointer becomes null while the id reads back as 64. Nobody
    // has signed in yet, so that answer is false for the known ids as well.
    for (const Case c : {Case{2, game}, Case{4096, online}, Case{64, nullptr}, Case{0, nullptr}})
    {
        EXPECT_EQ(manager.FindProvider(c.id), c.provider) << c.id;
        manager.SetInventoryProvider(c.id);
        EXPECT_EQ(manager.GetInventoryProvider(), c.provider) << c.id;
        EXPECT_EQ(manager.GetInventoryProviderId(), c.id);
        EXPECT_FALSE(manager.IsProviderSignedIn(c.id)) << c.id;
        EXPECT_EQ(manager.IsProviderEnabled(c.id), c.provider != nullptr) << c.id;
        EXPECT_FALSE(manager.ProviderPrefersInAppViews(c.id)) << c.id;
    }
    online->SetSignedIn(true);
    online->SetPrefersInAppViews(true);
    online->SetLocalUser(new RecordingUser("me"));
    EXPECT_TRUE(manager.IsProviderSignedIn(4096));
    EXPECT_TRUE(manager.ProviderPrefersInAppViews(4096));
    EXPECT_STREQ(manager.GetCurrentUser()->GetId(), "me");

    manager.SetCurrentStore(8);
    EXPECT_STREQ(manager.GetCurrentStore()->GetName(), "Apple");
    manager.SetCurrentStore(16);
    EXPECT_EQ(manager.GetCurrentStore(), nullptr);
    EXPECT_EQ(manager.GetCurrentStoreId(), 16);
    EXPECT_EQ(manager.FindPurchaseStore(8), manager.GetPurchaseStores().front());
}

// The return value is the id of the provider that showed the view, or 0 when none did.
TEST_F(SocialNetworkManagerTest, ShowProviderViewAsksTheCurrentProviderFirstThenTheFirstThatSupportsTheKind)
{
    auto* early = new RecordingNetwork(2, "Early", {1, 28});
    auto* dashboard = new DashboardNetwork("Dashboard");
    // Registered last: a plain walk in registration order would give kind 1 to Early, so the
    // expected 4096 shows that the current provider is asked first.
    auto* current = new RecordingNetwork(4096, "Current", {1, 6});
    for (RecordingNetwork* network : std::vector<RecordingNetwork*>{early, dashboard, current})
    {
        manager.AddProvider(network);
    }
    // Providers declare their supported kinds during Initialise, so it has to come before any view
    // is requested. It also selects the first provider, hence the explicit selection after it.
    manager.Initialise(0);
    manager.SetCurrentProvider(4096);
    struct Case
    {
        int kind;
        const char* argument;
        int answer;
        const char* shown;
    };
    const Case cases[] = {
        {1, nullptr, 4096, "view Current 1 -"},     // the current provider supports it
        {6, "inbox", 4096, "view Current 6 inbox"}, // only the current one does
        {28, "x", 2, "view Early 28 x"},            // the current lacks it: the first that has it
        {3, "more", 0, nullptr},                    // nobody does
        {30, nullptr, 0, nullptr},                  // no such kind
    };
    for (const Case& c : cases)
    {
        Journal().clear();
        EXPECT_EQ(manager.ShowProviderView(c.kind, c.argument), c.answer) << c.kind;
        EXPECT_EQ(Journal(), c.shown != nullptr ? std::vector<std::string>{c.shown} : std::vector<std::string>{})
            << c.kind;
    }
}

// Keeper and Twin share id 2, which separates calls that stop at the first match from calls that
// reach every match.
TEST_F(SocialNetworkManagerTest, CallsToOneProviderReachOnlyTheProvidersOfThatId)
{
    auto* keeper = new RecordingNetwork(2, "Keeper", {23});
    auto* alsoKeeper = new RecordingNetwork(4096, "AlsoKeeper", {23});
    auto* twin = new RecordingNetwork(2, "Twin");
    manager.AddProvider(keeper);
    manager.AddProvider(alsoKeeper);
    manager.AddProvider(twin);
    manager.Initialise(7);
    Journal().clear();

    // ConnectProvider stops at Keeper, LoginProvider reaches Keeper and Twin, and UpdateProviders
    // reaches all three. Id 64 matches nobody and leaves no entry.
    manager.ConnectProvider(2);
    manager.ConnectProvider(64);
    manager.LoginProvider(2, "ann", "pw");
    manager.UpdateProviders();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"connect Keeper", "login Keeper ann pw", "login Twin ann pw",
                                                   "update Keeper", "update AlsoKeeper", "update Twin"}));

    // SyncProvider: without a provider of the id the callback hears (1, 0)
    // before the call returns; with one, the provider's Sync answers.
    SyncListener listener;
    manager.SyncProvider(8192, SocialResultCallback(&listener, &SyncListener::OnResult));
    manager.SyncProvider(2, SocialResultCallback(&listener, &SyncListener::OnResult));
    EXPECT_EQ(listener.heard, (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}}));
    manager.SyncProvider(8192, SocialResultCallback()); // an empty callback is fine

    // Stored values: written to the first keeper, read from any.
    manager.SetStoredValue("deviceid", "abc");
    alsoKeeper->SetStoredValue("model", "tablet");
    EXPECT_STREQ(keeper->GetStoredValue("deviceid"), "abc");
    EXPECT_EQ(alsoKeeper->GetStoredValue("deviceid"), nullptr);
    EXPECT_STREQ(manager.GetStoredValue("deviceid"), "abc");
    // Keeper has no "model", so the search goes on to AlsoKeeper.
    EXPECT_STREQ(manager.GetStoredValue("model"), "tablet");
    EXPECT_EQ(manager.GetStoredValue("uuid"), nullptr);

    EXPECT_EQ(manager.GetProvidersShowingView(), 0);
    alsoKeeper->showing = true;
    twin->showing = true;
    // Ids are combined as bits: 4096 | 2 = 4098. Twin supplies the 2 although Keeper shows
    // nothing, so the mask tells ids apart, not providers that share one.
    EXPECT_EQ(manager.GetProvidersShowingView(), 4096 | 2);
}

// The beforeStores flag moves Early ahead of the stores although it was added after Late. Each
// store is initialised and then configured with the 3 passed to Initialise before the next store
// starts.
TEST_F(SocialNetworkManagerTest, InitialiseRunsEarlyProvidersThenStoresThenTheRest)
{
    auto* late = new RecordingNetwork(2, "Late");
    auto* early = new RecordingNetwork(4096, "Early");
    early->beforeStores = true;
    manager.AddProvider(late);
    manager.AddPurchaseStore(new RecordingStore(8, "StoreA"));
    manager.AddProvider(early);
    manager.AddPurchaseStore(new RecordingStore(16, "StoreB"));
    manager.Initialise(3);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"initialise Early", "initialise StoreA", "configure StoreA 3",
                                                   "initialise StoreB", "configure StoreB 3", "initialise Late"}));
}

// A provider logs its shutdown, then releases its loaded objects, its local user and finally
// itself, before the next provider begins. Stores follow after the providers.
TEST_F(SocialNetworkManagerTest, ShutdownReleasesEverythingInOrderAndLeavesNothingToReachThroughSelections)
{
    auto* game = new RecordingNetwork(2, "Game");
    auto* online = new RecordingNetwork(4096, "Online");
    manager.AddProvider(game);
    manager.AddProvider(online);
    manager.AddPurchaseStore(new RecordingStore(8, "Apple"));
    manager.LoadSettings("handles.xml", nullptr, "HD", "ios");
    manager.Initialise(0);
    online->SetLocalUser(new RecordingUser("me"));
    manager.SetCurrentProvider(4096);
    manager.SetInventoryProvider(4096);
    manager.SetCurrentStore(8);
    // The look-ups bind both handles; without that, the null checks after Shutdown would prove
    // nothing.
    AchievementHandle* achievement = manager.GetAchievement("SLICER");
    LeaderboardHandle* leaderboard = manager.GetLeaderboard("SCORES");
    ASSERT_NE(achievement->GetBound(), nullptr);
    ASSERT_NE(leaderboard->GetBound(), nullptr);
    Journal().clear();

    manager.Shutdown();
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "shutdown Game", "release Game/ONCE", "release Game/SLICER", "release Game/SCORES",
                             "release Game",
                             "shutdown Online", "release Online/ONCE", "release Online/SLICER",
                             "release Online/SCORES", "release user me", "release Online",
                             "shutdown Apple", "release Apple"}));
    EXPECT_TRUE(manager.GetProviders().empty());
    EXPECT_TRUE(manager.GetPurchaseStores().empty());
    // Nothing points at the released objects any more; the ids stay.
    EXPECT_EQ(manager.GetCurrentProvider(), nullptr);
    EXPECT_EQ(manager.GetInventoryProvider(), nullptr);
    EXPECT_EQ(manager.GetCurrentStore(), nullptr);
    EXPECT_EQ(manager.GetCurrentUser(), nullptr);
    EXPECT_EQ(manager.GetCurrentProviderId(), 4096);
    EXPECT_EQ(achievement->GetBound(), nullptr);
    EXPECT_EQ(leaderboard->GetBound(), nullptr);
    // Reads and writes through the handles kept from before are safe (the
    // address checker stops the test on any use of released memory).
    EXPECT_EQ(achievement->GetProgress(), 0);
    achievement->SetProgress(2);
    achievement->Complete();
    EXPECT_EQ(leaderboard->SubmitScore(10), 1);
    EXPECT_EQ(manager.ShowProviderView(1, nullptr), 0);
    EXPECT_FALSE(manager.GetPlayerDashboard()->IsPlayerSignedIn());
    manager.Shutdown(); // a second one finds nothing to do
    // Game accounts for 5 entries, Online with its user for 6 and Apple for 2, which makes 13.
    // Neither the calls through the old handles nor the second Shutdown added one.
    EXPECT_EQ(Journal().size(), 13u);
}

// Holds two of the game's data files to each other: the ids in the achievement list and the
// definitions that apply to HD on ios.
TEST_F(SocialNetworkManagerTest, TheGamesSettingsFileGivesAHandlePerSocialIdAndLeaderboard)
{
    // Every social_id of the game's achievement list, read from the file.
    std::ifstream list(PELVANE_SOURCE_DIR "/Data/Config/achievementList.xml");
    const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    TiXmlDocument achievements;
    achievements.Parse(text.c_str());
    // If the file could not be opened the text is empty, which TinyXML reports as an error, so the
    // test stops before using the root element.
    ASSERT_FALSE(achievements.Error()) << achievements.ErrorDesc();
    std::vector<std::string> socialIds;
    for (const TiXmlElement* a = achievements.RootElement()->FirstChildElement("achievement"); a != nullptr;
         a = a->NextSiblingElement("achievement"))
    {
        if (a->Attribute("social_id") != nullptr)
        {
            socialIds.push_back(a->Attribute("social_id"));
        }
    }
    ASSERT_FALSE(socialIds.empty());

    // Provider blocks are matched by exact name, so the fake must carry the name used in the
    // settings file to receive its ids.
    auto* gameCenter = new RecordingNetwork(2, "GameCenter");
    manager.AddProvider(gameCenter);
    manager.LoadSettings("Config/socialnetworks.xml", "no-saved-settings.xml", "HD", "ios");
    manager.Initialise(0);
    // Sorted to match the handle order, with the fallback's empty name in front. The comparison
    // fails for a missing id, for a handle no achievement refers to and for a social_id used
    // twice.
    std::sort(socialIds.begin(), socialIds.end());
    socialIds.insert(socialIds.begin(), "");
    EXPECT_EQ(HandleNames(manager), socialIds);
    for (const std::string& id : socialIds)
    {
        if (id.empty())
            continue;
        AchievementHandle* handle = manager.GetAchievement(id.c_str());
        EXPECT_STREQ(handle->GetId(), id.c_str());
        ASSERT_NE(handle->GetBound(), nullptr) << id;
        EXPECT_GE(handle->GetMaxProgress(), 1) << id;
    }
    for (const char* board : {"CLASSIC_SCORES", "ARCADE_SCORES", "ZEN_SCORES", "TOTAL_FRUIT_SCORE"})
    {
        LeaderboardHandle* handle = manager.GetLeaderboard(board);
        EXPECT_STREQ(handle->GetId(), board);
        ASSERT_NE(handle->GetBound(), nullptr) << board;
        // An empty id would mean that the board was defined but no provider block supplied its id.
        EXPECT_NE(handle->GetBound()->GetProviderId()[0], '\0') << board << ": the network's own id is set";
    }
}
