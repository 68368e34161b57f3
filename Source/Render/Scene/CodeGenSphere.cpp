/*
 * Builds a sphere in two passes: a grid of shared points, then a list in which each quad copies
 * its six corners out, so that the mesh has unshared vertices. The size checks come before
 * anything is allocated, and the mesh joins the model only once it is complete. The model's meshes
 * are cleared first, so a refused call leaves none behind.
 */
#include "Render/Scene/CodeGenSphere.h"

#include "Core/Log.h"

#include <cmath>
#include <numbers>

namespace Pelvane
{

bool CodeGenSphere(SceneModel& model, float radius, uint32_t rings, uint32_t segments)
{
    model.meshes.clear();
    // One ring or segment would make the steps below divide by zero.
    if (rings < 2 || segments < 2)
    {
        PELVANE_LOG_ERROR("CodeGenSphere: %u rings and %u segments (both must be at least 2)", rings, segments);
        return false;
    }
    // Six vertices for each quad: 3 rings and 4 segments give 2 x 4 x 6 = 48.
    const uint64_t meshVertices = static_cast<uint64_t>(rings - 1) * segments * 6;
    if (meshVertices > SceneMesh::MaxVertices)
    {
        PELVANE_LOG_ERROR("CodeGenSphere: %u rings and %u segments make %llu vertices, more than 16-bit indices "
                          "reach (%u)",
                          rings, segments, static_cast<unsigned long long>(meshVertices), SceneMesh::MaxVertices);
        return false;
    }

    // The grid: point (i, j) at i x segments + j, and one spare copy of the
    // last point that no triangle uses.
    std::vector<SceneVertex> grid(static_cast<size_t>(rings) * segments + 1);
    const float ringStep = 1.0f / static_cast<float>(rings - 1);
    const float segmentStep = 1.0f / static_cast<float>(segments - 1);
    const double pi = std::numbers::pi;
    for (uint32_t i = 0; i < rings; ++i)
    {
        // Runs from 0 on the first ring to pi on the last, so the y below, sin(phi - pi/2), climbs
        // from -1 to +1.
        const double phi = static_cast<double>(i) * pi * static_cast<double>(ringStep);
        for (uint32_t j = 0; j < segments; ++j)
        {
            // Both ends of the circle are included: 5 segments stand at 0, 90, 180, 270 and 360
            // degrees, the last on top of the first.
            const double theta = static_cast<double>(j) * 2.0 * pi * static_cast<double>(segmentStep);
            const float n[3] = {static_cast<float>(std::cos(theta) * std::sin(phi)),
                                static_cast<float>(std::sin(phi - pi / 2.0)),
                                static_cast<float>(std::sin(theta) * std::sin(phi))};
            SceneVertex& v = grid[static_cast<size_t>(i) * segments + j];
            for (int c = 0; c < 3; ++c)
            {
                v.position[c] = radius * n[c];
                v.normal[c] = n[c];
            }
            // Neighbouring points alternate between 0 and 1, so a quad inside the grid spans the
            // whole texture and the next one mirrors it.
            v.uv[0] = static_cast<float>(j % 2);
            v.uv[1] = static_cast<float>(i % 2);
            for (float& channel : v.colour)
                channel = 255.0f;
        }
    }
    grid.back() = grid[grid.size() - 2];

    auto mesh = std::make_unique<SceneMesh>();
    mesh->vertices.reserve(static_cast<size_t>(meshVertices));
    const auto point = [&grid, segments](uint32_t i, uint32_t j) { return grid[static_cast<size_t>(i) * segments + j]; };
    for (uint32_t i = 0; i + 1 < rings; ++i)
    {
        for (uint32_t j = 0; j < segments; ++j)
        {
            // The last segment wraps to column 0 of the same ring; without the wrap it would read
            // the following ring's first point.
            const uint32_t next = (j + 1) % segments;
            // Both triangles share the diagonal from (i, j) to (i + 1, next) and turn the same
            // way. At each pole one of the two collapses, because the points of that ring
            // coincide.
            for (const SceneVertex& v : {point(i, j), point(i + 1, next), point(i, next), point(i, j), point(i + 1, j),
                                         point(i + 1, next)})
                mesh->vertices.push_back(v);
        }
    }
    // Called once all vertices are in place, since the orders are built for the mesh as it stands.
    mesh->BuildTriangleOrders();
    model.name = "CodeGenSphere";
    model.meshes.push_back(std::move(mesh));
    return true;
}

} // namespace Pelvane
