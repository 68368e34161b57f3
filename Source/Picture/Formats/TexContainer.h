// The engine's own ".tex" container: one reader/writer pair.
//
// Layout (little-endian, no byte-order marker): magic 'T','E','X',1; the
// 12-byte pixel format with the packing byte in its stored order; texture
// type; width, height, faces, levels (u16); apparent size; extra word; the
// point list (count, then x, y floats); the index list (count, then u16s);
// one u32 byte size per (face, level), entry face x levels + level; the
// level data in the same order.
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

constexpr uint32_t TexContainerMagic = 0x01584554;
constexpr uint32_t TexContainerHeaderSize = 44;

// Decodes a ".tex" container. The image points into the bytes, which must
// outlive it. Null (with a logged reason, unless the magic differs) when the
// bytes are not a whole, consistent container: every list must be complete,
// every level exactly the size its sides and format give.
ImageData* ReadTexContainer(const uint8_t* bytes, uint32_t size);

// Appends the container of every face and level of the image to out.
// False when a level is missing or not the size its sides and format give.
bool WriteTexContainer(ImageData& image, std::vector<uint8_t>& out);

// The packing byte between its stored order (bits 0-3 word size - 1, 4-6
// unit size - 1, 7 the flag) and the in-memory order of PixelFormat.
uint8_t PackingFromStored(uint8_t stored);
uint8_t PackingToStored(uint8_t packing);

} // namespace Pelvane
