// The choice of a player's next wave and the run of a wave: delays, spawns,
// the type of every object, overrides, the global probability rules, bombs,
// and the end of the wave.
#include "Game/Waves/WaveManager.h"

int32_t WaveManager::StartNextWave(int32_t)
{
    return -1;
}

void WaveManager::UpdateSpawning(float, int32_t) {}

bool WaveManager::IsWaitingForObjects(int32_t)
{
    return false;
}

void WaveManager::PrepareGameCounts() {}

const Spawn& WaveManager::PickSpawnPreset(bool)
{
    return GetSpawnPreset(0);
}

void WaveManager::StartSpawn(Spawn&, float, int32_t, Pelvane::RandomGenerator&) {}

int32_t WaveManager::ChooseSpawnCount(const Spawn&, float, Pelvane::RandomGenerator&)
{
    return 0;
}
