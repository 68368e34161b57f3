// The start-up's play set-up with the games network installed: the
// matchmaking texts go to the matchmaking manager and its release resets it.
// Every other step keeps the default's behaviour.
#pragma once

#include "Game/App/Startup/StartupServices.h"

class GameNetPlaySetup : public PlaySetup
{
public:
    void SetMatchmakingText(int32_t slot, const char* text) override;
    void ReleaseMatchmaking() override;
};
