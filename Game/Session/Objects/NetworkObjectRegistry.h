// Handles for game objects shared with the other player of an online versus
// game: three categories, each a map from a 16-bit handle to its object.
// Only category 0 (the thrown fruit) is used. Main thread only.
#pragma once

#include <cstdint>
#include <map>

class GameObject;

class NetworkObjectRegistry
{
public:
    static constexpr uint32_t kCategoryCount = 3;

    // Registers obj under handle, or under a newly drawn one when handle is
    // 0 (never 0, never one the category holds at the time), writes it to the
    // object's networkHandle and answers it. An earlier entry of the handle
    // is replaced. A category out of range registers nothing and answers 0.
    static uint16_t Register(GameObject* obj, uint32_t category, uint16_t handle);
    // The registered object, null when absent.
    static GameObject* Find(uint32_t category, uint16_t handle);
    static void Unregister(uint32_t category, uint16_t handle);
    // Empties the category; -1 empties all and starts the handles again.
    static void Clear(int32_t category);

private:
    static uint32_t DrawNext(uint32_t n);

    static std::map<uint16_t, GameObject*> categories[kCategoryCount];
    static uint32_t nextHandle;
};
