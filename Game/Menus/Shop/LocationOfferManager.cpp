/*
 * Runs the special offers from the first notice of a nearby deal to the paid reward, through the
 * offers button, the map, the reward panel and the offer panel. Initialise finds the screen and
 * binds the handlers, and most later work starts in those handlers. A nearby deal is kept in
 * nearbyDeals and brings in the button; opening the map writes a marker file, and until that file
 * exists OnRewardAvailable ignores rewards. Pressing redeem only asks: the answer comes to
 * OnRedeemAnswered, which calls PayReward to change the wallet. The handlers share screen, state,
 * the pending reward and a few flags, and the component helpers accept null, so a panel that is
 * not found is skipped.
 */
#include "Game/Menus/Shop/LocationOfferManager.h"

#include "Core/Log.h"
#include "IO/Saving/SaveCommit.h"
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/ResultsInfoBoxTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/CoinValue.h"
#include "IO/Files/File.h"
#include "IO/Documents/Settings.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/MapService.h"
#include "Services/Interfaces/RewardService.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UITransform.h"

#include <json/value.h>

#include <cstdlib>
#include <cstring>

using Pelvane::AsciiString;
using Pelvane::RewardData;
using Pelvane::RewardDefinition;

// ---- Finding and changing components ------------------------------------------------

namespace
{

using ButtonDelegate = Pelvane::Delegate2<void, KestUI::ComponentButton*, bool&>;
using FinishedDelegate = Pelvane::Delegate3<void, KestUI::Component*, const AsciiString&, bool&>;

// A null parent gives null, so lookups can be chained without a check at each step, even before
// Initialise has set screen.
KestUI::Component* Find(KestUI::Component* below, const char* path)
{
    return below != nullptr ? below->FindComponent(AsciiString(path)) : nullptr;
}

// A screen under the UI root, loaded or made by whoever shows it.
KestUI::Component* FindScreen(const char* name)
{
    return KestUI::UIManager::GetInstance().FindComponent(name);
}

// The type check is what makes the static_casts of FindButton, SetText and SetTexture valid: a
// component of another type at the same path comes back as null instead of being cast wrongly.
KestUI::Component* FindOfType(KestUI::Component* below, const char* path, const KestUI::ComponentType* type)
{
    KestUI::Component* found = Find(below, path);
    return found != nullptr && found->IsOfType(type) ? found : nullptr;
}

KestUI::ComponentButton* FindButton(KestUI::Component* below, const char* path)
{
    return static_cast<KestUI::ComponentButton*>(FindOfType(below, path, &KestUI::ComponentTypes::ComponentButton));
}

void Enable(KestUI::Component* component, bool enabled)
{
    if (component != nullptr)
        component->SetEnabled(enabled);
}

void Play(KestUI::Component* component, const char* animation)
{
    if (component != nullptr)
        component->PlayAnimation(AsciiString(animation), true);
}

// The shade behind the panels: on, then faded in (its fade out switches it
// off again).
void ShowBacking(KestUI::Component* screen)
{
    KestUI::Component* backing = Find(screen, "gameBacking");
    Enable(backing, true);
    Play(backing, "animateIn");
}

// Does nothing when the path is missing or leads to something other than a text component, so a
// changed layout leaves the old text without any message.
void SetText(KestUI::Component* below, const char* path, const std::string& text)
{
    if (auto* found = static_cast<KestUI::ComponentText*>(FindOfType(below, path, &KestUI::ComponentTypes::ComponentText)))
        found->SetText(AsciiString(text.c_str()));
}

void SetTexture(KestUI::Component* below, const char* path, const Pelvane::SmartPtr<Pelvane::Texture2D>& texture)
{
    // A record without the picture keeps the texture the component already has, rather than
    // clearing it.
    if (!texture)
        return;
    if (auto* found =
            static_cast<KestUI::ComponentTexture*>(FindOfType(below, path, &KestUI::ComponentTypes::ComponentTexture)))
        found->SetTexture(Pelvane::SmartPtr<Pelvane::Texture>(texture));
}

// The pointer leads into the record's own map, so it is good only while that record lives and the
// entry stays. Null means the key is absent, which differs from a key with an empty text.
const std::string* Value(const RewardData& record, const char* name)
{
    const auto found = record.values.find(name);
    return found != record.values.end() ? &found->second : nullptr;
}

// For callers that treat an absent key and an empty text alike, such as the deal id and address
// checks.
std::string ValueOrEmpty(const RewardData& record, const char* name)
{
    const std::string* value = Value(record, name);
    return value != nullptr ? *value : std::string();
}

Pelvane::SmartPtr<Pelvane::Texture2D> Image(const RewardData& record, const char* name)
{
    const auto found = record.images.find(name);
    return found != record.images.end() ? found->second : Pelvane::SmartPtr<Pelvane::Texture2D>();
}

// The offers provider's service of the interface, taken by name; null when
// the provider is not running.
Pelvane::IService* ProviderService(const char* interfaceName)
{
    // Services are keyed by provider and interface, joined with a slash: the map service is looked
    // up as kProvider followed by "/IMapService".
    const std::string key = std::string(LocationOfferManager::kProvider) + "/" + interfaceName;
    const auto& services = Pelvane::ServiceManager::GetInstance().GetServices();
    const auto found = services.find(AsciiString(key.c_str()));
    return found != services.end() ? found->second : nullptr;
}

// The cast rests on the name alone, so the text passed here and the type cast to must stay the
// same interface.
Pelvane::IRewardService* RewardService()
{
    return static_cast<Pelvane::IRewardService*>(ProviderService("IRewardService"));
}

Pelvane::IMapService* MapService()
{
    return static_cast<Pelvane::IMapService*>(ProviderService("IMapService"));
}

uint32_t SaveFileSystemId()
{
    // Hashed on the first call and kept. The marker's existence check and its writing both use
    // this id, so they look in the same file system.
    static const uint32_t id = Pelvane::HashString("save", 4);
    return id;
}

bool MarkerExists()
{
    return Pelvane::File::Exists(LocationOfferManager::kMarkerFile, SaveFileSystemId());
}

// A failed write is only logged. The map still opens, but if no marker is there afterwards,
// OnRewardAvailable goes on ignoring rewards.
void CreateMarker()
{
    Pelvane::File marker(LocationOfferManager::kMarkerFile, Pelvane::FileModeWriteNew, SaveFileSystemId());
    if (!marker.Open() || !marker.Close())
        PELVANE_LOG_WARNING("Offers: %s could not be written", LocationOfferManager::kMarkerFile);
}

void SetScreenInput(const char* name, bool enabled)
{
    if (KestUI::Component* found = FindScreen(name))
        found->SetInputEnabled(enabled);
}

// Starfruit, or one of the three consumable items.
bool IsPayableType(const RewardDefinition& definition)
{
    // Starfruit is recognised by the type's name, the consumables by their item id. PayReward
    // splits the two in the same way, so a new payable type needs a change in both places.
    if (definition.type == "starfruit")
        return true;
    return definition.typeId == "40001" || definition.typeId == "40002" || definition.typeId == "40003";
}

// Taking the handler off before adding it keeps it registered once, however often Initialise runs.
// Without that, one press after a second Initialise would call the handler twice.
template <typename Event, typename Handler>
void Bind(Event& event, const Handler& handler)
{
    event.UnRegister(handler);
    event.Register(handler);
}

} // namespace

// ---- The manager ----------------------------------------------------------------

LocationOfferManager& LocationOfferManager::GetInstance()
{
    // Made on first use and never deleted, so the raw pointers to it that Initialise hands to
    // buttons and services do not dangle at exit.
    static LocationOfferManager* manager = new LocationOfferManager();
    return *manager;
}

LocationOfferManager::LocationOfferManager()
{
    Reset();
}

// Puts the fields back to their starting values but leaves the bound handlers in place. With
// screen null the panel lookups find nothing until Initialise runs again, and with redeemWaiting
// off an answer still on its way is ignored.
void LocationOfferManager::Reset()
{
    screen = nullptr;
    state = kIdle;
    nearbyDeals.clear();
    // Keyed by the reward definition's type, with the top bar's animation as the value; PayReward
    // looks it up after a successful payment.
    awardAnimations = {{"starfruit", "awardCurrency"},
                       {"bomb_deflect", "awardBombs"},
                       {"berry_blast", "awardBerries"},
                       {"peachy_time", "awardPeaches"}};
    pendingReward = RewardData();
    sourceScreenName = AsciiString("unknown");
    rewardsAllowed = true;
    rewardPending = false;
    dealNearby = false;
    topBarBroughtIn = false;
    redeemWaiting = false;
}

// Returns without binding anything while the UI is not initialised, so it has to be called again
// later. Repeated calls are expected: Bind replaces the earlier handlers, and components that are
// missing are passed over.
void LocationOfferManager::Initialise()
{
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    if (!ui.IsInitialised())
        return;
    // Without the offers provider nothing of them is shown.
    screen = FindScreen(kScreen);
    // The screen is loaded only when the provider runs, but one that is already there is used
    // either way.
    if (screen == nullptr && RewardService() != nullptr)
        screen = ui.DisplayScreen(kScreen);
    Enable(screen, true);

    LocationOfferManager* self = this;
    const ButtonDelegate offersPressed(self, &LocationOfferManager::OnOffersButtonPressed);
    if (KestUI::ComponentButton* button = FindButton(FindScreen("mainscreen"), kButton))
    {
        Bind(button->onButtonPressedEvent, offersPressed);
        Bind(button->onAnimationFinishedEvent,
             FinishedDelegate(self, &LocationOfferManager::OnOffersButtonAnimationFinished));
    }
    // The results screen's upsell button shares its handler with the main screen's;
    // OnOffersButtonPressed tells them apart by the parent screen.
    const std::string upsellButton = std::string("infoBox.") + kUpsellPage + "." + kButton;
    if (KestUI::ComponentButton* button = FindButton(FindScreen("resultsScreen"), upsellButton.c_str()))
        Bind(button->onButtonPressedEvent, offersPressed);
    KestUI::Component* root = screen;
    if (KestUI::Component* map = Find(root, "map"))
        Bind(map->onAnimationFinishedEvent, FinishedDelegate(self, &LocationOfferManager::OnMapAnimationFinished));
    if (KestUI::ComponentButton* button = FindButton(root, "map.backButton"))
        Bind(button->onButtonPressedEvent, ButtonDelegate(self, &LocationOfferManager::OnMapBackPressed));
    if (KestUI::ComponentButton* button = FindButton(root, "map.helpLocateButtons.locateButton"))
        Bind(button->onButtonPressedEvent, ButtonDelegate(self, &LocationOfferManager::OnLocatePressed));
    if (KestUI::ComponentButton* button = FindButton(root, "reward.backing.offersButton"))
        Bind(button->onButtonPressedEvent, ButtonDelegate(self, &LocationOfferManager::OnRedeemPressed));
    if (KestUI::ComponentButton* button = FindButton(root, "offer.rightHandSide.doneButton"))
        Bind(button->onButtonPressedEvent, ButtonDelegate(self, &LocationOfferManager::OnOfferDonePressed));

    Pelvane::ServiceManager& services = Pelvane::ServiceManager::GetInstance();
    // The callbacks go to the aggregate service, while the redeem itself goes to the named
    // provider through RewardService.
    if (auto* rewards = services.GetServiceAggregate<Pelvane::IRewardService>())
    {
        rewards->SetRewardAvailableCallback({self, &LocationOfferManager::OnRewardAvailable});
        rewards->SetDealNearbyCallback({self, &LocationOfferManager::OnDealNearby});
        rewards->SetRedeemAnsweredCallback({self, &LocationOfferManager::OnRedeemAnswered});
    }
    KestUI::Component* map = Find(root, "map");
    KestUI::Component* board = Find(root, "map.mapBoard.map");
    auto* maps = services.GetServiceAggregate<Pelvane::IMapService>();
    if (maps != nullptr && map != nullptr && board != nullptr)
    {
        // The board is measured with itself and the map switched on. Afterwards only the map gets
        // its earlier state back; the board stays on and is ready when the map is next opened.
        const bool mapWasOn = map->IsEnabled();
        map->SetEnabled(true);
        board->SetEnabled(true);
        KestUI::UIRect local{};
        board->GetLocalRect(local);
        // The local rectangle is taken through the board's absolute transform, and its bounds are
        // handed over as whole numbers; the casts drop any fraction, so 10.9 becomes 10.
        const KestUI::UIRect bounds = KestUI::UITransform::TransformRectBounds(board->GetAbsoluteTransform(), local);
        map->SetEnabled(mapWasOn);
        maps->InitMapDimensions(static_cast<int>(bounds.left), static_cast<int>(bounds.top),
                                static_cast<int>(bounds.right), static_cast<int>(bounds.bottom));
    }
}

// Holds rewards back while they are not allowed and shows the held one on release. Only the latest
// is held: if A and then B arrive while this is off, switching it on shows B.
void LocationOfferManager::SetRewardsAllowed(bool allowed)
{
    rewardsAllowed = allowed;
    // The record is passed by value, so OnRewardAvailable can assign it back to pendingReward from
    // a separate copy. It also clears rewardPending, unless the marker is missing, in which case
    // the reward stays held.
    if (allowed && rewardPending)
        OnRewardAvailable(pendingReward);
}

// The service takes the id as text, so 7 is passed as "7". Without the provider the amount is
// dropped, not kept for later.
void LocationOfferManager::SetRewardAmount(int rewardId, int amount)
{
    if (Pelvane::IRewardService* service = RewardService())
        service->SetRewardAmount(std::to_string(rewardId), amount);
}

// Reads amounts from the custom JSON of one catalogue product. {"amounts": {"7": 25}} calls
// SetRewardAmount(7, 25), whereas {"7": "25"} is skipped because the value is not an integer. It
// needs the catalogue and the provider to be there already.
void LocationOfferManager::ApplyRemoteAmounts()
{
    const Pelvane::StoreProduct* product =
        Pelvane::ProductCatalogue::GetInstance().FindProduct(AsciiString(kAmountsProduct));
    Json::Value root;
    // The object check comes before the member access, because indexing a JSON array or plain
    // value by name is an error in the library. A missing "amounts" yields a null value, which the
    // next check turns away.
    if (product == nullptr || !product->ReadCustomJson(root) || !root.isObject())
        return;
    const Json::Value& amounts = root["amounts"];
    if (!amounts.isObject())
        return;
    for (const std::string& name : amounts.getMemberNames())
    {
        // The name goes through atoi, so a key that does not start with a number counts as reward
        // 0.
        if (amounts[name].isInt())
            SetRewardAmount(std::atoi(name.c_str()), amounts[name].asInt());
    }
}

// "bomb_deflect" gives "awardBombs"; a type that is not in the table gives an empty string.
std::string LocationOfferManager::GetAwardAnimation(const std::string& type) const
{
    const auto found = awardAnimations.find(type);
    return found != awardAnimations.end() ? found->second : std::string();
}

// ---- The offers button and the map --------------------------------------------------

void LocationOfferManager::OnOffersButtonPressed(KestUI::ComponentButton* button, bool& handled)
{
    KestUI::Component* from = button != nullptr ? button->GetParentScreen() : nullptr;
    // Has to be set before the map opens: OnMapAnimationFinished passes it to the map service
    // later, when the button is no longer at hand.
    sourceScreenName = from != nullptr ? from->GetName() : AsciiString("unknown");
    Pelvane::Event event("offersPresented");
    event.SetParameter("SCREEN_NAME", sourceScreenName);
    event.Send();
    ShowMapPanel();
    state = kMapOpened;
    handled = true;
}

void LocationOfferManager::OnOffersButtonAnimationFinished(KestUI::Component*, const AsciiString& name, bool&)
{
    // The deal counts as presented once the button has fully come in, not when it is switched on.
    // Its other animations are ignored.
    if (name == "animateIn")
    {
        if (auto* rewards = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IRewardService>())
            rewards->ReportDealPresented(AsciiString("Special Offers Button"));
    }
}

void LocationOfferManager::ShowMapPanel()
{
    // Opening the map once is what lets rewards through. The marker is a file, so this still holds
    // after a restart.
    CreateMarker();
    ShowTutorialHand(false);
    KestUI::Component* root = screen;
    ShowBacking(root);
    KestUI::Component* map = Find(root, "map");
    Enable(map, true);
    Play(map, "animateIn");
    // The buttons are usable only while a deal is kept; without one the map
    // shows its board and no place.
    if (nearbyDeals.empty())
        return;
    // The front is the deal kept longest, since OnDealNearby adds at the back. ShowUpsellPage
    // picks the same one, so both places name the same deal.
    const RewardData deal = nearbyDeals.front();
    if (const std::string* name = Value(deal, "placename"))
        SetText(map, "placenameBacking.powerUpPlaceText.placename", *name);
    if (const std::string* address = Value(deal, "placeaddress"))
        SetText(map, "placenameBacking.powerUpPlaceText.address", *address);
}

void LocationOfferManager::OnMapAnimationFinished(KestUI::Component*, const AsciiString& name, bool&)
{
    if (!(name == "animateIn"))
        return;
    // The service's map is shown only after the panel has finished coming in; CloseMap hides it
    // again.
    if (Pelvane::IMapService* map = MapService())
        map->ShowMapWithMemo(sourceScreenName);
}

void LocationOfferManager::OnMapBackPressed(KestUI::ComponentButton*, bool& handled)
{
    CloseMap();
    // Back to the screen below: the shade goes too.
    Play(Find(screen, "gameBacking"), "animateOut");
    state = kIdle;
    handled = true;
}

// Shared by the back button and by an arriving reward, so it leaves the shade alone: the reward
// panel still needs it.
void LocationOfferManager::CloseMap()
{
    ShowTutorialHand(true);
    Enable(Find(screen, "map"), false);
    if (Pelvane::IMapService* map = MapService())
        map->HideMap();
}

void LocationOfferManager::OnLocatePressed(KestUI::ComponentButton*, bool&)
{
    if (auto* maps = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IMapService>())
        maps->ShowNearbyDealOnMap();
}

// Hiding only switches the hand off. Showing restarts it from a known point by stopping whatever
// was running first.
void LocationOfferManager::ShowTutorialHand(bool show)
{
    KestUI::Component* hand = KestUI::UIManager::GetInstance().FindComponent("effectsScreen.tuteHand");
    if (hand == nullptr)
        return;
    hand->SetEnabled(show);
    if (!show)
        return;
    hand->StopAllAnimations(true);
    hand->PlayAnimation(AsciiString("fadeHand"), true);
    // The update of zero length gives fadeHand one pass, with no time going by, before
    // wait10Seconds is started.
    hand->UpdateAnimations(0.0f);
    hand->PlayAnimation(AsciiString("wait10Seconds"), true);
}

// ---- Deals and rewards ---------------------------------------------------------------

void LocationOfferManager::OnDealNearby(RewardData record)
{
    // The offers speak the English tables only.
    if (game_work.language > 1)
        return;
    // Sent for the first deal only. dealNearby stays on until a redeem is confirmed, after which
    // the next deal sends the event again.
    if (!dealNearby)
        Pelvane::Event("offersAvailable").Send();
    dealNearby = true;
    KestUI::ComponentButton* button = FindButton(FindScreen("mainscreen"), kButton);
    // A button that is already on is left alone, so further deals do not restart its animation.
    if (button != nullptr && !button->GetEnabledValue())
    {
        button->SetEnabled(true);
        Play(button, "animateIn");
    }
    // Deals are told apart by address, and a repeated one is dropped in favour of the record
    // already kept. Records without an address all compare as empty, so at most one of them is
    // held.
    if (FindNearbyDeal(ValueOrEmpty(record, "placeaddress")) == nullptr)
    {
        // Makes room before adding: a full list loses its oldest deal, so the size never passes
        // kMostNearbyDeals.
        if (nearbyDeals.size() >= kMostNearbyDeals)
            nearbyDeals.erase(nearbyDeals.begin());
        nearbyDeals.push_back(record);
    }
}

// Takes the record by value because SetRewardsAllowed passes pendingReward itself. Beyond the
// marker and rewardsAllowed checks it takes over the screen: the upsell page goes, the map closes
// and the reward panel comes in.
void LocationOfferManager::OnRewardAvailable(RewardData record)
{
    if (!MarkerExists())
        return;
    pendingReward = record;
    if (!rewardsAllowed)
    {
        rewardPending = true;
        return;
    }
    rewardPending = false;
    if (ResultsInfoBoxTask* box = GetResultsInfoBoxTask())
    {
        const std::string page = std::string("resultsScreen.infoBox.") + kUpsellPage;
        if (KestUI::Component* upsell = KestUI::UIManager::GetInstance().FindComponent(page.c_str()))
            box->RemovePage(upsell);
    }
    // The order matters: CloseMap brings the tutorial hand back, so the hand is hidden after it.
    CloseMap();
    ShowTutorialHand(false);
    state = kRewardShown;

    KestUI::Component* root = screen;
    ShowBacking(root);
    KestUI::Component* reward = Find(root, "reward");
    Enable(reward, true);
    Play(reward, "animateIn");
    SetText(reward, "backing.rewardBox.youveScoredMessage.offerText2", record.name);
    if (const std::string* name = Value(record, "placename"))
        SetText(reward, "backing.placename", *name);
    SetTexture(reward, "backing.rewardBox.giftContainer.rewardLogo", record.logo);
    SetTexture(reward, "backing.sponsor.sponsorLogo", Image(record, "sponsorlogo"));

    KestUI::Component* topBar = FindScreen("topBar");
    if (topBar == nullptr)
        return;
    KestUI::Component* starfruit = Find(topBar, "starfruitBar.starfruitCounter.starfruitButton");
    // An active starfruit button or a running animateIn means the bar is already in use. Only a
    // bar brought in here is marked, so that OnRedeemPressed sends away that one and leaves the
    // player's own bar standing.
    if ((starfruit != nullptr && starfruit->IsInputEnabled()) || topBar->IsAnimationPlaying(AsciiString("animateIn"), false))
        topBarBroughtIn = false;
    else
    {
        topBarBroughtIn = true;
        Play(topBar, "animateIn");
    }
    // Locked while the reward is shown; OnRedeemPressed unlocks it.
    topBar->SetInputEnabled(false);
}

// ---- Redeeming --------------------------------------------------------------------------

void LocationOfferManager::OnRedeemPressed(KestUI::ComponentButton*, bool& handled)
{
    handled = true;
    // One redeem at a time: the network's answer decides.
    if (redeemWaiting)
        return;
    KestUI::Component* topBar = FindScreen("topBar");
    if (topBar != nullptr)
    {
        topBar->SetInputEnabled(true);
        if (topBarBroughtIn)
            Play(topBar, "animateOutDelay");
    }
    Pelvane::IRewardService* service = RewardService();
    if (service == nullptr)
    {
        Play(Find(screen, "reward"), "animateOut");
        return;
    }
    // True means only that the question was sent. Nothing is paid here; redeemWaiting makes
    // OnRedeemAnswered accept one answer and blocks further presses until then.
    if (service->RedeemReward())
    {
        redeemWaiting = true;
        return;
    }
    // Nothing could be asked: as a refusal.
    PELVANE_LOG_INFO("Offers: the redeem could not be sent");
    RefusedRedeem();
}

// Takes the shade and the reward panel away and brings the hand back. pendingReward and
// nearbyDeals are not touched.
void LocationOfferManager::RefusedRedeem()
{
    Play(Find(screen, "gameBacking"), "animateOut");
    ShowTutorialHand(true);
    Play(Find(screen, "reward"), "animateOut");
}

void LocationOfferManager::OnRedeemAnswered(RewardData record, bool confirmed)
{
    // An answer nobody waits for is dropped, so a repeated one cannot reach PayReward.
    if (!redeemWaiting)
        return;
    redeemWaiting = false;
    const std::string deal = ValueOrEmpty(record, "deal");
    if (!confirmed)
    {
        // A refusal changes nothing: the deal, the button and the reward stay.
        WriteMenusTrace("offer " + (deal.empty() ? std::string("-") : deal) + " refused");
        RefusedRedeem();
        return;
    }
    dealNearby = false;
    if (!PayReward(record, FindScreen("topBar")))
        WriteMenusTrace("offer " + (deal.empty() ? std::string("-") : deal) + " refused");
    // These steps run whatever PayReward returned, because the deal itself has been confirmed. The
    // button stays off until OnDealNearby reports a deal again, even if others are still in the
    // list.
    Enable(FindButton(FindScreen("mainscreen"), kButton), false);
    RemoveNearbyDeal(ValueOrEmpty(record, "placeaddress"));
    ShowOfferPanel(record);
    Play(Find(screen, "reward"), "animateOut");
}

// Returns true only when the reward was added and saved. The checks come before any change to the
// wallet, so a reward refused by them leaves it as it was.
bool LocationOfferManager::PayReward(const RewardData& record, KestUI::Component* topBar)
{
    const std::string deal = ValueOrEmpty(record, "deal");
    const std::string transaction = kTransactionPrefix + deal;
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    // The recorded transaction is the guard against paying a deal twice. A record without a deal
    // id is turned away too, as every such deal would share the same transaction name.
    if (deal.empty() || wallet.HasTransaction(transaction))
    {
        PELVANE_LOG_INFO("Offers: deal %s was paid already", deal.empty() ? "-" : deal.c_str());
        return false;
    }
    Pelvane::IRewardService* service = RewardService();
    // The record supplies only the reward's id; type and amount come from the service's
    // definition, which SetRewardAmount can alter.
    const RewardDefinition definition =
        service != nullptr ? service->GetRewardDefinition(static_cast<int>(record.rewardId)) : RewardDefinition();
    if (definition.amount < 1)
        return false;
    // The limit itself is still paid: with reward_max at 500, an amount of 500 passes and 501 is
    // refused.
    const int64_t most = Pelvane::Settings::GetInstance().GetInt("reward_max", kDefaultRewardMax);
    if (definition.amount > most || !IsPayableType(definition))
    {
        PELVANE_LOG_WARNING("Offers: reward %s of deal %s is refused (%s %s x%d; starfruit or items 40001-40003, "
                            "1 to %lld at a time)",
                            definition.id.c_str(), deal.c_str(), definition.type.c_str(), definition.typeId.c_str(),
                            definition.amount, static_cast<long long>(most));
        return false;
    }

    Pelvane::Event event("offersRedeemed");
    event.SetParameter("item", definition.type.c_str());
    ConsumableCounterTask* counters = GetConsumableCounterTask();
    // The reward and the deal's id are one commit: paid once, or not at all.
    Pelvane::SaveCommit commit;
    if (definition.type == "starfruit")
    {
        event.SetParameter("SF_CHANGE", definition.amount);
        if (game_work.coinValue != nullptr)
            game_work.coinValue->AddStarfruitCurrency(definition.amount);
        else
            wallet.AddCurrency(CoinValue::kCurrency, definition.amount);
        if (counters != nullptr)
        {
            counters->Refresh(static_cast<uint32_t>(ConsumableCounterTask::kStarfruitCounter));
            // Read after the amount was added, so the counter runs to the new total.
            counters->StartStarfruitCount(wallet.GetCurrencyAmount(CoinValue::kCurrency));
        }
    }
    else
    {
        event.SetParameter("ITEM_TYPE", definition.typeId.c_str());
        wallet.AddQuantity(definition.typeId.c_str(), definition.amount);
        if (counters != nullptr)
            counters->Refresh(ConsumableCounterTask::kRefreshAll);
    }
    wallet.RecordTransaction(transaction);
    // Before the save, whose wallet line follows once the deal is on disk.
    WriteMenusTrace("offer " + deal + " redeemed");
    // A wallet that is not bound skips its own save and goes straight to the commit. When the
    // wallet's save fails, the commit is not attempted.
    if ((wallet.IsBound() && !wallet.Save()) || !commit.Commit())
    {
        PELVANE_LOG_WARNING("Offers: the reward of deal %s could not be saved; nothing was paid", deal.c_str());
        return false;
    }
    // Sent only after the commit has succeeded, so a reward that was not saved is never reported
    // as redeemed.
    event.Send();
    if (topBar != nullptr)
        Play(topBar, GetAwardAnimation(definition.type).c_str());
    return true;
}

void LocationOfferManager::ShowOfferPanel(const RewardData& record)
{
    state = kOfferShown;
    // OnRedeemPressed had unlocked the bar; it is locked again while this panel is open, until
    // OnOfferDonePressed.
    SetScreenInput("topBar", false);
    KestUI::Component* offer = Find(screen, "offer");
    Enable(offer, true);
    Play(offer, "animateIn");
    SetTexture(offer, "offerGroup.offerLogoBacking.offerLogo", Image(record, "offerlogo"));
    if (const std::string* name = Value(record, "placename"))
        SetText(offer, "rightHandSide.placename", *name);
    SetTexture(offer, "rightHandSide.sponsor.sponsorLogo", Image(record, "sponsorlogo"));
}

// Reports the offer to the reward services, then undoes what the panels set up: the shade fades
// out, the bar takes input again and the hand returns.
void LocationOfferManager::OnOfferDonePressed(KestUI::ComponentButton*, bool& handled)
{
    if (auto* rewards = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IRewardService>())
        rewards->RedeemOffer();
    Play(Find(screen, "gameBacking"), "animateOut");
    SetScreenInput("topBar", true);
    ShowTutorialHand(true);
    handled = true;
}

// ---- The results' page and the deal list --------------------------------------------------

void LocationOfferManager::ShowUpsellPage()
{
    // Without a deal the page keeps its earlier text and picture, and nothing is reported as
    // presented.
    if (nearbyDeals.empty())
        return;
    const RewardData& oldest = nearbyDeals.front();
    KestUI::Component* results = FindScreen("resultsScreen");
    const std::string page = std::string("infoBox.") + kUpsellPage + ".giftContainer.";
    SetText(results, (page + "offerText2").c_str(), oldest.name);
    SetTexture(results, (page + "giftIcon").c_str(), oldest.logo);
    if (auto* rewards = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IRewardService>())
        rewards->ReportDealPresented(AsciiString("Lorrik's Gifts Screen"));
}

// The result points into nearbyDeals, so it must not be kept across anything that adds or removes
// a deal.
const RewardData* LocationOfferManager::FindNearbyDeal(const std::string& address) const
{
    for (const RewardData& deal : nearbyDeals)
    {
        if (ValueOrEmpty(deal, "placeaddress") == address)
            return &deal;
    }
    return nullptr;
}

void LocationOfferManager::RemoveNearbyDeal(const std::string& address)
{
    for (auto deal = nearbyDeals.begin(); deal != nearbyDeals.end(); ++deal)
    {
        if (ValueOrEmpty(*deal, "placeaddress") == address)
        {
            // Erasing invalidates the iterator, so the loop ends here. One removal is enough,
            // because OnDealNearby never keeps two deals with the same address.
            nearbyDeals.erase(deal);
            return;
        }
    }
}
