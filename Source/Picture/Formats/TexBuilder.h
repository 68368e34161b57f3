// Turns a picture file (PNG and whatever else the image library reads), or
// pixels made in memory, into a ".tex" container: RGBA8 pixels, one level,
// and the outline polygon of its non-transparent pixels. Used by the texwrite
// and gamedata tools and the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace Pelvane
{

class ImageData;

// Appends the container to out; false (logged) when the picture cannot be read.
bool BuildTexFromPicture(const uint8_t* bytes, uint32_t size, std::vector<uint8_t>& out);

// The same from RGBA8 pixels (bytes R, G, B, A, rows top to bottom) of the
// given sides; false (logged) when a side is 0 or above MaxPictureSide.
bool BuildTexFromRGBA8(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& out);

// A picture made in memory (a rendered vector image, BGRA8) as a ".tex"
// container in the layout the texture upload takes as it stands, RGBA8, so
// that loading it converts nothing; no outline is added. False (logged) when
// the picture's layout cannot be converted.
bool BuildTexInUploadLayout(ImageData& picture, std::vector<uint8_t>& out);

} // namespace Pelvane
