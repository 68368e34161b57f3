#include "Game/Waves/GlobalProbability.h"

#include "Game/Waves/WaveManager.h"

bool GlobalProbability::CanSpawn(const GlobalProbabilityContext&)
{
    return false;
}

bool GlobalProbability::TrySpawn(const GlobalProbabilityContext&, int32_t&)
{
    return false;
}

void GlobalProbability::OnSpawned() {}

void GlobalProbability::Read(const TiXmlElement&) {}

int32_t GlobalProbability::PickFruit()
{
    return 0;
}

bool GlobalProbabilityTimed::TrySpawn(const GlobalProbabilityContext&, int32_t&)
{
    return false;
}

void GlobalProbabilityTimed::OnSpawned() {}

void GlobalProbabilityTimed::Reset() {}

void GlobalProbabilityPointBased::ReadExtra(const TiXmlElement&) {}

bool GlobalProbabilityPointBased::TrySpawn(const GlobalProbabilityContext&, int32_t&)
{
    return false;
}

void GlobalProbabilityPointBased::OnSpawned() {}

void GlobalProbabilityPointBased::Reset() {}

void ReadGlobalProbabilities(const char*, std::vector<std::unique_ptr<GlobalProbability>>& out)
{
    out.clear();
}

void WaveManager::LoadGlobalProbabilities(const char* path)
{
    ReadGlobalProbabilities(path, globalProbabilities);
}

GlobalProbability* WaveManager::PickGlobalProbability(int32_t&)
{
    return nullptr;
}

GlobalProbabilityContext WaveManager::MakeProbabilityContext() const
{
    return GlobalProbabilityContext{};
}
