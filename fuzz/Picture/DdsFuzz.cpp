// DDS files from disk: the reader derives every level's size from the
// format (never from the header's pitch), copies only what the file holds,
// and the image it makes can be converted to RGBA without reading outside
// its own buffers.
#include "Picture/Formats/DdsReader.h"
#include "Picture/Pixels/PixelFormatConverter.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    if (size > 0xFFFFFFFFu)
        return 0;
    std::unique_ptr<ImageData> image(ReadDdsImage(data, uint32_t(size)));
    if (!image)
        return 0;
    uint64_t total = 0;
    for (uint32_t level = 0; level < image->levels; ++level)
    {
        uint32_t levelSize = 0;
        Check(image->GetLevel(0, level, levelSize) != nullptr);
        Check(levelSize == image->format.GetLevelByteSize(image->GetLevelWidth(level), image->GetLevelHeight(level)));
        total += levelSize;
    }
    Check(total + DdsHeaderSize <= size);
    // Small pictures go through the converter as an upload would.
    if (uint64_t(image->width) * image->height <= 256 * 256)
    {
        std::unique_ptr<ImageData> converted(ConvertPixelFormat(*image, PixelFormatRGBA8));
    }
    return 0;
}
