// The process-wide map from a texture polygon's key id to its geometry arena.
// An arena is made the first time a texture's polygon is asked for and lives
// until Clear (the texture cache's shutdown) or exit, so a texture reloaded
// under the same name finds its arena again. Main thread only.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>

namespace Pelvane
{

class GeometryArena;
class TexturePolygon;

class GeometryArenaRegistry
{
public:
    static GeometryArenaRegistry& GetInstance();

    GeometryArenaRegistry() = default;
    ~GeometryArenaRegistry();

    GeometryArenaRegistry(const GeometryArenaRegistry&) = delete;
    GeometryArenaRegistry& operator=(const GeometryArenaRegistry&) = delete;

    // The arena of the key's id, made from the key's polygon on a miss.
    GeometryArena* GetArena(const TexturePolygon& key);
    // Deletes every arena.
    void Clear();

    size_t GetCount() const { return arenas.size(); }

private:
    std::map<uint32_t, GeometryArena*> arenas;
};

} // namespace Pelvane
