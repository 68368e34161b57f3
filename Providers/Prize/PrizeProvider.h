// The prize network's social provider (id 8192, "Prize"): it offers only the
// player dashboard (feature 28). It has no achievements, leaderboards, users
// or views of its own and never counts as signed in; the social-network
// manager's dashboard forwarder reaches it.
//
// The network is our prize peer, reached through PrizeClient (role
// "prize"); its product key is the provider setting "PRODUCT_KEY", its
// product secret the key-store item "prize_secret" (never logged, never in a
// data file). Initialise declares the feature, makes the client, asks who
// the player is and whether rewards are covered. The client's notices turn
// into the dashboard's callbacks (code 0 success, 4 failure, the second
// argument 8192): a threshold answer fires the score callback with the
// threshold stored under "PlayerThresholdScore_PLAYER_CONTEST", CONTEST the
// current contest of provider 8192's dashboard ("classic_mode" without
// one); goods awarded by a submission show on our "prizeAlert" screen and
// fire the prize alert. With the prize address unset nothing is sent and no
// callback fires.
//
// The pages follow the interface orientation: 4 for the engine's landscape
// left (2), 3 for every other orientation, kept from each rotation.
//
// One provider for the program's life (InstallPrizeProviders adds it to the
// manager); Shutdown releases the dashboard and the client, after which the
// provider answers the dashboard query with null. Main thread only.
#pragma once

#include "Providers/Prize/PrizeClient.h"
#include "Services/Social/ISocialNetworkProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{
class PartnerLink;
}

class PrizePlayerDashboard;

class PrizeProvider : public Pelvane::ISocialNetworkProvider
{
public:
    static constexpr int kProviderId = 8192;
    static constexpr const char* kName = "Prize";
    static constexpr int kDashboardFeature = 28;
    static constexpr const char* kKeySetting = "PRODUCT_KEY";
    static constexpr const char* kAlertScreen = "prizeAlert";
    static constexpr const char* kAlertGoodPath = "panel.goodName";
    static constexpr const char* kAlertCloseButton = "panel.closeButton";
    static constexpr int kResultOk = 0;
    static constexpr int kResultFailed = 4;

    // ownsShareSheet: the provider's shutdown stops the program's share
    // sheet too (InstallPrizeProviders starts both).
    explicit PrizeProvider(bool ownsShareSheet = false);
    // The provider made last, while it lives.
    static PrizeProvider* GetInstance();

    // The link the client will use (tests; taken over). Before Initialise.
    void SetLink(Pelvane::PartnerLink* link) { pendingLink = link; }

    void Initialise() override;
    // Releases the dashboard and the client.
    void Shutdown() override;
    void Release() override { delete this; }
    void Update() override;
    int GetProviderId() const override { return kProviderId; }
    const char* GetName() const override { return kName; }
    void Connect() override {}
    bool IsSignedIn() const override { return false; }
    int ShowView(int, const char*) override { return 0; }
    Pelvane::IPlayerDashboard* GetPlayerDashboard() const override;
    Pelvane::SocialAchievement* CreateAchievement(const char*) override { return nullptr; }
    Pelvane::SocialLeaderboard* CreateLeaderboard(const char*) override { return nullptr; }

    // The engine orientation's interface orientation: 4 for 2, else 3.
    static int InterfaceOrientationFor(int engineOrientation);
    void OnDidRotate(int32_t current, int32_t previous);
    int GetInterfaceOrientation() const { return InterfaceOrientationFor(lastOrientation); }

    // Whether rewards reach the player: asks the network when it can be
    // reached and answers what it last reported (false until then).
    bool HasRewardsCoverage();
    void SetRewardsCoverage(bool flag) { coverage = flag; }

    PrizeClient* GetClient() const { return client.get(); }

    // Each goes to the dashboard's callback of its kind when one is set.
    void FireScoreResult(int code, int threshold);
    void FireSubmitResult(int code, int failed);
    void FireLogin();
    void FireSignup();
    void FireSignedOutSubmit(int score);
    void FirePrizeAlert();

protected:
    ~PrizeProvider() override;

private:
    void BindNotices();
    void OnScoreReceived();
    void OnGoods(const std::vector<PrizeClient::Good>& goods);
    void OnAlertPressed(int button);

    PrizePlayerDashboard* dashboard = nullptr;
    std::unique_ptr<PrizeClient> client;
    Pelvane::PartnerLink* pendingLink = nullptr;
    int lastOrientation = 3;
    bool coverage = false;
    bool subscribed = false;
    bool alertShown = false;
    bool ownsShareSheet = false;
};

namespace Pelvane::ServiceProviders
{

// Adds the prize network's provider to the program's social-network
// manager and installs the share sheet on the share peer. The program calls
// it once from its main, before the start-up.
void InstallPrizeProviders();

} // namespace Pelvane::ServiceProviders
