// A numbered lane of a match. Each message sent on it carries the channel's
// id and its own sequence number (how many messages the channel sent before
// it, to everyone or to one player); received messages with the channel's
// id reach its packet callback, or the match's when the channel has none.
#pragma once

#include "Core/Delegate.h"

#include <cstdint>

namespace Pelvane
{

class IMultiplayerMatch;
class IMultiplayerUser;
class NetworkPacket;

// (the received message's header, with its raw bytes; the match; the
// sender). The header is valid only during the call.
using PacketReceivedCallback = Delegate3<void, const NetworkPacket&, IMultiplayerMatch*, IMultiplayerUser*>;

class INetworkPacketChannel
{
public:
    // The channel flags, handed to the match's sends as they stand.
    static constexpr uint32_t kSequencedFlag = 1u << 0; // arrives in order; late ones may be dropped
    static constexpr uint32_t kReliableFlag = 1u << 1;  // resent until it arrives

    INetworkPacketChannel() = default;
    INetworkPacketChannel(const INetworkPacketChannel&) = delete;
    INetworkPacketChannel& operator=(const INetworkPacketChannel&) = delete;
    virtual ~INetworkPacketChannel() = default;

    virtual IMultiplayerMatch* GetMatch() const = 0;
    virtual uint8_t GetId() const = 0;
    virtual bool IsSequenced() const = 0;
    virtual bool IsReliable() const = 0;
    virtual void SetPacketReceivedCallback(const PacketReceivedCallback& callback) = 0;
    virtual PacketReceivedCallback GetPacketReceivedCallback() const = 0;
    // Stamps the message with the channel id and the next sequence number,
    // writes it and hands it to the match for every other player. False when
    // it could not be written or the match could not send it; the number is
    // then the next message's.
    virtual bool Send(NetworkPacket& packet) = 0;
    // The same for one player.
    virtual bool SendTo(NetworkPacket& packet, IMultiplayerUser* player) = 0;
};

} // namespace Pelvane
