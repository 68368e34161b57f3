// The slice flashes: short stretched streaks of light drawn where a fruit was
// cut (Fruit::SpawnSliceFlash, Fruit::UpdateAndDrawSliceFlashes).
//
// A flash takes a record from a fixed pool of 100 and lives in the active
// list, in the order of creation, until its age reaches 6. Its age runs in
// key units: the key table stretches it along x and thins it along y from
// key 0 to key 3, its brightest and longest, and shrinks it to nothing by
// key 5. Nothing is allocated: the pool is a fixed array. Main thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "Game/Session/Objects/GameObject.h"

#include <cstdint>

struct SliceFlash
{
    // Animation time in key units, 0 to 6.
    float age = 0.0f;
    float size = 0.0f;
    // Degrees about z.
    float angle = 0.0f;
    // Where it is drawn; it does not follow its fruit.
    Pelvane::Vector3 position{};
    // 0-3: the model and the draw pass (pass 1 draws kind 3 only).
    int32_t kind = 0;
    // While set and the fruit is whole the flash holds at age 3. A handle,
    // not a pointer: a flash outlives its fruit when the fruit is deleted
    // (the game task's exit) or pooled, and then it lets go.
    GameObjectHandle attachedFruit;
    // Factor on the ageing rate.
    float speed = 1.0f;
};

namespace SliceFlashes
{

constexpr int32_t kPoolSize = 100;
// The key the flash holds at while its fruit is whole, and the age at which
// it ends.
constexpr float kHoldAge = 3.0f;
constexpr float kEndAge = 6.0f;

// The active flashes in creation order (count of them in *count).
const SliceFlash* const* GetActive(int32_t* count);
int32_t GetFreeCount();
// Every flash back to the pool.
void Clear();
// Makes the fruit's cut start its flashes here, passing its juice splats on
// to the effects installed before.
void InstallEffects();

} // namespace SliceFlashes
