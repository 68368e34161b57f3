/*
 * Carries deals from the offers client to the reward service, and the game's requests back to the
 * client. After a successful Start, the client's replies set the current deal and the nearby deal,
 * which the map, redeem and report methods then read. Reward records are built afresh from a deal
 * each time, with textures scaled to power-of-two sides. The client and service pointers are
 * borrowed, so both must stay alive until Stop, which drops them together with the deals.
 */
#include "Providers/Offers/LocationOffersBridge.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Providers/Offers/RewardService_LocationOffers.h"
#include "Providers/Partners/PartnerPictures.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <string>
#include <vector>

namespace Pelvane
{

namespace
{

// The largest side a deal's texture may have.
constexpr uint32_t kMaxTextureSide = 2048;

// Doubles from 1 until the value or the cap is reached: 256 stays 256, 300 gives 512 and 3000
// gives 2048.
uint32_t PowerOfTwoAtLeast(uint32_t value)
{
    uint32_t side = 1;
    while (side < value && side < kMaxTextureSide)
        side <<= 1;
    return side;
}

KestUI::ComponentTexture* FindMapBoard()
{
    const std::string path = std::string(LocationOffersBridge::kMapScreen) + "." + LocationOffersBridge::kMapBoard;
    KestUI::Component* board = KestUI::UIManager::GetInstance().FindComponent(path.c_str());
    // The type check is what makes the static_cast below valid, since the lookup by path can
    // return a component of another type.
    if (board == nullptr || !board->IsOfType(&KestUI::ComponentTypes::ComponentTexture))
        return nullptr;
    return static_cast<KestUI::ComponentTexture*>(board);
}

} // namespace

LocationOffersBridge& LocationOffersBridge::GetInstance()
{
    static LocationOffersBridge* bridge = new LocationOffersBridge();
    return *bridge;
}

LocationOffersBridge::~LocationOffersBridge()
{
    Stop();
}

bool LocationOffersBridge::Start(RewardService_LocationOffers* rewardService, LocationOffersClient* offersClient,
                                 const char* keyItem)
{
    // Ending any earlier start first keeps the event handlers from being registered twice. If the
    // client then fails to start, the bridge is left stopped, with null pointers.
    Stop();
    if (rewardService == nullptr || offersClient == nullptr || !offersClient->Start(keyItem, this))
        return false;
    service = rewardService;
    client = offersClient;
    ApplicationEvents& events = ApplicationEvents::GetInstance();
    events.ResignActiveEvent.Register({this, &LocationOffersBridge::OnResignActive});
    events.BecomeActiveEvent.Register({this, &LocationOffersBridge::OnBecomeActive});
    following = true;
    return true;
}

void LocationOffersBridge::Stop()
{
    // The flag is true only while the handlers are registered, so a repeated Stop, or the
    // destructor after a Stop, does not unregister them again.
    if (following)
    {
        ApplicationEvents& events = ApplicationEvents::GetInstance();
        events.ResignActiveEvent.UnRegister({this, &LocationOffersBridge::OnResignActive});
        events.BecomeActiveEvent.UnRegister({this, &LocationOffersBridge::OnBecomeActive});
        following = false;
    }
    if (client != nullptr)
        client->Stop();
    service = nullptr;
    client = nullptr;
    currentDeal.reset();
    nearbyDeal.reset();
    mapShown = false;
    active = true;
}

// ---- The client's listener --------------------------------------------------

void LocationOffersBridge::OnDealsUpdated(const LocationDealsReply& reply)
{
    // A reply that comes while the program is inactive is dropped without being remembered, so a
    // later reply can still offer the same deal. Only the first trigger deal is considered.
    if (reply.trigger.empty() || !active)
        return;
    const LocationDeal& first = reply.trigger.front();
    // The deal on offer is offered once; a changed or new one replaces it.
    if (currentDeal && currentDeal->SameAs(first))
        return;
    ShowRedeemScreenWithDeal(first);
}

void LocationOffersBridge::OnStatus(int code, const LocationDeal* closest)
{
    if (code != 8 || closest == nullptr)
        return;
    // The copy lasts until the next status 8 or Stop, and the map prefers it to the current deal.
    // Nothing is compared here, so a repeated status 8 calls the service again.
    nearbyDeal = *closest;
    if (service != nullptr)
        service->CallDealNearby(GetRewardDataFromDeal(*closest));
}

void LocationOffersBridge::ShowRedeemScreenWithDeal(const LocationDeal& deal)
{
    // Clears the shown flag, so the next ShowMap puts up a picture and reports a view again.
    HideMap();
    currentDeal = deal;
    if (service != nullptr)
        service->CallRewardAvailable(GetRewardDataFromDeal(deal));
}

// ---- Records and their textures ---------------------------------------------

SmartPtr<Texture2D> LocationOffersBridge::MakeTexture(const LocationDeal::Picture& picture)
{
    // The byte count must match exactly, because the loop below indexes rgba by the sides alone. A
    // picture not yet fetched has sides of 0 and gives a null texture.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4)
        return SmartPtr<Texture2D>();
    const uint32_t width = PowerOfTwoAtLeast(static_cast<uint32_t>(picture.width));
    const uint32_t height = PowerOfTwoAtLeast(static_cast<uint32_t>(picture.height));
    // Nearest sampling stretches the picture over the whole texture.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
    {
        // Integer division keeps the index inside the source: with 200 rows stretched to 256, row
        // 255 reads 255 * 200 / 256 = 199, the last one. Past the cap the same sum skips pixels
        // instead: with 3000 columns, column 2047 reads 2998.
        const size_t sourceY = static_cast<size_t>(y) * static_cast<size_t>(picture.height) / height;
        for (uint32_t x = 0; x < width; ++x)
        {
            const size_t sourceX = static_cast<size_t>(x) * static_cast<size_t>(picture.width) / width;
            const uint8_t* from = &picture.rgba[(sourceY * static_cast<size_t>(picture.width) + sourceX) * 4];
            uint8_t* to = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = from[3];
        }
    }
    return PartnerPictures::MakeTexture(pixels.data(), width, height, "location offer picture");
}

RewardData LocationOffersBridge::GetRewardDataFromDeal(const LocationDeal& deal)
{
    RewardData record;
    record.rewardId = deal.rewardId;
    record.campaignId = deal.campaignId;
    record.name = deal.name;
    record.description = deal.description;
    record.redeemMessage = deal.redeemMessage;
    record.cooldown = deal.cooldown;
    record.logo = MakeTexture(deal.rewardLogo);
    record.values["placename"] = deal.placeName;
    record.values["placeaddress"] = deal.placeAddress;
    record.values["deal"] = deal.id;
    // These keys exist only when a texture could be made, so readers must look them up as
    // optional; the logo above is set either way and may be null.
    if (SmartPtr<Texture2D> sponsor = MakeTexture(deal.sponsorLogo))
        record.images["sponsorlogo"] = sponsor;
    if (SmartPtr<Texture2D> offer = MakeTexture(deal.offerLogo))
        record.images["offerlogo"] = offer;
    return record;
}

// ---- The map ------------------------------------------------------------------

void LocationOffersBridge::InitMapDimensions(int left, int top, int right, int bottom)
{
    mapLeft = left;
    mapTop = top;
    mapRight = right;
    mapBottom = bottom;
}

void LocationOffersBridge::GetMapDimensions(int& left, int& top, int& right, int& bottom) const
{
    left = mapLeft;
    top = mapTop;
    right = mapRight;
    bottom = mapBottom;
}

void LocationOffersBridge::ShowMap(const char* memo)
{
    if (mapShown || client == nullptr)
        return;
    mapShown = true;
    ShowNearbyDealOnMap();
    const LocationDeal* shown = nearbyDeal ? &*nearbyDeal : GetCurrentDeal();
    // The player looks at the map: once the peer has heard of it, the deals
    // are asked for again.
    LocationOffersClient* asking = client;
    // With no deal to report there is no answer to wait for, so the refresh is asked for at once.
    // The callback holds the client pointer itself, as the bridge's member becomes null in Stop.
    if (shown != nullptr)
        client->ReportMapViewed(shown->id, kReference, memo != nullptr ? memo : "", [asking] { asking->RefreshSoon(); });
    else
        client->RefreshSoon();
}

void LocationOffersBridge::HideMap()
{
    mapShown = false;
}

void LocationOffersBridge::ShowNearbyDealOnMap()
{
    const LocationDeal* deal = nearbyDeal ? &*nearbyDeal : GetCurrentDeal();
    if (deal == nullptr)
        return;
    KestUI::ComponentTexture* board = FindMapBoard();
    SmartPtr<Texture2D> picture = MakeTexture(deal->map);
    // Without a board or a usable picture, the board keeps what it already showed.
    if (board != nullptr && picture)
        board->SetTexture(SmartPtr<Texture>(picture));
}

// ---- Redeeming and reports ------------------------------------------------------

bool LocationOffersBridge::RedeemReward()
{
    if (client == nullptr || !currentDeal)
        return false;
    // Deal and service are copied because a newer deal, a Stop or another Start may change the
    // members before the answer comes.
    const LocationDeal deal = *currentDeal;
    RewardService_LocationOffers* answerTo = service;
    return client->RedeemReward(deal.id, kReference, "reward redeemed", [this, deal, answerTo](bool confirmed) {
        if (!confirmed)
            PELVANE_LOG_INFO("Offers: the peer refused to redeem deal %s", deal.id.c_str());
        // The service hears both outcomes, but only if it is still the one that was set at the
        // request. The current deal is not cleared, so a reply that repeats it does not offer it
        // again.
        if (service == answerTo && service != nullptr)
            service->CallRedeemAnswered(GetRewardDataFromDeal(deal), confirmed);
    });
}

void LocationOffersBridge::RedeemOffer()
{
    if (client != nullptr && currentDeal)
        client->RedeemOffer(currentDeal->id, kReference, "offer redeemed");
}

void LocationOffersBridge::ReportDealPresented(const char* memo)
{
    if (client != nullptr && currentDeal)
        client->ReportUserInformed(currentDeal->id, kReference, memo != nullptr ? memo : "");
}

void LocationOffersBridge::RefreshDeals()
{
    if (client != nullptr)
        client->RefreshSoon();
}

} // namespace Pelvane
