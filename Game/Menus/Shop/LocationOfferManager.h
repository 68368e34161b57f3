// The game side of the location offers: the "offers" screen with its map,
// reward and offer panels over the dimmed "gameBacking", the main screen's
// "offersButton", and the results info box's "offerUpsell" page.
//
// The reward services tell it of a deal near the player (the offers button
// becomes available; at most one deal is kept per place address) and of a
// deal's reward in reach, which it shows when rewards may be shown (not
// during a game) and once the player has opened the map at least once
// (the marker file "offers_map_seen.dat" in the "save" file system). When
// the player redeems, the reward network is asked; only its confirmation
// pays, and a deal pays once ever: the wallet keeps the transaction
// "offer:DEAL". What a reward may pay is bounded: starfruit, or the items
// 40001-40003, 1 to the setting "reward_max" (100) at a time; anything else
// is refused and logged. The events "offersPresented", "offersAvailable" and
// "offersRedeemed" go to analytics; the catalogue's product "60013" may set
// reward amounts ({"amounts": {"REWARD_ID": AMOUNT}}). The game trace hears
// "offer DEAL redeemed|refused" of each answered redeem.
//
// A function-local single instance, never freed. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Interfaces/RewardData.h"

#include <map>
#include <string>
#include <vector>

namespace KestUI
{
class Component;
class ComponentButton;
} // namespace KestUI

class LocationOfferManager
{
public:
    static constexpr const char* kScreen = "offers";
    static constexpr const char* kButton = "offersButton";
    static constexpr const char* kUpsellPage = "offerUpsell";
    static constexpr const char* kMarkerFile = "offers_map_seen.dat";
    static constexpr const char* kProvider = "Provider_LocationOffers";
    static constexpr const char* kAmountsProduct = "60013";
    static constexpr const char* kTransactionPrefix = "offer:";
    static constexpr int kDefaultRewardMax = 100;
    // The nearby deals kept, one per place; a new one beyond them pushes the
    // oldest out.
    static constexpr size_t kMostNearbyDeals = 16;

    enum State
    {
        kIdle = 0,
        kMapOpened = 1,
        kRewardShown = 2,
        kOfferShown = 3,
    };

    static LocationOfferManager& GetInstance();

    // Sets up the screen (only while the offers provider runs), the buttons'
    // handlers and the services' callbacks (nothing before the UI is up). Safe to call again (after the providers changed): handlers are never
    // bound twice.
    void Initialise();
    // Records the flag; turning true with a reward pending shows it.
    void SetRewardsAllowed(bool allowed);
    bool IsDealNearby() const { return dealNearby; }
    // Fills the results' "offerUpsell" page from the oldest nearby deal.
    void ShowUpsellPage();
    // Reward amounts from the catalogue's product "60013".
    void ApplyRemoteAmounts();
    // The offers provider's reward service sets the amount of that reward.
    void SetRewardAmount(int rewardId, int amount);

    // --- Handlers
    void OnOffersButtonPressed(KestUI::ComponentButton* button, bool& handled);
    void OnOffersButtonAnimationFinished(KestUI::Component* component, const Pelvane::AsciiString& name, bool& handled);
    void OnMapAnimationFinished(KestUI::Component* component, const Pelvane::AsciiString& name, bool& handled);
    void OnMapBackPressed(KestUI::ComponentButton* button, bool& handled);
    void OnLocatePressed(KestUI::ComponentButton* button, bool& handled);
    void OnRedeemPressed(KestUI::ComponentButton* button, bool& handled);
    void OnOfferDonePressed(KestUI::ComponentButton* button, bool& handled);
    void OnRewardAvailable(Pelvane::RewardData record);
    void OnDealNearby(Pelvane::RewardData record);
    // The network's word on a redeem of the record's deal.
    void OnRedeemAnswered(Pelvane::RewardData record, bool confirmed);

    // --- What tests look at
    int GetState() const { return state; }
    const std::vector<Pelvane::RewardData>& GetNearbyDeals() const { return nearbyDeals; }
    const Pelvane::RewardData& GetPendingReward() const { return pendingReward; }
    bool IsRewardPending() const { return rewardPending; }
    bool AreRewardsAllowed() const { return rewardsAllowed; }
    bool IsRedeemWaiting() const { return redeemWaiting; }
    const Pelvane::AsciiString& GetSourceScreenName() const { return sourceScreenName; }
    // The top-bar animation that celebrates a reward type, or empty.
    std::string GetAwardAnimation(const std::string& type) const;
    // Back to the start state (tests; a new run of the program).
    void Reset();

private:
    LocationOfferManager();

    void CloseMap();
    void ShowTutorialHand(bool show);
    void ShowMapPanel();
    void ShowOfferPanel(const Pelvane::RewardData& record);
    const Pelvane::RewardData* FindNearbyDeal(const std::string& address) const;
    void RemoveNearbyDeal(const std::string& address);
    // Pays a confirmed reward within the bounds, once per deal, and traces
    // it; false when nothing was paid.
    bool PayReward(const Pelvane::RewardData& record, KestUI::Component* topBar);
    void RefusedRedeem();

    KestUI::Component* screen = nullptr;
    int state = kIdle;
    std::vector<Pelvane::RewardData> nearbyDeals;
    std::map<std::string, std::string> awardAnimations;
    Pelvane::RewardData pendingReward;
    Pelvane::AsciiString sourceScreenName;
    bool rewardsAllowed = true;
    bool rewardPending = false;
    bool dealNearby = false;
    bool topBarBroughtIn = false;
    bool redeemWaiting = false;
};
