// Throwing fruit and bombs: start on the edge of the virtual screen, angle,
// speed, launch delay and owner, and the objects made through the object
// manager.
#include "Game/Waves/WaveManager.h"

Fruit* WaveManager::SpawnFruit(int32_t, int32_t, const Spawn*, int32_t)
{
    return nullptr;
}

void WaveManager::SpawnBombs(int32_t, const Spawn*, int32_t) {}

const Spawn& WaveManager::GetSpawnPreset(int32_t)
{
    static const Spawn preset;
    return preset;
}
