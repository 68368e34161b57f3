// Turns a picture file (PNG and whatever else the image library reads), or
// pixels made in memory, into a ".tex" container: RGBA8 pixels, one level,
// and the outline polygon of its non-transparent pixels. Used by the texwrite
// and gamedata tools and the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace Pelvane
{

// Appends the container to out; false (logged) when the picture cannot be read.
bool BuildTexFromPicture(const uint8_t* bytes, uint32_t size, std::vector<uint8_t>& out);

// The same from RGBA8 pixels (bytes R, G, B, A, rows top to bottom) of the
// given sides; false (logged) when a side is 0 or above MaxPictureSide.
bool BuildTexFromRGBA8(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& out);

} // namespace Pelvane
