// The channel a match makes with CreateChannel. It keeps its sequence
// counter, its flags, its packet callback and a record per player it has
// heard from, keyed by the player's id hash.
#pragma once

#include "Services/Matches/INetworkPacketChannel.h"

#include <map>

namespace Pelvane
{

class NetworkPacketChannel : public INetworkPacketChannel
{
public:
    NetworkPacketChannel(IMultiplayerMatch* match, uint8_t id, bool reliable, bool sequenced);

    IMultiplayerMatch* GetMatch() const override { return match; }
    uint8_t GetId() const override { return id; }
    bool IsSequenced() const override { return (flags & kSequencedFlag) != 0; }
    bool IsReliable() const override { return (flags & kReliableFlag) != 0; }
    void SetPacketReceivedCallback(const PacketReceivedCallback& callback) override { packetReceived = callback; }
    PacketReceivedCallback GetPacketReceivedCallback() const override { return packetReceived; }
    bool Send(NetworkPacket& packet) override;
    bool SendTo(NetworkPacket& packet, IMultiplayerUser* player) override;

    // A message of this channel arrived from player (null when the network
    // could not name the sender): notes the sender and calls the channel's
    // callback, or the match's when the channel has none.
    void OnPacketReceived(const NetworkPacket& packet, IMultiplayerUser* player);

    uint32_t GetFlags() const { return flags; }
    // The sequence number the next message will carry.
    uint32_t GetNextSequence() const { return nextSequence; }
    // One entry per id hash of a player heard from.
    const std::map<uint32_t, int>& GetPlayerRecords() const { return playerRecords; }

private:
    // Stamps and writes packet, then gives the bytes to the match (to player,
    // or to everyone when player is null).
    bool Transmit(NetworkPacket& packet, IMultiplayerUser* player);

    IMultiplayerMatch* match;
    uint8_t id;
    uint32_t nextSequence = 0;
    uint32_t flags;
    PacketReceivedCallback packetReceived;
    std::map<uint32_t, int> playerRecords;
};

} // namespace Pelvane
