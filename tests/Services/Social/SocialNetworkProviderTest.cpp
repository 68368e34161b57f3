/*
 * Exercises a single provider without a manager: the product and platform filters, the loading of
 * achievements, leaderboards and settings from XML, and the release of what a provider owns. Most
 * tests load a fixture through Load and then query the provider. An id can have an entry whose
 * object is null, so tests check the container and the look-up separately. Releases are read from
 * the shared Journal, where an object appears as provider name, slash, id.
 */
#include "Services/Social/SocialFakes.h"

#include "Core/Log.h"
#include "Services/Social/SocialNetworkUserList.h"
#include "Services/Social/SocialSettingsFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Pelvane;
using namespace SocialFakes;

namespace
{

// Lets a unique_ptr give the provider back through Release instead of delete. Release itself
// writes a journal entry, so the moment a NetworkPtr goes away matters to tests that compare the
// journal.
struct ReleaseProvider
{
    void operator()(ISocialNetworkProvider* provider) const { provider->Release(); }
};
using NetworkPtr = std::unique_ptr<RecordingNetwork, ReleaseProvider>;

class SocialNetworkProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MountSocialFixtures();
        Journal().clear();
    }

    // A network named "Net" loaded from the fixture for HD on ios.
    static NetworkPtr Load(const char* file, const char* product = "HD", const char* platform = "ios")
    {
        NetworkPtr network(new RecordingNetwork(2, "Net"));
        network->LoadSettings(file, nullptr, product, platform);
        return network;
    }
};

// The log sink is a free function without a context argument, so it reaches the running test's
// vector through this pointer. While it is null, lines are dropped.
std::vector<std::string>* warnings = nullptr;

void KeepWarnings(LogLevel level, const char* line)
{
    if (warnings != nullptr && level >= LogLevel::Warning)
    {
        warnings->push_back(line);
    }
}

} // namespace

// A null or empty list allows any value. Otherwise the list is split at commas and an item must
// equal the value, with case and blanks counting: "SD, HD" holds "SD" and " HD", so "HD" is
// refused. An empty value matches only an empty item, as in "HD,,SD", and not "HD,SD".
TEST_F(SocialNetworkProviderTest, FilterListsMatchWholeItemsExactly)
{
    struct Case
    {
        const char* list;
        const char* value;
        bool allows;
    };
    const Case cases[] = {
        {nullptr, "HD", true},   {"", "HD", true},        {"HD", "HD", true},     {"HD,SD", "HD", true},
        {"SD,HD", "HD", true},   {"hd", "HD", false},     {"SD, HD", "HD", false}, {"HD ", "HD", false},
        {"HDX", "HD", false},    {"H", "HD", false},      {"SD", "HD", false},    {",HD,", "HD", true},
        {"HD,SD", "", false},    {"HD,,SD", "", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SocialFilterListAllows(c.list, c.value), c.allows)
            << "list \"" << (c.list != nullptr ? c.list : "(absent)") << "\" value \"" << c.value << "\"";
    }
    EXPECT_FALSE(SocialFiltersAllow("HD", "android", "HD", "ios")) << "both filters must pass";
}

// An id whose block is filtered out still gets an entry, but with a null object. This is why each
// case checks contains first and the look-up second.
TEST_F(SocialNetworkProviderTest, EachSpecificBlockAppliesOnlyWhenItsListsNameTheProductAndPlatform)
{
    const NetworkPtr network = Load("filters.xml");
    struct Case
    {
        const char* id;
        bool applies;
    };
    const Case cases[] = {
        {"BASE", true},           {"HD_OR_SD", true},        {"LOWER_CASE_HD", false}, {"BLANK_BEFORE_HD", false},
        {"SD_ONLY", false},       {"IOS_LISTED", true},      {"WRONG_PLATFORM", false}, {"EMPTY_LISTS", true},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(network->GetAchievements().contains(c.id)) << c.id << ": every named id has an entry";
        EXPECT_EQ(network->GetAchievement(c.id) != nullptr, c.applies) << c.id;
    }
    EXPECT_NE(network->GetLeaderboard("BOARD_HD_OR_SD"), nullptr);
    EXPECT_TRUE(network->GetLeaderboards().contains("BOARD_SD_ONLY"));
    EXPECT_EQ(network->GetLeaderboard("BOARD_SD_ONLY"), nullptr);
    EXPECT_EQ(network->GetAchievement("NEVER_NAMED"), nullptr);
    // The eight ids of the table and BAD_RANGE make nine. The look-up of NEVER_NAMED just before
    // did not add an entry.
    EXPECT_EQ(network->GetAchievements().size(), 9u);

    // The same file read for SD on android turns the cases around.
    const NetworkPtr sd = Load("filters.xml", "SD", "android");
    // WRONG_PLATFORM is listed for HD on android, so here the platform matches and the product is
    // what keeps it out.
    EXPECT_NE(sd->GetAchievement("SD_ONLY"), nullptr);
    EXPECT_NE(sd->GetAchievement("BLANK_BEFORE_HD"), nullptr) << "\"SD\" is the first item of \"SD, HD\"";
    EXPECT_EQ(sd->GetAchievement("WRONG_PLATFORM"), nullptr);
    EXPECT_NE(sd->GetAchievement("IOS_LISTED"), nullptr);
}

TEST_F(SocialNetworkProviderTest, AttributesFillTheObjectsWithTheirDefaults)
{
    const NetworkPtr network = Load("filters.xml");
    const SocialAchievement* base = network->GetAchievement("BASE");
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->GetId(), "BASE");
    EXPECT_STREQ(base->GetName(), "Base");
    EXPECT_STREQ(base->GetDescription(), "Always there");
    EXPECT_EQ(base->GetMaxProgress(), 4);
    EXPECT_TRUE(base->IsSecret());
    EXPECT_EQ(base->GetProgress(), 0);

    // This entry gives no range, secret flag or name, so it shows the defaults: a maximum of 1,
    // not secret, and an empty string rather than null for the name.
    const SocialAchievement* plain = network->GetAchievement("HD_OR_SD");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetMaxProgress(), 1);
    EXPECT_FALSE(plain->IsSecret());
    EXPECT_STREQ(plain->GetName(), "");

    const SocialAchievement* unreadable = network->GetAchievement("BAD_RANGE");
    ASSERT_NE(unreadable, nullptr);
    EXPECT_EQ(unreadable->GetMaxProgress(), 1) << "a range that is no number reads as the default";
    EXPECT_FALSE(unreadable->IsSecret());

    ASSERT_NE(network->GetLeaderboard("BOARD"), nullptr);
    EXPECT_STREQ(network->GetLeaderboard("BOARD")->GetDisplayText(), "Board");
    EXPECT_TRUE(network->GetLeaderboard("BOARD")->IsVisible());
    EXPECT_FALSE(network->GetLeaderboard("HIDDEN_BOARD")->IsVisible());
    EXPECT_STREQ(network->GetProduct(), "HD");
    EXPECT_STREQ(network->GetPlatform(), "ios");
}

// The replacing definition decides every value checked here, including the range of 5 and the
// secret flag. The journal holds one release for each of the three redefined ids; the objects
// still in use are not in it, because the network is alive when it is compared.
TEST_F(SocialNetworkProviderTest, ALaterDefinitionReplacesAndReleasesTheEarlierObject)
{
    const NetworkPtr network = Load("redefined.xml");
    struct Case
    {
        const char* id;
        const char* name;
    };
    // TWICE: the base definition, then an applicable specific one; a later
    // block that does not apply leaves it. BOTH_BLOCKS: two applicable
    // blocks.
    for (const Case c : {Case{"TWICE", "second"}, Case{"BOTH_BLOCKS", "block two"}})
    {
        const SocialAchievement* achievement = network->GetAchievement(c.id);
        ASSERT_NE(achievement, nullptr) << c.id;
        EXPECT_STREQ(achievement->GetName(), c.name) << c.id;
    }
    EXPECT_EQ(network->GetAchievement("TWICE")->GetMaxProgress(), 5);
    EXPECT_TRUE(network->GetAchievement("TWICE")->IsSecret());
    ASSERT_NE(network->GetLeaderboard("BOARD"), nullptr);
    EXPECT_STREQ(network->GetLeaderboard("BOARD")->GetDisplayText(), "second");
    EXPECT_FALSE(network->GetLeaderboard("BOARD")->IsVisible());
    // Each replaced object was released as it was replaced (and the run
    // under the leak checker finds nothing left behind).
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"release Net/TWICE", "release Net/BOTH_BLOCKS", "release Net/BOARD"}));
}

TEST_F(SocialNetworkProviderTest, ARefusedObjectLeavesANullEntry)
{
    // Built by hand instead of through Load, because the refused ids must be in place before the
    // settings are read. The fake then creates no object for TWICE, and the provider has to cope
    // with the null it gets.
    NetworkPtr network(new RecordingNetwork(2, "Net"));
    network->refused.insert("TWICE");
    network->LoadSettings("redefined.xml", nullptr, "HD", "ios");
    EXPECT_TRUE(network->GetAchievements().contains("TWICE"));
    EXPECT_EQ(network->GetAchievement("TWICE"), nullptr);
    EXPECT_TRUE(JournalOf("release Net/TWICE").empty()) << "nothing was created to release";
}

// Provider blocks add settings and the network's own ids to objects that the definitions created.
// A setting that is absent, filtered out or meant for another provider reads as an empty string,
// not null.
TEST_F(SocialNetworkProviderTest, ProviderBlocksApplyToTheProviderOfThatExactNameAndPassTheirFilters)
{
    const NetworkPtr network = Load("provider-blocks.xml");
    struct Case
    {
        const char* setting;
        const char* value;
    };
    const Case cases[] = {
        {"SERVER", "later"}, // a later applicable block replaces the value; "net" is another provider
        {"KEY", "k"},
        {"SD_ONLY", ""},     // its block is for SD
        {"OTHER", ""},       // another provider's
        {"NEVER_SET", ""},   // a name not in the file
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(network->GetSetting(c.setting), c.value) << c.setting;
    }
    EXPECT_STREQ(network->GetAchievement("KNOWN")->GetProviderId(), "net.known");
    EXPECT_STREQ(network->GetLeaderboard("BOARD")->GetProviderId(), "net.board");

    // An id no definition created gets a null entry and changes nothing else.
    EXPECT_TRUE(network->GetAchievements().contains("UNDEFINED"));
    EXPECT_EQ(network->GetAchievement("UNDEFINED"), nullptr);
    EXPECT_EQ(network->GetAchievement("SD_ACHIEVEMENT"), nullptr);
    // Of these three entries only KNOWN holds an object: the shutdown test below loads the same
    // fixture and sees no other achievement released.
    EXPECT_EQ(network->GetAchievements().size(), 3u);
    EXPECT_EQ(network->GetLeaderboards().size(), 1u);
}

TEST_F(SocialNetworkProviderTest, ElementsWithoutAnIdAreSkippedAndLoggedAndTheRestLoads)
{
    std::vector<std::string> lines;
    warnings = &lines;
    // The sink is swapped only around the load, and the previous one is put back before the
    // pointer is cleared. Both must happen before the local vector goes out of scope, or a later
    // warning would be written to a dead object.
    const LogSink previous = SetLogSink(KeepWarnings);
    const NetworkPtr network = Load("no-ids.xml");
    SetLogSink(previous);
    warnings = nullptr;

    EXPECT_EQ(network->GetAchievements().size(), 1u);
    EXPECT_NE(network->GetAchievement("AFTER"), nullptr);
    EXPECT_FALSE(network->GetAchievements().contains("")) << "no entry under an empty id";
    EXPECT_EQ(network->GetLeaderboards().size(), 1u);
    EXPECT_STREQ(network->GetSetting("KEPT"), "yes");
    // The element has an id but no value. It reads as an empty string and is not among the five
    // warnings counted below.
    EXPECT_STREQ(network->GetSetting("NO_VALUE"), "");
    EXPECT_STREQ(network->GetSetting(""), "");
    // achievement x2, leaderboard, providerSetting, providerAchievement.
    EXPECT_EQ(lines.size(), 5u);
    for (const std::string& line : lines)
    {
        EXPECT_NE(line.find("without an id"), std::string::npos) << line;
    }
}

TEST_F(SocialNetworkProviderTest, AFileThatDoesNotLoadLeavesTheProviderEmptyButTakesProductAndPlatform)
{
    for (const char* file : {"truncated.xml", "no-such-file.xml", "sndata.xml"})
    {
        const NetworkPtr network = Load(file, "SD", "android");
        EXPECT_TRUE(network->GetAchievements().empty()) << file;
        EXPECT_TRUE(network->GetLeaderboards().empty()) << file;
        EXPECT_STREQ(network->GetProduct(), "SD") << file;
        EXPECT_STREQ(network->GetPlatform(), "android") << file;
    }
    // The two null arguments act differently: the product becomes empty, while the platform keeps
    // its starting value.
    const NetworkPtr untouched = Load("filters.xml", nullptr, nullptr);
    EXPECT_STREQ(untouched->GetProduct(), "");
    EXPECT_STREQ(untouched->GetPlatform(), "ios") << "the platform a provider starts with";
    EXPECT_EQ(untouched->GetAchievement("SD_ONLY"), nullptr) << "an empty product is in no list";
}

// Shutdown and Release are separate steps. Shutdown frees the loaded objects and then the local
// user and clears the pointers to them, so the Release that follows has only the provider itself
// left to free.
TEST_F(SocialNetworkProviderTest, ShutdownReleasesEveryObjectAndTheLocalUserOnce)
{
    NetworkPtr network = Load("provider-blocks.xml");
    network->SetLocalUser(new RecordingUser("me"));
    network->Shutdown();
    EXPECT_TRUE(network->GetAchievements().empty());
    EXPECT_TRUE(network->GetLeaderboards().empty());
    EXPECT_EQ(network->GetLocalUser(), nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"shutdown Net", "release Net/KNOWN", "release Net/BOARD",
                                                   "release user me"}));
    Journal().clear();
    network.reset();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"release Net"})) << "nothing is released twice";

    // A provider released without a Shutdown still frees what it owns.
    Journal().clear();
    NetworkPtr dropped = Load("provider-blocks.xml");
    dropped->SetLocalUser(new RecordingUser("you"));
    dropped.reset();
    // The four are KNOWN, BOARD, the user and the provider itself.
    EXPECT_EQ(JournalOf("release").size(), 4u);
}

TEST_F(SocialNetworkProviderTest, BaseDefaultsAnswerWithoutANetwork)
{
    NetworkPtr network(new RecordingNetwork(2, "Net", {0, 29}));
    int calls = 0;
    // Starts at a pair the callback is not expected to deliver, so the check for (1, 0) cannot
    // pass unless it ran.
    std::pair<int, int> heard{-1, -1};
    struct Listener
    {
        int* calls;
        std::pair<int, int>* heard;
        void OnResult(int result, int code)
        {
            ++*calls;
            *heard = {result, code};
        }
    } listener{&calls, &heard};
    // The qualified name bypasses virtual dispatch, so the base class version of Sync runs
    // whatever the fake overrides.
    network->ISocialNetworkProvider::Sync(SocialResultCallback(&listener, &Listener::OnResult));
    EXPECT_EQ(calls, 1) << "the callback runs before Sync returns";
    EXPECT_EQ(heard, std::make_pair(1, 0));

    EXPECT_FALSE(network->SupportsFeature(0)) << "features are declared in Initialise";
    network->Initialise();
    // Kinds 0 and 29 are the declared ones. The rest are their neighbours, with -1 and 30 just
    // outside the range, which must answer false instead of reading beyond it.
    for (int kind : {-1, 0, 1, 28, 29, 30})
    {
        EXPECT_EQ(network->SupportsFeature(kind), kind == 0 || kind == 29) << kind;
    }
    network->SetConnecting(true);
    network->SetSignedIn(true);
    EXPECT_TRUE(network->IsSignedIn());
    EXPECT_FALSE(network->IsConnecting()) << "signing in ends connecting";
    EXPECT_TRUE(network->IsEnabled());
    EXPECT_FALSE(network->IsOnline());
    EXPECT_EQ(network->GetPlayerDashboard(), nullptr);
    EXPECT_EQ(network->GetInterstitials(), nullptr);
}

// The two ids differ only in case, so a look-up that ignored case would return Ann for "ann". A
// user owns the friend list given to it, and the list owns the users added to it.
TEST_F(SocialNetworkProviderTest, UsersAndListsFindByExactIdAndOwnTheirFriendLists)
{
    auto* me = new RecordingUser("Me");
    auto* friends = new SocialNetworkUserList;
    friends->Add(new RecordingUser("Ann"));
    friends->Add(new RecordingUser("ann"));
    me->SetFriends(friends);
    EXPECT_EQ(me->GetFriends(), nullptr) << "friends count once they have loaded";
    me->SetFriendsLoaded(true);
    ASSERT_EQ(me->GetFriends(), friends);
    EXPECT_STREQ(friends->FindById("ann")->GetId(), "ann");
    EXPECT_EQ(friends->FindById("ANN"), nullptr);
    // The list holds two users, so index 2 is one past the end and gives null.
    EXPECT_EQ(friends->GetAt(2), nullptr);
    me->SetId(nullptr);
    EXPECT_STREQ(me->GetId(), "Me") << "a null id is ignored";

    // Clear releases the users in the order they were added but keeps the list itself, which still
    // belongs to the user.
    friends->Clear();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"release user Ann", "release user ann"}));
    me->SetFriends(new SocialNetworkUserList); // the old list goes with the replacement
    // No provider owns this user, so the test releases it, and the replacement list goes with it.
    me->Release();
}
