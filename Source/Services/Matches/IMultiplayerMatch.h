// A peer-to-peer match that a network's multiplayer service announced: its
// players in order, its numbered packet channels and the game's callbacks.
// The network's own match derives from it and supplies the sends, the
// disconnection and Release; it hands every message a peer sent to
// OnDataReceived, which gives it to the channel the message names.
//
// The match owns its channels; its players belong to its service. A match
// lives from its service's AddMatch until the game releases it. Main thread
// only.
#pragma once

#include "Core/Delegate.h"
#include "Services/Matches/INetworkPacketChannel.h"
#include "Services/Matches/MultiplayerMatchDisconnectionReason.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Pelvane
{

class MultiplayerService;
class NetworkPacketChannel;

class IMultiplayerMatch
{
public:
    // (match, reason, text): the match ended.
    using MatchDisconnectedCallback =
        Delegate3<void, IMultiplayerMatch*, MultiplayerMatchDisconnectionReason, const char*>;
    // (match, player, reason, text): one player left.
    using PlayerDisconnectedCallback =
        Delegate4<void, IMultiplayerMatch*, IMultiplayerUser*, MultiplayerMatchDisconnectionReason, const char*>;

    IMultiplayerMatch() = default;
    IMultiplayerMatch(const IMultiplayerMatch&) = delete;
    IMultiplayerMatch& operator=(const IMultiplayerMatch&) = delete;

    // --- The match and its players

    virtual MultiplayerService* GetService() const = 0;
    virtual int GetState() const { return state; }
    virtual int GetPlayerCount() const { return static_cast<int>(players.size()); }
    // Null outside 0 to GetPlayerCount - 1.
    virtual IMultiplayerUser* GetPlayer(int index) const;
    // The first player whose GetId equals id byte for byte, else null.
    virtual IMultiplayerUser* FindPlayer(const char* id) const;

    // --- The game's callbacks

    // Messages of channels that have no callback of their own.
    virtual void SetPacketReceivedCallback(const PacketReceivedCallback& callback) { packetReceived = callback; }
    virtual PacketReceivedCallback GetPacketReceivedCallback() const { return packetReceived; }
    virtual void SetMatchDisconnectedCallback(const MatchDisconnectedCallback& callback)
    {
        matchDisconnected = callback;
    }
    virtual MatchDisconnectedCallback GetMatchDisconnectedCallback() const { return matchDisconnected; }
    virtual void SetPlayerDisconnectedCallback(const PlayerDisconnectedCallback& callback)
    {
        playerDisconnected = callback;
    }
    virtual PlayerDisconnectedCallback GetPlayerDisconnectedCallback() const { return playerDisconnected; }

    // --- The network's side

    virtual void Disconnect() = 0;
    // The network tells the match that player left.
    virtual void OnPlayerDisconnected(IMultiplayerUser* player) = 0;
    virtual void Release() = 0;

    // --- Channels and messages

    // The channel under id, or null.
    virtual INetworkPacketChannel* GetChannel(uint8_t id) const;
    // A new channel under id; a channel already under id is released first.
    virtual INetworkPacketChannel* CreateChannel(uint8_t id, bool reliable, bool sequenced);
    // Hands length bytes to every other player (flags: the channel flags).
    // False when the network could not take them.
    virtual bool SendToAll(const uint8_t* bytes, uint32_t length, uint32_t flags) = 0;
    // The same for one player.
    virtual bool SendTo(const uint8_t* bytes, uint32_t length, IMultiplayerUser* player, uint32_t flags) = 0;
    // The bytes of one message that player sent. A message is dropped when
    // it is shorter than its header, when its header's total length is not
    // length, or when the match has no channel of its channel id.
    virtual void OnDataReceived(const uint8_t* bytes, uint32_t length, IMultiplayerUser* player);
    // Appends; null is ignored.
    virtual void AddPlayer(IMultiplayerUser* player);

    // Calls the player-disconnected callback when it is set.
    void FirePlayerDisconnected(IMultiplayerUser* player, MultiplayerMatchDisconnectionReason reason,
                                const char* text);

protected:
    // Releases the channels.
    virtual ~IMultiplayerMatch();

    void SetState(int value) { state = value; }

private:
    int state = 0;
    std::vector<IMultiplayerUser*> players;
    std::map<uint8_t, NetworkPacketChannel*> channels;
    PacketReceivedCallback packetReceived;
    MatchDisconnectedCallback matchDisconnected;
    PlayerDisconnectedCallback playerDisconnected;
};

} // namespace Pelvane
