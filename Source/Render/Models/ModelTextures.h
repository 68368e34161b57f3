// How the model readers reach textures: through a lookup that the texture
// system installs (the renderer cannot include it). Without one installed,
// every lookup answers null.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

namespace Pelvane
{

using ModelTextureLookup = SmartPtr<Texture> (*)(const char* fileName);

// Returns the lookup installed before.
ModelTextureLookup SetModelTextureLookup(ModelTextureLookup lookup);
// The texture of that file name, or null (also for a null or empty name).
SmartPtr<Texture> LookUpModelTexture(const char* fileName);

} // namespace Pelvane
