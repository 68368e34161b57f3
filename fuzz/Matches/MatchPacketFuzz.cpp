// A match reads whatever bytes a peer sends it: a message reaches a packet
// callback only when it is whole (its header's length is the length
// received) and names a channel the match has, and then exactly once, on
// that channel's callback or, for a channel without one, the match's.
#include "Core/Log.h"
#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/MultiplayerService.h"
#include "Services/Matches/MultiplayerUser.h"
#include "Services/Social/SocialNetworkUser.h"

#include <cstddef>
#include <cstdint>

namespace
{

class FuzzService : public Pelvane::MultiplayerService
{
public:
    FuzzService() : MultiplayerService(nullptr) {}
    void Start() override {}
    void Stop() override {}
    bool IsAvailable() const override { return true; }
};

class FuzzMatch : public Pelvane::IMultiplayerMatch
{
public:
    explicit FuzzMatch(Pelvane::MultiplayerService* owner) : service(owner) {}
    Pelvane::MultiplayerService* GetService() const override { return service; }
    void Disconnect() override {}
    void OnPlayerDisconnected(Pelvane::IMultiplayerUser* /*player*/) override {}
    // Taken off the service's list before the delete, so the service is not left with a pointer to
    // a dead match.
    void Release() override
    {
        service->RemoveMatch(this);
        delete this;
    }
    bool SendToAll(const uint8_t* /*bytes*/, uint32_t /*length*/, uint32_t /*flags*/) override { return false; }
    bool SendTo(const uint8_t* /*bytes*/, uint32_t /*length*/, Pelvane::IMultiplayerUser* /*player*/,
                uint32_t /*flags*/) override
    {
        return false;
    }

private:
    Pelvane::MultiplayerService* service;
};

// Counts the calls on each callback for one input; the entry point compares them with what the raw
// bytes call for.
struct Receiver
{
    size_t size = 0;
    int channelCalls = 0;
    int matchCalls = 0;
    uint32_t sum = 0;

    void Check(const Pelvane::NetworkPacket& packet)
    {
        // Both callbacks come through here, so a packet whose header length differs from the bytes
        // received traps on either route.
        if (packet.GetTotalLength() != size || size < Pelvane::NetworkPacket::kHeaderSize ||
            packet.GetRawBuffer() == nullptr)
            __builtin_trap();
        // A message type reads its fields up to the header's length.
        const uint8_t* cursor = packet.GetRawBuffer();
        Pelvane::NetworkPacket header;
        header.Read(cursor, packet.GetTotalLength());
        // Starts at the header size because the header read above is counted on to have moved the
        // cursor past those bytes.
        for (uint32_t i = Pelvane::NetworkPacket::kHeaderSize; i < packet.GetTotalLength(); ++i)
            sum += Pelvane::PacketReader::ReadByte(cursor);
    }
    void OnChannel(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch* /*match*/,
                   Pelvane::IMultiplayerUser* /*player*/)
    {
        if (packet.GetChannelId() != 0)
            __builtin_trap();
        Check(packet);
        ++channelCalls;
    }
    void OnMatch(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch* /*match*/,
                 Pelvane::IMultiplayerUser* /*player*/)
    {
        if (packet.GetChannelId() != 1)
            __builtin_trap();
        Check(packet);
        ++matchCalls;
    }
};

struct Setup
{
    FuzzService service;
    // Made with new because Release deletes the match. The service is declared first, as the match
    // is given its address.
    FuzzMatch* match = new FuzzMatch(&service);
    Pelvane::IMultiplayerUser* peer = nullptr;
    Receiver receiver;

    Setup()
    {
        Pelvane::SetLogThreshold(Pelvane::LogLevel::Error);
        auto* user = new Pelvane::SocialNetworkUser;
        user->SetId("peer");
        peer = new Pelvane::MultiplayerUser(user);
        service.AddPlayer(peer);
        service.AddMatch(match);
        match->AddPlayer(peer);
        // Channel 0 gets a callback of its own and channel 1 gets none, so that both routes are
        // covered: messages on channel 1 must fall back to the match's callback.
        match->CreateChannel(0, true, true)
            ->SetPacketReceivedCallback(Pelvane::PacketReceivedCallback(&receiver, &Receiver::OnChannel));
        match->CreateChannel(1, false, false);
        match->SetPacketReceivedCallback(Pelvane::PacketReceivedCallback(&receiver, &Receiver::OnMatch));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and kept for the whole process. The callbacks hold the receiver's address, so it
    // has to stay in place, and its counts must be cleared for each input.
    static Setup setup;
    Receiver& receiver = setup.receiver;
    // Set before the bytes are handed over, because Check compares against it from inside
    // OnDataReceived.
    receiver.size = size;
    receiver.channelCalls = 0;
    receiver.matchCalls = 0;
    setup.match->OnDataReceived(data, static_cast<uint32_t>(size), setup.peer);

    // Works out the expected result from the raw bytes, apart from the packet code. The length is
    // big-endian: 00 00 01 2C is whole only when 300 bytes came. The size test comes first, so a
    // short input is not indexed.
    const bool whole = size >= Pelvane::NetworkPacket::kHeaderSize && size < UINT32_MAX &&
                       ((uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) |
                        data[3]) == size;
    // An input of 8 bytes or fewer has no channel byte; 0xFF matches neither channel, so no call
    // is expected.
    const uint8_t channel = size > 8 ? data[8] : 0xFF;
    // Exact counts catch a lost message, a doubled one and one given to the wrong callback.
    if (receiver.channelCalls != (whole && channel == 0 ? 1 : 0) ||
        receiver.matchCalls != (whole && channel == 1 ? 1 : 0))
        __builtin_trap();
    return 0;
}
