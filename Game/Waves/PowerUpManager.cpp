#include "Game/Waves/PowerUpManager.h"

#include <cstdio>

PowerUpManager& PowerUpManager::GetInstance()
{
    static PowerUpManager instance;
    return instance;
}

void PowerUpManager::TriggerEffect(const char* name, int32_t n)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s %d", name != nullptr ? name : "", static_cast<int>(n));
    triggeredEffects.emplace_back(text);
}
