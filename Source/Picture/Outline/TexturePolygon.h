// The outline polygon a texture may carry: points in texture space and
// triangle indices over them, so that sprites cut from the texture can be
// drawn as a tight mesh. Every texture is one; the geometry arena registry
// keys its meshes by GetKeyId, so two textures that answer the same id share
// one mesh.
#pragma once

#include "Core/Math/Vector2.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class TexturePolygon
{
public:
    virtual ~TexturePolygon() = default;

    // The id the polygon's mesh is registered under.
    virtual uint32_t GetKeyId() const = 0;

    std::vector<Vector2> points;
    std::vector<uint16_t> indices;
    // The word that accompanies the polygon in the texture file.
    uint32_t value = 0;
};

} // namespace Pelvane
