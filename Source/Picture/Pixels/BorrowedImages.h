// The image classes that only point into bytes somebody else keeps alive:
// the ".tex" decoder's and the raw decoders' input (kept by the loader until
// the image is released) and a memory-block source's block.
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <vector>

namespace Pelvane
{

// A ".tex" container's levels: one (pointer, size) per (face, level), entry
// face x levels + level.
class TexContainerImage : public ImageData
{
public:
    const uint8_t* GetLevel(uint32_t face, uint32_t level, uint32_t& size) override;

    struct Entry
    {
        const uint8_t* data;
        uint32_t size;
    };
    std::vector<Entry> entries;
};

// One block handed out for every face and level (raw files, memory blocks).
class SingleBlockImage : public ImageData
{
public:
    const uint8_t* GetLevel(uint32_t face, uint32_t level, uint32_t& size) override;

    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
};

// A raw file's pixels after its short header.
class RawImage : public SingleBlockImage
{
};

// The image of a MemoryBlockTextureSource.
class MemoryBlockImage : public SingleBlockImage
{
};

} // namespace Pelvane
