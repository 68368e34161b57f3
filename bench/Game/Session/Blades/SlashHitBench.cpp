// The blades' hit tests of one update: 16 blades, each with its newest trail
// segment, against 35 fruit-sized spheres. The blade's own test (a distance
// reject, then the shape test along the segment's line, then kept to the
// segment's reach) against the plain shape dispatch for every pair, which
// answers for the whole line and so hits more often. Both are timed in the
// same run: "ratio" is the dispatch's time over the blade's; "hits" counts
// what each answered yes to in one update.
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Render/Collision/CollisionSegment.h"
#include "Render/Collision/CollisionSphere.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace
{

constexpr int kBlades = 16;
constexpr int kTargets = 35;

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
    state = state * 1664525u + 1013904223u;
    return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * range;
}

struct Scene
{
    std::vector<Slash*> blades;
    std::vector<GameObject*> targets;

    bool Make()
    {
        if (!ObjectHeap::Create(ObjectHeap::kDefaultSize))
            return false;
        RegisterGameObjectKind<Slash>(kObjectSlash);
        RegisterGameObjectKind<Target>(kObjectFruit);
        uint32_t state = 7;
        for (int i = 0; i < kBlades; ++i)
        {
            auto* blade = static_cast<Slash*>(GameObjectFactory(kObjectSlash));
            if (blade == nullptr)
                return false;
            blade->Init(0, 0, nullptr);
            auto* segment = static_cast<Pelvane::CollisionSegment*>(blade->collider);
            segment->position = Pelvane::Vector3{Spread(state, 480.0f), Spread(state, 320.0f), 0.0f};
            segment->second = Pelvane::Vector3{segment->position.x + 12.0f, segment->position.y + 5.0f, 0.0f};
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
        for (Slash* blade : blades)
            delete blade;
        for (GameObject* target : targets)
        {
            target->ReleaseCollider();
            delete target;
        }
        UnregisterGameObjectKind(-1);
        ObjectHeap::Destroy();
    }
};

// One update's pairs through test, in nanoseconds; the hits are added up.
template <typename Test>
double TimeUpdate(const Scene& scene, Test test, int64_t& hits)
{
    const auto start = std::chrono::steady_clock::now();
    for (Slash* blade : scene.blades)
        for (GameObject* target : scene.targets)
            hits += test(blade, target) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_BladeHitTestsAgainstGenericCollide(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make())
    {
        state.SkipWithError("the objects could not be made");
        return;
    }
    int64_t bladeHits = 0;
    int64_t lineHits = 0;
    double blade = 0.0;
    double generic = 0.0;
    Pelvane::Vector3 push{};
    for (auto _ : state)
    {
        blade += TimeUpdate(scene, [](Slash* b, GameObject* t) { return b->HitTest(t); }, bladeHits);
        generic += TimeUpdate(
            scene, [&push](Slash* b, GameObject* t) { return b->collider->Collide(t->collider, &push); }, lineHits);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pairs"] = kBlades * kTargets;
    state.counters["blade_ns"] = blade / n;
    state.counters["collide_ns"] = generic / n;
    state.counters["ratio"] = generic / blade;
    state.counters["blade_hits"] = static_cast<double>(bladeHits) / n;
    state.counters["line_hits"] = static_cast<double>(lineHits) / n;
}
BENCHMARK(BM_BladeHitTestsAgainstGenericCollide);

} // namespace
