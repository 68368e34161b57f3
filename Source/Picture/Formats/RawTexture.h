// The two raw texture formats with short headers (16 and 12 bytes), read
// little-endian. The image points into the bytes, which must outlive it.
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <cstdint>

namespace Pelvane
{

// The largest log2 of a side either raw header may give.
constexpr uint32_t RawTextureMaxLog2 = 14;
static_assert((1u << RawTextureMaxLog2) == MaxPictureSide);

// 16-byte header: tag 4 at offset 2, format word (layout, kind), log2 sides,
// level count, apparent size. Null unless every level's bytes are present
// exactly.
ImageData* ReadRawTexture16(const uint8_t* bytes, uint32_t size);

// 12-byte header: log2 sides, a format number 0-17, apparent size. Null
// unless the pixel bytes are exactly those of one level.
ImageData* ReadRawTexture12(const uint8_t* bytes, uint32_t size);

} // namespace Pelvane
