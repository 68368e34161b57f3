// The glue between our location-offer client and the game's services: it
// makes a deal current and hands its reward record to the reward service's
// callbacks, shows the deal's map picture on the offers screen's map board,
// and turns the services' requests into the client's.
//
// A deal in the trigger radius becomes the current deal (when the program is
// active and it is not the current deal already) and the reward-available
// callback hears of it; a status 8 with a closest deal reaches the
// deal-nearby callback. Deals only in the inform radius change nothing. The
// current deal stays until another replaces it; redeeming and reports act
// on it. Records carry textures of their own, made from the deal's pictures
// at power-of-two sizes (the picture stretched to fill), so a record stays
// drawable whatever becomes of the client's copy.
//
// One bridge serves the provider (GetInstance, built on first use and never
// freed); tests make their own. Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Image/Texture2D.h"
#include "Providers/Offers/LocationOffersClient.h"
#include "Services/Interfaces/RewardData.h"

#include <optional>

namespace Pelvane
{

class RewardService_LocationOffers;

class LocationOffersBridge : public LocationOffersClient::Listener
{
public:
    // The map board the map picture is shown on: the screen and the path
    // below it.
    static constexpr const char* kMapScreen = "offers";
    static constexpr const char* kMapBoard = "map.mapBoard.map";
    // The client's reference for every request made on the game's behalf.
    static constexpr const char* kReference = "internal";

    static LocationOffersBridge& GetInstance();

    LocationOffersBridge() = default;
    ~LocationOffersBridge() override;
    LocationOffersBridge(const LocationOffersBridge&) = delete;
    LocationOffersBridge& operator=(const LocationOffersBridge&) = delete;

    // Remembers the service and the client (neither owned), starts the
    // client with the signing key item, and follows the program's
    // active state. False when the client could not start.
    bool Start(RewardService_LocationOffers* service, LocationOffersClient* client, const char* keyItem);
    // Forgets both; the current deal and the map are dropped.
    void Stop();

    // --- The client's listener
    void OnDealsUpdated(const LocationDealsReply& reply) override;
    void OnStatus(int code, const LocationDeal* closest) override;

    // --- For the map service
    void InitMapDimensions(int left, int top, int right, int bottom);
    // Shows the nearby deal's map picture and reports the view with the
    // memo; nothing while the map is shown.
    void ShowMap(const char* memo);
    void HideMap();
    void ShowNearbyDealOnMap();
    bool IsMapShown() const { return mapShown; }
    void GetMapDimensions(int& left, int& top, int& right, int& bottom) const;

    // --- For the reward service
    bool RedeemReward();
    void RedeemOffer();
    void ReportDealPresented(const char* memo);
    void RefreshDeals();

    // The deal being offered, or null.
    const LocationDeal* GetCurrentDeal() const { return currentDeal ? &*currentDeal : nullptr; }
    // Makes the deal current and hands its record to the reward-available
    // callback.
    void ShowRedeemScreenWithDeal(const LocationDeal& deal);
    // The record of a deal: texts, the place's "placename" and
    // "placeaddress", the deal's id as "deal", and textures of its pictures
    // ("sponsorlogo", "offerlogo"; the reward's logo).
    static RewardData GetRewardDataFromDeal(const LocationDeal& deal);
    // A texture of its own holding the picture stretched to the smallest
    // power-of-two sides not below its own; null for no picture.
    static SmartPtr<Texture2D> MakeTexture(const LocationDeal::Picture& picture);

    void SetActive(bool value) { active = value; }
    bool IsActive() const { return active; }

private:
    void OnResignActive() { active = false; }
    void OnBecomeActive() { active = true; }

    RewardService_LocationOffers* service = nullptr;
    LocationOffersClient* client = nullptr;
    std::optional<LocationDeal> currentDeal;
    std::optional<LocationDeal> nearbyDeal;
    bool mapShown = false;
    bool active = true;
    bool following = false;
    int mapLeft = 0;
    int mapTop = 0;
    int mapRight = 0;
    int mapBottom = 0;
};

} // namespace Pelvane
