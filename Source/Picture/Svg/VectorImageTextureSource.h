// A texture source whose pixels are a vector image rendered at a requested
// size and placement. Every GetImage renders anew; SetOptions announces the
// change so that a texture made from the source reloads its pixels.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Picture/Pixels/TextureSource.h"
#include "Picture/Svg/SvgDocument.h"

namespace Pelvane
{

class VectorImageTextureSource : public TextureSource
{
public:
    VectorImageTextureSource(const SmartPtr<SvgDocument>& document, const SvgRenderOptions& options);
    ~VectorImageTextureSource() override;

    // Null when the document renders nothing at these options (a side
    // outside 1 to SvgMaxImageSide).
    ImageData* GetImage() override;
    void ReleaseImage(ImageData* image) override;
    uint32_t GetNameHash() override { return 0; }
    void Describe(AsciiString& out) override { out = "Vector image"; }

    void SetOptions(const SvgRenderOptions& options);
    const SvgRenderOptions& GetOptions() const { return options; }
    const SmartPtr<SvgDocument>& GetDocument() const { return document; }

private:
    SmartPtr<SvgDocument> document;
    SvgRenderOptions options;
};

} // namespace Pelvane
