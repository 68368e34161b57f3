// A UV sphere built in code: one mesh of plain triangles around the origin,
// rings from the pole at y = -radius to the pole at y = +radius, segments
// around the y axis (the first and last segments meet on one meridian, so
// the quads of the last one have no area).
#pragma once

#include "Render/Scene/SceneModel.h"

#include <cstdint>

namespace Pelvane
{

// Fills model (emptied first) with the sphere, named "CodeGenSphere". Rings
// and segments must be at least 2, and the mesh's (rings - 1) x segments x 6
// vertices must fit 16-bit indices: otherwise the model is left empty and
// the answer is false (logged).
bool CodeGenSphere(SceneModel& model, float radius, uint32_t rings, uint32_t segments);

} // namespace Pelvane
