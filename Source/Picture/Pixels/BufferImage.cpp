/*
 * Computes where each face of each level lies in one block, allocates it, and hands out pointers
 * into it. The level getters combine the tables made by Layout with the current header, so faces
 * and levels must not change after Layout.
 */
#include "Picture/Pixels/BufferImage.h"

#include "Core/Log.h"

#include <new>

namespace Pelvane
{

bool BufferImage::Layout()
{
    const uint64_t bytesPerPixel = format.GetBitsPerPixel() / 8;
    levelSizes.assign(levels, 0);
    offsets.assign(size_t(levels) * faces, 0);
    uint64_t total = 0;
    for (uint32_t l = 0; l < levels; ++l)
    {
        const uint64_t levelSize = uint64_t(GetLevelHeight(l)) * (GetLevelWidth(l) * bytesPerPixel);
        if (levelSize > 0xFFFFFFFFu)
        {
            return false;
        }
        levelSizes[l] = uint32_t(levelSize);
        for (uint32_t f = 0; f < faces; ++f)
        {
            // For a 4 x 4 picture of 4 bytes per pixel, 2 faces and 2 levels, the offsets are 0,
            // 64, 128 and 144, and the total is 160. An offset cut to 32 bits here does no harm,
            // since the check of the total then refuses the layout.
            offsets[size_t(l) * faces + f] = uint32_t(total);
            total += levelSize;
        }
    }
    // The total is zero with no faces, no levels or fewer than 8 bits per pixel.
    if (total == 0 || total > 0xFFFFFFFFu)
    {
        return false;
    }
    block.reset(new (std::nothrow) uint8_t[total]);
    if (!block)
    {
        PELVANE_LOG_ERROR("BufferImage: no memory for %llu bytes", (unsigned long long)total);
        return false;
    }
    return true;
}

const uint8_t* BufferImage::GetLevel(uint32_t face, uint32_t level, uint32_t& size)
{
    return GetWritableLevel(face, level, size);
}

uint8_t* BufferImage::GetWritableLevel(uint32_t face, uint32_t level, uint32_t& size)
{
    size = 0;
    if (!block || face >= faces || level >= levels)
    {
        return nullptr;
    }
    size = levelSizes[level];
    return block.get() + offsets[size_t(level) * faces + face];
}

} // namespace Pelvane
