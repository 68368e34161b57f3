// A list of independent triangles drawn in as few runs as possible.
//
// Shapes are appended as triangles into one vertex list; each append opens a
// run (first vertex, vertex count, texture, blend mode) that merges into the
// previous run when both use the same texture object and blend mode, so
// pieces that share a texture draw with one call. The nine-patch window and
// the triangle-list component build their geometry here once per change and
// draw it every frame.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshVertex.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

class TriangleBatchList
{
public:
    struct Run
    {
        uint32_t firstVertex = 0;
        uint32_t vertexCount = 0;
        Pelvane::SmartPtr<Pelvane::Texture> texture;
        uint32_t blendMode = 0;
    };

    TriangleBatchList() = default;
    ~TriangleBatchList() = default;

    TriangleBatchList(const TriangleBatchList&) = delete;
    TriangleBatchList& operator=(const TriangleBatchList&) = delete;

    // Releases every run's texture and empties runs and vertices.
    void Clear();
    bool IsEmpty() const { return runs.empty(); }

    // Appends the fan (v0, v1, v2, ..., vn) as the triangles (v0, v1, v2),
    // (v0, v2, v3), ..., (v0, vn-1, vn). Fewer than 3 vertices add nothing.
    void AddTriangleFan(const Pelvane::MeshVertex* fan, size_t count,
                        const Pelvane::SmartPtr<Pelvane::Texture>& texture, uint32_t blendMode);
    void AddTriangleFan(const std::vector<Pelvane::MeshVertex>& fan, const Pelvane::SmartPtr<Pelvane::Texture>& texture,
                        uint32_t blendMode)
    {
        AddTriangleFan(fan.data(), fan.size(), texture, blendMode);
    }
    // Appends triangleCount triangles, three vertices each, as they are.
    void AddTriangles(const Pelvane::MeshVertex* triangles, size_t triangleCount,
                      const Pelvane::SmartPtr<Pelvane::Texture>& texture, uint32_t blendMode);

    // Queues each run with the 2-D batcher as a triangle list, or draws it at
    // once when no batch is open. The blend mode is the batcher's flag: 1
    // blended, 0 blended when the texture has alpha, 2 opaque.
    void Draw() const;

    const std::vector<Run>& GetRuns() const { return runs; }
    const std::vector<Pelvane::MeshVertex>& GetVertices() const { return vertices; }

private:
    void OpenRun();
    // Ends the open run: a new run, or the last one grown when it has the
    // same texture object and blend mode.
    void CloseRun(const Pelvane::SmartPtr<Pelvane::Texture>& texture, uint32_t blendMode);

    std::vector<Run> runs;
    std::vector<Pelvane::MeshVertex> vertices;
    uint32_t runStart = 0;
    bool runOpen = false;
};

} // namespace KestUI
