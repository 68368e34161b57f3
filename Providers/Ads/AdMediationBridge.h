// The one object between the ad-mediation service and its client: it
// carries the client's results back to the game (the full-screen dismissed
// event and the four load callbacks), keeps one texture per banner unit
// and drives the banners' refresh.
//
// Banners reach the screen as textures in two steps, 45 updates apart: the
// client asks for a new creative, then hands its pixels to
// UploadBannerPixels; so a banner changes at most once every 90 updates.
// A unit's texture is made on the first GetBannerTexture (320 x 50,
// transparent) and stays, with its last pixels, until Shutdown.
//
// Made on first use; Shutdown (the provider's end, or a test's) drops the
// client, the textures, the callbacks and the listeners. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Event.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Image/Texture2D.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Providers/Ads/AdFetcher.h"
#include "Render/Device/Texture.h"

#include <functional>
#include <map>
#include <memory>

namespace Pelvane
{

class AdMediationClient;
class AdvertisingService_AdMediation;

class AdMediationBridge
{
public:
    static constexpr int kRefreshUpdates = 45;
    static constexpr int kFirstWidth = 320;
    static constexpr int kFirstHeight = 50;

    struct BannerTextureEntry
    {
        SmartPtr<MemoryBlockTextureSource> source;
        SmartPtr<Texture2D> texture;
        // The pixels of the last upload.
        int width = kFirstWidth;
        int height = kFirstHeight;
    };
    using FetcherFactory = std::function<std::unique_ptr<AdFetcher>()>;

    static AdMediationBridge& GetInstance();
    static void Shutdown();
    // The fetcher the next client is made with (null: the ad peers').
    static void SetFetcherFactory(FetcherFactory factory);

    AdMediationClient& GetClient();

    // Once per service update: every kRefreshUpdates, each unit of the
    // texture table, in key order, takes its next step.
    void Update();
    // The unit's texture, made (transparent 320 x 50) and asked for its
    // first pixels when the unit has none yet; null when none can be made.
    SmartPtr<Texture> GetBannerTexture(const AsciiString& unitId);
    // Nothing for null pixels, a size of 0 or a unit without a texture. The
    // same size replaces the pixels; another gives the source a new picture
    // of that size.
    void UploadBannerPixels(const AsciiString& unitId, const uint8_t* pixels, int width, int height);
    // Hands each custom network its id from the service's custom data, and
    // the store's application id to the client.
    void InitialiseCustomNetworks(const AdvertisingService_AdMediation& service);

    void FireFullscreenDismissed() { fullscreenDismissed.Fire(); }
    void FireFullscreenLoaded() { Run(fullscreenLoaded); }
    void FireFullscreenFailed() { Run(fullscreenFailed); }
    void FireBannerLoaded() { Run(bannerLoaded); }
    void FireBannerFailed() { Run(bannerFailed); }

    Event0 fullscreenDismissed;
    Delegate0<void> fullscreenLoaded;
    Delegate0<void> fullscreenFailed;
    Delegate0<void> bannerLoaded;
    Delegate0<void> bannerFailed;

    const std::map<AsciiString, BannerTextureEntry>& GetBannerTextures() const { return bannerTextures; }
    int GetRefreshCounter() const { return refreshCounter; }

    AdMediationBridge() = default;
    ~AdMediationBridge();

private:
    static void Run(const Delegate0<void>& callback)
    {
        if (!callback.IsEmpty())
            callback.Call();
    }

    std::map<AsciiString, BannerTextureEntry> bannerTextures;
    int refreshCounter = 0;
    std::unique_ptr<AdMediationClient> client;
};

} // namespace Pelvane
