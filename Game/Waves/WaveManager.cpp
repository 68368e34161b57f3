#include "Game/Waves/WaveManager.h"

#include "Game/Waves/PowerUpManager.h"

uint32_t WaveRandom::Below(Pelvane::RandomGenerator& random, int32_t n)
{
    const uint32_t h = random.Next();
    if (n <= 0)
        return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(h) * static_cast<uint32_t>(n)) >> 32);
}

uint32_t WaveRandom::RawBelow(Pelvane::RandomGenerator& random, uint32_t n)
{
    return random.Below(n);
}

uint32_t WaveRandom::Percentage(Pelvane::RandomGenerator& random)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(random.Next()) * 100u) >> 32);
}

float WaveRandom::Fraction(Pelvane::RandomGenerator& random)
{
    return static_cast<float>(static_cast<double>((static_cast<uint64_t>(random.Next()) * 0x7FFFFu) >> 32) /
                              524287.0);
}

WaveManager& WaveManager::GetInstance()
{
    static WaveManager instance;
    return instance;
}

WaveManager::WaveManager() = default;
WaveManager::~WaveManager() = default;

void WaveManager::Init() {}
void WaveManager::Update(float) {}
float WaveManager::GetSpeedScale(int32_t)
{
    return 1.0f;
}
void WaveManager::SetSpeedRamp(float, float, float) {}
void WaveManager::ResetSpeedScale(float speed)
{
    globalSpeed = speed;
}
void WaveManager::ResetForNewGame(int32_t) {}
void WaveManager::CountGamePlayed() {}
void WaveManager::ClearCurrentWaves() {}
void WaveManager::JumpToWave(int32_t, float, int32_t) {}
void WaveManager::ClearPendingObjects() {}
bool WaveManager::CriticalChanceExceedsHalf(int32_t)
{
    return false;
}
float WaveManager::GetCriticalFactor(int32_t)
{
    return 1.0f;
}
std::vector<OverideProbability>& WaveManager::GetOverrideList(int32_t player)
{
    return modes[0].overrides[player];
}
bool WaveManager::SaveState(SaveData&)
{
    return false;
}
void WaveManager::SaveState() {}
void WaveManager::Render(int32_t) {}
void WaveManager::SpawnExtraFruit(int32_t count, int32_t pattern)
{
    SpawnFruit(count, -1, &GetSpawnPreset(pattern - 1), 0);
}
bool WaveManager::IsPowerActive(uint32_t nameHash)
{
    return PowerUpManager::GetInstance().IsPowerRunning(nameHash);
}
void WaveManager::ActivatePower(uint32_t nameHash, float x, float y)
{
    PowerUpManager::GetInstance().Activate(nameHash, x, y);
}
uint32_t WaveManager::GetPowerEffectFlags()
{
    return PowerUpManager::GetInstance().GetEffectFlags();
}
void WaveManager::ResetPlayer(int32_t) {}

WaveSessionState& GetWaveSessionState()
{
    static WaveSessionState state;
    return state;
}
