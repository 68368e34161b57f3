// The last decoder: every picture the engine's own decoders do not take
// (PNG, JPEG and the like; GIF is refused), through the image library.
// Pictures with 16 bits per channel come out with 8.
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <cstdint>
#include <memory>

struct FIBITMAP;

namespace Pelvane
{

// The library's bitmap, first row at the top; GetLevel ignores face and
// level and hands out tightly packed rows.
class FreeImageImage : public ImageData
{
public:
    ~FreeImageImage() override;
    const uint8_t* GetLevel(uint32_t face, uint32_t level, uint32_t& size) override;

    FIBITMAP* bitmap = nullptr;
    std::unique_ptr<uint8_t[]> packed;
    uint32_t packedSize = 0;
};

ImageData* ReadImageWithFreeImage(const uint8_t* bytes, uint32_t size);

} // namespace Pelvane
