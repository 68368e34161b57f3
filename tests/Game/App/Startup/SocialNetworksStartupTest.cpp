// The start-up's social networks default on the program's social-network
// manager: the settings, the set-up, the current provider, the device values
// and the shutdown reach the manager as the start-up passes them, and the
// game's social settings file has a handle of its own for every achievement
// and board the game reports to.
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Progress/Leaderboards.h"
#include "Game/Session/Core/GameModes.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/AchievementHandle.h"
#include "Services/Social/LeaderboardHandle.h"
#include "Services/Social/SocialAchievement.h"
#include "Services/Social/SocialLeaderboard.h"
#include "Services/Social/SocialNetworkManager.h"
#include "support/LogCapture.h"
#include "support/Fakes/SocialRecording.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <set>
#include <string>
#include <vector>

using namespace Pelvane;
using SocialFakes::RecordingNetwork;

namespace
{

// Drives the start-up's social calls into the process-wide manager, with a fake network that
// writes what reaches it into a journal. SetUp mounts the source tree's data, so the settings read
// are the game's real ones. StartUp registers the network, loads the settings, runs the second
// set-up and selects the provider, in that order. The tests then compare what was asked, from the
// start-up call log, with what arrived, from the manager and the journal. The manager and the call
// log outlive a test, so they are cleaned on both sides of it.
class SocialNetworksStartup : public testing::Test
{
protected:
    void SetUp() override
    {
        SocialRecording::RemoveRecordingNetwork();
        ResetStartupServices();
        ClearStartupCalls();
        // The game's data, as the program mounts it.
        data = new NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 1000);
    }

    void TearDown() override
    {
        FileSystemRegistry::GetInstance().Unmount(data);
        SocialRecording::RemoveRecordingNetwork();
        ResetStartupServices();
        ClearStartupCalls();
    }

    // The start-up's social steps, with a network registered before them as
    // the providers' start routines do.
    RecordingNetwork* StartUp()
    {
        // The id 2 has to match the one StartUp selects at its end.
        auto* network = new RecordingNetwork(2, "GameCenter", {SocialNetworkManager::kStoredValueFeature});
        // ReleaseProviders makes the manager release this network, so the pointer StartUp returns
        // must not be used after that call.
        manager.AddProvider(network);
        SocialNetworks& social = GetSocialNetworks();
        social.LoadSettings("Config/socialnetworks.xml", "no-such-folder/sndata.xml", "HD", "ios");
        social.SecondSetup(0);
        social.SetCurrentProvider(2);
        return network;
    }

    SocialNetworkManager& manager = SocialNetworkManager::GetInstance();
    NativeFileSystem* data = nullptr;
};

} // namespace

TEST_F(SocialNetworksStartup, TheDefaultDrivesTheManagerFromSettingsToShutdownAndStillLogs)
{
    // Made before StartUp, so that it also catches what loading the settings logs.
    PelvaneTest::LogCapture log;
    RecordingNetwork* network = StartUp();
    EXPECT_EQ(log.Count(), 0) << "a saved settings file that does not exist yet is no error";
    // The whole list is compared, so a second initialise fails the test just as a missing one
    // does.
    EXPECT_EQ(SocialFakes::JournalOf("initialise"), std::vector<std::string>{"initialise GameCenter"});
    EXPECT_EQ(manager.GetCurrentProvider(), network);
    EXPECT_EQ(GetSocialNetworks().GetCurrentProviderId(), 2);
    EXPECT_EQ(manager.GetProduct(), "HD");
    EXPECT_EQ(manager.GetPlatform(), "ios");

    GetSocialNetworks().SetDeviceValue("deviceid", "k0");
    // A null value has to reach the network as an empty string, while the call log writes it as
    // (null).
    GetSocialNetworks().SetDeviceValue("language", nullptr);
    EXPECT_STREQ(network->GetStoredValue("deviceid"), "k0");
    EXPECT_STREQ(network->GetStoredValue("language"), "");

    GetSocialNetworks().ReleaseProviders();
    EXPECT_TRUE(manager.GetProviders().empty());
    // back() on an empty vector is undefined, so an empty journal has to end the test here.
    ASSERT_FALSE(SocialFakes::Journal().empty());
    // The release is the last entry, so the single shutdown checked next must have come before it.
    EXPECT_EQ(SocialFakes::Journal().back(), "release GameCenter");
    EXPECT_EQ(SocialFakes::JournalOf("shutdown"), std::vector<std::string>{"shutdown GameCenter"});

    // The exact calls in their order. AddProvider is missing because StartUp calls the manager
    // directly, and reading the current provider's id leaves no entry.
    const std::vector<std::string> expected = {
        "Social.LoadSettings Config/socialnetworks.xml no-such-folder/sndata.xml HD ios",
        "Social.SecondSetup 0",
        "Social.SetCurrentProvider 2",
        "Social.SetDeviceValue deviceid=k0",
        "Social.SetDeviceValue language=(null)",
        "Social.ReleaseProviders",
    };
    EXPECT_EQ(GetStartupCalls(), expected);

    // The default's selection goes with the other defaults.
    ResetStartupServices();
    EXPECT_EQ(GetSocialNetworks().GetCurrentProviderId(), 0);
}

TEST_F(SocialNetworksStartup, TheGamesSettingsFileGivesAHandlePerIdTheGameReports)
{
    RecordingNetwork* network = StartUp();

    // Every social id of the game's achievement list.
    TiXmlDocument list;
    // Read with TinyXML straight from the disk, so the ids to expect do not depend on the engine's
    // own loading.
    ASSERT_TRUE(list.LoadFile(PELVANE_SOURCE_DIR "/Data/Config/achievementList.xml"));
    std::set<std::string> achievements;
    for (const TiXmlElement* a = list.RootElement()->FirstChildElement("achievement"); a != nullptr;
         a = a->NextSiblingElement("achievement"))
    {
        // An achievement without a social_id has no handle to look for, and the set checks a
        // repeated id once.
        if (a->Attribute("social_id") != nullptr)
            achievements.insert(a->Attribute("social_id"));
    }
    // With no ids the loop below would check nothing and the test would pass.
    ASSERT_FALSE(achievements.empty());
    for (const std::string& id : achievements)
    {
        AchievementHandle* handle = manager.GetAchievement(id.c_str());
        ASSERT_NE(handle, nullptr);
        // A handle that is not null proves little, since an id missing from the settings would get
        // the fallback; the id tells them apart.
        EXPECT_EQ(handle->GetId(), id) << "its own handle, not the fallback";
        // Two null pointers would also be equal, so the next check asks for a bound achievement as
        // well.
        EXPECT_EQ(handle->GetBound(), network->GetAchievement(id.c_str())) << id;
        EXPECT_NE(handle->GetBound(), nullptr) << id;
    }

    // Every board a game end, the running total and a versus win post to.
    std::set<std::string> boards = {GetTotalLeaderboardName(), "MULTIPLAYER_WINS"};
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        const char* board = GetLeaderboardName(mode);
        // Null and "0" both mean that the mode has no board. Null is tested first because a
        // std::string cannot be made from it.
        if (board != nullptr && std::string(board) != "0")
            boards.insert(board);
    }
    // The total's board, the versus board and three more from the modes; modes that share a board
    // count once.
    EXPECT_EQ(boards.size(), 5u);
    for (const std::string& id : boards)
    {
        LeaderboardHandle* handle = manager.GetLeaderboard(id.c_str());
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->GetId(), id) << "its own handle, not the fallback";
        EXPECT_NE(handle->GetBound(), nullptr) << id;
        EXPECT_STRNE(handle->GetDisplayText(), "") << id;
    }
}

namespace
{

// These are globals because the start routine is a plain function pointer and cannot carry state
// of its own.
int gameNetStarts = 0;
bool onlineServiceFirst = false;

void StartGameNetForTest()
{
    ++gameNetStarts;
    // Looked up during the call itself: after StartProviders has returned, the instance would no
    // longer tell which of the two came first.
    onlineServiceFirst = Pelvane::TollamerProvider::GetInstance() != nullptr;
}

} // namespace

TEST_F(SocialNetworksStartup, TheGamesNetworkStartsAfterTheOnlineServiceOnceInstalled)
{
    GetSocialNetworks().StartProviders();
    EXPECT_EQ(gameNetStarts, 0) << "nothing installed, nothing started";
    // Ends the first start before the second, since an online service left from it could make
    // onlineServiceFirst true whatever the order.
    GetSocialNetworks().ReleaseProviders();

    SetGameNetStart(&StartGameNetForTest);
    GetSocialNetworks().StartProviders();
    // The routine stays set for the whole process, so it is taken out at once and no later test
    // runs it.
    SetGameNetStart(nullptr);
    EXPECT_EQ(gameNetStarts, 1);
    EXPECT_TRUE(onlineServiceFirst);
    GetSocialNetworks().ReleaseProviders();
}
