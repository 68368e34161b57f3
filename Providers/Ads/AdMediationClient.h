// The mediation client: the side of the ad service that the platform's glue
// held, here our own. It keeps one banner unit per unit id and the current
// full-screen ad, asks its fetcher for their creatives, and reports back
// through AdMediationBridge (loaded, failed, dismissed, banner pixels).
//
// Nothing of it is a view: a full-screen ad shows in the ad screen
// (AdScreen) for the creative's seconds, and a banner only records where
// the game placed it; the UI's ad space draws the banner's texture there.
// So nothing of ours takes taps, whatever a banner's opacity.
//
// Placement maps the game's viewport (SetViewportBounds) onto the screen,
// the game window in UI units (SetScreenSize), turned like the viewport.
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Providers/Ads/AdFetcher.h"
#include "Providers/Ads/AdSpace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class AdMediationClient
{
public:
    // A banner's frame on the screen, after scaling.
    struct Frame
    {
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    explicit AdMediationClient(std::unique_ptr<AdFetcher> fetcher);
    ~AdMediationClient();

    void SetScreenSize(float width, float height);
    void SetViewportBounds(const AdViewportBounds& bounds) { viewport = bounds; }
    const AdViewportBounds& GetViewportBounds() const { return viewport; }

    // --- Full-screen ads. The alias names the ad in the game trace.
    void LoadFullscreenAd(const AsciiString& unitId, const AsciiString& alias);
    // Shows a loaded ad; without one, dismisses at once, so the dismissed
    // event always follows.
    void ShowFullscreenAd();
    // Closes a shown ad (its close handler then dismisses) or drops a
    // loading one, then fires the dismissed event.
    void DismissFullscreenAd();
    // Drops the full-screen ad without an event.
    void HideFullscreenAd();
    bool IsFullscreenAdReady() const { return interstitial.ready; }
    bool IsFullscreenAdShowing() const { return interstitial.showing; }

    // --- Banners, by unit id.
    // Drops the unit's banner, then asks for a new one of that size.
    void LoadBannerAd(const AsciiString& unitId, const AdSize& size);
    bool IsBannerAdLoaded(const AsciiString& unitId) const;
    // A hidden banner only: shows it at that size (or its size times scale).
    void ShowBannerAd(const AsciiString& unitId, float x, float y, bool centred, int width, int height);
    void ShowBannerAd(const AsciiString& unitId, float x, float y, bool centred, float scale);
    // Moves a banner at its current scale, or at a new one.
    void MoveBannerAd(const AsciiString& unitId, float x, float y, bool centred);
    void MoveBannerAd(const AsciiString& unitId, float x, float y, bool centred, float scale);
    // Drops the banner: it must be loaded again before it shows.
    void HideBannerAd(const AsciiString& unitId);
    void SetBannerAdOpacity(const AsciiString& unitId, float opacity);
    // Alternates, per call: asks for a new creative, then hands its pixels
    // to the bridge (UploadBannerPixels).
    void UpdateTexture(const AsciiString& unitId);

    // What the game would see of a banner: false when there is none.
    bool GetBannerFrame(const AsciiString& unitId, Frame& frame) const;
    bool IsBannerShown(const AsciiString& unitId) const;
    float GetBannerOpacity(const AsciiString& unitId) const;

    void SetApplicationId(const std::string& id) { fetcher->SetApplicationId(id); }
    bool IsOn() const { return fetcher->IsOn(); }
    void Update() { fetcher->Update(); }

private:
    struct BannerUnit
    {
        AdSize originalSize;
        float scaleWidth = 1.0f;
        float scaleHeight = 1.0f;
        float centreX = 0.0f;
        float centreY = 0.0f;
        float opacity = 1.0f;
        bool loaded = false;
        bool hidden = true;
        bool fetching = false;
        bool textureReadyToUpload = false;
        int textureWidth = 0;
        int textureHeight = 0;
        std::vector<uint8_t> textureBuffer;
        // Tells a late answer for a dropped unit from one for this unit.
        uint64_t generation = 0;
    };
    struct Interstitial
    {
        std::string unitId;
        std::string alias;
        bool loading = false;
        bool ready = false;
        bool showing = false;
        float seconds = 0.0f;
        SmartPtr<Texture2D> texture;
        uint64_t generation = 0;
    };

    BannerUnit* FindUnit(const AsciiString& unitId);
    const BannerUnit* FindUnit(const AsciiString& unitId) const;
    // The placement of a banner of that size in viewport units.
    void SetBannerAd(BannerUnit* unit, float x, float y, bool centred, int width, int height);
    void OnBannerCreative(const std::string& unitId, uint64_t generation, bool firstLoad, const AdCreative* creative);
    void OnFullscreenCreative(uint64_t generation, const AdCreative* creative);
    void OnFullscreenClosed(uint64_t generation);
    static void KeepPixels(BannerUnit& unit, const AdCreative& creative);

    std::unique_ptr<AdFetcher> fetcher;
    std::map<std::string, BannerUnit> units;
    Interstitial interstitial;
    AdViewportBounds viewport;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    uint64_t nextGeneration = 1;
};

} // namespace Pelvane
