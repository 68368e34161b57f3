// UI polygons: clipping random quads by a rotated convex clip polygon (the
// work of a child under a turned parent), and the point test with the cached
// edge planes against the same test with the planes rebuilt on every call.
#include "Core/Math/RandomGenerator.h"
#include "UI/Values/UIPolygon.h"
#include "UI/Values/UITransform.h"

#include <benchmark/benchmark.h>

#include <vector>

using KestUI::UIPolygon;
using KestUI::UIRect;
using KestUI::UITransform;
using Pelvane::RandomGenerator;
using Pelvane::Vector2;

namespace
{

constexpr size_t kCount = 1024;

float Uniform(RandomGenerator& random, float low, float high)
{
    return low + (high - low) * static_cast<float>(random.Below(1u << 20)) / static_cast<float>(1u << 20);
}

// A 400 x 300 panel turned by 30 degrees about its corner at (512, 100).
UIPolygon RotatedClip()
{
    UIPolygon clip;
    UIPolygon::SetRect(UIRect{0, 0, 400, 300}, clip);
    UITransform turn;
    UITransform::Build(turn, {512, 100, 0}, 30, {1, 1, 1});
    UITransform::TransformPolygon(turn, clip, clip);
    return clip;
}

// Quads of 10 to 300 by 10 to 200 units with their corner anywhere in the
// area given: the whole 1024 x 768 screen, or the clip's bounding box.
std::vector<UIPolygon> RandomQuads(const UIRect& area)
{
    RandomGenerator random;
    random.Seed(20);
    std::vector<UIPolygon> quads(kCount);
    for (UIPolygon& quad : quads)
    {
        const float left = Uniform(random, area.left, area.right);
        const float top = Uniform(random, area.top, area.bottom);
        UIPolygon::SetRect(UIRect{left, top, left + Uniform(random, 10, 300), top + Uniform(random, 10, 200)},
                           quad);
    }
    return quads;
}

std::vector<Vector2> RandomPointsIn(const UIRect& rect)
{
    RandomGenerator random;
    random.Seed(21);
    std::vector<Vector2> points(kCount);
    for (Vector2& point : points)
        point = Vector2{Uniform(random, rect.left, rect.right), Uniform(random, rect.top, rect.bottom)};
    return points;
}

} // namespace

// Arg 0: quads anywhere on screen (many rejected by their bounding boxes);
// arg 1: quads starting inside the clip's bounding box.
static void BM_ClipRandomQuadByRotatedPolygon(benchmark::State& state)
{
    const UIPolygon clip = RotatedClip();
    const std::vector<UIPolygon> quads =
        RandomQuads(state.range(0) == 0 ? UIRect{0, 0, 1024, 768} : clip.GetBoundingRect());
    UIPolygon out(8), scratch(8);
    size_t i = 0, kept = 0;
    for (auto _ : state)
    {
        UIPolygon::Intersect(clip, quads[i], out, scratch);
        kept += out.IsValid();
        benchmark::DoNotOptimize(out.GetVertices());
        i = (i + 1) % kCount;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ns/clip"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["kept"] = static_cast<double>(kept) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClipRandomQuadByRotatedPolygon)->Arg(0)->Arg(1);

static void BM_ContainsPointCachedEdges(benchmark::State& state)
{
    UIPolygon clip = RotatedClip();
    const std::vector<Vector2> points = RandomPointsIn(clip.GetBoundingRect());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(clip.ContainsPoint(points[i]));
        i = (i + 1) % kCount;
    }
    state.counters["ns/test"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContainsPointCachedEdges);

// The same test when nothing is cached: every call marks the vertices
// changed, so the edge planes (and bounds) are rebuilt before the test.
static void BM_ContainsPointEdgesRebuilt(benchmark::State& state)
{
    UIPolygon clip = RotatedClip();
    const std::vector<Vector2> points = RandomPointsIn(clip.GetBoundingRect());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(clip.GetMutableVertices());
        benchmark::DoNotOptimize(clip.ContainsPoint(points[i]));
        i = (i + 1) % kCount;
    }
    state.counters["ns/test"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContainsPointEdgesRebuilt);
