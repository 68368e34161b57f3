// The shared handle of one vector image and its rendering into a 32-bit
// picture (bytes B, G, R, A, rows top first). The blend starts from
// transparent black and moves colour towards the paint by its alpha, which
// leaves colour multiplied by alpha: a 50 % white gives (126, 126, 126, 127).
//
// Rules: held through SmartPtr; every image from Render goes back through
// ReleaseImage. Rendering does not change the tree, and the same document
// rendered twice with the same options gives identical pixels.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"
#include "Picture/Pixels/ImageData.h"
#include "Picture/Svg/SvgElement.h"

#include <cstdint>
#include <memory>

namespace Pelvane
{

// The render request. The placement is an affine matrix in normalised image
// units: the identity stretches the document's viewport (see
// SvgRootElement::GetViewport) over the whole image.
struct SvgRenderOptions
{
    int32_t width = 0;
    int32_t height = 0;
    uint32_t reserved = 0;
    float placement[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};

// The largest side Render makes; a request outside 1 to this gives no image.
constexpr int32_t SvgMaxImageSide = 8192;

// The picture Render returns: one level, one face, one pixel block.
class SvgImage : public ImageData
{
public:
    SvgImage(uint16_t width, uint16_t height);

    const uint8_t* GetLevel(uint32_t face, uint32_t level, uint32_t& size) override;
    uint8_t* GetPixels() { return pixels.get(); }
    uint32_t GetByteSize() const { return byteSize; }

private:
    std::unique_ptr<uint8_t[]> pixels;
    uint32_t byteSize = 0;
};

class SvgDocument : public virtual __ReferenceCounterData
{
public:
    SvgDocument() = default;
    ~SvgDocument() override;

    // A rect replaces the document's viewport when rendering; null goes back
    // to it.
    virtual void SetBoundsOverride(const SvgBox* bounds);
    // A new image; null (and a log line) when a side is outside 1 to
    // SvgMaxImageSide. A viewport of zero width or height gives a transparent
    // image.
    virtual SvgImage* Render(const SvgRenderOptions& options);
    virtual void ReleaseImage(ImageData* image);

    void SetRoot(SvgRootElement* element, bool owns);
    SvgRootElement* GetRoot() const { return root; }

    bool hasBoundsOverride = false;
    SvgBox boundsOverride;

private:
    SvgRootElement* root = nullptr;
    bool ownsRoot = false;
};

} // namespace Pelvane
