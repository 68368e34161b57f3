/*
 * Fires the change events and counts the holders of a lazily built image, so that Load and Unload
 * run only as the count leaves and reaches zero.
 */
#include "Picture/Pixels/TextureSource.h"

namespace Pelvane
{

void TextureSource::RaiseChanged()
{
    changed.Fire();
}

void TextureSource::RaiseRegionChanged(int32_t x, int32_t y, int32_t width, uint32_t height)
{
    regionChanged.Fire(x, y, width, height);
}

void TextureSource::Describe(AsciiString& out)
{
    out = "Base TextureSource class (not overriden!)";
}

ImageData* LazyTextureSource::GetImage()
{
    if (count == 0)
    {
        image = Load();
        if (image == nullptr)
        {
            return nullptr;
        }
    }
    ++count;
    return image;
}

void LazyTextureSource::ReleaseImage(ImageData* released)
{
    // A null, an image other than the current one, or a surplus release is ignored.
    if (released == nullptr || released != image || count == 0)
    {
        return;
    }
    if (--count == 0)
    {
        image = nullptr;
        Unload(released);
    }
}

} // namespace Pelvane
