// Filling polygon outlines: the polygon component's ear clipping against the
// GLU tessellator on the same outlines, a convex ring and a star whose inner
// corners are reflex, of 64 and 256 corners. Both produce independent
// triangles as indices into the outline (GLU's edge-flag callback keeps it
// from emitting fans and strips).
#include "Render/Models/MeshVertex.h"
#include "UI/Components/Visual/EarClipping.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

using KestUI::EarClippingScratch;
using KestUI::OutlineTriangle;
using Pelvane::MeshVertex;

namespace
{

// The values travel as the second benchmark argument, so the underlying type is int64_t, which is
// what state.range returns and MakeOutline takes.
enum Shape : int64_t
{
    Ring = 0,
    Star = 1,
};

// n corners around (200, 200); a star alternates radii 180 and 80.
std::vector<MeshVertex> MakeOutline(int64_t n, int64_t shape)
{
    std::vector<MeshVertex> outline(static_cast<size_t>(n), MeshVertex{});
    for (int64_t i = 0; i < n; ++i)
    {
        // Dividing by n rather than n - 1 stops one step short of the full turn, so the first
        // corner is not repeated at the end. For n = 64, i = 16 gives a quarter turn, and the
        // ring's corner lands at (200, 380).
        const double angle = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        // Odd corners are the star's inner ones. The count has to be even for the radii to keep
        // alternating where the last corner meets the first, as 64 and 256 do.
        const double radius = shape == Star && (i % 2) == 1 ? 80.0 : 180.0;
        outline[static_cast<size_t>(i)].position[0] = static_cast<float>(200.0 + radius * std::cos(angle));
        outline[static_cast<size_t>(i)].position[1] = static_cast<float>(200.0 + radius * std::sin(angle));
    }
    return outline;
}

void EarClipping(benchmark::State& state)
{
    const std::vector<MeshVertex> outline = MakeOutline(state.range(0), state.range(1));
    const auto n = static_cast<uint32_t>(outline.size());
    std::vector<OutlineTriangle> triangles;
    // A filled outline needs n - 2 triangles, so this capacity keeps the vector from growing
    // inside the timed loop.
    triangles.reserve(n);
    EarClippingScratch scratch;
    for (auto _ : state)
    {
        triangles.clear();
        KestUI::EarClipOutline(outline.data(), n, triangles, scratch);
        benchmark::DoNotOptimize(triangles.data());
    }
    // Checks what the last pass left: 62 triangles for 64 corners, 254 for 256.
    if (triangles.size() != n - 2)
        state.SkipWithError("ear clipping did not give n - 2 triangles");
    state.counters["triangles"] = static_cast<double>(triangles.size());
}

// What the GLU callbacks fill.
struct GluOutput
{
    std::vector<uint32_t> indices;
};

void GLAPIENTRY GluVertex(void* vertex, void* data)
{
    // The vertex pointer is no address but the corner's index, cast to a pointer when it was
    // passed to gluTessVertex. The data pointer is the GluOutput given to gluTessBeginPolygon.
    static_cast<GluOutput*>(data)->indices.push_back(
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vertex)));
}

// The primitive type can be ignored because only separate triangles arrive, so each three indices
// in a row form one.
void GLAPIENTRY GluBegin(GLenum, void*) {}
void GLAPIENTRY GluEnd(void*) {}
void GLAPIENTRY GluEdgeFlag(GLboolean, void*) {}

void GluTessellator(benchmark::State& state)
{
    const std::vector<MeshVertex> outline = MakeOutline(state.range(0), state.range(1));
    // GLU takes three doubles per vertex and expects them to stay in place until the polygon ends,
    // so the float positions are converted once, before timing.
    std::vector<GLdouble> coordinates(outline.size() * 3);
    for (size_t i = 0; i < outline.size(); ++i)
    {
        coordinates[i * 3] = outline[i].position[0];
        coordinates[i * 3 + 1] = outline[i].position[1];
        coordinates[i * 3 + 2] = 0.0;
    }
    GLUtesselator* tess = gluNewTess();
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&GluVertex));
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&GluBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&GluEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&GluEdgeFlag));
    // With the normal given, GLU does not have to work out the outline's plane itself; every z is
    // 0.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    GluOutput output;
    output.indices.reserve(outline.size() * 3);
    for (auto _ : state)
    {
        output.indices.clear();
        // No combine callback is registered, so the outline must not cross itself: GLU could not
        // add a vertex at the crossing.
        gluTessBeginPolygon(tess, &output);
        gluTessBeginContour(tess);
        for (size_t i = 0; i < outline.size(); ++i)
            gluTessVertex(tess, &coordinates[i * 3], reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
        benchmark::DoNotOptimize(output.indices.data());
    }
    gluDeleteTess(tess);
    // Three indices per triangle: 64 corners must give 62 * 3 = 186.
    if (output.indices.size() != (outline.size() - 2) * 3)
        state.SkipWithError("the tessellator did not give n - 2 triangles");
    state.counters["triangles"] = static_cast<double>(output.indices.size() / 3);
}

} // namespace

BENCHMARK(EarClipping)->ArgsProduct({{64, 256}, {Ring, Star}})->ArgNames({"corners", "star"});
BENCHMARK(GluTessellator)->ArgsProduct({{64, 256}, {Ring, Star}})->ArgNames({"corners", "star"});
