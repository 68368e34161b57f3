// The reward-spaces network's full-screen ads: the ad spaces of its
// configuration ("adSpaceAlias", repeated: "value" the network's space name,
// "width" and "height" (0 when absent), "alias" the game's name for it).
//
//   GET /ad?unit=SPACE&kind=fullscreen&w=W&h=H -> {"id","image","seconds","network"} (204: none)
//
// LoadFullscreenAd asks for an ad of a known alias and fetches its picture
// (then the loaded callback; any failure the failed one); ShowFullscreenAd
// shows the loaded ad in the ad screen for its seconds, traced "ad ALIAS
// shown" and "ad ALIAS closed"; the dismissed listeners hear of its close.
// An alias that is not configured does nothing. Banners are not served by
// this network: every banner operation does nothing and no banner is ever
// loaded. Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Image/Texture2D.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "Services/Online/Media/TollamerDownloadManager.h"

#include <tinyxml.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class HttpClient;
class PartnerLink;
class PartnerPictures;
struct PartnerReply;

class AdvertisingService_RewardSpaces : public IAdvertisingService
{
public:
    struct AdSpace
    {
        std::string unit;
        int width = 0;
        int height = 0;
    };

    explicit AdvertisingService_RewardSpaces(HttpClient* client = nullptr,
                                             std::unique_ptr<TollamerDownloadManager> downloads = nullptr);
    ~AdvertisingService_RewardSpaces() override;

    void Configure(const TiXmlElement* section);
    bool IsLinkOn() const;

    // --- IService
    bool Initialise() override { return true; }
    void Update() override;
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    // --- IAdvertisingService
    void LoadFullscreenAd(const AsciiString& alias) override;
    void ShowFullscreenAd() override;
    void DismissFullscreenAd() override;
    void GetAdSize(const AsciiString& alias, int& width, int& height) override;
    bool IsBannerAdLoaded(const AsciiString&) override { return false; }
    void LoadBannerAd(const AsciiString&) override {}
    void ShowBannerAd(const AsciiString&, int, int, bool, float) override {}
    void ShowBannerAd(const AsciiString&, int, int, bool, int, int) override {}
    void HideBannerAd(const AsciiString&) override {}
    void MoveBannerAd(const AsciiString&, int, int, bool) override {}
    void MoveBannerAd(const AsciiString&, int, int, bool, float) override {}
    void SetBannerAdOpacity(const AsciiString&, float) override {}
    void AddFullscreenAdDismissedListener(const Callback& listener) override;
    void RemoveFullscreenAdDismissedListener(const Callback& listener) override;
    void SetFullscreenAdLoadedCallback(const Callback& callback) override { loaded = callback; }
    void SetFullscreenAdFailedCallback(const Callback& callback) override { failed = callback; }
    void SetBannerAdLoadedCallback(const Callback&) override {}
    void SetBannerAdFailedCallback(const Callback&) override {}
    void SetViewportBounds(int, int, int, int) override {}
    SmartPtr<Texture> GetBannerTexture(const AsciiString&) override { return SmartPtr<Texture>(); }
    bool SupportsFullscreenAds() override { return true; }

    const std::map<std::string, AdSpace>& GetAdSpaces() const { return spaces; }
    // Whether an ad's picture is ready to show.
    bool IsFullscreenAdReady() const { return picture.Get() != nullptr; }
    const std::string& GetRememberedAlias() const { return alias; }

private:
    void OnAd(const PartnerReply& reply, uint64_t request);
    void Fail();

    std::unique_ptr<PartnerLink> link;
    std::unique_ptr<PartnerPictures> pictures;
    std::map<std::string, AdSpace> spaces;
    std::vector<Callback> dismissed;
    Callback loaded;
    Callback failed;
    // The alias of the last load, and what it brought.
    std::string alias;
    SmartPtr<Texture2D> picture;
    float seconds = 0.0f;
    uint64_t requests = 0;
    uint64_t pictureTicket = 0;
    // Whether the ad screen shows our ad, and who to tell of its close;
    // shared with the screen's handler, which may outlive the service.
    struct Shown
    {
        AdvertisingService_RewardSpaces* owner = nullptr;
        bool up = false;
    };
    std::shared_ptr<Shown> shown;
};

} // namespace Pelvane
