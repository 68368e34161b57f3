/*
 * Feeds juice splats to the game through two routes. The game task's hooks create, update and draw
 * the splat pool, while the fruit's effects object turns throws into pool records. Slice flashes
 * pass along a chain to the effects that were current at installation.
 */
#include "Game/Session/Effects/SplatHooks.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Objects/Fruit.h"

namespace
{

// The fruit's cut effects: splats taken from the pool; slice flashes passed
// on to the effects installed before these.
class SplatEffects : public FruitEffects
{
public:
    void ThrowSplat(const FruitSplatThrow& thrown) override
    {
        Splat* splat = Splat::Acquire();
        if (splat == nullptr)
            return;
        splat->Spawn(thrown.position, thrown.velocity, thrown.streaky, thrown.silent, thrown.juiceType);
        // The factors scale what Spawn set up, so they come after it. Only the z speed changes
        // here, which alters how soon the splat reaches its landing depth.
        splat->velocity.z *= thrown.zVelocityFactor;
        splat->size[0] *= thrown.sizeFactor;
        splat->size[1] *= thrown.sizeFactor;
    }

    void StartSliceFlash(const Pelvane::Vector3& position, float angle, float size, int32_t kind,
                         float speed) override
    {
        if (next != nullptr)
            next->StartSliceFlash(position, angle, size, kind, speed);
    }

    FruitEffects* next = nullptr;
};

SplatEffects g_effects;

bool CreateJuiceSplats()
{
    Splat::CreatePool(Splat::kPoolSize);
    return Splat::GetPoolCount() == Splat::kPoolSize;
}

} // namespace

void InstallSplatHooks()
{
    GameHooks& hooks = GetGameHooks();
    hooks.createJuiceSplats = CreateJuiceSplats;
    hooks.updateJuiceSplats = Splat::UpdateAll;
    hooks.drawJuiceSplats = Splat::DrawAll;

    FruitEffects& current = GetFruitEffects();
    // Linking g_effects to itself on a repeated install would make StartSliceFlash call itself
    // without end.
    if (&current != &g_effects)
    {
        g_effects.next = &current;
        SetFruitEffects(&g_effects);
    }
}
