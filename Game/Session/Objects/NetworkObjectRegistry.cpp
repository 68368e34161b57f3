/*
 * Maps 16-bit handles to game objects, with a separate map per category but one handle counter
 * shared by them all. Register fills a map, Find reads it, and Unregister and Clear empty it. The
 * maps hold bare pointers and own nothing, so an entry has to be unregistered before its object
 * goes.
 */
#include "Game/Session/Objects/NetworkObjectRegistry.h"

#include "Game/Session/Objects/GameObject.h"

std::map<uint16_t, GameObject*> NetworkObjectRegistry::categories[kCategoryCount];
uint32_t NetworkObjectRegistry::nextHandle = 1;

// 0xFFFF steps to 0x10001, whose low half is 1, not to 0x10000, whose low half is 0.
uint32_t NetworkObjectRegistry::DrawNext(uint32_t n)
{
    // A handle whose low half is 0 would read as "none": step over it.
    return ((n + 1) & 0xFFFF) == 0 ? n + 2 : n + 1;
}

uint16_t NetworkObjectRegistry::Register(GameObject* obj, uint32_t category, uint16_t handle)
{
    if (category >= kCategoryCount || obj == nullptr)
    {
        return 0;
    }
    std::map<uint16_t, GameObject*>& map = categories[category];
    if (handle == 0)
    {
        // nextHandle is the last value drawn, so the first handle after a full clear is 2.
        uint32_t n = DrawNext(nextHandle);
        // Step on while the category holds the drawn handle; there are far
        // fewer objects than handles, so this ends.
        for (uint32_t tries = 0; map.count(static_cast<uint16_t>(n)) != 0 && tries < 0x10000; ++tries)
        {
            n = DrawNext(n);
        }
        nextHandle = n;
        handle = static_cast<uint16_t>(n);
    }
    obj->networkHandle = handle;
    map[handle] = obj;
    return handle;
}

GameObject* NetworkObjectRegistry::Find(uint32_t category, uint16_t handle)
{
    if (category >= kCategoryCount)
    {
        return nullptr;
    }
    // A lookup with find adds no entry for an unknown handle, as indexing the map would.
    auto it = categories[category].find(handle);
    return it != categories[category].end() ? it->second : nullptr;
}

void NetworkObjectRegistry::Unregister(uint32_t category, uint16_t handle)
{
    if (category < kCategoryCount)
    {
        categories[category].erase(handle);
    }
}

void NetworkObjectRegistry::Clear(int32_t category)
{
    if (category < 0)
    {
        for (auto& map : categories)
        {
            map.clear();
        }
        nextHandle = 1;
    }
    else if (static_cast<uint32_t>(category) < kCategoryCount)
    {
        categories[category].clear();
    }
}
