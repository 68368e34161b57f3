// The arcade combo blitz: heat from combos, blitz levels with their points,
// effects and sounds, and the meter that ends the blitz when it runs dry.
#include "Game/Waves/WaveManager.h"

void WaveManager::UpdateBlitz(float, int32_t) {}

void WaveManager::AdvanceBlitzMeter(float, int32_t) {}

void WaveManager::UpdateBlitzMeter(float) {}

void WaveManager::ResetBlitz(int32_t) {}

float WaveManager::GetSmoothedHeat(int32_t player) const
{
    return displayedHeat[player];
}

float WaveManager::GetBlitzProgress(int32_t) const
{
    return 0.0f;
}

void WaveManager::OnSpeedControlRemoved(ComboBlitzControl*) {}
