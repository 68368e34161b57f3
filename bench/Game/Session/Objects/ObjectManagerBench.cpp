// A frame of the playfield's objects: 30 fruit, 30 bombs and 16 blades
// updated, with five fruit removed and five thrown again every frame, as a
// game in full flow does. The object manager reuses released objects from
// its pool and keeps them in the object heap; the naive version keeps a list
// of objects made with new and deleted when removed. Both count the general
// heap's allocations per frame.
#include "../AllocationCounter.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"

#include <benchmark/benchmark.h>

#include <list>
#include <memory>

namespace
{

constexpr int kFruit = 30;
constexpr int kBombs = 30;
constexpr int kBlades = 16;
constexpr int kRemovedPerFrame = 5;
constexpr float kStep = 0.95f / 60.0f;

// What a thrown object does in a frame: fly under gravity, and turn.
class Flyer : public GameObject
{
public:
    void Update(float dt) override
    {
        velocity.y -= 12.0f * dt;
        position.x += velocity.x * dt;
        position.y += velocity.y * dt;
        rotation = static_cast<uint16_t>(rotation + 91);
    }
    void Draw() override {}
    void PostUpdate(float) override {}
};

// What a kind's Init does for a thrown object, flags included (a pooled
// object comes back with its old flags but 0x01).
void Throw(GameObject* object, int i)
{
    object->flags = 0;
    object->position = Pelvane::Vector3{static_cast<float>(i % 7) * 30.0f - 90.0f, -180.0f, 0.0f};
    object->velocity = Pelvane::Vector3{static_cast<float>(i % 5) - 2.0f, 9.0f, 0.0f};
}

GameObject* MakeObject(uint32_t type)
{
    return GameObjectFactory(type);
}

void BM_ObjectManagerFrame(benchmark::State& state)
{
    if (!ObjectHeap::Create(ObjectHeap::kDefaultSize))
    {
        state.SkipWithError("no object heap");
        return;
    }
    for (uint32_t type : {uint32_t(kObjectFruit), uint32_t(kObjectBomb), uint32_t(kObjectSlash)})
        RegisterGameObjectKind<Flyer>(type);
    ObjectManager manager;
    manager.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize);
    manager.SetCreator(ObjectManager::Creator(&MakeObject));
    for (int i = 0; i < kFruit; ++i)
        Throw(manager.CreateObject(kObjectFruit), i);
    for (int i = 0; i < kBombs; ++i)
        Throw(manager.CreateObject(kObjectBomb), i);
    for (int i = 0; i < kBlades; ++i)
        manager.CreateObject(kObjectSlash);

    int frame = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        // Five fruit leave the playfield: marked, they go back to the pool
        // at the end of the pass.
        for (int i = 0; i < kRemovedPerFrame; ++i)
            manager.GetNthObject(kObjectFruit, static_cast<uint32_t>((frame + i * 5) % kFruit))->flags |=
                GameObject::kFlagRemove;
        manager.UpdateAll(kStep);
        for (int i = 0; i < kRemovedPerFrame; ++i)
            Throw(manager.CreateObject(kObjectFruit), frame + i);
        ++frame;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(manager.CountObjectsInRange(0, kObjectTypeCount));
    manager.Reset();
    UnregisterGameObjectKind(-1);
    ObjectHeap::Destroy();
}
BENCHMARK(BM_ObjectManagerFrame);

// The same frame over a list of objects each made with new.
struct NaiveObject
{
    virtual ~NaiveObject() = default;
    virtual void Update(float dt)
    {
        velocity.y -= 12.0f * dt;
        position.x += velocity.x * dt;
        position.y += velocity.y * dt;
        rotation = static_cast<uint16_t>(rotation + 91);
    }
    Pelvane::Vector3 position{};
    Pelvane::Vector3 velocity{};
    uint16_t rotation = 0;
    int type = 0;
    bool remove = false;
};

void ThrowNaive(NaiveObject& object, int i)
{
    object.position = Pelvane::Vector3{static_cast<float>(i % 7) * 30.0f - 90.0f, -180.0f, 0.0f};
    object.velocity = Pelvane::Vector3{static_cast<float>(i % 5) - 2.0f, 9.0f, 0.0f};
}

void BM_NaiveObjectListFrame(benchmark::State& state)
{
    std::list<std::unique_ptr<NaiveObject>> objects;
    auto make = [&](int type, int i) {
        auto object = std::make_unique<NaiveObject>();
        object->type = type;
        ThrowNaive(*object, i);
        objects.push_back(std::move(object));
    };
    for (int i = 0; i < kFruit; ++i)
        make(kObjectFruit, i);
    for (int i = 0; i < kBombs; ++i)
        make(kObjectBomb, i);
    for (int i = 0; i < kBlades; ++i)
        make(kObjectSlash, i);

    int frame = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        int n = 0;
        for (auto& object : objects)
            if (object->type == kObjectFruit)
            {
                const int k = n++;
                for (int i = 0; i < kRemovedPerFrame; ++i)
                    if (k == (frame + i * 5) % kFruit)
                        object->remove = true;
            }
        for (auto& object : objects)
            object->Update(kStep);
        objects.remove_if([](const std::unique_ptr<NaiveObject>& object) { return object->remove; });
        for (int i = 0; i < kRemovedPerFrame; ++i)
            make(kObjectFruit, frame + i);
        ++frame;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(objects.size());
}
BENCHMARK(BM_NaiveObjectListFrame);

} // namespace
