// An image that owns one block holding every (face, level) entry back to
// back: all faces of level 0 first, then all faces of level 1, and so on.
// Made by the layer scaler; set the header, then call Layout.
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <memory>
#include <vector>

namespace Pelvane
{

class BufferImage : public ImageData
{
public:
    // Sizes and allocates the block from the header (uncompressed formats:
    // bytes per pixel = bits per pixel / 8). False when the header describes
    // no bytes or the block could not be had.
    bool Layout();

    const uint8_t* GetLevel(uint32_t face, uint32_t level, uint32_t& size) override;
    uint8_t* GetWritableLevel(uint32_t face, uint32_t level, uint32_t& size);

    uint32_t GetOffset(uint32_t face, uint32_t level) const { return offsets[size_t(level) * faces + face]; }

private:
    std::unique_ptr<uint8_t[]> block;
    std::vector<uint32_t> levelSizes;
    std::vector<uint32_t> offsets; // level x faces + face
};

} // namespace Pelvane
