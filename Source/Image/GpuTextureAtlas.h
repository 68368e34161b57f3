// A texture atlas whose pages become textures: each page uploads its pixels
// when the atlas uploads its changed pages, and the renderer reads the page
// texture at draw time through TextureAtlasPage. The packing, the lookup and
// the atlas files are TextureAtlas's; this adds only the GPU side.
#pragma once

#include "Picture/Atlas/TextureAtlas.h"
#include "Render/Device/TextureAtlasPage.h"

namespace Pelvane
{

// An atlas page that owns the texture made from its pixels.
class GpuAtlasPage : public AtlasPage, public TextureAtlasPage
{
public:
    using AtlasPage::AtlasPage;
    ~GpuAtlasPage() override;

protected:
    void Upload(MemoryBlockTextureSource* pixelSource) override;
    void DropTexture() override;
};

class GpuTextureAtlas : public TextureAtlas
{
public:
    using TextureAtlas::TextureAtlas;

    // The page of one of this atlas's nodes as the renderer sees it; every
    // page of a GPU atlas is a GpuAtlasPage.
    static GpuAtlasPage* GetGpuPage(AtlasPage* page) { return static_cast<GpuAtlasPage*>(page); }

protected:
    AtlasPage* NewPage() override;
};

} // namespace Pelvane
