/*
 * Answers level requests with pointers into borrowed bytes and copies nothing, so a result lasts
 * no longer than those bytes.
 */
#include "Picture/Pixels/BorrowedImages.h"

namespace Pelvane
{

const uint8_t* TexContainerImage::GetLevel(uint32_t face, uint32_t level, uint32_t& size)
{
    size = 0;
    if (face >= faces || level >= levels)
    {
        return nullptr;
    }
    const size_t index = size_t(face) * levels + level;
    // The table is filled separately from the header, so its length is checked too.
    if (index >= entries.size())
    {
        return nullptr;
    }
    size = entries[index].size;
    return entries[index].data;
}

const uint8_t* SingleBlockImage::GetLevel(uint32_t, uint32_t, uint32_t& size)
{
    size = dataSize;
    return data;
}

} // namespace Pelvane
