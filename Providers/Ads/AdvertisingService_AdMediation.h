// The ad-mediation service under "IAdvertisingService": full-screen ads and
// banners by ad-space alias, each alias mapped by the provider's file to a
// unit id of the mediation peer and a size. Every call goes to the client
// through AdMediationBridge, which also carries the results back.
//
// Initialise needs the "IAdvertisingService" section of
// Config/Services/Provider_AdMediation.xml ("adSpaceAlias": "alias",
// "value" the unit id, "width" and "height"; "customData": "id", "value")
// and the mediation peer's address (setting ad_mediation_url; empty: off).
// An alias that is not configured loads nothing and reports the failure at
// once; nothing loads either once the player bought the removal of ads.
#pragma once

#include "Providers/Ads/AdSpace.h"
#include "Services/Interfaces/AdvertisingService.h"

#include <map>

namespace Pelvane
{

class ServiceManager;

class AdvertisingService_AdMediation : public IAdvertisingService
{
public:
    explicit AdvertisingService_AdMediation(ServiceManager* manager);

    bool Initialise() override;
    void Update() override;
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    void LoadFullscreenAd(const AsciiString& space) override;
    void ShowFullscreenAd() override;
    void DismissFullscreenAd() override;
    void GetAdSize(const AsciiString& space, int& width, int& height) override;
    bool IsBannerAdLoaded(const AsciiString& space) override;
    void LoadBannerAd(const AsciiString& space) override;
    void ShowBannerAd(const AsciiString& space, int x, int y, bool centred, float scale) override;
    void ShowBannerAd(const AsciiString& space, int x, int y, bool centred, int width, int height) override;
    void HideBannerAd(const AsciiString& space) override;
    void MoveBannerAd(const AsciiString& space, int x, int y, bool centred) override;
    void MoveBannerAd(const AsciiString& space, int x, int y, bool centred, float scale) override;
    void SetBannerAdOpacity(const AsciiString& space, float opacity) override;
    void AddFullscreenAdDismissedListener(const Callback& listener) override;
    void RemoveFullscreenAdDismissedListener(const Callback& listener) override;
    void SetFullscreenAdLoadedCallback(const Callback& callback) override;
    void SetFullscreenAdFailedCallback(const Callback& callback) override;
    void SetBannerAdLoadedCallback(const Callback& callback) override;
    void SetBannerAdFailedCallback(const Callback& callback) override;
    void SetViewportBounds(int left, int top, int right, int bottom) override;
    SmartPtr<Texture> GetBannerTexture(const AsciiString& space) override;
    bool SupportsFullscreenAds() override { return true; }
    bool SupportsBannerAds() override { return true; }
    bool SupportsBannerTextures() override { return true; }

    // The value of a custom-data id, or null.
    const AsciiString* GetCustomData(const char* id) const;
    const std::map<AsciiString, AdSpace>& GetAdSpaces() const { return adSpaces; }

private:
    // The space of an alias, or null.
    const AdSpace* Find(const AsciiString& alias) const;

    ServiceManager* manager = nullptr;
    std::map<AsciiString, AdSpace> adSpaces;
    std::map<AsciiString, AsciiString> customData;
};

} // namespace Pelvane
