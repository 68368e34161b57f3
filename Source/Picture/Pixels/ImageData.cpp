/*
 * Copies the header field by field, because image assignment is deleted; the target keeps its own
 * polygon and extraWord.
 */
#include "Picture/Pixels/ImageData.h"

namespace Pelvane
{

void ImageData::CopyHeader(const ImageData& other)
{
    format = other.format;
    textureType = other.textureType;
    width = other.width;
    height = other.height;
    faces = other.faces;
    levels = other.levels;
    for (int i = 0; i < 4; ++i)
    {
        contentRect[i] = other.contentRect[i];
    }
    apparentWidth = other.apparentWidth;
    apparentHeight = other.apparentHeight;
}

} // namespace Pelvane
