// Software conversion of a picture into another, uncompressed, layout:
// S3TC and ETC1 blocks are decoded, and the channels of any uncompressed
// layout are re-packed bit by bit, so one code path serves every layout.
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

// The result of ConvertPixelFormat: level 0 of every face in one owned block.
class ConvertedImage : public ImageData
{
public:
    const uint8_t* GetLevel(uint32_t face, uint32_t level, uint32_t& size) override;

    struct Entry
    {
        uint8_t* data;
        uint32_t size;
    };
    std::unique_ptr<uint8_t[]> block;
    std::vector<Entry> table; // face x levels + level
};

// The picture converted to the target layout, level 0 of every face (the
// result has one level); null when the target equals the picture's format,
// the picture is neither uncompressed, S3TC nor ETC1, the target is not
// uncompressed, or either layout's pixels are not whole bytes.
ImageData* ConvertPixelFormat(ImageData& image, const PixelFormat& target);

// Reverses the order of the units in every whole word of count bytes
// (in place when destination == source). packing is bytes 2-3 of a
// PixelFormat as a little-endian u16: word size = bits 12-15 + 1, unit size
// = bits 9-11 + 1. Bytes after the last whole word are copied unchanged.
void ReverseWordUnits(uint8_t* destination, const uint8_t* source, uint64_t count, uint16_t packing);

// The uncompressed layout in which the software decoders hand out a
// compressed family's pixels (S3TC: bytes B, G, R, A; ETC1: bytes R, G, B);
// false for families without a software decoder.
bool GetDecodedFormat(const PixelFormat& compressed, PixelFormat& decoded);

} // namespace Pelvane
