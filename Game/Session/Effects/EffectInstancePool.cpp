#include "Game/Session/Effects/EffectInstancePool.h"

EffectInstancePool::EffectInstancePool()
{
    // The first instance ends on top, so instances come out in array order.
    for (uint32_t i = 0; i < kCapacity; ++i)
        freeStack[i] = &instances[kCapacity - 1 - i];
    freeCount = kCapacity;
}

ParticleEffectInstance* EffectInstancePool::Take()
{
    if (freeCount == 0)
        return nullptr;
    return freeStack[--freeCount];
}

void EffectInstancePool::Return(ParticleEffectInstance* instance)
{
    if (instance < &instances[0] || instance >= &instances[kCapacity] || freeCount == kCapacity)
        return;
    freeStack[freeCount++] = instance;
}
