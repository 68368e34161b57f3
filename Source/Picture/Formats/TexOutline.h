// The outline polygon a ".tex" file carries: the convex hull of a picture's
// non-transparent pixels in texture space (0 to 1, y down), as a triangle fan.
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <cstdint>

namespace Pelvane
{

// Fills image.points and image.indices from RGBA8 pixels (bytes R, G, B, A,
// rows top to bottom) of the image's level-0 size. Pixels whose alpha is at
// most alphaThreshold count as transparent; a wholly transparent picture
// gets no polygon.
void ComputeOpaqueOutline(ImageData& image, const uint8_t* rgba, uint8_t alphaThreshold = 0);

} // namespace Pelvane
