// The DirectDraw Surface decoder (DXT1/3/5 and uncompressed mask layouts).
// Level sizes are derived from the format, never taken from the header's
// pitch or linear size, and checked against the bytes the file holds.
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

// One owned buffer per level holding all faces of that level.
class DdsImage : public ImageData
{
public:
    const uint8_t* GetLevel(uint32_t face, uint32_t level, uint32_t& size) override;

    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    std::vector<uint32_t> levelSizes;
};

constexpr uint32_t DdsMagic = 0x20534444;
constexpr uint32_t DdsHeaderSize = 128;

// Null for anything but a DDS file whose format the engine knows; a file
// cut short keeps the levels (or faces) completed before the cut.
ImageData* ReadDdsImage(const uint8_t* bytes, uint32_t size);

} // namespace Pelvane
