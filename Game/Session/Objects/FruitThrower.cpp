/*
 * Plays a list of timed throws against a clock that Update advances, turning each due entry into a
 * fruit through the object manager. The index next divides the script into entries already handled
 * and entries still to come, and Restart moves it back to the front without touching the script.
 */
#include "Game/Session/Objects/FruitThrower.h"

#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"

#include <algorithm>

Fruit* FruitThrower::ThrowNow(const Throw& entry)
{
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp() || !IsGameObjectKindRegistered(kObjectFruit))
        return nullptr;
    auto* fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
    if (fruit == nullptr)
        return nullptr;
    const Pelvane::Vector3 size{1.0f, 1.0f, 1.0f};
    fruit->Init(0, entry.type, &size);
    fruit->position = Pelvane::Vector3{entry.position.x, entry.position.y, 0.0f};
    fruit->velocity = Pelvane::Vector3{entry.velocity.x, entry.velocity.y, 0.0f};
    fruit->timeScale = 1.0f;
    fruit->SetLaunchDelay(entry.launchDelay);
    fruit->SetOwner(entry.owner);
    return fruit;
}

void FruitThrower::Update(float dt)
{
    clock += dt;
    // Throws can be added in whatever order, so the part still to come is sorted first; equal
    // times keep the order of Add.
    std::stable_sort(script.begin() + static_cast<std::ptrdiff_t>(next), script.end(),
                     [](const Throw& a, const Throw& b) { return a.time < b.time; });
    while (next < script.size() && script[next].time <= clock)
    {
        if (Fruit* fruit = ThrowNow(script[next]))
            thrown.push_back(fruit);
        // A throw that yields no fruit is used up too, not tried again.
        ++next;
    }
}

void FruitThrower::Restart()
{
    clock = 0.0f;
    next = 0;
    thrown.clear();
}
