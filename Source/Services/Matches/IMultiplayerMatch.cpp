/*
 * Keeps a match's player list and its map of channels, and routes incoming bytes to the right
 * channel. OnDataReceived checks the header, looks the channel up by the id in it and passes the
 * message on, so CreateChannel must have filled that id beforehand. Channels are deleted with the
 * match, while players are plain pointers that it does not release.
 */
#include "Services/Matches/IMultiplayerMatch.h"

#include "Core/Log.h"
#include "Network/NetworkPacket.h"
#include "Services/Matches/IMultiplayerUser.h"
#include "Services/Matches/NetworkPacketChannel.h"

#include <cstring>

namespace Pelvane
{

IMultiplayerMatch::~IMultiplayerMatch()
{
    for (auto& [id, channel] : channels)
    {
        delete channel;
    }
}

IMultiplayerUser* IMultiplayerMatch::GetPlayer(int index) const
{
    if (index < 0 || index >= static_cast<int>(players.size()))
    {
        return nullptr;
    }
    return players[static_cast<size_t>(index)];
}

IMultiplayerUser* IMultiplayerMatch::FindPlayer(const char* id) const
{
    if (id == nullptr)
    {
        return nullptr;
    }
    for (IMultiplayerUser* player : players)
    {
        if (std::strcmp(player->GetId(), id) == 0)
        {
            return player;
        }
    }
    return nullptr;
}

INetworkPacketChannel* IMultiplayerMatch::GetChannel(uint8_t id) const
{
    const auto found = channels.find(id);
    return found != channels.end() ? found->second : nullptr;
}

INetworkPacketChannel* IMultiplayerMatch::CreateChannel(uint8_t id, bool reliable, bool sequenced)
{
    auto* channel = new NetworkPacketChannel(this, id, reliable, sequenced);
    NetworkPacketChannel*& slot = channels[id];
    // A new id gives a null slot, so the delete does nothing. For a used id the old channel dies
    // here, and pointers to it from GetChannel or an earlier CreateChannel dangle.
    delete slot;
    slot = channel;
    return channel;
}

void IMultiplayerMatch::OnDataReceived(const uint8_t* bytes, uint32_t length, IMultiplayerUser* player)
{
    const char* sender = player != nullptr ? player->GetId() : "an unknown player";
    if (bytes == nullptr || length < NetworkPacket::kHeaderSize)
    {
        PELVANE_LOG_WARNING("Match: dropped %u bytes from %s: no whole message header", length, sender);
        return;
    }
    NetworkPacket header;
    header.ReadHeader(bytes, length);
    // One call must carry exactly one message: a header claiming 40 bytes drops the whole buffer
    // whether 36 or 44 bytes came.
    if (header.GetTotalLength() != length)
    {
        PELVANE_LOG_WARNING("Match: dropped %u bytes from %s whose header claims %u", length, sender,
                            header.GetTotalLength());
        return;
    }
    const auto found = channels.find(header.GetChannelId());
    if (found == channels.end())
    {
        PELVANE_LOG_DEBUG("Match: dropped message %u from %s on channel %u, which this match lacks",
                          header.GetId(), sender, header.GetChannelId());
        return;
    }
    found->second->OnPacketReceived(header, player);
}

void IMultiplayerMatch::AddPlayer(IMultiplayerUser* player)
{
    if (player != nullptr)
    {
        players.push_back(player);
    }
}

void IMultiplayerMatch::FirePlayerDisconnected(IMultiplayerUser* player, MultiplayerMatchDisconnectionReason reason,
                                               const char* text)
{
    if (!playerDisconnected.IsEmpty())
    {
        // The call runs on a copy, so a handler may replace the callback or release the match
        // meanwhile; nothing of the match is read afterwards.
        const PlayerDisconnectedCallback callback = playerDisconnected;
        callback.Call(this, player, reason, text);
    }
}

} // namespace Pelvane
