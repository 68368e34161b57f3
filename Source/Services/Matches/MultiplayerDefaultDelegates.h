// The process-wide holder through which the game hears of new matches
// without knowing which network made them. The social network manager binds
// it when it initialises: the first provider, in registration order, that
// offers a multiplayer service becomes the holder's. A service whose own
// callbacks are empty announces its matches and match events through the
// holder's.
#pragma once

#include "Services/Matches/MultiplayerService.h"

namespace Pelvane
{

class SocialNetworkManager;

class MultiplayerDefaultDelegates
{
public:
    // The view kind of two-player matchmaking.
    static constexpr int kMatchmakerView = 8;

    // The game's holder, created on first use.
    static MultiplayerDefaultDelegates& GetInstance();

    MultiplayerDefaultDelegates() = default;
    MultiplayerDefaultDelegates(const MultiplayerDefaultDelegates&) = delete;
    MultiplayerDefaultDelegates& operator=(const MultiplayerDefaultDelegates&) = delete;

    // How a matchmaker the player saw went away without a match: the
    // player cancelled it, or the matchmaking ended by itself (the lobby
    // failed or could not be reached).
    enum MatchmakingEnd
    {
        kMatchmakingCancelled = 0,
        kMatchmakingFailed = 1,
    };
    using MatchmakingEndedCallback = Delegate1<void, int>;

    void SetMatchFoundCallback(const MultiplayerService::MatchCallback& callback) { matchFound = callback; }
    void SetMatchmakingEndedCallback(const MatchmakingEndedCallback& callback) { matchmakingEnded = callback; }
    // The service's provider tells of a matchmaker that went without a
    // match (a MatchmakingEnd); the callback hears it when set.
    void NotifyMatchmakingEnded(int how);
    MultiplayerService::MatchCallback& GetMatchFoundCallbackSlot() { return matchFound; }
    MultiplayerService::MatchEventCallback& GetMatchEventCallbackSlot() { return matchEvent; }

    // Remembers manager and takes the multiplayer service of its first
    // provider that has one; without one the holder stays unbound.
    void BindToManager(SocialNetworkManager* manager);
    // Forgets manager and its service when they are the holder's (the
    // manager calls it before it releases its providers).
    void Unbind(const SocialNetworkManager* manager);
    // Asks the service's provider to show the matchmaker and answers what it
    // answers (1 shown, 0 not: no matchmaking could start); 0 without a
    // service.
    int ShowMatchmaker();

    bool HasService() const { return hasService; }
    MultiplayerService* GetService() const { return service; }
    int GetServiceProviderId() const { return serviceProviderId; }
    SocialNetworkManager* GetManager() const { return manager; }

private:
    MultiplayerService::MatchCallback matchFound;
    MultiplayerService::MatchEventCallback matchEvent;
    MatchmakingEndedCallback matchmakingEnded;
    bool hasService = false;
    int serviceProviderId = 0;
    MultiplayerService* service = nullptr;
    SocialNetworkManager* manager = nullptr;
};

} // namespace Pelvane
