/*
 * Prepares a mesh's eight triangle orders ahead of drawing, so that a draw only has to pick one.
 * Sorting and picking share one numbering: order k is sorted along CubeCorner[k], and the octant
 * function returns the k whose corner has the signs of the given direction. Changing the bits in
 * one place means changing them in the other.
 */
#include "Render/Scene/SceneModel.h"

#include "Core/Log.h"

#include <algorithm>
#include <numeric>

namespace Pelvane
{

uint32_t SceneOctantFor(const Vector3& direction)
{
    // Direction (-1, 0, -2) gives 4 + 0 + 1 = 5, and CubeCorner[5] is (-1, 1, -1).
    return (direction.x < 0.0f ? 4u : 0u) | (direction.y < 0.0f ? 2u : 0u) | (direction.z < 0.0f ? 1u : 0u);
}

bool SceneMesh::BuildTriangleOrders()
{
    const size_t vertexCount = vertices.size();
    if (orders[0].empty())
    {
        if (vertexCount > MaxVertices)
        {
            PELVANE_LOG_ERROR("Scene mesh '%s': %zu vertices are more than 16-bit indices reach (%u)", name.CStr(),
                              vertexCount, MaxVertices);
            for (auto& order : orders)
                order.clear();
            faceCentres.clear();
            return false;
        }
        // Seven vertices make two triangles, (0, 1, 2) and (3, 4, 5); the one left over is in
        // none.
        std::vector<SceneTriangle> plain(vertexCount / 3);
        for (size_t t = 0; t < plain.size(); ++t)
        {
            for (int corner = 0; corner < 3; ++corner)
                plain[t].index[corner] = static_cast<uint16_t>(t * 3 + static_cast<size_t>(corner));
        }
        for (auto& order : orders)
            order = plain;
    }

    // A copy, because the sorting loop overwrites orders[0] first while the other seven still read
    // the triangles in their entry sequence.
    const std::vector<SceneTriangle> first = orders[0];
    faceCentres.assign(first.size(), Vector3{0.0f, 0.0f, 0.0f});
    for (size_t t = 0; t < first.size(); ++t)
    {
        Vector3 sum{0.0f, 0.0f, 0.0f};
        for (uint16_t index : first[t].index)
        {
            // An index past the vertices adds nothing; the drawing refuses
            // such a mesh.
            if (index >= vertexCount)
                continue;
            const float* p = vertices[index].position;
            sum = Vector3{sum.x + p[0], sum.y + p[1], sum.z + p[2]};
        }
        faceCentres[t] = Vector3{sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f};
    }

    std::vector<uint32_t> sequence(first.size());
    std::vector<float> distance(first.size());
    for (uint32_t k = 0; k < OrderCount; ++k)
    {
        const Vector3& d = CubeCorner[k];
        for (size_t t = 0; t < first.size(); ++t)
            distance[t] = faceCentres[t].x * d.x + faceCentres[t].y * d.y + faceCentres[t].z * d.z;
        std::iota(sequence.begin(), sequence.end(), 0u);
        // Farthest along the corner comes first: distances 1, 5, 3 give the sequence 1, 2, 0.
        // Triangles at equal distances may fall either way.
        std::sort(sequence.begin(), sequence.end(),
                  [&distance](uint32_t a, uint32_t b) { return distance[a] > distance[b]; });
        std::vector<SceneTriangle>& order = orders[k];
        order.resize(first.size());
        for (size_t i = 0; i < sequence.size(); ++i)
            order[i] = first[sequence[i]];
    }
    return true;
}

} // namespace Pelvane
