// The pool of running particle effects ("EP"): a fixed array of instances
// made together and a stack of the free ones.
//
// Take pops the top of the stack (null when it is empty); Return pushes an
// instance of this pool back, unless the stack is already full or the
// instance is not one of the pool's own.
#pragma once

#include "Game/Session/Effects/ParticleEffect.h"

#include <cstdint>

class EffectInstancePool
{
public:
    static constexpr uint32_t kCapacity = 120;

    EffectInstancePool();

    EffectInstancePool(const EffectInstancePool&) = delete;
    EffectInstancePool& operator=(const EffectInstancePool&) = delete;

    ParticleEffectInstance* Take();
    void Return(ParticleEffectInstance* instance);

    uint32_t GetFreeCount() const { return freeCount; }
    const char* GetName() const { return "EP"; }

private:
    ParticleEffectInstance instances[kCapacity];
    ParticleEffectInstance* freeStack[kCapacity];
    uint32_t freeCount = 0;
};
