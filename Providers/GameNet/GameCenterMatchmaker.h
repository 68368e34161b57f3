// The games network's matchmaking: asks the match lobby for an opponent of
// the signed-in local player and runs the matches it makes.
//
// BeginMatchmaking opens the match's host first (setting
// "match_bind_address", a free port) and asks the lobby (setting
// "match_lobby_address"; empty: no matchmaking, one log line) for a player
// of the same group ("<version>/versus"), announcing the host's port. The
// lobby's answer makes the match; the other player's arrival starts it, and
// the match is then announced through the service's match callback (the
// game's by default) and is the game's. The peers' time-out is
// "match_peer_timeout_ms" (5000).
//
// With "match_check" = N (a diagnostic) the matchmaking asks the lobby by
// itself once the provider is signed in and runs MatchCheck on the match.
// Main thread only.
#pragma once

#include "Providers/GameNet/GameNetMatchmaking.h"
#include "Providers/GameNet/LobbyLink.h"

#include <cstdint>
#include <memory>
#include <string>

class MatchCheck;
class MatchHost;
class MultiplayerMatch_GameCenter;

class GameCenterMatchmaker : public GameNetMatchmaking
{
public:
    static constexpr uint32_t kDefaultPeerTimeoutMs = 5000;

    explicit GameCenterMatchmaker(Pelvane::ISocialNetworkProvider* provider);
    ~GameCenterMatchmaker() override;

    void Start() override {}
    void Stop() override { CancelMatchmaking(); }
    // Whether the provider's player is signed in.
    bool IsAvailable() const override;

    void Service() override;
    bool BeginMatchmaking() override;
    void CancelMatchmaking() override;
    bool IsMatchmaking() const override;
    bool NeedsRealTimePacing() const override;

    // The match the lobby made, waiting for the other player; else null.
    MultiplayerMatch_GameCenter* GetPendingMatch() const { return pending; }

    // The match's side.
    void OnMatchStarted(MultiplayerMatch_GameCenter* match);
    void OnMatchReleased(MultiplayerMatch_GameCenter* match);

private:
    void ServiceLobby();

    LobbyLink lobby;
    std::unique_ptr<MatchHost> host;
    MultiplayerMatch_GameCenter* pending = nullptr;
    std::unique_ptr<MatchCheck> check;
    bool checkAsked = false;
    bool warnedNoLobby = false;
};

// Installs the factory through which the games-network provider makes its
// matchmaking (a GameCenterMatchmaker), the real-time pacing question of
// headless runs, and the start-up's play set-up that gives the matchmaking
// manager its texts (GameNetPlaySetup).
void InstallGameNetMatches();
