// The slice flashes: their pool, spawning, ageing and drawing, and the
// fruit cut effect that starts them.
//
// Sections: the pool; Fruit::SpawnSliceFlash and DetachSliceFlashes;
// Fruit::UpdateAndDrawSliceFlashes; the cut effects.
#include "Game/Session/Blades/SliceFlashes.h"

#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix4.h"
#include "Core/Math/RandomGenerator.h"
#include "Render/Models/Model.h"

#include <cstdint>

using Pelvane::Vector3;

// --- The pool

namespace
{

struct FlashPool
{
    SliceFlash records[SliceFlashes::kPoolSize];
    // The free records, taken from the top.
    SliceFlash* free[SliceFlashes::kPoolSize];
    int32_t freeCount = 0;
    // The active records, oldest first.
    SliceFlash* active[SliceFlashes::kPoolSize];
    int32_t activeCount = 0;

    FlashPool() { Clear(); }

    void Clear()
    {
        activeCount = 0;
        freeCount = 0;
        for (SliceFlash& record : records)
            free[freeCount++] = &record;
    }

    SliceFlash* Take()
    {
        if (freeCount == 0)
            return nullptr;
        SliceFlash* record = free[--freeCount];
        active[activeCount++] = record;
        return record;
    }

    // Ends the active flash at index i; the later ones move up a place.
    void Release(int32_t i)
    {
        SliceFlash* record = active[i];
        for (int32_t j = i + 1; j < activeCount; ++j)
            active[j - 1] = active[j];
        --activeCount;
        if (freeCount < SliceFlashes::kPoolSize)
            free[freeCount++] = record;
    }
};

FlashPool g_pool;

// The scale along x, y and z at each whole age.
constexpr float kKeys[7][3] = {
    {1.0f, 1.0f, 1.0f},  {1.7f, 0.3f, 1.0f}, {8.0f, 0.1f, 1.0f}, {20.0f, 0.1f, 1.0f},
    {4.0f, 0.1f, 1.0f},  {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f},
};

// Age units a second at speed 1.
constexpr float kAgeRate = 40.0f;
constexpr float kOtherKindsRate = 0.75f;
// An attached flash is drawn a little thinner.
constexpr float kAttachedThinning = 0.9f;
// Flashes bigger than this may sound.
constexpr float kSoundingSize = 2.5f;

bool OneIn(uint32_t n)
{
    const uint32_t high = Pelvane::RandomGenerator::Global().Next();
    return static_cast<uint64_t>(high) * n <= 0xFFFFFFFFu;
}

bool TopBit()
{
    return (Pelvane::RandomGenerator::Global().Next() & 0x80000000u) != 0;
}

} // namespace

namespace SliceFlashes
{

const SliceFlash* const* GetActive(int32_t* count)
{
    *count = g_pool.activeCount;
    return g_pool.active;
}

int32_t GetFreeCount()
{
    return g_pool.freeCount;
}

void Clear()
{
    g_pool.Clear();
}

} // namespace SliceFlashes

// --- Fruit::SpawnSliceFlash and DetachSliceFlashes

void Fruit::SpawnSliceFlash(const Vector3& position, float angle, float size, int32_t kind, Fruit* attachTo,
                            float speed)
{
    if (size > kSoundingSize && OneIn(3))
    {
        const char* sound = "Visceral-impact-1";
        if (!OneIn(3))
            sound = TopBit() ? "Visceral-impact-2" : "Visceral-impact-3";
        FruitInternal::PlaySound(sound, 1.0f, 1.0f);
    }

    if (attachTo != nullptr)
    {
        // The first flash on this fruit keeps holding; any later one ends.
        bool first = true;
        for (int32_t i = 0; i < g_pool.activeCount; ++i)
        {
            SliceFlash& flash = *g_pool.active[i];
            if (flash.attachedFruit.Get() != attachTo)
                continue;
            if (first)
            {
                first = false;
                continue;
            }
            flash.attachedFruit.Clear();
            flash.age = SliceFlashes::kEndAge;
        }
    }

    SliceFlash* flash = g_pool.Take();
    if (flash == nullptr)
        return;
    *flash = SliceFlash{0.0f, size, angle, position, kind, attachTo, speed};
}

void Fruit::DetachSliceFlashes()
{
    for (int32_t i = 0; i < g_pool.activeCount; ++i)
        g_pool.active[i]->attachedFruit.Clear();
}

// --- Fruit::UpdateAndDrawSliceFlashes

void Fruit::UpdateAndDrawSliceFlashes(float t, int32_t pass)
{
    Pelvane::SmartPtr<Pelvane::Texture> blank = GetGameUI().GetDefaultTexture();
    if (blank)
        blank->Bind();
    const FruitSharedResources& shared = GetSharedResources();

    for (int32_t i = 0; i < g_pool.activeCount;)
    {
        SliceFlash& flash = *g_pool.active[i];
        flash.age += flash.speed * t * kAgeRate * (flash.kind == 0 ? 1.0f : kOtherKindsRate);
        // A fruit that is gone lets its flash go as a cut does; the flash
        // carries on alone.
        const Fruit* fruit = static_cast<const Fruit*>(flash.attachedFruit.Get());
        if (fruit == nullptr || fruit->sliced != 0)
            flash.attachedFruit.Clear();
        if (fruit != nullptr)
        {
            if (flash.age > SliceFlashes::kHoldAge)
                flash.age = SliceFlashes::kHoldAge;
        }
        const bool attached = !flash.attachedFruit.IsEmpty();

        if (flash.age >= SliceFlashes::kEndAge)
        {
            g_pool.Release(i);
            continue;
        }
        ++i;
        if (flash.age <= 0.0f)
            continue;
        if ((pass == 1) != (flash.kind == 3))
            continue;
        if (flash.kind < 0 || flash.kind >= FruitSharedResources::SliceFlashKinds)
            continue;
        Pelvane::Model* model = shared.sliceFlashModels[flash.kind].Get();
        if (model == nullptr)
            continue;

        const int32_t key = static_cast<int32_t>(flash.age);
        const float f = flash.age - static_cast<float>(key);
        float scale[3];
        for (int axis = 0; axis < 3; ++axis)
            scale[axis] = flash.size * (kKeys[key][axis] + f * (kKeys[key + 1][axis] - kKeys[key][axis]));
        if (attached)
            scale[1] *= kAttachedThinning;

        Pelvane::Matrix4 m = Pelvane::Matrix4::Identity();
        m.m[0] = scale[0];
        m.m[5] = scale[1];
        m.m[10] = scale[2];
        const uint32_t angle = FruitInternal::DegreesToAngle(flash.angle);
        Pelvane::Matrix4::RotateZ(m, Pelvane::AngleSin(angle), Pelvane::AngleCos(angle));
        m.m[12] = flash.position.x;
        m.m[13] = flash.position.y;
        m.m[14] = flash.position.z;
        model->Render(m);
    }

    if (blank)
        Pelvane::Texture::Unbind(0);
}

// --- The cut effects

namespace
{

// Starts the cut's slice flashes (free, speed as given) and passes the
// juice splats on to the effects installed before; whatever is installed
// after it passes the flashes back here the same way.
class SliceFlashEffects : public FruitEffects
{
public:
    void ThrowSplat(const FruitSplatThrow& splat) override
    {
        if (next != nullptr)
            next->ThrowSplat(splat);
    }

    void StartSliceFlash(const Vector3& position, float angle, float size, int32_t kind, float speed) override
    {
        Fruit::SpawnSliceFlash(position, angle, size, kind, nullptr, speed);
    }

    FruitEffects* next = nullptr;
};

SliceFlashEffects g_effects;

} // namespace

namespace SliceFlashes
{

void InstallEffects()
{
    FruitEffects& current = GetFruitEffects();
    if (&current == &g_effects)
        return;
    g_effects.next = &current;
    SetFruitEffects(&g_effects);
}

} // namespace SliceFlashes
