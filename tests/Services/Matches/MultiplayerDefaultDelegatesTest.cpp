/*
 * Checks which provider's multiplayer service the shared holder binds when a SocialNetworkManager
 * initialises, and when it lets go of it. The holder is one instance for all tests while the
 * manager is new in each, so a binding left behind would carry over into the next test.
 */
#include "Services/Matches/MatchFakes.h"

#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "Services/Social/SocialNetworkManager.h"

#include <gtest/gtest.h>

using namespace Pelvane;
using namespace MatchFakes;
using SocialFakes::Journal;
using SocialFakes::JournalOf;
using SocialFakes::RecordingNetwork;

namespace
{

class MultiplayerDefaultDelegatesTest : public ::testing::Test
{
protected:
    void SetUp() override { Journal().clear(); }
    // Also runs after a test that has called Shutdown itself, so a second call has to do no harm.
    void TearDown() override { manager.Shutdown(); }

    MultiplayerDefaultDelegates& holder = MultiplayerDefaultDelegates::GetInstance();
    SocialNetworkManager manager;
};

} // namespace

TEST_F(MultiplayerDefaultDelegatesTest, WithoutAProviderThatMakesMatchesTheHolderStaysUnbound)
{
    manager.AddProvider(new RecordingNetwork(2, "GameCenter", {8}));
    manager.Initialise(0);
    EXPECT_EQ(holder.GetManager(), &manager);
    EXPECT_FALSE(holder.HasService());
    EXPECT_EQ(holder.GetService(), nullptr);
    // The result is the id of the provider that was asked, so 0 means that none was.
    EXPECT_EQ(holder.ShowMatchmaker(), 0);
    EXPECT_TRUE(JournalOf("view").empty());
}

TEST_F(MultiplayerDefaultDelegatesTest, TheFirstProviderThatMakesMatchesIsBoundUntilShutdown)
{
    auto* first = new MatchNetwork(64, "First");
    manager.AddProvider(new RecordingNetwork(2, "GameCenter", {8}));
    manager.AddProvider(first);
    // Both networks make matches, so the order of adding decides: 64 is bound, not 512.
    manager.AddProvider(new MatchNetwork(512, "Second"));
    manager.Initialise(0);
    ASSERT_TRUE(holder.HasService());
    EXPECT_EQ(holder.GetService(), first->service);
    EXPECT_EQ(holder.GetServiceProviderId(), 64);
    EXPECT_EQ(first->service->GetProviderId(), 64);

    EXPECT_EQ(holder.ShowMatchmaker(), 64);
    EXPECT_EQ(JournalOf("view"), (std::vector<std::string>{"view First 8 -"}));

    manager.Shutdown();
    EXPECT_FALSE(holder.HasService());
    EXPECT_EQ(holder.ShowMatchmaker(), 0);
}

TEST_F(MultiplayerDefaultDelegatesTest, BindingAgainWithoutAServiceForgetsTheEarlierOne)
{
    manager.AddProvider(new MatchNetwork(64, "First"));
    manager.Initialise(0);
    ASSERT_TRUE(holder.HasService());

    // This manager initialises while the first is still running. Its only provider makes no
    // matches, so the holder must end up empty rather than keep First.
    SocialNetworkManager other;
    other.AddProvider(new RecordingNetwork(2, "GameCenter"));
    other.Initialise(0);
    EXPECT_FALSE(holder.HasService());
    EXPECT_EQ(holder.GetServiceProviderId(), 0);
    EXPECT_EQ(holder.ShowMatchmaker(), 0);
    other.Shutdown();
}
