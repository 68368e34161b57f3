// What the games-network provider asks of its matchmaking: the multiplayer
// service that finds two-player matches through the match lobby and runs
// them over the network. The provider makes it through the factory that the
// program installs (none installed: the provider offers no matches), calls
// Service before every game update, starts matchmaking when the player opens
// the matchmaker screen and cancels it from that screen's "Cancel".
//
// Main thread only.
#pragma once

#include "Services/Matches/MultiplayerService.h"

namespace Pelvane
{
class ISocialNetworkProvider;
}

class GameNetMatchmaking : public Pelvane::MultiplayerService
{
public:
    using Pelvane::MultiplayerService::MultiplayerService;

    // Moves the lobby link and every open match on: sends, receives,
    // time-outs. Called from the provider's pre-update handler.
    virtual void Service() = 0;
    // Asks the lobby for an opponent for the signed-in local player. False,
    // with one log line, when there is no lobby address or no local player.
    virtual bool BeginMatchmaking() = 0;
    // Drops the lobby request; no match is made from it.
    virtual void CancelMatchmaking() = 0;
    // True from BeginMatchmaking until a match started, the request was
    // cancelled or the lobby failed: while it is true the matchmaker screen
    // stays up.
    virtual bool IsMatchmaking() const = 0;
    // Whether a lobby link or a match is open: a headless fixed-step run then
    // paces its frames to real time so that the peer's clock and ours agree.
    virtual bool NeedsRealTimePacing() const = 0;
};

// Makes the matchmaking of a provider (the provider owns it and deletes it).
using GameNetMatchmakingFactory = GameNetMatchmaking* (*)(Pelvane::ISocialNetworkProvider* provider);

// The factory the provider uses; null (the default) leaves it without one.
void SetGameNetMatchmakingFactory(GameNetMatchmakingFactory factory);
GameNetMatchmakingFactory GetGameNetMatchmakingFactory();
