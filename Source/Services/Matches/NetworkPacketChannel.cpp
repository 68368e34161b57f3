/*
 * Sends and receives the messages of one channel. Send and SendTo both end in Transmit, which
 * stamps the packet, writes it to a temporary buffer and gives that to the match; one counter
 * numbers both kinds of send. OnPacketReceived goes the other way, from the match to a callback.
 */
#include "Services/Matches/NetworkPacketChannel.h"

#include "Core/Log.h"
#include "Network/NetworkPacket.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/IMultiplayerUser.h"

#include <memory>

namespace Pelvane
{

// Reliable and sequenced together give flags 2 | 1 = 3, reliable alone 2, sequenced alone 1,
// neither 0.
NetworkPacketChannel::NetworkPacketChannel(IMultiplayerMatch* owner, uint8_t channelId, bool reliable, bool sequenced)
    : match(owner), id(channelId), flags((reliable ? kReliableFlag : 0u) | (sequenced ? kSequencedFlag : 0u))
{
}

bool NetworkPacketChannel::Send(NetworkPacket& packet)
{
    return Transmit(packet, nullptr);
}

bool NetworkPacketChannel::SendTo(NetworkPacket& packet, IMultiplayerUser* player)
{
    // Null must stop here, because Transmit takes it to mean every other player.
    if (player == nullptr)
    {
        PELVANE_LOG_ERROR("Channel %u: message %u sent to no player", id, packet.GetId());
        return false;
    }
    return Transmit(packet, player);
}

bool NetworkPacketChannel::Transmit(NetworkPacket& packet, IMultiplayerUser* player)
{
    // The number is taken only by a message the match took: the other side
    // expects a reliable channel's numbers without gaps.
    packet.SetChannelId(id);
    packet.SetSequence(nextSequence);

    const uint32_t capacity = packet.GetCapacity();
    if (capacity < NetworkPacket::kHeaderSize)
    {
        PELVANE_LOG_ERROR("Channel %u: message %u declares %u bytes, less than its header", id, packet.GetId(),
                          capacity);
        return false;
    }
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]);
    const uint32_t length = packet.WriteTo(buffer.get(), capacity);
    if (length < NetworkPacket::kHeaderSize || length > capacity)
    {
        PELVANE_LOG_ERROR("Channel %u: message %u did not write itself (%u bytes)", id, packet.GetId(), length);
        return false;
    }
    // The buffer is freed when this method returns, so the match's send must not keep the pointer.
    const bool sent = player != nullptr ? match->SendTo(buffer.get(), length, player, flags)
                                        : match->SendToAll(buffer.get(), length, flags);
    // After a refused message 5 the counter stays at 5, and the next packet is stamped 5 again.
    if (sent)
        ++nextSequence;
    return sent;
}

void NetworkPacketChannel::OnPacketReceived(const NetworkPacket& packet, IMultiplayerUser* player)
{
    // try_emplace leaves an existing entry alone, so repeated messages add nothing; messages
    // without a known sender share key 0.
    playerRecords.try_emplace(player != nullptr ? player->GetIdHash() : 0u, 0);
    // A copy: the callback may replace the channel's callback, or release
    // the match and this channel with it.
    const PacketReceivedCallback callback =
        !packetReceived.IsEmpty() ? packetReceived : match->GetPacketReceivedCallback();
    callback.Call(packet, match, player);
}

} // namespace Pelvane
