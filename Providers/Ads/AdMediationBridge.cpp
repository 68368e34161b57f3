/*
 * Holds the single bridge object, its lazily made client and a table of banner textures. Update
 * drives the client each time and, on every 45th call, lets each unit in the table take one step,
 * which either requests a creative or brings pixels back through UploadBannerPixels.
 * GetBannerTexture adds units to that table, so a banner whose texture was never asked for is not
 * refreshed.
 */
#include "Providers/Ads/AdMediationBridge.h"

#include "Core/Log.h"
#include "Picture/Pixels/PixelFormat.h"
#include "Providers/Ads/AdMediationClient.h"
#include "Providers/Ads/AdvertisingService_AdMediation.h"
#include "Providers/Ads/CustomNetwork.h"
#include "Providers/Ads/PartnerAdFetcher.h"
#include "UI/Manager/UIManager.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Pelvane
{

namespace
{

// Past this a banner is not a banner: its pixels are not taken.
constexpr int kLargestSide = 4096;

// The pointer sits in a function so that it is built on first use, whatever the order of static
// initialisation. Holding a pointer lets Shutdown destroy the bridge and a later GetInstance make
// a new one.
std::unique_ptr<AdMediationBridge>& Instance()
{
    static std::unique_ptr<AdMediationBridge> bridge;
    return bridge;
}

// Kept apart from the bridge, so a factory that was set survives Shutdown and serves the next
// client too.
AdMediationBridge::FetcherFactory& Factory()
{
    static AdMediationBridge::FetcherFactory factory;
    return factory;
}

void FillRgba8Header(MemoryBlockImage& header, int width, int height)
{
    header.format = PixelFormatRGBA8;
    // The narrowing holds because callers pass either the first size or one already checked
    // against kLargestSide.
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.apparentWidth = static_cast<uint32_t>(width);
    header.apparentHeight = static_cast<uint32_t>(height);
    header.levels = 1;
    header.faces = 1;
}

} // namespace

AdMediationBridge& AdMediationBridge::GetInstance()
{
    std::unique_ptr<AdMediationBridge>& bridge = Instance();
    if (!bridge)
        bridge = std::make_unique<AdMediationBridge>();
    return *bridge;
}

void AdMediationBridge::Shutdown()
{
    Instance().reset();
}

// A client that already exists keeps its fetcher; the new factory is asked when GetClient next has
// to make one.
void AdMediationBridge::SetFetcherFactory(FetcherFactory factory)
{
    Factory() = std::move(factory);
}

AdMediationBridge::~AdMediationBridge()
{
    // The client goes first: a shown ad it closes reports to nobody.
    client.reset();
    bannerTextures.clear();
}

AdMediationClient& AdMediationBridge::GetClient()
{
    if (!client)
    {
        // A factory that is unset and one that returns null both lead to the partner fetcher.
        std::unique_ptr<AdFetcher> fetcher = Factory() ? Factory()() : nullptr;
        if (!fetcher)
            fetcher = MakePartnerAdFetcher();
        client = std::make_unique<AdMediationClient>(std::move(fetcher));
        float width = 0.0f;
        float height = 0.0f;
        // The screen size is read once, when the client is made, so the UI manager must be usable
        // by then.
        KestUI::UIManager::GetInstance().GetViewportSize(width, height);
        client->SetScreenSize(width, height);
    }
    return *client;
}

void AdMediationBridge::Update()
{
    AdMediationClient& mediation = GetClient();
    mediation.Update();
    // The counter goes from 0 to 45 and is then reset, so the first 44 calls stop here and the
    // 45th goes on.
    if (++refreshCounter < kRefreshUpdates)
        return;
    refreshCounter = 0;
    // The units first: a step may make the table change.
    std::vector<AsciiString> unitIds;
    for (const auto& [unitId, entry] : bannerTextures)
        unitIds.push_back(unitId);
    for (const AsciiString& unitId : unitIds)
        mediation.UpdateTexture(unitId);
}

SmartPtr<Texture> AdMediationBridge::GetBannerTexture(const AsciiString& unitId)
{
    const auto found = bannerTextures.find(unitId);
    if (found != bannerTextures.end())
        return SmartPtr<Texture>(found->second.texture);

    std::vector<uint8_t> staging(static_cast<size_t>(kFirstWidth) * kFirstHeight * 4, 0);
    MemoryBlockImage header;
    FillRgba8Header(header, kFirstWidth, kFirstHeight);
    BannerTextureEntry entry;
    entry.source = SmartPtr<MemoryBlockTextureSource>(
        new MemoryBlockTextureSource(header, staging.data(), static_cast<uint32_t>(staging.size()), 1));
    entry.texture = Texture2D::CreateFromSource(entry.source.Get());
    // Nothing has been stored yet, so the next call for this unit tries again.
    if (!entry.texture)
        return SmartPtr<Texture>();
    SmartPtr<Texture> texture(entry.texture);
    bannerTextures[unitId] = entry;
    // Must follow the insertion: if the client already holds pixels it uploads them during this
    // call, and UploadBannerPixels ignores a unit that is not in the table.
    GetClient().UpdateTexture(unitId);
    return texture;
}

void AdMediationBridge::UploadBannerPixels(const AsciiString& unitId, const uint8_t* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return;
    const auto found = bannerTextures.find(unitId);
    if (found == bannerTextures.end())
        return;
    BannerTextureEntry& entry = found->second;
    // Fits 32 bits thanks to the side limit: 4096 x 4096 x 4 is 67,108,864. The caller must supply
    // that many bytes; OnBannerCreative checks this before keeping a picture.
    const uint32_t size = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    // An entry starts as 320 x 50, like its transparent picture, so a first creative of that size
    // already takes this branch.
    if (entry.width == width && entry.height == height)
    {
        entry.source->SetData(pixels, size, 1);
        return;
    }
    MemoryBlockImage header;
    FillRgba8Header(header, width, height);
    // The source object and entry.texture stay the same ones, so no new texture is handed out when
    // the size changes.
    entry.source->SetImage(header, pixels, size, 1);
    entry.width = width;
    entry.height = height;
}

void AdMediationBridge::InitialiseCustomNetworks(const AdvertisingService_AdMediation& service)
{
    // A missing or empty id leaves that network uninitialised.
    if (const AsciiString* key = service.GetCustomData(CustomNetwork_Alpha::kIdName); key != nullptr && !key->IsEmpty())
        CustomNetwork_Alpha::Get().Init(key->CStr());
    if (const AsciiString* key = service.GetCustomData(CustomNetwork_Beta::kIdName); key != nullptr && !key->IsEmpty())
        CustomNetwork_Beta::Get().Init(key->CStr());
    if (const AsciiString* store = service.GetCustomData("STORE_APP_ID"); store != nullptr && !store->IsEmpty())
        GetClient().SetApplicationId(store->CStr());
}

} // namespace Pelvane
