// One page of a texture atlas as the renderer sees it: something whose
// texture is looked up as late as possible, at the moment of drawing, so
// that the atlas may replace it between queueing and flushing.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

namespace Pelvane
{

class TextureAtlasPage
{
public:
    virtual ~TextureAtlasPage() = default;

    // The page's texture; may be null.
    virtual SmartPtr<Texture> GetTexture() const { return texture; }
    void SetTexture(const SmartPtr<Texture>& value) { texture = value; }

private:
    SmartPtr<Texture> texture;
};

} // namespace Pelvane
