// The free-starfruit offer: the top bar's "freeStarfruit_Button" opens the
// pre-screen "rewardedAdPreScreen", which shows the reward of the rewarded
// video on offer; the player watches the video, then collects the starfruit,
// or backs out.
//
// The offer talks only to the aggregate of "IRewardedAdvertisingService",
// which picks a network by weight; the offer sets the weights (defaults at
// Initialise, then the catalogue product "60012"'s "ios"."mediation" at each
// sign-in) and the starfruit amount ("ios"."rewardAmount"."HD").
//
// A reward is paid only when the network reported it earned, once per view
// ever: the payment records the wallet transaction "video:VIEW" and saves the
// wallet, so a view offered again (a replay, a restart) pays nothing. An
// amount outside 1..reward_max (setting, 100) is refused and logged, as is a
// record without a view id. Main thread only.
#pragma once

#include "Services/Interfaces/RewardData.h"

#include <cstdint>
#include <string>

namespace KestUI
{
class Component;
class ComponentButton;
} // namespace KestUI

namespace Pelvane
{
class IRewardedAdvertisingService;
}

class RewardedVideoOffer
{
public:
    static constexpr const char* kProductId = "60012";
    static constexpr const char* kScreen = "rewardedAdPreScreen";
    static constexpr const char* kButtonPath = "topBar.starfruitBar.freeStarfruit_Button";
    static constexpr const char* kRewardName = "Starfruit";
    static constexpr const char* kTransactionPrefix = "video:";
    static constexpr const char* kRewardMaxSetting = "reward_max";
    static constexpr int kDefaultRewardMax = 100;
    // The providers' names the weights are kept under.
    static constexpr const char* kZonesProvider = "Provider_RewardZones";
    static constexpr const char* kListProvider = "Provider_RewardList";
    static constexpr const char* kSpacesProvider = "Provider_RewardSpaces";
    // The largest custom JSON text of the product that is parsed.
    static constexpr size_t kMaxSettingsText = 16 * 1024;

    // Built on first use, never freed.
    static RewardedVideoOffer& GetInstance();

    // Stores the offer name ("HD"), sets the default weights, the completion
    // callback and the availability callback (which refreshes the button) on
    // the aggregate, and hooks the top bar's button.
    void Initialise(const char* offerName);
    // The weights and the reward amount of the catalogue product "60012";
    // values that are not integers, and amounts outside 1..reward_max, are
    // ignored (the latter logged).
    void ApplyRemoteSettings();
    // Enables the button when the aggregate has a video now, else disables
    // it.
    void RefreshButton();
    // Disables the button while there is no internet connection, and
    // refreshes it when the connection comes back.
    void Update(float dt);

    void OnFreeStarfruitPressed(KestUI::ComponentButton* button, bool& handled);
    void OnWatchPressed(KestUI::ComponentButton* button, bool& handled);
    void OnBackPressed(KestUI::ComponentButton* button, bool& handled);
    void OnCollectPressed(KestUI::ComponentButton* button, bool& handled);
    // The aggregate's completion callback.
    void OnVideoResult(bool earned, const Pelvane::RewardData& reward);

    // The largest amount a video may pay (setting reward_max, 100).
    static int GetRewardMax();

    // For tests and the trace.
    const std::string& GetOfferName() const { return offerName; }
    bool IsRewardEarned() const { return rewardEarned; }
    bool IsVideoViewed() const { return videoViewed; }
    const Pelvane::RewardData& GetPendingReward() const { return pendingReward; }
    // Forgets the screens and button and clears the flags (tests).
    void Reset();

private:
    RewardedVideoOffer() = default;

    Pelvane::IRewardedAdvertisingService* Aggregate() const;
    void ShowPreScreen(const Pelvane::RewardData& reward);
    void AwardReward();
    // The top bar's button as the UI has it now (hooked), or null.
    KestUI::Component* FreeButton();
    // Whether the pre-screen found at showing time is still in the UI.
    bool IsPreScreenLoaded() const;

    std::string offerName;
    KestUI::Component* preScreen = nullptr;
    KestUI::Component* earnScreen = nullptr;
    KestUI::Component* subText = nullptr;
    KestUI::Component* earnQuantityText = nullptr;
    KestUI::Component* watchButton = nullptr;
    KestUI::Component* collectScreen = nullptr;
    KestUI::Component* collectQuantityText = nullptr;
    KestUI::Component* backButton = nullptr;
    KestUI::Component* freeButton = nullptr;
    Pelvane::RewardData pendingReward;
    // The record the network reported earned, paid at back or collect.
    Pelvane::RewardData earnedReward;
    bool rewardEarned = false;
    bool videoViewed = false;
    // The last update found no connection.
    bool offline = false;
};
