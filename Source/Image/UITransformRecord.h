// The transform record a UI component keeps for what it draws: its world
// matrix (3 x 4, row vectors, translation in the last row) followed by the
// UI's view-projection matrix. The world's y-scale element (row 1, column 1)
// is negative when the UI's y axis is flipped.
#pragma once

#include "Core/Math/Matrix34.h"
#include "Core/Math/Matrix4.h"

namespace Pelvane
{

struct UITransformRecord
{
    Matrix34 world;
    Matrix4 viewProjection;
};

} // namespace Pelvane
