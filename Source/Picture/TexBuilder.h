// Turns a picture file (PNG and whatever else the image library reads) into
// a ".tex" container: RGBA8 pixels, one level, and the outline polygon of
// its non-transparent pixels. Used by the texwrite tool and the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace Pelvane
{

// Appends the container to out; false (logged) when the picture cannot be read.
bool BuildTexFromPicture(const uint8_t* bytes, uint32_t size, std::vector<uint8_t>& out);

} // namespace Pelvane
