/*
 * Runs one rewarded video at a time through a state machine driven by Update and by callbacks. Ask
 * moves Idle to Asking, OnOffer checks the reply and fetches the picture, and the picture's
 * arrival makes the video Ready. ShowRewardedVideo starts the play, OnVideoClosed reports it to
 * the network, and OnCompleted decides whether it is earned. Drop gives up an offer before it
 * plays, while Finish ends one the player asked for and tells the ended callback. Callbacks check
 * the state first where they could arrive late. The drawn variant at the end supplies slot and
 * reward from configured offers.
 */
#include "Providers/Rewards/RewardVideoService.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Crypto/UrlEncoding.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/Menus/Shop/RewardedVideoOffer.h"
#include "IO/Documents/Settings.h"
#include "Providers/Ads/AdScreen.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Partners/PartnerPictures.h"
#include "Providers/Rewards/RewardNetworkBridge.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Store/Wallet.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

namespace Pelvane
{

namespace
{

// The id becomes part of a wallet transaction name and of log and trace lines, hence the narrow
// character set; an empty id is refused too.
bool IsViewId(const std::string& text)
{
    if (text.empty() || text.size() > RewardVideoService::kMaxViewLength)
        return false;
    for (const char c : text)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == ':' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

bool IsPaid(const std::string& view)
{
    return Wallet::GetInstance().HasTransaction(RewardedVideoOffer::kTransactionPrefix + view);
}

} // namespace

bool RewardVideoService::ReadOffer(const Json::Value& body, Video& offer, std::string& why)
{
    // JsonCpp looks up members by name on objects, so any other kind of value is turned away
    // before the lookups. A missing member reads as null and then fails its type check below.
    if (!body.isObject())
    {
        why = "no object";
        return false;
    }
    const Json::Value& view = body["view"];
    const Json::Value& image = body["image"];
    const Json::Value& seconds = body["seconds"];
    // Each type check stands before the conversion it protects. For seconds, the finite check is
    // needed because NaN compares false with both bounds and would pass them.
    if (!view.isString() || !IsViewId(view.asString()))
        why = "no usable view id";
    else if (!image.isString() || image.asString().empty() || image.asString().size() > kMaxImageLength)
        why = "no usable image address";
    else if (!seconds.isNumeric() || seconds.isBool() || !std::isfinite(seconds.asDouble()) ||
             seconds.asDouble() <= 0.0 || seconds.asDouble() > AdScreen::kMaxSeconds)
        why = "no length within the ad screen's";
    else
    {
        // The offer is written only once all checks have passed, and is reset first so that no
        // reward or picture of an earlier video stays in it.
        offer = Video();
        offer.view = view.asString();
        offer.image = image.asString();
        offer.seconds = static_cast<float>(seconds.asDouble());
        return true;
    }
    return false;
}

bool RewardVideoService::ReadWhole(const TiXmlElement* element, const char* name, int& value)
{
    const char* text = element != nullptr ? element->Attribute(name) : nullptr;
    if (text == nullptr || *text == '\0')
        return false;
    const char* end = text + std::strlen(text);
    int read = 0;
    // The whole text must be used up: "12" gives 12, "12x" stops at the x and is refused, and a
    // number too large for an int comes back as an error. A leading space or plus sign is refused,
    // a minus is accepted, so range checks are left to the callers. value is untouched on failure.
    const auto [stop, error] = std::from_chars(text, end, read);
    if (error != std::errc() || stop != end)
        return false;
    value = read;
    return true;
}

std::string RewardVideoService::ReadText(const TiXmlElement* element, const char* name)
{
    const char* text = element != nullptr ? element->Attribute(name) : nullptr;
    return text != nullptr ? text : "";
}

bool RewardVideoService::IsAllowedAmount(const AsciiString& rewardName, int amount) const
{
    const int rewardMax = RewardedVideoOffer::GetRewardMax();
    if (amount >= 1 && amount <= rewardMax)
        return true;
    PELVANE_LOG_WARNING("Rewards (%s): the amount %d of reward %s is outside 1..%d; refused", role.c_str(), amount,
                        rewardName.CStr(), rewardMax);
    return false;
}

RewardVideoService::RewardVideoService(const char* provider, const char* roleName, RewardNetworkBridge& networkBridge,
                                       HttpClient* client, std::unique_ptr<TollamerDownloadManager> downloads)
    : providerName(provider), role(roleName), bridge(networkBridge),
      link(std::make_unique<PartnerLink>(roleName, client))
{
    // Without an address there are no pictures either, so other methods test the pointer before
    // using it.
    if (link->IsOn())
        pictures = std::make_unique<PartnerPictures>(std::move(downloads));
    bridge.Start(this);
}

RewardVideoService::~RewardVideoService()
{
    // The bridge lets go first, so that a screen closing later is not reported to a destroyed
    // service.
    bridge.Forget(this);
    // A video still up plays on to its end with no one to report to.
    if (pictures && pictureTicket != 0)
        pictures->Cancel(pictureTicket);
}

bool RewardVideoService::IsLinkOn() const
{
    return link->IsOn();
}

void RewardVideoService::SetClock(Clock newClock)
{
    // Copied here and moved on the next line; the other order would leave this service with an
    // emptied clock.
    clock = newClock;
    link->SetClock(std::move(newClock));
}

int64_t RewardVideoService::Now() const
{
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool RewardVideoService::DebugLog() const
{
    return Settings::GetInstance().GetBool(kDebugLogSetting, false);
}

void RewardVideoService::Update()
{
    link->Update();
    if (pictures)
        pictures->Update();
    // Asking from Idle alone keeps a second request from starting while a video is being fetched,
    // shown or settled.
    if (state == State::Idle && link->IsOn() && Now() >= nextAsk)
        Ask();
}

// --- Asking for a video

void RewardVideoService::Ask()
{
    const std::string slot = CurrentSlot();
    if (slot.empty())
    {
        if (!noSlotLogged)
            PELVANE_LOG_WARNING("Rewards (%s): no reward is configured; no video is offered", role.c_str());
        // The warning is given once, though the slot is looked up again every 30 * 1000 = 30000
        // ms.
        noSlotLogged = true;
        nextAsk = Now() + kAskSeconds * 1000;
        return;
    }
    std::string encoded;
    std::string target = std::string("/video?slot=") + UrlEncode(slot.c_str(), encoded, 1, 0);
    if (Settings::GetInstance().GetBool(kTestModeSetting, false))
        target += "&test=1";
    // A refused request leaves the state Idle and nextAsk as it was, so the next update comes back
    // here.
    if (!link->Get(target, [this](const PartnerReply& reply) { OnOffer(reply); }))
    {
        // Backing off: the next frames try again.
        return;
    }
    if (DebugLog())
        PELVANE_LOG_INFO("Rewards (%s): GET %s", role.c_str(), target.c_str());
    state = State::Asking;
}

void RewardVideoService::OnOffer(const PartnerReply& reply)
{
    if (DebugLog())
        PELVANE_LOG_INFO("Rewards (%s): video reply %d%s%s", role.c_str(), reply.status,
                         reply.error.empty() ? "" : " ", reply.error.c_str());
    if (!reply.ok)
    {
        PELVANE_LOG_WARNING("Rewards (%s): no video (%s)", role.c_str(), reply.error.c_str());
        // A server in trouble: the link's back-off spaces the asks. A refusal
        // of the ask itself (a 4xx): the next ask waits its turn.
        Drop(link->IsBackingOff() ? 0 : kAskSeconds * 1000);
        return;
    }
    // Having no video is a normal answer, so it waits out the ask interval without a warning.
    if (reply.status == 204 || !reply.body.isObject())
    {
        Drop(kAskSeconds * 1000);
        return;
    }
    const Json::Value& body = reply.body;
    Video offered;
    std::string why;
    if (!ReadOffer(body, offered, why))
    {
        PELVANE_LOG_WARNING("Rewards (%s): a video offer refused: %s", role.c_str(), why.c_str());
        Drop(kAskSeconds * 1000);
        return;
    }
    const int rewardMax = RewardedVideoOffer::GetRewardMax();
    // ChooseReward runs first because it fills in the amount that the bounds then test. With a
    // maximum of 50, amounts of 0 and 51 are both refused.
    if (!ChooseReward(body, offered.reward, offered.amount) || offered.amount < 1 || offered.amount > rewardMax)
    {
        PELVANE_LOG_WARNING("Rewards (%s): view %s pays no reward within 1..%d; refused", role.c_str(),
                            offered.view.c_str(), rewardMax);
        GameTrace::OnVideo(offered.view, "refused");
        Drop(kAskSeconds * 1000);
        return;
    }
    // Checked before the offer is made, so the player is not shown a video that could not pay;
    // OnCompleted checks again before granting it.
    if (IsPaid(offered.view))
    {
        PELVANE_LOG_WARNING("Rewards (%s): view %s was paid before; refused", role.c_str(), offered.view.c_str());
        GameTrace::OnVideo(offered.view, "refused");
        Drop(kAskSeconds * 1000);
        return;
    }
    // The video and the state are set before Fetch, because the handler may run inside that call
    // and needs both.
    video = offered;
    state = State::Fetching;
    if (!pictures)
    {
        Drop(kAskSeconds * 1000);
        return;
    }
    pictureTicket = 0;
    const uint64_t ticket =
        pictures->Fetch(video.image, [this](SmartPtr<Texture2D> texture, int, int, const std::vector<uint8_t>&) {
            // The ticket is spent once the handler runs, so neither Drop nor the destructor
            // cancels it afterwards.
            pictureTicket = 0;
            if (state != State::Fetching)
                return;
            video.picture = texture;
            state = State::Ready;
            availability.Call(true);
        });
    // Refused, or the handler ran at once (a picture in the cache).
    if (ticket == 0 && state == State::Fetching)
        Drop(kAskSeconds * 1000);
    else if (state == State::Fetching)
        pictureTicket = ticket;
}

void RewardVideoService::Drop(int64_t delayMs)
{
    // Read before the reset below, so that the withdrawal is announced just where a video had been
    // announced.
    const bool hadVideo = state == State::Ready;
    if (pictures && pictureTicket != 0)
        pictures->Cancel(pictureTicket);
    pictureTicket = 0;
    video = Video();
    state = State::Idle;
    // At clock 100000 a delay of 30000 sets the next ask to 130000; a delay of 0 lets the next
    // update ask.
    nextAsk = Now() + delayMs;
    if (hadVideo)
        availability.Call(false);
}

// --- Availability and play

bool RewardVideoService::IsRewardedVideoAvailable(RewardData& reward)
{
    // reward is left unchanged when nothing can be shown.
    if (state != State::Ready || AdScreen::Get().IsShowing())
        return false;
    reward = MakeVideoReward(video.reward, video.amount, video.view);
    return true;
}

int RewardVideoService::ShowRewardedVideo()
{
    if (state != State::Ready)
        return 0;
    // Each play gets its own number, which the closed handler carries back for OnVideoClosed to
    // compare.
    const uint64_t play = ++plays;
    if (!AdScreen::Get().Show(SmartPtr<Texture>(video.picture), video.seconds, bridge.MakeClosedHandler(play)))
    {
        // The player asked for it: the video ends unwatched at once, so the
        // offer does not wait for it.
        PELVANE_LOG_WARNING("Rewards (%s): view %s could not be shown", role.c_str(), video.view.c_str());
        Finish(false);
        return 0;
    }
    state = State::Playing;
    return 1;
}

void RewardVideoService::OnVideoClosed(uint64_t play, bool watched, float seconds)
{
    // Drops a close that belongs to an earlier play, and a repeated one, since the first close has
    // already left Playing.
    if (play != plays || state != State::Playing)
        return;
    // OnCompleted accepts a reply in this state alone, so it is set before the request goes out.
    state = State::Completing;
    Json::Value body(Json::objectValue);
    body["view"] = video.view;
    // The network gets the seconds shown, not the flag: a 30 second video closed after 12.5 sends
    // 12.5 and 30. The flag travels in the reply handler instead.
    body["watched"] = static_cast<double>(seconds);
    body["total"] = static_cast<double>(video.seconds);
    const bool sent =
        link->Post("/video/complete", body, [this, watched](const PartnerReply& reply) { OnCompleted(reply, watched); });
    if (DebugLog())
        PELVANE_LOG_INFO("Rewards (%s): POST /video/complete view %s %s", role.c_str(), video.view.c_str(),
                         sent ? "sent" : "not sent");
    // With no request out no reply will come, so the video ends here as not earned.
    if (!sent)
        Finish(false);
}

void RewardVideoService::OnCompleted(const PartnerReply& reply, bool watched)
{
    if (state != State::Completing)
        return;
    // The answer must be a JSON true; a number or a string in "earned" does not count.
    const bool networkSaysEarned = reply.ok && reply.body.isObject() && reply.body["earned"].isBool() &&
                                   reply.body["earned"].asBool();
    if (!reply.ok)
        PELVANE_LOG_WARNING("Rewards (%s): no word on view %s (%s); not earned", role.c_str(), video.view.c_str(),
                            reply.error.c_str());
    // The network's word, the full play on this side and the unpaid view must all hold.
    Finish(networkSaysEarned && watched && !IsPaid(video.view));
}

void RewardVideoService::Finish(bool earned)
{
    // The record is taken before the video is cleared. The ended callback comes last, when the
    // service is Idle again and the next offer is drawn, so it finds a settled state.
    const RewardData record = MakeVideoReward(video.reward, video.amount, video.view);
    GameTrace::OnVideo(video.view, earned ? "earned" : "refused");
    video = Video();
    state = State::Idle;
    nextAsk = Now();
    OnVideoEnded();
    ended.Call(earned, record);
}

// ---- The drawn offers ------------------------------------------------------------

void DrawnRewardVideoService::ReadOffers(const TiXmlElement* first, const char* element,
                                         const OfferAttributes& names, const char* skipped)
{
    offers.clear();
    for (const TiXmlElement* child = first; child != nullptr;
         child = element != nullptr ? child->NextSiblingElement(element) : child->NextSiblingElement())
    {
        // The amount of 0 is a placeholder until ReadWhole fills it in the check below.
        Offer offer{ReadText(child, names.slot), ReadText(child, names.reward), 0};
        if (offer.slot.empty() || offer.reward.empty() || !ReadWhole(child, names.amount, offer.amount))
        {
            PELVANE_LOG_WARNING("Rewards (%s): %s", GetRole().c_str(), skipped);
            continue;
        }
        offers.push_back(offer);
    }
    // The list has changed, so the old index no longer fits and a new one is drawn, even for an
    // empty list.
    Draw();
}

void DrawnRewardVideoService::Draw()
{
    // The remainder keeps the index within the list: a draw of 7 over three offers gives index 1.
    // An empty list is handled first, as a remainder by zero is undefined.
    current = offers.empty() ? -1 : static_cast<int>(RandomGenerator::Global().Next() % offers.size());
}

void DrawnRewardVideoService::SetRewardAmount(const AsciiString& rewardName, int amount)
{
    for (Offer& offer : offers)
    {
        if (offer.reward == rewardName.CStr())
        {
            if (IsAllowedAmount(rewardName, amount))
                offer.amount = amount;
            // The search ends at the first match even when the amount was refused, so later offers
            // with the same reward keep theirs.
            return;
        }
    }
}

std::string DrawnRewardVideoService::CurrentSlot()
{
    return current >= 0 ? offers[static_cast<size_t>(current)].slot : std::string();
}

bool DrawnRewardVideoService::ChooseReward(const Json::Value&, std::string& reward, int& amount)
{
    // The reply has no say here: the configured offer decides. A dropped video does not draw
    // again, so the offer that was asked for is still the current one.
    if (current < 0)
        return false;
    reward = offers[static_cast<size_t>(current)].reward;
    amount = offers[static_cast<size_t>(current)].amount;
    return true;
}

} // namespace Pelvane
