// The online service's own full-screen adverts: interstitial images that a
// campaign released. At each opportunity the game offers (the results screen
// coming in), ShouldShow decides whether one is due and which; Show puts it
// in the game's advert screen "TLsupport.FullScreenAd", whose close button
// calls Close.
//
// Only a PNG of at most kMaxImageSide pixels a side is ever made a texture;
// any other payload is never shown, and its item is not chosen again while
// the program runs. Without the UI manager or the advert's components Show
// shows nothing (logged once).
//
// Owned by the provider's media side; main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <set>
#include <vector>

namespace Pelvane
{

class TollamerMediaItem;
class TollamerProvider;

class TollamerInterstitials
{
public:
    static constexpr const char* kScreen = "TLsupport.FullScreenAd";
    static constexpr const char* kBackground = "TLsupport.FullScreenAd.BackgroundTexture";
    static constexpr const char* kCloseButton = "TLsupport.FullScreenAd.CloseAdButton";
    static constexpr const char* kBanner = "TLinterstitial.BannerAd";
    static constexpr const char* kCloseTexture = "textures/buttonCrossGlow.tex";
    static constexpr uint32_t kMaxImageSide = 2048;

    // The display frequency comes from the provider's product settings
    // ("items"/"interstitialDisplayFrequency"; null provider: 0).
    explicit TollamerInterstitials(TollamerProvider* provider);
    virtual ~TollamerInterstitials();

    virtual bool IsAvailable() const { return true; }
    virtual void Show();
    virtual void Load() {}
    virtual bool ShouldShow();
    // Whether the advert was closed since the last call.
    virtual bool TakeClosed();
    virtual void Close();
    virtual bool IsBannerShown() const { return false; }
    virtual void HideBanner();
    virtual void ShowBanner() {}
    virtual void ShowBannerNow() { ShowBanner(); }
    virtual void Update() {}

    // From the campaigns; an id already listed is ignored.
    void AddItem(TollamerMediaItem* item);
    // Empties the list (the campaigns' refresh) and forgets the choice.
    void Clear();
    // An item leaving the media list.
    void Forget(TollamerMediaItem* item);
    void HideFullScreen();
    void Stop() {}

    const std::vector<TollamerMediaItem*>& GetItems() const { return items; }
    TollamerMediaItem* GetChosen() const { return chosen; }
    uint32_t GetRequestCount() const { return requestCount; }
    // Whether the item's payload proved to be no picture that is shown.
    bool IsRefused(const TollamerMediaItem* item) const;

private:
    int32_t DisplayFrequency() const;
    // Makes the item's picture from its stored payload; false (logged) for
    // anything but a PNG within kMaxImageSide.
    bool MakeImage(TollamerMediaItem& item);

    TollamerProvider* provider;
    std::vector<TollamerMediaItem*> items;
    TollamerMediaItem* chosen = nullptr;
    bool closed = false;
    uint32_t requestCount = 0;
    // Media ids whose payload was refused.
    std::set<AsciiString> refused;
    bool uiMissingLogged = false;
};

} // namespace Pelvane
