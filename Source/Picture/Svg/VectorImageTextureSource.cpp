/*
 * Renders a vector document to pixels on each request and hands images back to that document for
 * release, or deletes them directly when there is none.
 */
#include "Picture/Svg/VectorImageTextureSource.h"

namespace Pelvane
{

VectorImageTextureSource::VectorImageTextureSource(const SmartPtr<SvgDocument>& document, const SvgRenderOptions& options)
    : document(document), options(options)
{
}

VectorImageTextureSource::~VectorImageTextureSource()
{
    document = nullptr;
}

ImageData* VectorImageTextureSource::GetImage()
{
    return document ? document->Render(options) : nullptr;
}

void VectorImageTextureSource::ReleaseImage(ImageData* image)
{
    if (document)
        document->ReleaseImage(image);
    else
        delete image;
}

void VectorImageTextureSource::SetOptions(const SvgRenderOptions& newOptions)
{
    options = newOptions;
    // Raised after the store, so a listener that fetches at once gets the new options.
    RaiseChanged();
}

} // namespace Pelvane
