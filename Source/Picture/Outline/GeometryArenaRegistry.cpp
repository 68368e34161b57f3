/*
 * Looks arenas up by key id, building one on a miss; the map owns them, and the destructor frees
 * them through Clear.
 */
#include "Picture/Outline/GeometryArenaRegistry.h"

#include "Picture/Outline/GeometryArena.h"
#include "Picture/Outline/TexturePolygon.h"

namespace Pelvane
{

GeometryArenaRegistry& GeometryArenaRegistry::GetInstance()
{
    static GeometryArenaRegistry instance;
    return instance;
}

GeometryArenaRegistry::~GeometryArenaRegistry()
{
    Clear();
}

GeometryArena* GeometryArenaRegistry::GetArena(const TexturePolygon& key)
{
    const uint32_t id = key.GetKeyId();
    auto found = arenas.find(id);
    if (found != arenas.end())
    {
        // A hit ignores the key's current points; nothing is rebuilt.
        return found->second;
    }
    GeometryArena* arena = new GeometryArena(key);
    arenas.emplace(id, arena);
    return arena;
}

void GeometryArenaRegistry::Clear()
{
    // The map holds plain pointers, so clearing it alone would free no arena.
    for (auto& entry : arenas)
    {
        delete entry.second;
    }
    arenas.clear();
}

} // namespace Pelvane
