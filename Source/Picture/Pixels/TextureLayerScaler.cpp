/*
 * Stretches pictures whose sides are not powers of two up to such sides. A load takes the inner
 * source's image, hands it on unchanged when its sides already fit, decodes it first when it is
 * compressed, and otherwise resamples it level by level and face by face into a new image. The
 * resampler unpacks channels into left-aligned 32-bit values, blends them along x and then y, and
 * packs them again. The flag passThrough, set while loading, tells the unload whether the image
 * goes back to the inner source or is deleted, so it must not change while an image is out.
 */
#include "Picture/Pixels/TextureLayerScaler.h"

#include "Core/Log.h"
#include "Picture/Pixels/BufferImage.h"
#include "Picture/Pixels/PixelFormatConverter.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Pelvane
{

namespace
{

// Where one channel lives inside a pixel, with the masks of its bytes.
struct ChannelPlace
{
    uint32_t first;
    uint32_t count; // 1-4 for channels up to 32 bits; 0 for an empty entry
    // Five masks, since a 32-bit channel that starts inside a byte reaches into a fifth one:
    // offset 4 gives (4 + 32 + 7) / 8 = 5.
    uint8_t masks[5];
    uint32_t bits;
    uint32_t trailing; // bits of the last byte after the channel
};

// Offsets count from the top bit of the pixel's first byte. The middle channel of a 5-6-5 layout,
// offset 5 and 6 bits, gets first 0, count 2, masks 07 and E0, trailing 5.
ChannelPlace Place(uint32_t offset, uint32_t bits)
{
    ChannelPlace place{};
    place.bits = bits;
    if (bits == 0)
        return place;
    place.first = offset / 8;
    place.count = (offset + bits + 7) / 8 - offset / 8;
    for (uint32_t i = 0; i < place.count; ++i)
        place.masks[i] = 0xFF;
    // Both ends are cut with &= because a short channel can start and end in the same byte: offset
    // 2 with 3 bits gives 3F & F8 = 38.
    place.masks[0] &= uint8_t(0xFF >> (offset % 8));
    const uint32_t endBits = (offset + bits) % 8;
    if (endBits != 0)
        place.masks[place.count - 1] &= uint8_t(0xFF << (8 - endBits));
    place.trailing = place.count * 8 - offset % 8 - bits;
    return place;
}

// Blends two left-aligned channel values; f is the weight of b in 1/65536.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t f)
{
    // Adding 32768, half a unit, rounds to nearest; the 64-bit products leave room for full 32-bit
    // inputs.
    return uint32_t((uint64_t(a) * (65536 - f) + uint64_t(b) * f + 32768) >> 16);
}

// Scales one face of one level. The members rows and sourceRow are scratch space overwritten
// during Run, so one object cannot serve two runs at once.
class Resampler
{
public:
    Resampler(const PixelFormat& format, uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th)
        : format(format), sw(sw), sh(sh), tw(tw), th(th), bytesPerPixel(format.GetBitsPerPixel() / 8)
    {
        uint32_t offset = 0;
        for (int i = 0; i < 4; ++i)
        {
            places[i] = Place(offset, format.channels[i].bits);
            offset += format.channels[i].bits;
        }
        rows[0].resize(size_t(tw) * 4);
        rows[1].resize(size_t(tw) * 4);
        sourceRow.resize(size_t(sw) * bytesPerPixel);
    }

    void Run(const uint8_t* source, uint8_t* target)
    {
        const uint32_t rowBytes = tw * bytesPerPixel;
        std::vector<uint32_t> out(size_t(tw) * 4);
        int loaded[2] = {-1, -1};
        // The step is 16.16 fixed point: 3 rows to 4 gives 49152, or 0.75, so target row 3 lies at
        // 2.25. Rounding the step down keeps top below sh.
        const uint32_t step = sh == th ? 0 : uint32_t((uint64_t(sh) << 16) / th);
        for (uint32_t y = 0; y < th; ++y)
        {
            uint8_t* row = target + size_t(y) * rowBytes;
            if (sh == th)
            {
                ScaleRow(source, y, rows[0]);
                Write(rows[0], row);
                continue;
            }
            const uint64_t p = uint64_t(y) * step;
            const uint32_t top = uint32_t(p >> 16);
            const uint32_t f = uint32_t(p & 0xFFFF);
            // The last source row has nothing beneath it and is blended with itself.
            const uint32_t bottom = top + 1 < sh ? top + 1 : top;
            // Rows move down monotonically: keep the two last scaled rows.
            if (loaded[0] != int(top))
            {
                // The former bottom row often becomes the new top one. Swapping saves scaling it
                // again, and -1 marks rows[1] as stale so that the test below refills it.
                if (loaded[1] == int(top))
                {
                    std::swap(rows[0], rows[1]);
                    loaded[0] = loaded[1];
                    loaded[1] = -1;
                }
                else
                {
                    ScaleRow(source, top, rows[0]);
                    loaded[0] = int(top);
                }
            }
            if (loaded[1] != int(bottom))
            {
                ScaleRow(source, bottom, rows[1]);
                loaded[1] = int(bottom);
            }
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = Blend(rows[0][i], rows[1][i], f);
            Write(out, row);
        }
        // Write packs pixels with the first byte highest; layouts with larger words get their
        // units put back in stored order here, the counterpart of the reversal in ScaleRow.
        if (format.GetWordSize() > 1)
            ReverseWordUnits(target, target, uint64_t(rowBytes) * th, format.GetPackingWord());
    }

private:
    // Joins the masked bytes, first byte highest, and returns the channel in the top bits: 31 in a
    // 5-bit channel becomes F8000000. The sum is 64-bit because a channel can span five bytes. An
    // empty channel reads as 0.
    uint32_t ReadChannel(const uint8_t* pixel, const ChannelPlace& place) const
    {
        if (place.count == 0)
            return 0;
        uint64_t value = 0;
        for (uint32_t i = 0; i < place.count; ++i)
            value = (value << 8) | (pixel[place.first + i] & place.masks[i]);
        // Drop the bits after the channel, then left-align into 32 bits.
        value >>= place.trailing;
        return uint32_t(value << (32 - place.bits));
    }

    // The inverse of ReadChannel; bits below the channel's width are cut off, not rounded. Bytes
    // are filled from last to first and the masks spare neighbouring channels: 63 in a 6-bit
    // channel with trailing 5 is 7E0, stored as 07 E0.
    void WriteChannel(uint8_t* pixel, const ChannelPlace& place, uint32_t value) const
    {
        if (place.count == 0)
            return;
        uint64_t bits = (uint64_t(value) >> (32 - place.bits)) << place.trailing;
        for (int i = int(place.count) - 1; i >= 0; --i)
        {
            uint8_t& byte = pixel[place.first + i];
            byte = uint8_t((byte & ~place.masks[i]) | (uint8_t(bits) & place.masks[i]));
            bits >>= 8;
        }
    }

    void ScaleRow(const uint8_t* source, uint32_t y, std::vector<uint32_t>& out)
    {
        const uint8_t* row = source + size_t(y) * sw * bytesPerPixel;
        if (format.GetWordSize() > 1)
        {
            // The source must stay untouched, so the reordered row goes into sourceRow and is read
            // from there.
            ReverseWordUnits(sourceRow.data(), row, sourceRow.size(), format.GetPackingWord());
            row = sourceRow.data();
        }
        auto value = [&](uint32_t x, int c) { return ReadChannel(row + size_t(x) * bytesPerPixel, places[c]); };
        if (sw == tw)
        {
            for (uint32_t x = 0; x < tw; ++x)
                for (int c = 0; c < 4; ++c)
                    out[size_t(x) * 4 + c] = value(x, c);
            return;
        }
        // Columns step as the rows do in Run, and the last column is likewise blended with itself.
        const uint32_t step = uint32_t((uint64_t(sw) << 16) / tw);
        for (uint32_t x = 0; x < tw; ++x)
        {
            const uint64_t p = uint64_t(x) * step;
            const uint32_t left = uint32_t(p >> 16);
            const uint32_t right = left + 1 < sw ? left + 1 : left;
            const uint32_t f = uint32_t(p & 0xFFFF);
            for (int c = 0; c < 4; ++c)
                out[size_t(x) * 4 + c] = Blend(value(left, c), value(right, c), f);
        }
    }

    void Write(const std::vector<uint32_t>& values, uint8_t* row) const
    {
        // WriteChannel merges into existing bytes, so without this, bits outside the channels
        // would keep what the target held before.
        std::memset(row, 0, size_t(tw) * bytesPerPixel);
        for (uint32_t x = 0; x < tw; ++x)
            for (int c = 0; c < 4; ++c)
                WriteChannel(row + size_t(x) * bytesPerPixel, places[c], values[size_t(x) * 4 + c]);
    }

    PixelFormat format;
    uint32_t sw, sh, tw, th;
    uint32_t bytesPerPixel;
    ChannelPlace places[4];
    std::vector<uint32_t> rows[2];
    std::vector<uint8_t> sourceRow;
};

bool CanResample(const PixelFormat& format)
{
    const uint32_t bits = format.GetBitsPerPixel();
    if (format.family != PixelFamilyUncompressed || bits == 0 || bits % 8 != 0)
        return false;
    for (const PixelChannel& channel : format.channels)
    {
        // Wider channels would fit neither the 32-bit working values nor the five masks.
        if (channel.bits > 32)
            return false;
    }
    return true;
}

} // namespace

// Refuses an unsuitable layout or a zero side before touching the target. No buffer sizes are
// passed, so the caller must ensure that source holds sw * sh pixels and target has room for tw *
// th.
bool ResampleLevel(const PixelFormat& format, const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t* target,
                   uint32_t tw, uint32_t th)
{
    if (!CanResample(format) || sw == 0 || sh == 0 || tw == 0 || th == 0)
        return false;
    Resampler(format, sw, sh, tw, th).Run(source, target);
    return true;
}

TextureLayerScaler::TextureLayerScaler(TextureSource* source) : inner(source)
{
    if (inner)
    {
        inner->regionChanged.Register(TextureSource::RegionChangedEvent::DelegateType(
            this, &TextureLayerScaler::OnInnerRegionChanged));
        inner->changed.Register(Event0::DelegateType(this, &TextureLayerScaler::OnInnerChanged));
    }
}

TextureLayerScaler::~TextureLayerScaler()
{
    // Must name the same object and method pairs as the constructor; the inner source can outlive
    // this object when others hold it, and would go on calling it.
    if (inner)
    {
        inner->regionChanged.UnRegister(TextureSource::RegionChangedEvent::DelegateType(
            this, &TextureLayerScaler::OnInnerRegionChanged));
        inner->changed.UnRegister(Event0::DelegateType(this, &TextureLayerScaler::OnInnerChanged));
    }
}

uint32_t TextureLayerScaler::GetNameHash()
{
    return inner ? inner->GetNameHash() : 0;
}

void TextureLayerScaler::Describe(AsciiString& out)
{
    AsciiString innerText;
    if (inner)
        inner->Describe(innerText);
    out = "TextureLayerScaler(";
    out.Append(innerText);
    out.AppendChar(')');
}

// Doubles from 1 until side is reached: 5 goes through 1, 2, 4 to 8, while 8 stays 8.
uint32_t TextureLayerScaler::TargetSide(uint32_t side)
{
    uint32_t target = 1;
    if (side == 0)
        return 0;
    while (target < side)
        target <<= 1;
    return target;
}

void TextureLayerScaler::OnInnerChanged()
{
    RaiseChanged();
}

void TextureLayerScaler::OnInnerRegionChanged(int32_t, int32_t, int32_t, uint32_t)
{
    // The inner region is measured in unstretched pixels, so the whole picture is reported
    // instead, with the largest int32 as its size.
    RaiseRegionChanged(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
}

ImageData* TextureLayerScaler::Load()
{
    if (!inner)
        return nullptr;
    // From here on the inner image is held: a failing path has to release it, and the pass-through
    // path leaves that to Unload.
    ImageData* source = inner->GetImage();
    if (source == nullptr)
        return nullptr;
    const uint32_t tw = TargetSide(source->width);
    const uint32_t th = TargetSide(source->height);
    if (tw == source->width && th == source->height)
    {
        passThrough = true;
        return source;
    }
    passThrough = false;

    // Compressed pictures of other sides are decoded first (one level).
    std::unique_ptr<ImageData> decoded;
    ImageData* picture = source;
    if (picture->format.IsCompressed())
    {
        PixelFormat target;
        if (GetDecodedFormat(picture->format, target))
            decoded.reset(ConvertPixelFormat(*picture, target));
        if (!decoded)
        {
            AsciiString description;
            Describe(description);
            PELVANE_LOG_ERROR("%s: cannot stretch a compressed %ux%u picture", description.CStr(), source->width,
                              source->height);
            inner->ReleaseImage(source);
            return nullptr;
        }
        picture = decoded.get();
    }
    // The sides are stored in 16 bits, so 32768 is the largest target; a side of 40000 would need
    // 65536 and is refused.
    if (!CanResample(picture->format) || tw > 0xFFFF || th > 0xFFFF)
    {
        PELVANE_LOG_ERROR("TextureLayerScaler: cannot stretch a picture of this layout or size (%ux%u)",
                          picture->width, picture->height);
        inner->ReleaseImage(source);
        return nullptr;
    }

    auto result = std::make_unique<BufferImage>();
    result->CopyHeader(*picture);
    result->points = picture->points;
    result->indices = picture->indices;
    result->extraWord = picture->extraWord;
    // The new sides replace those of the source before Layout, which takes no arguments and
    // depends on the fields.
    result->width = uint16_t(tw);
    result->height = uint16_t(th);
    bool ok = result->Layout();
    const uint32_t bytesPerPixel = picture->format.GetBytesPerPixel();
    for (uint32_t level = 0; ok && level < result->levels; ++level)
    {
        const uint32_t sw = picture->GetLevelWidth(level);
        const uint32_t sh = picture->GetLevelHeight(level);
        const uint32_t lw = result->GetLevelWidth(level);
        const uint32_t lh = result->GetLevelHeight(level);
        for (uint32_t face = 0; ok && face < result->faces; ++face)
        {
            uint32_t inSize = 0;
            uint32_t outSize = 0;
            const uint8_t* in = picture->GetLevel(face, level, inSize);
            uint8_t* out = result->GetWritableLevel(face, level, outSize);
            if (in == nullptr || out == nullptr)
            {
                ok = false;
            }
            else if (sw == lw && sh == lh)
            {
                std::memcpy(out, in, inSize < outSize ? inSize : outSize);
            }
            else if (uint64_t(sw) * sh * bytesPerPixel > inSize)
            {
                // ResampleLevel is given no sizes, so a short level is refused before it is
                // called. The product is 64-bit so that large sides cannot wrap it.
                PELVANE_LOG_ERROR("TextureLayerScaler: face %u level %u holds %u bytes, too few for %ux%u", face,
                                  level, inSize, sw, sh);
                ok = false;
            }
            else
            {
                ok = ResampleLevel(picture->format, in, sw, sh, out, lw, lh);
            }
        }
    }
    // Released only after the loop, because picture may be the source itself and its level
    // pointers are read until then. On failure the unique_ptr deletes the result.
    inner->ReleaseImage(source);
    return ok ? result.release() : nullptr;
}

// The flag still belongs to this image, because LazyTextureSource calls Load again only once the
// count is back at zero.
void TextureLayerScaler::Unload(ImageData* image)
{
    if (passThrough)
    {
        if (inner)
            inner->ReleaseImage(image);
        return;
    }
    delete image;
}

} // namespace Pelvane
