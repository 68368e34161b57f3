// Raw texture files (16- and 12-byte headers) from disk: a reader accepts
// only bytes of exactly the size the header announces, and the image it
// makes points inside them with power-of-two sides no larger than 2^15.
#include "Picture/Formats/RawTexture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckImage(Pelvane::ImageData* decoded, const uint8_t* data, size_t size, uint32_t header)
{
    std::unique_ptr<Pelvane::ImageData> image(decoded);
    if (!image)
        return;
    uint32_t levelSize = 0;
    const uint8_t* bytes = image->GetLevel(0, 0, levelSize);
    Check(bytes == data + header && levelSize == size - header);
    Check(image->width != 0 && (image->width & (image->width - 1)) == 0);
    Check(image->height != 0 && (image->height & (image->height - 1)) == 0);
    Check(image->faces == 1 && image->levels == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    CheckImage(Pelvane::ReadRawTexture16(data, uint32_t(size)), data, size, 16);
    CheckImage(Pelvane::ReadRawTexture12(data, uint32_t(size)), data, size, 12);
    return 0;
}
