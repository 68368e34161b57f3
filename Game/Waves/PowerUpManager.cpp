#include "Game/Waves/PowerUpManager.h"

#include <cstdio>

PowerUpManager& PowerUpManager::GetInstance()
{
    static PowerUpManager instance;
    return instance;
}

void PowerUpManager::Reset(int32_t resetCountdown)
{
    gainMultipliers[0] = gainMultipliers[1] = lossMultipliers[0] = lossMultipliers[1] = 1;
    heldTime = 0.0f;
    countdownSpeed = 1.0f;
    if (resetCountdown != 0 && countdownReset != nullptr)
        countdownReset();
}

void PowerUpManager::TriggerEffect(const char* name, int32_t n)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s %d", name != nullptr ? name : "", static_cast<int>(n));
    triggeredEffects.emplace_back(text);
}
