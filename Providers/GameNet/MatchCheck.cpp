/*
 * Drives a fixed run of test messages over a found match. OnMatch takes ownership of the match and
 * sets up its channels and callbacks, Service sends one message a call, and OnPlayerGone only
 * raises a flag that the next Service acts on. The message number alone decides id, size, channel
 * and content.
 */
#include "Providers/GameNet/MatchCheck.h"

#include "Core/Log.h"
#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"
#include "Providers/GameNet/GameCenterMatchmaker.h"
#include "Providers/GameNet/MatchTrace.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/IMultiplayerUser.h"
#include "Services/Matches/INetworkPacketChannel.h"

#include <string>

namespace
{

// One message of the run.
class CheckMessage : public Pelvane::NetworkPacket
{
public:
    CheckMessage(int32_t number, uint32_t size) : NetworkPacket(MatchCheck::IdOf(number), size), index(number) {}

    uint32_t WriteTo(uint8_t* buffer, uint32_t capacity) override
    {
        Pelvane::PacketWriter writer;
        writer.AppendUInt32(GetId());
        // Starts past the header and the 4-byte id. Each byte is the message number plus its
        // offset, cut to 8 bits: message 203 has 263 - 256 = 7 at offset 60.
        for (uint32_t i = kHeaderSize + 4; i < GetCapacity(); ++i)
            writer.AppendByte(static_cast<uint8_t>(index + static_cast<int32_t>(i)));
        return Write(writer, buffer, capacity);
    }

    int32_t index;
};

} // namespace

// Five sizes, so 4 packets per size make a run of 20 messages.
MatchCheck::MatchCheck(int32_t packetsPerSize) : total(packetsPerSize * 5)
{
}

MatchCheck::~MatchCheck()
{
    if (match != nullptr)
        match->Release();
}

void MatchCheck::OnMatch(Pelvane::IMultiplayerMatch* found)
{
    if (match != nullptr)
    {
        // Only one match is held at a time; a further one is released at once so its reference is
        // not leaked.
        found->Release();
        return;
    }
    match = found;
    Pelvane::IMultiplayerUser* other = match->GetPlayer(1);
    WriteMatchTrace("match-found " + std::to_string(match->GetState()) + " " +
                    (other != nullptr ? other->GetDisplayName() : ""));
    const Pelvane::PacketReceivedCallback received(this, &MatchCheck::OnPacket);
    match->CreateChannel(0, true, true)->SetPacketReceivedCallback(received);
    match->CreateChannel(1, false, false)->SetPacketReceivedCallback(received);
    match->SetPlayerDisconnectedCallback(
        Pelvane::IMultiplayerMatch::PlayerDisconnectedCallback(this, &MatchCheck::OnPlayerGone));
}

void MatchCheck::Service()
{
    if (match == nullptr)
        return;
    if (gone)
    {
        // The other player left: the match goes, the game draws on.
        Pelvane::IMultiplayerMatch* ended = match;
        // Cleared before the release, so the member never points at a match already let go.
        match = nullptr;
        ended->Release();
        return;
    }
    if (sent >= total)
        return;
    // Size repeats every 5 messages and channel every 2, so 10 messages put each size on both
    // channels. Message 7 has id 102, 34 bytes and channel 1.
    CheckMessage message(sent, kSizes[sent % 5]);
    Pelvane::INetworkPacketChannel* channel = match->GetChannel(ChannelOf(sent));
    // Counted before the channel is tested: a message without a channel is skipped, not tried
    // again.
    ++sent;
    if (channel != nullptr)
        channel->Send(message);
}

void MatchCheck::OnPacket(const Pelvane::NetworkPacket& /*packet*/, Pelvane::IMultiplayerMatch* /*from*/,
                          Pelvane::IMultiplayerUser* /*player*/)
{
    // The match traced it ("net-recv") before it came here.
}

void MatchCheck::OnPlayerGone(Pelvane::IMultiplayerMatch* /*from*/, Pelvane::IMultiplayerUser* /*player*/,
                              Pelvane::MultiplayerMatchDisconnectionReason reason, const char* /*text*/)
{
    WriteMatchTrace("match-disconnected " + std::to_string(static_cast<int>(reason)));
    // The match is still inside its own callback here, so its release waits for Service.
    gone = true;
}
