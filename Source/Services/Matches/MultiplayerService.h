// The base of a network's multiplayer service: it holds the matches the
// network made and the players it knows, and announces each new match to
// its own match callback or, when that is empty, to the game's through
// MultiplayerDefaultDelegates. A provider offers its service through
// ISocialNetworkProvider::GetMultiplayerService.
//
// The service owns its players (released with it). A match is the game's
// once announced: its Release takes it out of the service with RemoveMatch;
// matches still held when the service goes away are released then. Main
// thread only.
#pragma once

#include "Core/Delegate.h"

#include <map>
#include <string>
#include <vector>

namespace Pelvane
{

class IMultiplayerMatch;
class IMultiplayerUser;
class ISocialNetworkProvider;

class MultiplayerService
{
public:
    static constexpr int kFlagCount = 8;

    // (the new match).
    using MatchCallback = Delegate1<void, IMultiplayerMatch*>;
    // (match, event, text): the network's word on a match.
    using MatchEventCallback = Delegate3<void, IMultiplayerMatch*, int, const char*>;

    explicit MultiplayerService(ISocialNetworkProvider* provider);
    MultiplayerService(const MultiplayerService&) = delete;
    MultiplayerService& operator=(const MultiplayerService&) = delete;
    // Releases the matches still held and the players.
    virtual ~MultiplayerService();

    // --- The network's side

    // Sets the service up with its network, and takes it down.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Whether the network can make matches now.
    virtual bool IsAvailable() const = 0;

    // --- Flags, provider, matches

    // False outside 0 to kFlagCount - 1.
    virtual bool GetFlag(int index) const;
    virtual ISocialNetworkProvider* GetProvider() const { return provider; }
    virtual int GetMatchCount() const { return static_cast<int>(matches.size()); }
    // Null outside 0 to GetMatchCount - 1.
    virtual IMultiplayerMatch* GetMatch(int index) const;
    virtual void SetMatchCallback(const MatchCallback& callback) { matchCallback = callback; }
    virtual MatchCallback GetMatchCallback() const { return matchCallback; }
    virtual void SetMatchEventCallback(const MatchEventCallback& callback) { matchEventCallback = callback; }
    virtual MatchEventCallback GetMatchEventCallback() const { return matchEventCallback; }
    // The owning provider's id; 0 without a provider.
    virtual int GetProviderId() const;

    // --- Players

    // The player stored under id, or null.
    virtual IMultiplayerUser* FindPlayer(const char* id) const;
    // Null outside 0 to GetPlayerCount - 1.
    virtual IMultiplayerUser* GetPlayer(int index) const;
    virtual int GetPlayerCount() const { return static_cast<int>(players.size()); }
    // Takes ownership; stores the player under its id (a later player of the
    // same id takes the entry) and appends it. Null is ignored.
    virtual void AddPlayer(IMultiplayerUser* player);

    // --- Announcements

    // The service's match callback, or the game's when that is empty.
    virtual void NotifyMatch(IMultiplayerMatch* match);
    // Likewise with the match-event callbacks.
    virtual void NotifyMatchEvent(IMultiplayerMatch* match, int event, const char* text);
    // Appends match, then NotifyMatch. Null is ignored.
    virtual void AddMatch(IMultiplayerMatch* match);
    // Forgets match without releasing it (its Release calls this).
    void RemoveMatch(IMultiplayerMatch* match);

protected:
    void SetFlag(int index, bool value);

private:
    bool flags[kFlagCount] = {};
    ISocialNetworkProvider* provider;
    std::vector<IMultiplayerMatch*> matches;
    std::vector<IMultiplayerUser*> players;
    std::map<std::string, IMultiplayerUser*> playersById;
    MatchCallback matchCallback;
    MatchEventCallback matchEventCallback;
};

} // namespace Pelvane
