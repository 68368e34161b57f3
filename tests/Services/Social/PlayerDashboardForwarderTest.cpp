/*
 * Checks which network's dashboard the forwarder passes its calls to, and what it answers when
 * there is none. Start registers networks with a manager, loads the settings and initialises the
 * networks, then hands back the manager's forwarder. Calls that reach a fake network or dashboard
 * show up as lines in the shared journal, while callbacks come back through Heard. The journal is
 * cleared between setting up and acting, so each comparison sees just the calls under test.
 */
#include "Services/Social/SocialFakes.h"

#include "Services/Social/PlayerDashboardForwarder.h"
#include "Services/Social/SocialNetworkManager.h"

#include <gtest/gtest.h>

using namespace Pelvane;
using namespace SocialFakes;

namespace
{

class PlayerDashboardForwarderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MountSocialFixtures();
        // The journal is one static list for the whole program, so lines left by an earlier test
        // would still be in it.
        Journal().clear();
    }

    // Locals of the test body, such as a Heard, are already destroyed here, so shutting down must
    // not fire a callback bound to them.
    void TearDown() override { manager.Shutdown(); }

    // Registers the providers, reads the settings (which binds the
    // forwarder) and initialises them.
    PlayerDashboardForwarder& Start(std::initializer_list<RecordingNetwork*> networks)
    {
        for (RecordingNetwork* network : networks)
        {
            manager.AddProvider(network);
        }
        manager.LoadSettings("handles.xml", nullptr, "HD", "ios");
        // RecordingNetwork declares its features in Initialise, not in its constructor, so a
        // DashboardNetwork does not offer feature 28 before this step.
        manager.Initialise(0);
        // Drops the "initialise ..." lines, which would otherwise come first in every comparison.
        Journal().clear();
        return *manager.GetPlayerDashboard();
    }

    SocialNetworkManager manager;
};

// Turns callbacks into text so that one vector comparison checks their order and arguments
// together. The callbacks are given its address, so it must outlive their last use.
struct Heard
{
    std::vector<std::string> lines;
    void OnThreshold(int code, int provider, int threshold)
    {
        lines.push_back("threshold " + std::to_string(code) + " " + std::to_string(provider) + " " +
                        std::to_string(threshold));
    }
    void OnNotSubmitted(int score) { lines.push_back("not submitted " + std::to_string(score)); }
    void OnSignedUp() { lines.push_back("signed up"); }
};

} // namespace

TEST_F(PlayerDashboardForwarderTest, WithoutADashboardProviderCallsDoNothingAndQueriesAnswerFalse)
{
    // Features 1 and 2 are declared but not 28, so this network does not count as a dashboard
    // provider.
    PlayerDashboardForwarder& forwarder = Start({new RecordingNetwork(2, "GameCenter", {1, 2})});
    Heard heard;
    forwarder.ShowDashboard(1);
    forwarder.ShowSignUp();
    forwarder.RequestScoreThreshold("classic");
    forwarder.SubmitScore("classic", 50, 10);
    // With no dashboard to store it, the callback is dropped, which is why the getter below
    // answers an empty one.
    forwarder.SetSignedUpCallback(IPlayerDashboard::SignedUpCallback(&heard, &Heard::OnSignedUp));
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(forwarder.IsPlayerSignedIn());
    EXPECT_FALSE(forwarder.HasRewardCoverage());
    EXPECT_TRUE(forwarder.GetSignedUpCallback().IsEmpty());
    EXPECT_EQ(forwarder.FindDashboard(), nullptr);

    // A forwarder that was never bound (before the settings are read).
    PlayerDashboardForwarder unbound;
    unbound.ShowDashboard(0);
    EXPECT_FALSE(unbound.IsPlayerSignedIn());
}

TEST_F(PlayerDashboardForwarderTest, TheCurrentProvidersDashboardWinsOverAnEarlierOne)
{
    auto* earlier = new DashboardNetwork("Earlier", 8192);
    auto* other = new RecordingNetwork(2, "GameCenter");
    auto* current = new DashboardNetwork("Current", 16384);
    PlayerDashboardForwarder& forwarder = Start({earlier, other, current});
    // Set on Current alone, so the two queries reveal who answered: true comes from Current, false
    // from Earlier.
    current->dashboard->signedIn = true;
    current->dashboard->coverage = true;

    struct Case
    {
        int currentId;
        const char* owner;
        // Also the expected reward coverage, because both flags are set on the same dashboard.
        bool signedIn;
    };
    // Current with feature 28: its own; current without it (or none
    // registered under the id): the first that has it.
    for (const Case c : {Case{16384, "Current", true}, Case{2, "Earlier", false}, Case{64, "Earlier", false}})
    {
        // The forwarder was obtained once, before the loop, so it has to follow each switch
        // without being bound again.
        manager.SetCurrentProvider(c.currentId);
        Journal().clear();
        forwarder.ShowDashboard(3);
        forwarder.RequestScoreThreshold("classic_mode");
        // Earlier is not signed in, so its fake calls the score-not-submitted callback here. None
        // was set, and the test relies on calling an empty one doing nothing.
        forwarder.SubmitScore("classic_mode", 120, 100);
        forwarder.ShowSignUp();
        const std::string owner = c.owner;
        EXPECT_EQ(Journal(), (std::vector<std::string>{"dashboard " + owner + " 3",
                                                       "threshold " + owner + " classic_mode",
                                                       "dashboard score " + owner + " classic_mode 120 100",
                                                       "sign-up " + owner}))
            << c.currentId;
        EXPECT_EQ(forwarder.IsPlayerSignedIn(), c.signedIn) << c.currentId;
        EXPECT_EQ(forwarder.HasRewardCoverage(), c.signedIn) << c.currentId;
    }
}

TEST_F(PlayerDashboardForwarderTest, ACallbackSetThroughTheForwarderIsTheOneTheDashboardFires)
{
    PlayerDashboardForwarder& forwarder = Start({new RecordingNetwork(2, "GameCenter")});
    Heard heard;
    forwarder.SetScoreNotSubmittedCallback(
        IPlayerDashboard::ScoreNotSubmittedCallback(&heard, &Heard::OnNotSubmitted));
    EXPECT_TRUE(forwarder.GetScoreNotSubmittedCallback().IsEmpty()) << "no dashboard yet to hold it";

    // A dashboard provider added after start-up counts at once.
    auto* prizes = new DashboardNetwork;
    manager.AddProvider(prizes);
    // Start has already run the manager's Initialise, so this late provider is initialised by
    // hand, which declares feature 28.
    prizes->Initialise();
    const IPlayerDashboard::ScoreThresholdCallback threshold(&heard, &Heard::OnThreshold);
    const IPlayerDashboard::ScoreNotSubmittedCallback notSubmitted(&heard, &Heard::OnNotSubmitted);
    const IPlayerDashboard::SignedUpCallback signedUp(&heard, &Heard::OnSignedUp);
    forwarder.SetScoreThresholdReceivedCallback(threshold);
    forwarder.SetScoreNotSubmittedCallback(notSubmitted);
    forwarder.SetSignedUpCallback(signedUp);

    EXPECT_TRUE(forwarder.GetScoreThresholdReceivedCallback() == threshold);
    EXPECT_TRUE(forwarder.GetScoreNotSubmittedCallback() == notSubmitted);
    EXPECT_TRUE(forwarder.GetSignedUpCallback() == signedUp);
    // Asks the dashboard directly, to show that the callback is held there and not in the
    // forwarder.
    EXPECT_TRUE(prizes->dashboard->GetScoreNotSubmittedCallback() == notSubmitted);
    // The three callbacks that were not set stay empty, so a setter does not fill a neighbour's
    // slot.
    EXPECT_TRUE(forwarder.GetScoreSubmittedCallback().IsEmpty());
    EXPECT_TRUE(forwarder.GetSignedInCallback().IsEmpty());
    EXPECT_TRUE(forwarder.GetPrizeShownCallback().IsEmpty());

    // The network fires its callbacks: the game's listeners hear them.
    forwarder.SubmitScore("classic_mode", 75, 100); // not signed in
    prizes->dashboard->GetScoreThresholdReceivedCallback().Call(0, DashboardNetwork::kId, 300);
    prizes->dashboard->GetSignedUpCallback().Call();
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"not submitted 75", "threshold 0 8192 300", "signed up"}));
}
