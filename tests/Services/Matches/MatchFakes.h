// Test doubles of the match framework: a multiplayer service whose matches
// are wired together in memory (what one match sends, its peer receives
// through OnDataReceived, from the sender's player), a one-value message,
// a recorder of received messages and a network that offers a service.
#pragma once

#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"
#include "Services/Matches/IMultiplayerMatch.h"
#include "Services/Matches/MultiplayerService.h"
#include "Services/Matches/MultiplayerUser.h"
#include "Services/Social/SocialFakes.h"
#include "Services/Social/SocialNetworkUser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MatchFakes
{

// A message carrying one big-endian u32 after the header.
class ValueMessage : public Pelvane::NetworkPacket
{
public:
    static constexpr uint32_t kId = 101;
    static constexpr uint32_t kCapacity = kHeaderSize + 4;

    explicit ValueMessage(uint32_t value = 0) : NetworkPacket(kId, kCapacity), value(value) {}

    uint32_t WriteTo(uint8_t* buffer, uint32_t capacity) override
    {
        Pelvane::PacketWriter writer;
        writer.AppendUInt32(value);
        return Write(writer, buffer, capacity);
    }
    bool ReadFrom(const NetworkPacket& header) override
    {
        if (header.GetTotalLength() < kCapacity || header.GetRawBuffer() == nullptr)
        {
            return false;
        }
        const uint8_t* cursor = header.GetRawBuffer();
        Read(cursor, kCapacity);
        value = Pelvane::PacketReader::ReadUInt32(cursor);
        return true;
    }

    uint32_t value;
};

// A match player made from a bare network user of the given id.
inline Pelvane::IMultiplayerUser* MakePlayer(const char* id)
{
    auto* user = new Pelvane::SocialNetworkUser;
    user->SetId(id);
    user->SetDisplayName(id);
    return new Pelvane::MultiplayerUser(user);
}

class LoopbackService : public Pelvane::MultiplayerService
{
public:
    explicit LoopbackService(Pelvane::ISocialNetworkProvider* provider = nullptr) : MultiplayerService(provider) {}
    void Start() override {}
    void Stop() override {}
    bool IsAvailable() const override { return true; }
};

// One side of an in-memory match: self is the local player, peer the other
// side's match.
class LoopbackMatch : public Pelvane::IMultiplayerMatch
{
public:
    struct Sent
    {
        std::vector<uint8_t> bytes;
        uint32_t flags;
        Pelvane::IMultiplayerUser* to; // null: to everyone
    };

    LoopbackMatch(Pelvane::MultiplayerService* service, Pelvane::IMultiplayerUser* self)
        : service(service), self(self)
    {
    }

    // Two matches of the same players, each sending to the other.
    static void Wire(LoopbackMatch& a, LoopbackMatch& b)
    {
        a.peer = &b;
        b.peer = &a;
        for (LoopbackMatch* match : {&a, &b})
        {
            match->AddPlayer(a.self);
            match->AddPlayer(b.self);
        }
    }

    Pelvane::MultiplayerService* GetService() const override { return service; }
    void Disconnect() override { peer = nullptr; }
    void OnPlayerDisconnected(Pelvane::IMultiplayerUser* player) override
    {
        FirePlayerDisconnected(player, Pelvane::MultiplayerMatchDisconnectionReason::PeerLeft, "left");
    }
    void Release() override
    {
        if (peer != nullptr)
        {
            peer->peer = nullptr;
        }
        service->RemoveMatch(this);
        delete this;
    }
    bool SendToAll(const uint8_t* bytes, uint32_t length, uint32_t flags) override
    {
        return Deliver(bytes, length, nullptr, flags);
    }
    bool SendTo(const uint8_t* bytes, uint32_t length, Pelvane::IMultiplayerUser* player, uint32_t flags) override
    {
        if (peer == nullptr || player != peer->self)
        {
            return false;
        }
        return Deliver(bytes, length, player, flags);
    }

    std::vector<Sent> sent;

private:
    bool Deliver(const uint8_t* bytes, uint32_t length, Pelvane::IMultiplayerUser* to, uint32_t flags)
    {
        sent.push_back({std::vector<uint8_t>(bytes, bytes + length), flags, to});
        if (peer == nullptr)
        {
            return false;
        }
        peer->OnDataReceived(bytes, length, self);
        return true;
    }

    Pelvane::MultiplayerService* service;
    Pelvane::IMultiplayerUser* self;
    LoopbackMatch* peer = nullptr;
};

// What a packet callback heard, one entry a message.
struct PacketRecorder
{
    struct Heard
    {
        uint32_t id;
        uint8_t channel;
        uint32_t sequence;
        uint32_t value; // the ValueMessage's value, when it reads as one
        Pelvane::IMultiplayerMatch* match;
        Pelvane::IMultiplayerUser* player;
    };

    void OnPacket(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch* match,
                  Pelvane::IMultiplayerUser* player)
    {
        ValueMessage message;
        const uint32_t value = message.ReadFrom(packet) ? message.value : 0;
        heard.push_back({packet.GetId(), packet.GetChannelId(), packet.GetSequence(), value, match, player});
    }
    Pelvane::PacketReceivedCallback Callback()
    {
        return Pelvane::PacketReceivedCallback(this, &PacketRecorder::OnPacket);
    }

    std::vector<Heard> heard;
};

// A recording network that offers a multiplayer service of its own.
class MatchNetwork : public SocialFakes::RecordingNetwork
{
public:
    MatchNetwork(int id, std::string name)
        : RecordingNetwork(id, std::move(name)), service(new LoopbackService(this))
    {
    }
    ~MatchNetwork() override { delete service; }
    Pelvane::MultiplayerService* GetMultiplayerService() const override { return service; }

    LoopbackService* service;
};

} // namespace MatchFakes
