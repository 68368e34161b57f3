// The blades' hit tests of one update: 16 blades, each with its newest trail
// segment, against 35 fruit-sized spheres. The blade's own test (the
// shape test along the segment's line, then kept to the segment's length)
// against the plain shape dispatch for every pair, which answers for the
// whole line.
#include "Game/Session/GameObjectFactory.h"
#include "Game/Session/ObjectHeap.h"
#include "Game/Session/Slash.h"
#include "Render/CollisionSegment.h"
#include "Render/CollisionSphere.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int kBlades = 16;
constexpr int kTargets = 35;

// The empty overrides make the class concrete, so that the factory can create it; for the hit
// tests only its collider counts.
class Target : public GameObject
{
public:
    void Update(float) override {}
    void Draw() override {}
    void PostUpdate(float) override {}
};

// A fixed spread of points over the virtual screen (480 x 320).
float Spread(uint32_t& state, float range)
{
    // The state wraps at 32 bits by unsigned arithmetic. Its upper 24 bits fit a float exactly and
    // give a fraction from 0 to just under 1, so the result lies from -range/2 to below range/2.
    // From state 7 and range 480: 1025555898, shifted to 4006077, a fraction of about 0.2388, and
    // so about -125.4.
    state = state * 1664525u + 1013904223u;
    return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * range;
}

struct Scene
{
    std::vector<Slash*> blades;
    std::vector<GameObject*> targets;

    // Returns false at the first failure. Whatever was made by then is already in the lists, and
    // the destructor clears it away.
    bool Make()
    {
        if (!ObjectHeap::Create(ObjectHeap::kDefaultSize))
            return false;
        RegisterGameObjectKind<Slash>(kObjectSlash);
        RegisterGameObjectKind<Target>(kObjectFruit);
        // A fixed seed, with points drawn in a fixed order, gives both benchmarks the same blades
        // and targets.
        uint32_t state = 7;
        for (int i = 0; i < kBlades; ++i)
        {
            auto* blade = static_cast<Slash*>(GameObjectFactory(kObjectSlash));
            if (blade == nullptr)
                return false;
            blade->Init(0, 0, nullptr);
            // The cast is unchecked and relies on the blade's collider being a CollisionSegment
            // after Init.
            auto* segment = static_cast<Pelvane::CollisionSegment*>(blade->collider);
            segment->position = Pelvane::Vector3{Spread(state, 480.0f), Spread(state, 320.0f), 0.0f};
            segment->second = Pelvane::Vector3{segment->position.x + 12.0f, segment->position.y + 5.0f, 0.0f};
            // The squared length of the segment set above: 12 * 12 + 5 * 5 = 169, a length of 13.
            // Change the two offsets and this must change with them.
            blade->trail.hitLengthSq = 169.0f;
            blades.push_back(blade);
        }
        for (int i = 0; i < kTargets; ++i)
        {
            GameObject* target = GameObjectFactory(kObjectFruit);
            if (target == nullptr)
                return false;
            auto* sphere = new Pelvane::CollisionSphere();
            sphere->radius = 14.0f;
            sphere->position = Pelvane::Vector3{Spread(state, 480.0f), Spread(state, 320.0f), 0.0f};
            target->collider = sphere;
            targets.push_back(target);
        }
        return true;
    }

    ~Scene()
    {
        // Teardown runs against the order of Make: objects first, then their kinds, and the heap
        // last.
        for (Slash* blade : blades)
            delete blade;
        for (GameObject* target : targets)
        {
            // The sphere was attached by Make, so it is let go explicitly before its target is
            // deleted.
            target->ReleaseCollider();
            delete target;
        }
        UnregisterGameObjectKind(-1);
        ObjectHeap::Destroy();
    }
};

void BM_BladeHitTests(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make())
    {
        state.SkipWithError("the objects could not be made");
        return;
    }
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (Slash* blade : scene.blades)
            for (GameObject* target : scene.targets)
                hits += blade->HitTest(target) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    // 16 * 35 = 560 tests in each pass; divide the reported time by it for the cost of one pair.
    state.counters["pairs"] = kBlades * kTargets;
}
BENCHMARK(BM_BladeHitTests);

void BM_GenericCollidePerPair(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make())
    {
        state.SkipWithError("the objects could not be made");
        return;
    }
    int64_t hits = 0;
    Pelvane::Vector3 push{};
    for (auto _ : state)
    {
        // Hits may outnumber those of HitTest, since a sphere on the line but beyond the segment's
        // ends counts here. Compare the times, not the hits.
        for (Slash* blade : scene.blades)
            for (GameObject* target : scene.targets)
                hits += blade->collider->Collide(target->collider, &push) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["pairs"] = kBlades * kTargets;
}
BENCHMARK(BM_GenericCollidePerPair);

} // namespace
