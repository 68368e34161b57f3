// The debug setting "drawCollision": 0 (or absent) draws nothing more, 1 the
// collision shapes as lines and wire spheres, 2 also each fruit's and bomb's
// sphere as a shaded sphere in the session's scene (see
// Game/Session/Core/CollisionDebug.h). Off in the shipped settings.
#pragma once

#include <cstdint>

namespace Pelvane
{
class KeyValueFile;
}

// Sets the collision debug level from the settings; the level set. A value
// that is not 0, 1 or 2 leaves it off (logged).
int32_t ApplyCollisionDebugSetting(const Pelvane::KeyValueFile& debugSettings);
