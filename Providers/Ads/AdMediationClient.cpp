/*
 * Runs the life of one full-screen ad and of the banner units, from the request to the fetcher up
 * to the screen. The full-screen ad goes from loading to ready to showing, and its results leave
 * through the bridge's callbacks and event. A banner's creative waits as pixels in its unit until
 * UpdateTexture hands them to the bridge. Requests carry a generation from one shared counter, and
 * an answer whose number no longer matches is dropped, so ads can be replaced or hidden while a
 * request is out.
 */
#include "Providers/Ads/AdMediationClient.h"

#include "Core/Log.h"
#include "Game/App/Flow/GameTrace.h"
#include "Providers/Ads/AdMediationBridge.h"
#include "Providers/Ads/AdScreen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Pelvane
{

// The fetcher must not be null: the load methods call it without a check.
AdMediationClient::AdMediationClient(std::unique_ptr<AdFetcher> given) : fetcher(std::move(given)) {}

AdMediationClient::~AdMediationClient()
{
    // A shown ad closes without telling anybody: its owner is going.
    if (interstitial.showing)
    {
        // Cleared before Close, so that the close handler finds showing false and returns without
        // firing the dismissed event.
        interstitial = Interstitial();
        AdScreen::Get().Close();
    }
}

// The order of the two sides does not matter, since SetBannerAd sorts them into a long and a short
// one.
void AdMediationClient::SetScreenSize(float width, float height)
{
    screenWidth = width;
    screenHeight = height;
}

// --- Full-screen ads

void AdMediationClient::LoadFullscreenAd(const AsciiString& unitId, const AsciiString& alias)
{
    if (interstitial.showing)
    {
        PELVANE_LOG_INFO("Ads: %s is up; the next full-screen ad loads once it closed", interstitial.alias.c_str());
        AdMediationBridge::GetInstance().FireFullscreenFailed();
        return;
    }
    // Replaces an ad that is still loading or ready but not shown. The replaced request gets no
    // callback, because its answer carries the old generation.
    interstitial = Interstitial();
    interstitial.unitId = unitId.CStr();
    interstitial.alias = alias.CStr();
    interstitial.loading = true;
    interstitial.generation = nextGeneration++;
    const uint64_t generation = interstitial.generation;
    // The absolute value gives a positive size even when the viewport runs from right to left or
    // from bottom to top.
    const int width = std::abs(viewport.m_right - viewport.m_left);
    const int height = std::abs(viewport.m_bottom - viewport.m_top);
    // A refused request never runs its handler, so the failure is reported by hand, and the failed
    // callback then fires before LoadFullscreenAd returns.
    if (!fetcher->Fetch(interstitial.unitId, AdFetcher::Kind::Fullscreen, width, height,
                        [this, generation](const AdCreative* creative) { OnFullscreenCreative(generation, creative); }))
        OnFullscreenCreative(generation, nullptr);
}

void AdMediationClient::OnFullscreenCreative(uint64_t generation, const AdCreative* creative)
{
    // Accepts one answer per request: the generation rules out replaced ads, and loading rules out
    // a second answer for the same ad.
    if (generation != interstitial.generation || !interstitial.loading)
        return;
    interstitial.loading = false;
    // A full-screen creative needs both a texture and a display time above zero; anything else
    // counts as a failed load.
    if (creative == nullptr || !creative->texture || creative->seconds <= 0.0f)
    {
        // The state is cleared before the callback, so a listener may start the next load from
        // inside it.
        HideFullscreenAd();
        AdMediationBridge::GetInstance().FireFullscreenFailed();
        return;
    }
    interstitial.ready = true;
    interstitial.texture = creative->texture;
    interstitial.seconds = creative->seconds;
    // Fired last, when ready, texture and seconds are set, so a listener can show the ad straight
    // from the callback.
    AdMediationBridge::GetInstance().FireFullscreenLoaded();
}

void AdMediationClient::ShowFullscreenAd()
{
    if (interstitial.showing)
        return;
    if (!interstitial.ready)
    {
        // With nothing ready the dismissed event still fires, so a caller waiting for the ad to
        // end can go on.
        DismissFullscreenAd();
        return;
    }
    const uint64_t generation = interstitial.generation;
    // Set before Show, because OnFullscreenClosed ignores a close that arrives while showing is
    // false.
    interstitial.showing = true;
    if (!AdScreen::Get().Show(SmartPtr<Texture>(interstitial.texture), interstitial.seconds,
                              [this, generation](const AdScreen::Outcome&) { OnFullscreenClosed(generation); }))
    {
        // Cleared first, or DismissFullscreenAd would trace "closed" for an ad that never
        // appeared.
        interstitial.showing = false;
        DismissFullscreenAd();
        return;
    }
    GameTrace::OnAd(interstitial.alias.c_str(), "shown");
}

void AdMediationClient::OnFullscreenClosed(uint64_t generation)
{
    if (generation != interstitial.generation || !interstitial.showing)
        return;
    GameTrace::OnAd(interstitial.alias.c_str(), "closed");
    // The alias is traced before this line wipes it, and the event comes after it, so a listener
    // can load a new ad at once.
    HideFullscreenAd();
    AdMediationBridge::GetInstance().FireFullscreenDismissed();
}

void AdMediationClient::DismissFullscreenAd()
{
    if (interstitial.showing && AdScreen::Get().IsShowing())
    {
        // Its close handler dismisses it, once.
        AdScreen::Get().Close();
        // The close handler has done the whole job, including the event. Going on would fire the
        // event a second time.
        if (!interstitial.showing)
            return;
    }
    const bool wasShowing = interstitial.showing;
    // Copied because HideFullscreenAd resets the ad, while the trace line after it still needs the
    // alias.
    const std::string alias = interstitial.alias;
    HideFullscreenAd();
    if (wasShowing)
        GameTrace::OnAd(alias.c_str(), "closed");
    AdMediationBridge::GetInstance().FireFullscreenDismissed();
}

// Clears the state only and does not touch AdScreen, so closing a picture that is still up is left
// to the caller.
void AdMediationClient::HideFullscreenAd()
{
    // A new generation: a late answer of the dropped ad is ignored.
    interstitial = Interstitial();
    interstitial.generation = nextGeneration++;
}

// --- Banners

AdMediationClient::BannerUnit* AdMediationClient::FindUnit(const AsciiString& unitId)
{
    // Gives null for a unit that was never loaded or has been hidden since.
    const auto found = units.find(unitId.CStr());
    return found != units.end() ? &found->second : nullptr;
}

const AdMediationClient::BannerUnit* AdMediationClient::FindUnit(const AsciiString& unitId) const
{
    const auto found = units.find(unitId.CStr());
    return found != units.end() ? &found->second : nullptr;
}

void AdMediationClient::LoadBannerAd(const AsciiString& unitId, const AdSize& size)
{
    // Dropping the old unit first resets everything kept for it, such as scale, position, opacity
    // and waiting pixels. Its texture in the bridge stays, so the last picture remains until new
    // pixels arrive.
    HideBannerAd(unitId);
    BannerUnit& unit = units[unitId.CStr()];
    unit.originalSize = size;
    unit.generation = nextGeneration++;
    unit.fetching = true;
    const std::string id = unitId.CStr();
    const uint64_t generation = unit.generation;
    // The handler captures the id and not the unit, since the unit may be erased before the answer
    // comes. A refusal is reported as a failed first load before this method returns.
    if (!fetcher->Fetch(id, AdFetcher::Kind::Banner, size.m_width, size.m_height,
                        [this, id, generation](const AdCreative* creative) {
                            OnBannerCreative(id, generation, true, creative);
                        }))
        OnBannerCreative(id, generation, true, nullptr);
}

// Copies the pixels, so the creative need not outlive the handler. A picture still waiting for
// upload is overwritten by the newer one.
void AdMediationClient::KeepPixels(BannerUnit& unit, const AdCreative& creative)
{
    unit.textureBuffer = creative.rgba;
    unit.textureWidth = creative.width;
    unit.textureHeight = creative.height;
    unit.textureReadyToUpload = true;
}

void AdMediationClient::OnBannerCreative(const std::string& unitId, uint64_t generation, bool firstLoad,
                                         const AdCreative* creative)
{
    const auto found = units.find(unitId);
    // The unit may have been hidden, or hidden and loaded again, since the request went out. In
    // the second case the id is found but the generation differs.
    if (found == units.end() || found->second.generation != generation)
        return;
    BannerUnit& unit = found->second;
    unit.fetching = false;
    // The byte count must match the size exactly, since the upload works out its length from width
    // and height: 320 x 50 needs 64,000 bytes.
    const bool usable = creative != nullptr && creative->width > 0 && creative->height > 0 &&
                        creative->rgba.size() == static_cast<size_t>(creative->width) * creative->height * 4;
    if (usable)
        KeepPixels(unit, *creative);
    if (!firstLoad)
        return; // a refresh without a creative keeps the last picture
    if (!usable)
    {
        AdMediationBridge::GetInstance().FireBannerFailed();
        return;
    }
    // Set before the callback, so that IsBannerAdLoaded is already true inside it. The unit is not
    // used afterwards, as a listener may hide it.
    unit.loaded = true;
    AdMediationBridge::GetInstance().FireBannerLoaded();
}

bool AdMediationClient::IsBannerAdLoaded(const AsciiString& unitId) const
{
    const BannerUnit* unit = FindUnit(unitId);
    return unit != nullptr && unit->loaded;
}

void AdMediationClient::ShowBannerAd(const AsciiString& unitId, float x, float y, bool centred, int width, int height)
{
    BannerUnit* unit = FindUnit(unitId);
    // Acts on a hidden unit only; a banner already shown is repositioned with MoveBannerAd.
    if (unit == nullptr || !unit->hidden)
        return;
    unit->hidden = false;
    SetBannerAd(unit, x, y, centred, width, height);
}

void AdMediationClient::ShowBannerAd(const AsciiString& unitId, float x, float y, bool centred, float scale)
{
    const BannerUnit* unit = FindUnit(unitId);
    if (unit == nullptr || !unit->hidden)
        return;
    // The scale applies to the size given at load, and fractions are cut off: 320 x 50 at 0.75
    // gives 240 x 37.
    ShowBannerAd(unitId, x, y, centred, static_cast<int>(static_cast<float>(unit->originalSize.m_width) * scale),
                 static_cast<int>(static_cast<float>(unit->originalSize.m_height) * scale));
}

void AdMediationClient::MoveBannerAd(const AsciiString& unitId, float x, float y, bool centred)
{
    BannerUnit* unit = FindUnit(unitId);
    if (unit == nullptr)
        return;
    SetBannerAd(unit, x, y, centred, static_cast<int>(static_cast<float>(unit->originalSize.m_width) * unit->scaleWidth),
                static_cast<int>(static_cast<float>(unit->originalSize.m_height) * unit->scaleHeight));
}

// Each call starts from the size given at load, so repeating the same scale gives the same size.
// Hidden units are moved too.
void AdMediationClient::MoveBannerAd(const AsciiString& unitId, float x, float y, bool centred, float scale)
{
    BannerUnit* unit = FindUnit(unitId);
    if (unit == nullptr)
        return;
    SetBannerAd(unit, x, y, centred, static_cast<int>(static_cast<float>(unit->originalSize.m_width) * scale),
                static_cast<int>(static_cast<float>(unit->originalSize.m_height) * scale));
}

// Forgets the unit altogether, so it needs a new LoadBannerAd before it can be shown again. Hiding
// an unknown unit does nothing.
void AdMediationClient::HideBannerAd(const AsciiString& unitId)
{
    units.erase(unitId.CStr());
}

void AdMediationClient::SetBannerAdOpacity(const AsciiString& unitId, float opacity)
{
    if (BannerUnit* unit = FindUnit(unitId))
        unit->opacity = opacity;
}

// Maps a position and size from viewport units to screen units, and stores the result as a scale
// and a centre. For example, with a 480 x 320 viewport from 0,0 and a 960 x 640 screen, a 320 x 50
// unit placed uncentred at 80,0 with its own size becomes 640 x 100 pixels. Both scales are then
// 2, the corner maps to 160,0 and the centre is 480,50.
void AdMediationClient::SetBannerAd(BannerUnit* unit, float x, float y, bool centred, int width, int height)
{
    if (unit == nullptr)
        return;
    const float vw = static_cast<float>(viewport.m_right - viewport.m_left);
    const float vh = static_cast<float>(viewport.m_bottom - viewport.m_top);
    // No viewport yet: there is nothing to map from.
    if (vw == 0.0f || vh == 0.0f)
        return;
    const float longSide = std::max(screenWidth, screenHeight);
    const float shortSide = std::min(screenWidth, screenHeight);
    // The viewport's shape decides which screen side is horizontal, so a screen size reported as
    // 640 x 960 still gives 960 across for a landscape viewport.
    const float sideX = vw > vh ? longSide : shortSide;
    const float sideY = vw > vh ? shortSide : longSide;
    const int pixelWidth = static_cast<int>(static_cast<float>(width) * sideX / std::fabs(vw));
    const int pixelHeight = static_cast<int>(static_cast<float>(height) * sideY / std::fabs(vh));
    // A unit of no size keeps scale 1.
    unit->scaleWidth = unit->originalSize.m_width != 0
                           ? static_cast<float>(pixelWidth) / static_cast<float>(unit->originalSize.m_width)
                           : 1.0f;
    unit->scaleHeight = unit->originalSize.m_height != 0
                            ? static_cast<float>(pixelHeight) / static_cast<float>(unit->originalSize.m_height)
                            : 1.0f;
    // Unlike the size, the position divides by the signed extent. With a top of 320 and a bottom
    // of 0, y = 320 maps to 0 and y = 0 to the full sideY.
    const float sx = sideX * (x - static_cast<float>(viewport.m_left)) / vw;
    const float sy = sideY * (y - static_cast<float>(viewport.m_top)) / vh;
    if (centred)
    {
        unit->centreX = sx;
        unit->centreY = sy;
        return;
    }
    const float frameWidth = static_cast<float>(unit->originalSize.m_width) * unit->scaleWidth;
    const float frameHeight = static_cast<float>(unit->originalSize.m_height) * unit->scaleHeight;
    unit->centreX = sx + frameWidth / 2.0f;
    unit->centreY = sy + frameHeight / 2.0f;
}

// Takes one of two steps per call: uploads waiting pixels if there are any, otherwise requests a
// new creative. While a request is out it does nothing, so a unit has at most one refresh pending.
void AdMediationClient::UpdateTexture(const AsciiString& unitId)
{
    BannerUnit* unit = FindUnit(unitId);
    if (unit == nullptr || unit->fetching)
        return;
    if (unit->textureReadyToUpload)
    {
        std::vector<uint8_t> pixels = std::move(unit->textureBuffer);
        // A moved-from vector has unspecified contents; clearing it makes it surely empty.
        unit->textureBuffer.clear();
        unit->textureReadyToUpload = false;
        AdMediationBridge::GetInstance().UploadBannerPixels(unitId, pixels.data(), unit->textureWidth,
                                                            unit->textureHeight);
        return;
    }
    // Set before the request and taken back if the fetcher refuses, otherwise the unit would wait
    // for an answer that never comes. A refusal is silent, and the next refresh step tries again.
    unit->fetching = true;
    const std::string id = unitId.CStr();
    const uint64_t generation = unit->generation;
    if (!fetcher->Fetch(id, AdFetcher::Kind::Banner, unit->originalSize.m_width, unit->originalSize.m_height,
                        [this, id, generation](const AdCreative* creative) {
                            OnBannerCreative(id, generation, false, creative);
                        }))
        unit->fetching = false;
}

// Works back from the centre: centre 480,50 with a 640 x 100 frame gives left 160 and top 0.
// Hidden units are answered too, and the frame is left untouched when the result is false.
bool AdMediationClient::GetBannerFrame(const AsciiString& unitId, Frame& frame) const
{
    const BannerUnit* unit = FindUnit(unitId);
    if (unit == nullptr)
        return false;
    frame.width = static_cast<float>(unit->originalSize.m_width) * unit->scaleWidth;
    frame.height = static_cast<float>(unit->originalSize.m_height) * unit->scaleHeight;
    frame.left = unit->centreX - frame.width / 2.0f;
    frame.top = unit->centreY - frame.height / 2.0f;
    return true;
}

bool AdMediationClient::IsBannerShown(const AsciiString& unitId) const
{
    const BannerUnit* unit = FindUnit(unitId);
    return unit != nullptr && !unit->hidden;
}

float AdMediationClient::GetBannerOpacity(const AsciiString& unitId) const
{
    const BannerUnit* unit = FindUnit(unitId);
    // An unknown unit reads as 0, fully transparent.
    return unit != nullptr ? unit->opacity : 0.0f;
}

} // namespace Pelvane
