// BuildTexFromPicture, in a file of its own: it alone of the container
// builders needs the image library, which a program that only writes
// pictures made in memory (svgraster, run for every piece of art) then
// neither links nor loads.
#include "Picture/Formats/TexBuilder.h"

#include "Core/Log.h"
#include "Picture/Formats/FreeImageReader.h"
#include "Picture/Formats/TexContainer.h"
#include "Picture/Formats/TexOutline.h"
#include "Picture/Pixels/PixelFormatConverter.h"

#include <memory>

namespace Pelvane
{

bool BuildTexFromPicture(const uint8_t* bytes, uint32_t size, std::vector<uint8_t>& out)
{
    std::unique_ptr<ImageData> picture(ReadImageWithFreeImage(bytes, size));
    if (!picture)
    {
        PELVANE_LOG_ERROR("texwrite: not a picture the image library reads");
        return false;
    }
    ImageData* rgba = picture.get();
    std::unique_ptr<ImageData> converted;
    if (!(picture->format == PixelFormatRGBA8))
    {
        converted.reset(ConvertPixelFormat(*picture, PixelFormatRGBA8));
        if (!converted)
        {
            PELVANE_LOG_ERROR("texwrite: cannot convert the picture to RGBA8");
            return false;
        }
        rgba = converted.get();
    }
    uint32_t levelSize = 0;
    const uint8_t* pixels = rgba->GetLevel(0, 0, levelSize);
    if (pixels == nullptr || levelSize != uint32_t(rgba->width) * rgba->height * 4)
    {
        return false;
    }
    ComputeOpaqueOutline(*rgba, pixels);
    return WriteTexContainer(*rgba, out);
}

} // namespace Pelvane
