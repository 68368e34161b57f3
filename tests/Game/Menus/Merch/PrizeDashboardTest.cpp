// The prize dashboard's questions: no dashboard answers 0 and the fallback
// targets; a dashboard's values by the mode's contest key; the default
// neighbours ask the social-network manager's dashboard and stored values.
#include "Game/Menus/Merch/PrizeDashboard.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Services/Social/SocialNetworkManager.h"
#include "support/Fakes/SocialRecording.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

// Answers the menu services' dashboard questions from plain fields, so a test changes an answer by
// assigning to it. The functions under test reach it only after SetMenuTaskServices has been given
// its address; the first and last tests leave that out on purpose.
class Dashboard : public MenuTaskServices
{
public:
    bool HasPlayerDashboard() override { return present; }
    bool IsDashboardSignedIn() override { return signedIn; }
    bool HasDashboardRewardsCoverage() override { return coverage; }
    const char* GetDashboardValue(const char* key) override
    {
        // The returned text points into the map, so it holds only until that entry is changed or
        // erased. A key that is not there gives nullptr, a different case from a stored empty
        // text.
        auto found = values.find(key);
        return found != values.end() ? found->second.c_str() : nullptr;
    }

    bool present = true;
    bool signedIn = true;
    bool coverage = true;
    std::map<std::string, std::string> values;
};

class PrizeDashboardTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The installed dashboard is a member of this fixture, so the global pointer to it has to
        // go before the fixture does.
        SetMenuTaskServices(nullptr);
        SocialRecording::RemoveRecordingNetwork();
    }
    Dashboard dashboard;
};

TEST_F(PrizeDashboardTest, WithoutADashboardEverythingIsZeroAndTheTargetsFallBack)
{
    EXPECT_EQ(PrizeDashboardIsSignedIn(), 0);
    EXPECT_EQ(PrizeDashboardHasRewardsCoverage(), 0);
    // Only mode 2 falls back to 5000. The row with -1 shows that a number that is no mode still
    // gets 1000.
    const struct
    {
        int32_t mode;
        int32_t target;
    } cases[] = {{0, 1000}, {1, 1000}, {2, 5000}, {3, 1000}, {6, 1000}, {-1, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPrizeDashboardScoreTarget(c.mode), c.target) << c.mode;
}

TEST_F(PrizeDashboardTest, ADashboardIsAskedAndItsPresenceGuardsTheAnswers)
{
    SetMenuTaskServices(&dashboard);
    EXPECT_EQ(PrizeDashboardIsSignedIn(), 1);
    EXPECT_EQ(PrizeDashboardHasRewardsCoverage(), 1);
    dashboard.coverage = false;
    EXPECT_EQ(PrizeDashboardHasRewardsCoverage(), 0);
    // signedIn is still true here, so the 0 below can come only from the presence check.
    dashboard.present = false;
    EXPECT_EQ(PrizeDashboardIsSignedIn(), 0);
}

TEST_F(PrizeDashboardTest, TheTargetIsTheValueOfTheModesContestKey)
{
    SetMenuTaskServices(&dashboard);
    // Each key has its own number, so a mode that read the wrong key would show it: 250 can only
    // be classic_mode, 75 only default.
    dashboard.values = {{"classic_mode", "250"}, {"arcade_mode", "7000"}, {"zen_mode", "40"}, {"default", "75"}};
    EXPECT_EQ(GetPrizeDashboardScoreTarget(0), 250);
    EXPECT_EQ(GetPrizeDashboardScoreTarget(2), 7000);
    EXPECT_EQ(GetPrizeDashboardScoreTarget(3), 40);
    // Casino and the versus modes read "default".
    EXPECT_EQ(GetPrizeDashboardScoreTarget(1), 75);
    EXPECT_EQ(GetPrizeDashboardScoreTarget(5), 75);
    dashboard.values.erase("default");
    EXPECT_EQ(GetPrizeDashboardScoreTarget(5), 1000);
}

// The progress bar divides by the target: a value that is no number, or one
// of 0 or less, falls back as a missing one does.
TEST_F(PrizeDashboardTest, ATargetThatIsNoNumberOrNotAboveZeroFallsBack)
{
    SetMenuTaskServices(&dashboard);
    // Every text goes under both keys because the two modes fall back differently, arcade to 5000
    // and zen to 1000.
    for (const char* text : {"0", "-4", "x", "", "-0"})
    {
        dashboard.values = {{"arcade_mode", text}, {"zen_mode", text}};
        EXPECT_EQ(GetPrizeDashboardScoreTarget(2), 5000) << text;
        EXPECT_EQ(GetPrizeDashboardScoreTarget(3), 1000) << text;
    }
    // The lowest whole number that counts as a target: 0 falls back above, 1 is used as it is.
    dashboard.values = {{"zen_mode", "1"}};
    EXPECT_EQ(GetPrizeDashboardScoreTarget(3), 1);
}

TEST_F(PrizeDashboardTest, TheDefaultAsksTheManagersDashboardProviderAndStoredValues)
{
    // One network declares the stored-value feature and the other carries the dashboard, so each
    // question has to find its own provider. The raw pointers are kept to change the answers after
    // the networks are installed.
    auto* values =
        new SocialFakes::RecordingNetwork(2, "GameCenter", {Pelvane::SocialNetworkManager::kStoredValueFeature});
    auto* prizes = new SocialFakes::DashboardNetwork();
    SocialRecording::InstallNetworks({values, prizes});

    EXPECT_EQ(PrizeDashboardIsSignedIn(), 0);
    prizes->dashboard->signedIn = true;
    EXPECT_EQ(PrizeDashboardIsSignedIn(), 1);
    EXPECT_EQ(PrizeDashboardHasRewardsCoverage(), 0);
    prizes->dashboard->coverage = true;
    EXPECT_EQ(PrizeDashboardHasRewardsCoverage(), 1);

    EXPECT_EQ(GetPrizeDashboardScoreTarget(2), 5000) << "no value stored yet";
    values->SetStoredValue("arcade_mode", "6200");
    EXPECT_EQ(GetPrizeDashboardScoreTarget(2), 6200);
    // Only arcade_mode was stored, so mode 0 still finds nothing under its key and falls back.
    EXPECT_EQ(GetPrizeDashboardScoreTarget(0), 1000);
}

} // namespace
