/*
 * Lets a group of advertising services be used as if they were one. Commands, positions and
 * callbacks go out through ForEachEnabled; nothing is stored here, so a service enabled later is
 * not sent earlier calls and callers must repeat them. Questions go through AnyMember, where a
 * lambda answering true ends the search, and results are carried out in captured variables.
 */
#include "Services/Interfaces/AdvertisingService.h"

namespace Pelvane
{

const AsciiString& IAdvertisingServiceAggregate::GetServiceName()
{
    // Built on the first call, so it can be used during static initialisation, and the returned
    // reference stays valid afterwards.
    static const AsciiString name("IAdvertisingService");
    return name;
}

void AdvertisingServiceAggregate::LoadFullscreenAd(const AsciiString& space)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.LoadFullscreenAd(space); });
}

void AdvertisingServiceAggregate::ShowFullscreenAd()
{
    ForEachEnabled([](IAdvertisingService& member) { member.ShowFullscreenAd(); });
}

void AdvertisingServiceAggregate::DismissFullscreenAd()
{
    ForEachEnabled([](IAdvertisingService& member) { member.DismissFullscreenAd(); });
}

void AdvertisingServiceAggregate::GetAdSize(const AsciiString& space, int& width, int& height)
{
    // Cleared first because the lambda writes them just for a usable answer; with none, the caller
    // gets 0 by 0.
    width = 0;
    height = 0;
    AnyMember([&](IAdvertisingService& member) {
        // Each member fills its own locals, so a rejected answer does not reach the caller.
        int memberWidth = 0;
        int memberHeight = 0;
        member.GetAdSize(space, memberWidth, memberHeight);
        // Both sides must be positive: 320 by 0 moves on to the next member, 320 by 50 ends the
        // search.
        if (memberWidth >= 1 && memberHeight >= 1)
        {
            width = memberWidth;
            height = memberHeight;
            return true;
        }
        return false;
    });
}

// Disabled members are asked too, whereas ShowBannerAd goes to enabled ones, so true does not
// promise that a banner can be shown.
bool AdvertisingServiceAggregate::IsBannerAdLoaded(const AsciiString& space)
{
    return AnyMember([&](IAdvertisingService& member) { return member.IsBannerAdLoaded(space); });
}

void AdvertisingServiceAggregate::LoadBannerAd(const AsciiString& space)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.LoadBannerAd(space); });
}

void AdvertisingServiceAggregate::ShowBannerAd(const AsciiString& space, int x, int y, bool centred, float scale)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.ShowBannerAd(space, x, y, centred, scale); });
}

void AdvertisingServiceAggregate::ShowBannerAd(const AsciiString& space, int x, int y, bool centred, int width,
                                               int height)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.ShowBannerAd(space, x, y, centred, width, height); });
}

void AdvertisingServiceAggregate::HideBannerAd(const AsciiString& space)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.HideBannerAd(space); });
}

void AdvertisingServiceAggregate::MoveBannerAd(const AsciiString& space, int x, int y, bool centred)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.MoveBannerAd(space, x, y, centred); });
}

void AdvertisingServiceAggregate::MoveBannerAd(const AsciiString& space, int x, int y, bool centred, float scale)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.MoveBannerAd(space, x, y, centred, scale); });
}

void AdvertisingServiceAggregate::SetBannerAdOpacity(const AsciiString& space, float opacity)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.SetBannerAdOpacity(space, opacity); });
}

void AdvertisingServiceAggregate::AddFullscreenAdDismissedListener(const Callback& listener)
{
    ForEachEnabled([&](IAdvertisingService& member) {
        // This copy ends with the lambda, so a member that keeps the listener must store it by
        // value, not by reference.
        const Callback copy = listener;
        member.AddFullscreenAdDismissedListener(copy);
    });
}

// Reaches the members enabled now, which may not be the ones enabled when the listener was added.
void AdvertisingServiceAggregate::RemoveFullscreenAdDismissedListener(const Callback& listener)
{
    ForEachEnabled([&](IAdvertisingService& member) {
        const Callback copy = listener;
        member.RemoveFullscreenAdDismissedListener(copy);
    });
}

// An empty callback is passed on like any other; the same holds for the three setters that follow.
void AdvertisingServiceAggregate::SetFullscreenAdLoadedCallback(const Callback& callback)
{
    ForEachEnabled([&](IAdvertisingService& member) {
        const Callback copy = callback;
        member.SetFullscreenAdLoadedCallback(copy);
    });
}

void AdvertisingServiceAggregate::SetFullscreenAdFailedCallback(const Callback& callback)
{
    ForEachEnabled([&](IAdvertisingService& member) {
        const Callback copy = callback;
        member.SetFullscreenAdFailedCallback(copy);
    });
}

void AdvertisingServiceAggregate::SetBannerAdLoadedCallback(const Callback& callback)
{
    ForEachEnabled([&](IAdvertisingService& member) {
        const Callback copy = callback;
        member.SetBannerAdLoadedCallback(copy);
    });
}

void AdvertisingServiceAggregate::SetBannerAdFailedCallback(const Callback& callback)
{
    ForEachEnabled([&](IAdvertisingService& member) {
        const Callback copy = callback;
        member.SetBannerAdFailedCallback(copy);
    });
}

void AdvertisingServiceAggregate::SetViewportBounds(int left, int top, int right, int bottom)
{
    ForEachEnabled([&](IAdvertisingService& member) { member.SetViewportBounds(left, top, right, bottom); });
}

SmartPtr<Texture> AdvertisingServiceAggregate::GetBannerTexture(const AsciiString& space)
{
    SmartPtr<Texture> texture;
    AnyMember([&](IAdvertisingService& member) {
        // The support test comes first, so members without banner textures are not asked about the
        // space.
        if (member.SupportsBannerTextures() && member.IsBannerAdLoaded(space))
        {
            texture = member.GetBannerTexture(space);
        }
        // A null texture does not end the search, even from a member whose banner is loaded. The
        // texture itself carries the result, so AnyMember's answer is not needed.
        return static_cast<bool>(texture);
    });
    return texture;
}

} // namespace Pelvane
