// A banner's refresh on the offscreen GL context (llvmpipe): new 320 x 50
// pixels into the unit's texture of the same size through the bridge
// (UploadBannerPixels: the source's bytes replaced, the texture uploaded
// again), against making a new texture source and texture for each
// picture, as a naive refresh would.
#include "support/Graphics/GLTestContext.h"

#include "Image/Texture2D.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Picture/Pixels/PixelFormat.h"
#include "Providers/Ads/AdFetcher.h"
#include "Providers/Ads/AdMediationBridge.h"
#include "Render/Device/GLES2.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 50;

class NoFetcher : public AdFetcher
{
public:
    bool Fetch(const std::string&, Kind, int, int, Handler) override { return false; }
};

// Two pictures to alternate, so that every upload carries new bytes.
std::vector<uint8_t> Picture(uint8_t red)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int i = 0; i < kWidth * kHeight; ++i)
        pixels.insert(pixels.end(), {red, static_cast<uint8_t>(i), 40, 255});
    return pixels;
}

void SameSizeUpload(benchmark::State& state)
{
    if (GLTestContext::Get() == nullptr)
    {
        state.SkipWithError(GLTestContext::LastError().c_str());
        return;
    }
    AdMediationBridge::SetFetcherFactory([] { return std::make_unique<NoFetcher>(); });
    AdMediationBridge& bridge = AdMediationBridge::GetInstance();
    const AsciiString unit("banner-unit");
    const SmartPtr<Texture> texture = bridge.GetBannerTexture(unit);
    const std::vector<uint8_t> pictures[2] = {Picture(10), Picture(200)};
    int which = 0;
    for (auto _ : state)
    {
        bridge.UploadBannerPixels(unit, pictures[which].data(), kWidth, kHeight);
        which ^= 1;
        glFinish();
    }
    benchmark::DoNotOptimize(texture.Get());
    AdMediationBridge::Shutdown();
    AdMediationBridge::SetFetcherFactory(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SameSizeUpload);

void NewTextureEachTime(benchmark::State& state)
{
    if (GLTestContext::Get() == nullptr)
    {
        state.SkipWithError(GLTestContext::LastError().c_str());
        return;
    }
    const std::vector<uint8_t> pictures[2] = {Picture(10), Picture(200)};
    int which = 0;
    for (auto _ : state)
    {
        MemoryBlockImage header;
        header.format = PixelFormatRGBA8;
        header.width = kWidth;
        header.height = kHeight;
        header.apparentWidth = kWidth;
        header.apparentHeight = kHeight;
        SmartPtr<MemoryBlockTextureSource> source(new MemoryBlockTextureSource(
            header, pictures[which].data(), static_cast<uint32_t>(pictures[which].size()), 1));
        SmartPtr<Texture2D> texture = Texture2D::CreateFromSource(source.Get());
        benchmark::DoNotOptimize(texture.Get());
        which ^= 1;
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NewTextureEachTime);

} // namespace
