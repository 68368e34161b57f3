/*
 * Holds the toy's shared state for the tracking, the game start and the game task: the last pose,
 * the start request, the ready flag and the unlock. The first three live in this file's variables.
 * The unlock is kept twice, as a counter in the save data and as a state in game_work, and the
 * setters here write both.
 */
#include "Game/Toy/KobbletonToy.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"

#include <cstring>

namespace
{

constexpr const char* kUnlockCounter = "kobbletonVsUnlock";
constexpr int32_t kFingerUnlock = 3;

KobbletonToyState toyState;
bool launchRequested = false;
bool gameReady = false;

} // namespace

KobbletonToyState& GetKobbletonToyState()
{
    return toyState;
}

bool GetKobbletonToyPose(Pelvane::Vector3* position, float* angle)
{
    if (!toyState.detected)
        return false;
    if (position != nullptr)
        *position = toyState.position;
    if (angle != nullptr)
        *angle = toyState.angle;
    return true;
}

int32_t GetKobbletonUnlockValue()
{
    return game_work.saveData != nullptr ? game_work.saveData->GetValue(kUnlockCounter) : 0;
}

bool IsKobbletonUnlocked()
{
    return GetKobbletonUnlockValue() != 0;
}

void SetKobbletonUnlockValue(int32_t value)
{
    // Without save data just the state in game_work changes, so GetKobbletonUnlockValue goes on
    // answering 0.
    if (game_work.saveData != nullptr)
        game_work.saveData->SetValue(kUnlockCounter, value, true, true);
    game_work.kobbletonUnlockState.Set(value);
}

void ClearKobbletonUnlock()
{
    if (game_work.saveData != nullptr)
        game_work.saveData->RemoveValue(Pelvane::HashString(kUnlockCounter, static_cast<unsigned>(std::strlen(kUnlockCounter))));
    game_work.kobbletonUnlockState.Set(0);
}

bool IsKobbletonFingerUnlock()
{
    return game_work.kobbletonUnlockState.Get() == kFingerUnlock;
}

void SetKobbletonLaunchRequested(bool requested)
{
    launchRequested = requested;
}

bool IsKobbletonLaunchRequested()
{
    return launchRequested;
}

void SetKobbletonGameReady()
{
    gameReady = true;
}

bool IsKobbletonGameReady()
{
    return gameReady;
}

void ResetKobbletonToy()
{
    // The unlock survives this, since it is kept in the save data and game_work;
    // ClearKobbletonUnlock removes it.
    toyState = KobbletonToyState{};
    launchRequested = false;
    gameReady = false;
}
