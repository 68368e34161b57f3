// What the renderer needs of a GPU texture: a reference-counted object with a
// GL name that it can bind, and the process-wide "current texture" that the
// draw functions and the batcher read to know whether one is bound.
//
// The texture system derives from it and supplies Upload, which creates the
// GL texture (setting glName) from wherever its pixels come from. Main thread
// only, with a current GL context.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"

#include <cstdint>

namespace Pelvane
{

class Texture : public virtual __ReferenceCounterData
{
public:
    Texture() = default;
    ~Texture() override;

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Makes this the current texture, uploads it first when it has no GL name
    // yet, then binds the name to GL_TEXTURE_2D. When there is still no name
    // nothing is bound, but the texture is current all the same.
    virtual void Bind();
    // Forgets the current texture; no GL call. The argument is not used.
    static void Unbind(int32_t unused);
    // The texture bound last, or null.
    static Texture* GetCurrent();

    // Makes the texture resident; the GL name, 0 when there is none.
    virtual uint32_t GetHandle();
    // Uploads the texture when it is not resident yet.
    virtual void Prepare();
    // The resident texture's size in pixels; false when it is not resident
    // or does not know its size.
    virtual bool GetPixelSize(uint32_t&, uint32_t&) const { return false; }

    // Non-zero: the texture needs blending.
    uint32_t transparency = 1;
    // Every pixel of the uploaded picture is opaque (alpha 255), as found
    // when it was uploaded; 0 when unknown.
    uint32_t opaquePixels = 0;
    // Non-zero: a batched draw of this texture is queued without a texture.
    uint32_t batchWithoutTexture = 0;
    // The GL texture name, 0 while not uploaded.
    uint32_t glName = 0;
    // The wrap modes the render device gave this texture while it was bound
    // (0 repeat, 1 clamp to edge), which its next upload keeps; kWrapUnset
    // takes the device's modes at upload.
    static constexpr uint8_t kWrapUnset = 0xFF;
    uint8_t wrapS = kWrapUnset;
    uint8_t wrapT = kWrapUnset;

protected:
    // Creates the GL texture and sets glName; false when it cannot.
    virtual bool Upload() = 0;
};

} // namespace Pelvane
