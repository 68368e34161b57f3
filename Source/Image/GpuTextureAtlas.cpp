/*
 * Ties each page's texture to its pixels: Upload makes a new Texture2D from them, while
 * DropTexture and the destructor set the page's texture to null.
 */
#include "Image/GpuTextureAtlas.h"

#include "Image/Texture2D.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"

namespace Pelvane
{

GpuAtlasPage::~GpuAtlasPage()
{
    SetTexture(nullptr);
}

void GpuAtlasPage::Upload(MemoryBlockTextureSource* pixelSource)
{
    // CreateFromSource gives null for pixels that can be neither uploaded nor converted, and the
    // page then has no texture.
    SetTexture(Texture2D::CreateFromSource(pixelSource, Texture2D::ModeScaled));
}

void GpuAtlasPage::DropTexture()
{
    SetTexture(nullptr);
}

AtlasPage* GpuTextureAtlas::NewPage()
{
    return new GpuAtlasPage(this, GetPageWidth(), GetPageHeight(), GetPadding(), GetFormatCode());
}

} // namespace Pelvane
