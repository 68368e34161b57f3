/*
 * Offers the player a video in return for starfruit and pays once it is earned. Initialise
 * connects the advertising aggregate's callbacks and the free button; a press on that button opens
 * the pre-screen, its watch button starts the video, and the answer comes back through
 * OnVideoResult, which swaps the earn panel for the collect panel. Payment waits until the player
 * leaves by the collect or back button and is made in AwardReward, keyed by the id of the view.
 * The flags videoViewed and rewardEarned carry the state between these steps and are cleared on
 * each opening and each leaving.
 */
#include "Game/Menus/Shop/RewardedVideoOffer.h"

#include "Core/Log.h"
#include "IO/Saving/SaveCommit.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Lists/MenuComponents.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/CoinValue.h"
#include "IO/Documents/Settings.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/RewardedAdvertisingService.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Manager/UIManager.h"

#include <json/reader.h>
#include <json/value.h>

#include <memory>

using Pelvane::AsciiString;

namespace
{

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

// The screen when it is in the UI already, else loaded from its file
// (disabled); null when neither.
KestUI::Component* FindOrLoad(const char* name)
{
    if (KestUI::Component* found = UI().FindComponent(name))
        return found;
    return UI().LoadScreen(name);
}

KestUI::Component* Find(KestUI::Component* parent, const char* path)
{
    // A null parent gives null, so lookups below a missing panel end in null, which Enable, Play
    // and Hook ignore.
    return parent != nullptr ? parent->FindComponent(AsciiString(path)) : nullptr;
}

bool IsButton(const KestUI::Component* component)
{
    return component != nullptr && component->IsOfType(&KestUI::ComponentTypes::ComponentButton);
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

void SendEvent(const char* name)
{
    GetMenuTaskServices().SendAnalyticEvent(name);
}

// An event with the starfruit change, as the log and the dispatcher see it.
void SendChangeEvent(const char* name, int amount)
{
    RecordMenuCall(std::string("Event ") + name + " SF_CHANGE=" + std::to_string(amount));
    Pelvane::Event event(name);
    event.SetParameter("SF_CHANGE", amount);
    event.Send();
}

// The product's custom JSON as an object; false when it is missing, too long
// or not an object.
bool ReadSettingsDocument(Json::Value& document)
{
    const Pelvane::StoreProduct* product =
        Pelvane::ProductCatalogue::GetInstance().FindProduct(AsciiString(RewardedVideoOffer::kProductId));
    if (product == nullptr || product->customJSON.empty())
        return false;
    const std::string& text = product->customJSON;
    if (text.size() > RewardedVideoOffer::kMaxSettingsText)
    {
        PELVANE_LOG_WARNING("Rewarded video: the settings of product %s are too long; ignored",
                            RewardedVideoOffer::kProductId);
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 16;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // An array can parse without error too, hence the separate check for an object: the caller
    // looks members up by name.
    if (!reader->parse(text.data(), text.data() + text.size(), &document, &errors) || !document.isObject())
    {
        PELVANE_LOG_WARNING("Rewarded video: the settings of product %s do not parse; ignored",
                            RewardedVideoOffer::kProductId);
        return false;
    }
    return true;
}

// The press events reach the single offer.
void OnFreePress(KestUI::ComponentButton* button, bool& handled)
{
    RewardedVideoOffer::GetInstance().OnFreeStarfruitPressed(button, handled);
}
void OnWatchPress(KestUI::ComponentButton* button, bool& handled)
{
    RewardedVideoOffer::GetInstance().OnWatchPressed(button, handled);
}
void OnBackPress(KestUI::ComponentButton* button, bool& handled)
{
    RewardedVideoOffer::GetInstance().OnBackPressed(button, handled);
}
void OnCollectPress(KestUI::ComponentButton* button, bool& handled)
{
    RewardedVideoOffer::GetInstance().OnCollectPressed(button, handled);
}

// One constant delegate per button, so Hook removes the same delegate that an earlier opening
// added.
const KestUI::ButtonPressedEvent::DelegateType kFreeHook(&OnFreePress);
const KestUI::ButtonPressedEvent::DelegateType kWatchHook(&OnWatchPress);
const KestUI::ButtonPressedEvent::DelegateType kBackHook(&OnBackPress);
const KestUI::ButtonPressedEvent::DelegateType kCollectHook(&OnCollectPress);

void Hook(KestUI::Component* component, const KestUI::ButtonPressedEvent::DelegateType& hook)
{
    // Covers null as well, and is what makes the cast below valid.
    if (!IsButton(component))
        return;
    auto* button = static_cast<KestUI::ComponentButton*>(component);
    // Once, however often the screen is opened.
    button->onButtonPressedEvent.UnRegister(hook);
    button->onButtonPressedEvent.Register(hook);
}

void OnVideoEnded(bool earned, const Pelvane::RewardData& reward)
{
    // The instance is fetched when the answer arrives and is never destroyed, so a late answer
    // still finds it.
    RewardedVideoOffer::GetInstance().OnVideoResult(earned, reward);
}

// A network has a video now, or has none any more.
void OnAvailabilityChanged(bool)
{
    RewardedVideoOffer::GetInstance().RefreshButton();
}

} // namespace

RewardedVideoOffer& RewardedVideoOffer::GetInstance()
{
    static RewardedVideoOffer* offer = new RewardedVideoOffer();
    return *offer;
}

int RewardedVideoOffer::GetRewardMax()
{
    // A setting outside 1..1000000 is replaced by the default, not clamped: 0 and 2000000 both
    // give kDefaultRewardMax. The test on the 64-bit value comes before the cast, so nothing is
    // cut off.
    const int64_t setting = Pelvane::Settings::GetInstance().GetInt(kRewardMaxSetting, kDefaultRewardMax);
    return setting >= 1 && setting <= 1000000 ? static_cast<int>(setting) : kDefaultRewardMax;
}

Pelvane::IRewardedAdvertisingService* RewardedVideoOffer::Aggregate() const
{
    return Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IRewardedAdvertisingService>();
}

void RewardedVideoOffer::Reset()
{
    // Only forgets the pointers; no component is disabled or unhooked here. With freeButton null,
    // the next FreeButton call hooks the button again, which Hook does without doubling the
    // handler.
    preScreen = earnScreen = subText = earnQuantityText = watchButton = nullptr;
    collectScreen = collectQuantityText = backButton = freeButton = nullptr;
    pendingReward = Pelvane::RewardData();
    earnedReward = Pelvane::RewardData();
    rewardEarned = false;
    videoViewed = false;
    offline = false;
}

// --- Start-up and settings

void RewardedVideoOffer::Initialise(const char* name)
{
    offerName = name != nullptr ? name : "";
    if (Pelvane::IRewardedAdvertisingService* aggregate = Aggregate())
    {
        // Starting weights, which ApplyRemoteSettings may replace. It therefore has to run after
        // Initialise, which also sets the offerName it looks up.
        aggregate->SetProviderWeight(AsciiString(kZonesProvider), 1);
        aggregate->SetProviderWeight(AsciiString(kListProvider), 1);
        aggregate->SetProviderWeight(AsciiString(kSpacesProvider), 0);
        aggregate->SetVideoEndedCallback(Pelvane::IRewardedAdvertisingService::VideoEndedCallback(&OnVideoEnded));
        aggregate->SetAvailabilityCallback(
            Pelvane::IRewardedAdvertisingService::AvailabilityCallback(&OnAvailabilityChanged));
    }
    // The top bar has to be in the UI before FreeButton searches for its button; that call is made
    // here for its side effect of hooking the press.
    FindOrLoad("topBar");
    FreeButton();
}

void RewardedVideoOffer::ApplyRemoteSettings()
{
    Json::Value document;
    // As an example, {"ios": {"mediation": {"PROVIDER": 2}, "rewardAmount": {"OFFER": 5}}} gives
    // that provider weight 2 and, when OFFER equals offerName and the maximum allows it, sets the
    // reward to 5.
    if (!ReadSettingsDocument(document) || !document.isMember("ios") || !document["ios"].isObject())
        return;
    const Json::Value& ios = document["ios"];
    Pelvane::IRewardedAdvertisingService* aggregate = Aggregate();
    if (aggregate == nullptr)
        return;
    const Json::Value& mediation = ios["mediation"];
    if (mediation.isObject())
    {
        for (const std::string& provider : mediation.getMemberNames())
        {
            const Json::Value& weight = mediation[provider];
            // Whole numbers only: 2 and 2.0 pass, while 2.5 and "2" are skipped without stopping
            // the other providers.
            if (weight.isInt() && !weight.isBool())
                aggregate->SetProviderWeight(AsciiString(provider.c_str()), weight.asInt());
        }
    }
    const Json::Value& amounts = ios["rewardAmount"];
    if (amounts.isObject() && amounts.isMember(offerName))
    {
        const Json::Value& amount = amounts[offerName];
        if (!amount.isInt() || amount.isBool())
            return;
        // A refused amount leaves the aggregate's earlier amount in place; the weights set above
        // stay applied.
        if (amount.asInt() < 1 || amount.asInt() > GetRewardMax())
        {
            PELVANE_LOG_WARNING("Rewarded video: the reward amount %d is outside 1..%d; refused", amount.asInt(),
                                GetRewardMax());
            return;
        }
        aggregate->SetRewardAmount(AsciiString(kRewardName), amount.asInt());
    }
}

// --- The button

KestUI::Component* RewardedVideoOffer::FreeButton()
{
    // Looked up afresh on each call, so a button that went away with its screen becomes null
    // instead of being used through an old pointer. Before the UI is up the answer is null too.
    KestUI::Component* found = UI().IsInitialised() ? UI().FindComponent(kButtonPath) : nullptr;
    if (!IsButton(found))
        found = nullptr;
    // A top bar loaded again brings a new button: it gets the press too.
    if (found != freeButton)
    {
        freeButton = found;
        Hook(freeButton, kFreeHook);
    }
    return freeButton;
}

void RewardedVideoOffer::RefreshButton()
{
    Pelvane::IRewardedAdvertisingService* aggregate = Aggregate();
    Pelvane::RewardData reward;
    // Only the yes or no counts here; the reward that the call fills in is dropped.
    Enable(FreeButton(), aggregate != nullptr && aggregate->IsRewardedVideoAvailable(reward));
}

void RewardedVideoOffer::Update(float)
{
    if (!game_work.hasInternetConnection.Get())
    {
        // Repeated on each offline update, so a button that an availability change switched on
        // meanwhile goes off again.
        Enable(FreeButton(), false);
        offline = true;
    }
    else if (offline)
    {
        // Back online: the button shows what the networks have now.
        offline = false;
        RefreshButton();
    }
}

void RewardedVideoOffer::OnFreeStarfruitPressed(KestUI::ComponentButton*, bool&)
{
    // Once open, the screen stays with its video until it is closed.
    if (IsPreScreenLoaded() && preScreen->GetEnabledValue())
        return;
    // Asked again at the press, because availability may have changed since the button was
    // enabled; the same call fills in the reward to show.
    Pelvane::IRewardedAdvertisingService* aggregate = Aggregate();
    Pelvane::RewardData reward;
    if (aggregate != nullptr && aggregate->IsRewardedVideoAvailable(reward))
        ShowPreScreen(reward);
}

// --- The pre-screen

void RewardedVideoOffer::ShowPreScreen(const Pelvane::RewardData& reward)
{
    // The old result is cleared before the screen is looked up, so no earlier reward or flag
    // carries over into this opening.
    pendingReward = reward;
    earnedReward = Pelvane::RewardData();
    rewardEarned = false;
    videoViewed = false;
    preScreen = FindOrLoad(kScreen);
    if (preScreen == nullptr)
    {
        PELVANE_LOG_WARNING("Rewarded video: no screen \"%s\"", kScreen);
        return;
    }
    earnScreen = Find(preScreen, "earnScreen");
    subText = Find(earnScreen, "@subText");
    earnQuantityText = Find(earnScreen, "@quantityText");
    watchButton = Find(earnScreen, "@watchButton");
    collectScreen = Find(preScreen, "collectScreen");
    collectQuantityText = Find(collectScreen, "@quantityText");
    backButton = Find(preScreen, "@backButton");
    Hook(watchButton, kWatchHook);
    Hook(backButton, kBackHook);
    Hook(Find(collectScreen, "@collectButton"), kCollectHook);

    // Undoes what OnVideoResult left behind: an earned video disabled earnScreen and enabled
    // collectScreen, a failed one disabled the watch button and put the failure text in subText.
    Enable(earnScreen, true);
    Enable(collectScreen, false);
    Enable(watchButton, true);
    MenuComponents::SetStringProperty(subText, "text", AsciiString("EARN_CURRENCY_02"));
    // A description of "5" shows as "x 5" on both panels.
    const std::string quantity = "x " + reward.description;
    MenuComponents::SetStringProperty(earnQuantityText, "text", quantity);
    MenuComponents::SetStringProperty(collectQuantityText, "text", quantity);

    // Enabled only after the panels and texts are set, so the screen does not appear with those of
    // an earlier opening.
    preScreen->SetEnabled(true);
    Play(preScreen, "animateIn");
    SendEvent("rewardedVideoPresented");
    if (KestUI::Component* hand = UI().FindComponent("effectsScreen.tuteHand"))
        hand->SetVisible(false);
}

bool RewardedVideoOffer::IsPreScreenLoaded() const
{
    // The stored pointer is compared, not followed: once the screen is unloaded or loaded again at
    // another address the two differ, and the callers leave preScreen alone.
    return preScreen != nullptr && UI().FindComponent(kScreen) == preScreen;
}

void RewardedVideoOffer::OnWatchPressed(KestUI::ComponentButton*, bool&)
{
    Pelvane::IRewardedAdvertisingService* aggregate = Aggregate();
    // One video per opening: after the first, even a failed one, the button does nothing until the
    // screen is left.
    if (aggregate == nullptr || videoViewed)
        return;
    // Set before the video starts, because OnVideoResult drops an answer that finds it false, even
    // one given during ShowRewardedVideo.
    videoViewed = true;
    SendEvent("rewardedVideoViewed");
    aggregate->ShowRewardedVideo();
}

void RewardedVideoOffer::OnVideoResult(bool earned, const Pelvane::RewardData& reward)
{
    // Only the answer to the video this screen asked for.
    if (!IsPreScreenLoaded() || !videoViewed)
        return;
    rewardEarned = earned;
    earnedReward = earned ? reward : Pelvane::RewardData();
    Enable(watchButton, false);
    // A failed video keeps the earn panel with its back button as the way out; only the text
    // changes.
    if (!earned)
    {
        MenuComponents::SetStringProperty(subText, "text", AsciiString("EARN_CURRENCY_FAILURE"));
        return;
    }
    Play(backButton, "animateOut");
    Enable(earnScreen, false);
    Enable(collectScreen, true);
    Play(collectScreen, "animateIn");
}

void RewardedVideoOffer::OnBackPressed(KestUI::ComponentButton*, bool&)
{
    // Has to run before the clearing below, since AwardReward reads earnedReward. Clearing
    // rewardEarned then keeps a second press from paying again.
    if (rewardEarned)
        AwardReward();
    // Leaving counts as declined only when no video was started. Leaving after a start sends
    // nothing, and clearing videoViewed below makes OnVideoResult ignore an answer that comes
    // later.
    if (!videoViewed)
        SendEvent("rewardedVideoDeclined");
    rewardEarned = false;
    videoViewed = false;
    earnedReward = Pelvane::RewardData();
    if (KestUI::Component* hand = UI().FindComponent("effectsScreen.tuteHand"))
    {
        hand->SetVisible(true);
        hand->StopAllAnimations();
        hand->PlayAnimation(AsciiString("fadeHand"), true);
        hand->UpdateAnimations(0.0f);
        hand->PlayAnimation(AsciiString("wait10Seconds"), true);
    }
}

void RewardedVideoOffer::OnCollectPressed(KestUI::ComponentButton* button, bool& handled)
{
    // Pays and clears the state; OnBackPressed does not animate the screen out, so that follows
    // here.
    OnBackPressed(button, handled);
    if (IsPreScreenLoaded())
        Play(preScreen, "animateOut");
}

// --- Payment

void RewardedVideoOffer::AwardReward()
{
    const std::string view = Pelvane::GetVideoRewardView(earnedReward);
    int amount = 0;
    // Without a view id there is no transaction to recognise a repeat by, so the reward is
    // refused.
    if (view.empty())
    {
        PELVANE_LOG_WARNING("Rewarded video: an earned reward without a view id; nothing paid");
        return;
    }
    // Checked at payment too, since this amount comes with the video's answer. With a maximum of
    // 100, 1 and 100 are paid, 0 and 101 refused.
    if (!Pelvane::ReadVideoRewardAmount(earnedReward, amount) || amount < 1 || amount > GetRewardMax())
    {
        PELVANE_LOG_WARNING("Rewarded video: the amount \"%.16s\" of view %s is outside 1..%d; refused",
                            earnedReward.description.c_str(), view.c_str(), GetRewardMax());
        return;
    }
    Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
    const std::string transaction = kTransactionPrefix + view;
    // The transaction recorded by an earlier payment stops the same view from paying twice.
    if (wallet.HasTransaction(transaction))
    {
        PELVANE_LOG_WARNING("Rewarded video: view %s was paid before; nothing paid", view.c_str());
        return;
    }
    // The amount and the view's id are one commit: paid once, or not at all.
    Pelvane::SaveCommit commit;
    wallet.AddCurrency(CoinValue::kCurrency, amount);
    wallet.RecordTransaction(transaction);
    // An unbound wallet skips Save and goes straight to Commit; a failed Save skips Commit. Either
    // failure returns before the counters, the animation and the events, so those follow only a
    // saved reward.
    if ((wallet.IsBound() && !wallet.Save()) || !commit.Commit())
    {
        PELVANE_LOG_WARNING("Rewarded video: the reward of view %s could not be saved; nothing was paid", view.c_str());
        return;
    }
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
    {
        counters->Refresh(3);
        counters->RequestStarfruitRefresh();
    }
    if (KestUI::Component* topBar = UI().FindComponent("topBar"))
        topBar->PlayAnimation(AsciiString("awardCurrency"), true);
    SendChangeEvent("starfruitRewarded", amount);
    SendChangeEvent("rewardedVideoRedeemed", amount);
    // The networks may have no further video after this one, so the button is set anew.
    RefreshButton();
}
