// ".tex" containers come from disk and may be damaged or hostile: the reader
// must stay inside the bytes, allocate only what the bytes can hold, and
// every level it hands out must be the size its sides and format give and
// lie inside the input. What it reads must write back to the same bytes.
#include "Picture/Formats/TexContainer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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
    std::unique_ptr<ImageData> image(ReadTexContainer(data, uint32_t(size)));
    if (!image)
        return 0;
    uint64_t total = 0;
    for (uint32_t face = 0; face < image->faces; ++face)
    {
        for (uint32_t level = 0; level < image->levels; ++level)
        {
            uint32_t levelSize = 0;
            const uint8_t* bytes = image->GetLevel(face, level, levelSize);
            Check(bytes != nullptr && bytes >= data && bytes + levelSize <= data + size);
            Check(levelSize == image->format.GetLevelByteSize(image->GetLevelWidth(level), image->GetLevelHeight(level)));
            total += levelSize;
        }
    }
    Check(total <= size);
    std::vector<uint8_t> again;
    Check(WriteTexContainer(*image, again));
    Check(again.size() <= size && std::equal(again.begin(), again.end(), data));
    return 0;
}
