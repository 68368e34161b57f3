// The banner and full-screen advertising service interface and its
// aggregate. Every operation is keyed by the ad-space name.
#pragma once

#include "Core/Delegate.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"
#include "Services/Framework/ServiceAggregate.h"

namespace Pelvane
{

class AdvertisingServiceAggregate;

class IAdvertisingService : public IService
{
public:
    using BaseAggregateType = AdvertisingServiceAggregate;
    using Callback = Delegate0<void>;

    virtual void LoadFullscreenAd(const AsciiString& space) = 0;
    virtual void ShowFullscreenAd() = 0;
    virtual void DismissFullscreenAd() = 0;
    // The banner size of the space; 0 and 0 when unknown.
    virtual void GetAdSize(const AsciiString& space, int& width, int& height) = 0;
    // True once the space's banner is ready.
    virtual bool IsBannerAdLoaded(const AsciiString& space) = 0;
    // Starts loading the space's banner, at the provider's size for it.
    virtual void LoadBannerAd(const AsciiString& space) = 0;
    virtual void ShowBannerAd(const AsciiString& space, int x, int y, bool centred, float scale) = 0;
    virtual void ShowBannerAd(const AsciiString& space, int x, int y, bool centred, int width, int height) = 0;
    virtual void HideBannerAd(const AsciiString& space) = 0;
    virtual void MoveBannerAd(const AsciiString& space, int x, int y, bool centred) = 0;
    virtual void MoveBannerAd(const AsciiString& space, int x, int y, bool centred, float scale) = 0;
    // Opacity 0 to 1.
    virtual void SetBannerAdOpacity(const AsciiString& space, float opacity) = 0;
    virtual void AddFullscreenAdDismissedListener(const Callback& listener) = 0;
    virtual void RemoveFullscreenAdDismissedListener(const Callback& listener) = 0;
    virtual void SetFullscreenAdLoadedCallback(const Callback& callback) = 0;
    virtual void SetFullscreenAdFailedCallback(const Callback& callback) = 0;
    virtual void SetBannerAdLoadedCallback(const Callback& callback) = 0;
    virtual void SetBannerAdFailedCallback(const Callback& callback) = 0;
    // The UI viewport whose units the banner positions and sizes are in,
    // as its edges: the game passes (0, 0, width, height).
    virtual void SetViewportBounds(int left, int top, int right, int bottom) = 0;
    // The space's banner as a texture, or null.
    virtual SmartPtr<Texture> GetBannerTexture(const AsciiString& space) = 0;
    // Members only: the aggregate answers false.
    virtual bool SupportsFullscreenAds() { return false; }
    virtual bool SupportsBannerAds() { return false; }
    virtual bool SupportsBannerTextures() { return false; }
};

class IAdvertisingServiceAggregate : public IAdvertisingService
{
public:
    // "IAdvertisingService".
    static const AsciiString& GetServiceName();
};

class AdvertisingServiceAggregate : public ServiceAggregate<IAdvertisingService, IAdvertisingServiceAggregate>
{
public:
    void LoadFullscreenAd(const AsciiString& space) override;
    void ShowFullscreenAd() override;
    void DismissFullscreenAd() override;
    // The first member, enabled or not, whose answer is at least 1 by 1.
    void GetAdSize(const AsciiString& space, int& width, int& height) override;
    // True as soon as any member, enabled or not, answers true.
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
    // The first non-null texture of a member that supports banner textures
    // and has the space's banner loaded.
    SmartPtr<Texture> GetBannerTexture(const AsciiString& space) override;
};

} // namespace Pelvane
