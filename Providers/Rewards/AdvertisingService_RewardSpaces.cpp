/*
 * Carries one full-screen ad at a time from request to close. LoadFullscreenAd sends the request,
 * OnAd checks the reply and starts the picture fetch, and the fetch's handler stores the picture
 * that ShowFullscreenAd gives to the ad screen. Each load takes a new number from a counter, and
 * an answer carrying an older number is dropped. Update drives both the link and the picture
 * fetches.
 */
#include "Providers/Rewards/AdvertisingService_RewardSpaces.h"

#include "Core/Log.h"
#include "Crypto/UrlEncoding.h"
#include "Game/App/Flow/GameTrace.h"
#include "Providers/Ads/AdScreen.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Partners/PartnerPictures.h"
#include "Providers/Rewards/RewardVideoService.h"
#include "Services/Online/Media/TollamerDownloadManager.h"

#include <algorithm>
#include <cmath>

namespace Pelvane
{

AdvertisingService_RewardSpaces::AdvertisingService_RewardSpaces(HttpClient* client,
                                                                 std::unique_ptr<TollamerDownloadManager> downloads)
    : link(std::make_unique<PartnerLink>("reward_spaces", client)),
      shown(std::make_shared<Shown>())
{
    // With the link off there is no picture loader, so each use of it tests for null first.
    if (link->IsOn())
        pictures = std::make_unique<PartnerPictures>(std::move(downloads));
}

AdvertisingService_RewardSpaces::~AdvertisingService_RewardSpaces()
{
    // An ad still up closes with no one to tell.
    shown->owner = nullptr;
    // The fetch's handler holds a bare pointer to this object, so a pending fetch is cancelled
    // before the object goes.
    if (pictures && pictureTicket != 0)
        pictures->Cancel(pictureTicket);
}

const AsciiString& AdvertisingService_RewardSpaces::GetProviderName() const
{
    static const AsciiString name("Provider_RewardSpaces");
    return name;
}

bool AdvertisingService_RewardSpaces::IsLinkOn() const
{
    return link->IsOn();
}

void AdvertisingService_RewardSpaces::Configure(const TiXmlElement* section)
{
    spaces.clear();
    for (const TiXmlElement* child = section != nullptr ? section->FirstChildElement("adSpaceAlias") : nullptr;
         child != nullptr; child = child->NextSiblingElement("adSpaceAlias"))
    {
        const std::string name = RewardVideoService::ReadText(child, "alias");
        AdSpace space;
        space.unit = RewardVideoService::ReadText(child, "value");
        // An entry needs both its alias and its value; one without either is skipped. A repeated
        // alias replaces the earlier entry.
        if (name.empty() || space.unit.empty())
            continue;
        // A width that is unreadable or negative counts as 0, as does the height below.
        if (!RewardVideoService::ReadWhole(child, "width", space.width) || space.width < 0)
            space.width = 0;
        if (!RewardVideoService::ReadWhole(child, "height", space.height) || space.height < 0)
            space.height = 0;
        spaces[name] = space;
    }
}

void AdvertisingService_RewardSpaces::Update()
{
    link->Update();
    if (pictures)
        pictures->Update();
}

void AdvertisingService_RewardSpaces::LoadFullscreenAd(const AsciiString& name)
{
    const auto found = spaces.find(name.CStr());
    if (found == spaces.end())
        return;
    alias = found->first;
    // The earlier ad is given up as soon as a new load starts, so it can no longer be shown even
    // if this load fails.
    picture = SmartPtr<Texture2D>();
    if (pictures && pictureTicket != 0)
        pictures->Cancel(pictureTicket);
    pictureTicket = 0;
    std::string encoded;
    const std::string target = std::string("/ad?unit=") + UrlEncode(found->second.unit.c_str(), encoded, 1, 0) +
                               "&kind=fullscreen&w=" + std::to_string(found->second.width) +
                               "&h=" + std::to_string(found->second.height);
    // Raised before the request goes out, so an answer that comes during the call already matches,
    // and answers to earlier loads no longer do.
    const uint64_t request = ++requests;
    if (!link->Get(target, [this, request](const PartnerReply& reply) { OnAd(reply, request); }))
        Fail();
}

void AdvertisingService_RewardSpaces::OnAd(const PartnerReply& reply, uint64_t request)
{
    // After two quick loads, the answer to number 1 finds the counter at 2 and is dropped without
    // calling the failed callback.
    if (request != requests)
        return;
    if (!reply.ok || !reply.body.isObject())
    {
        Fail();
        return;
    }
    const Json::Value& image = reply.body["image"];
    const Json::Value& length = reply.body["seconds"];
    // The finite test is needed because both range comparisons are false for a NaN, which would
    // otherwise pass.
    if (!image.isString() || image.asString().empty() || !length.isNumeric() || length.isBool() ||
        !std::isfinite(length.asDouble()) || length.asDouble() <= 0.0 || length.asDouble() > AdScreen::kMaxSeconds ||
        !pictures)
    {
        PELVANE_LOG_WARNING("Rewards (reward_spaces): an ad without a usable image or length; refused");
        Fail();
        return;
    }
    seconds = static_cast<float>(length.asDouble());
    const uint64_t ticket = pictures->Fetch(
        image.asString(), [this, request](SmartPtr<Texture2D> texture, int, int, const std::vector<uint8_t>&) {
            // The fetch is over, so no later load or destructor should cancel it.
            pictureTicket = 0;
            if (request != requests)
                return;
            picture = texture;
            loaded.Call();
        });
    // The handler ran at once (a picture in the cache).
    if (picture.Get() != nullptr)
        return;
    // Ticket 0 stands for no pending fetch throughout this class.
    if (ticket == 0)
        Fail();
    else
        pictureTicket = ticket;
}

void AdvertisingService_RewardSpaces::Fail()
{
    // Cleared before the callback, so a listener that asks IsFullscreenAdReady gets false.
    picture = SmartPtr<Texture2D>();
    failed.Call();
}

void AdvertisingService_RewardSpaces::ShowFullscreenAd()
{
    if (alias.empty() || picture.Get() == nullptr)
        return;
    // The close handler captures this shared state and not the service, because it may run after
    // the service is gone.
    const std::shared_ptr<Shown> state = shown;
    // Copied because another load can change the alias while the ad is up; the "closed" trace must
    // name the ad that was shown.
    const std::string name = alias;
    state->owner = this;
    if (!AdScreen::Get().Show(SmartPtr<Texture>(picture), seconds, [state, name](const AdScreen::Outcome&) {
            // Cleared before the listeners run, so a listener that calls DismissFullscreenAd does
            // not close the screen again.
            state->up = false;
            GameTrace::OnAd(name.c_str(), "closed");
            if (state->owner == nullptr)
                return;
            // A listener may remove itself: call copies.
            const std::vector<Callback> listeners = state->owner->dismissed;
            for (const Callback& listener : listeners)
                listener.Call();
        }))
        return;
    // Reached only when the screen took the ad. A refused one keeps its picture and can be shown
    // later.
    state->up = true;
    GameTrace::OnAd(alias.c_str(), "shown");
    // One showing per load.
    picture = SmartPtr<Texture2D>();
}

void AdvertisingService_RewardSpaces::DismissFullscreenAd()
{
    // The ad screen is shared with other users, so it is closed only while this service's ad is
    // up.
    if (shown->up)
        AdScreen::Get().Close();
}

void AdvertisingService_RewardSpaces::GetAdSize(const AsciiString& name, int& width, int& height)
{
    // An alias that is not configured gives 0 by 0.
    const auto found = spaces.find(name.CStr());
    width = found != spaces.end() ? found->second.width : 0;
    height = found != spaces.end() ? found->second.height : 0;
}

void AdvertisingService_RewardSpaces::AddFullscreenAdDismissedListener(const Callback& listener)
{
    // Duplicates are kept: a listener added twice is called twice, and each removal takes out one
    // entry.
    dismissed.push_back(listener);
}

void AdvertisingService_RewardSpaces::RemoveFullscreenAdDismissedListener(const Callback& listener)
{
    const auto found = std::find(dismissed.begin(), dismissed.end(), listener);
    if (found != dismissed.end())
        dismissed.erase(found);
}

} // namespace Pelvane
