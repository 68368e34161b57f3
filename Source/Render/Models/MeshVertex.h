// The 48-byte vertex of the immediate draws and the 2-D batcher: position,
// normal, colour as floats from 0 to 255 (not 0 to 1) and texture
// coordinates, twelve floats with no padding. A plain value.
#pragma once

#include <cstddef>

namespace Pelvane
{

struct MeshVertex
{
    float position[3];
    float normal[3];
    float colour[4];
    float uv[2];
};

static_assert(sizeof(MeshVertex) == 48);
static_assert(offsetof(MeshVertex, colour) == 24);
static_assert(offsetof(MeshVertex, uv) == 40);

} // namespace Pelvane
