/*
 * Forwards the matchmaking texts and the release to the MatchmakingManager singleton, keeping no
 * state itself.
 */
#include "Providers/GameNet/GameNetPlaySetup.h"

#include "Game/Session/Progress/MatchmakingManager.h"

void GameNetPlaySetup::SetMatchmakingText(int32_t slot, const char* text)
{
    MatchmakingManager::GetInstance().SetText(slot, text);
}

void GameNetPlaySetup::ReleaseMatchmaking()
{
    MatchmakingManager::GetInstance().Release();
}
