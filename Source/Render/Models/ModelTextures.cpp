/*
 * Model texture requests go to one process-wide lookup function, and an empty or null name is
 * answered with null before reaching it.
 */
#include "Render/Models/ModelTextures.h"

namespace Pelvane
{

namespace
{
ModelTextureLookup g_lookup = nullptr;
}

ModelTextureLookup SetModelTextureLookup(ModelTextureLookup lookup)
{
    const ModelTextureLookup before = g_lookup;
    g_lookup = lookup;
    return before;
}

SmartPtr<Texture> LookUpModelTexture(const char* fileName)
{
    if (g_lookup == nullptr || fileName == nullptr || fileName[0] == '\0')
        return nullptr;
    return g_lookup(fileName);
}

} // namespace Pelvane
