// A texture source that stretches each level of another source's picture to
// power-of-two sides (each side the smallest power of two not below it), by
// separable linear interpolation in 16.16 fixed point, per channel, for any
// uncompressed layout. Pictures already of such sides pass through.
// Compressed pictures of other sides are decoded first when the software
// decoders know their family, else refused.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Picture/Pixels/TextureSource.h"

namespace Pelvane
{

class TextureLayerScaler : public LazyTextureSource
{
public:
    explicit TextureLayerScaler(TextureSource* inner);
    ~TextureLayerScaler() override;

    // The inner source's hash, so that textures keep the identity of the
    // file their pixels come from.
    uint32_t GetNameHash() override;
    void Describe(AsciiString& out) override;

    TextureSource* GetInner() const { return inner.Get(); }
    bool IsPassThrough() const { return passThrough; }

    // The smallest power of two not below side (0 stays 0).
    static uint32_t TargetSide(uint32_t side);

protected:
    ImageData* Load() override;
    void Unload(ImageData* image) override;

private:
    void OnInnerChanged();
    void OnInnerRegionChanged(int32_t x, int32_t y, int32_t width, uint32_t height);

    SmartPtr<TextureSource> inner;
    bool passThrough = false;
};

// Resamples one face of one level (uncompressed, whole-byte pixels) from
// sw x sh to tw x th. Exposed for the tests and the benchmarks.
bool ResampleLevel(const PixelFormat& format, const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t* target,
                   uint32_t tw, uint32_t th);

} // namespace Pelvane
