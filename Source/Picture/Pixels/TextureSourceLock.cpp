/*
 * Swaps the held source and image; the local SmartPtr keeps the old source alive until its image
 * is given back.
 */
#include "Picture/Pixels/TextureSourceLock.h"

namespace Pelvane
{

void TextureSourceLock::Set(TextureSource* newSource)
{
    SmartPtr<TextureSource> oldSource = source;
    ImageData* oldImage = image;
    source = newSource;
    image = newSource != nullptr ? newSource->GetImage() : nullptr;
    if (oldImage != nullptr && oldSource)
    {
        oldSource->ReleaseImage(oldImage);
    }
}

} // namespace Pelvane
