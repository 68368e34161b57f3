// What a peer sends a games-network match, from the match's receive rules
// on: a message reaches the game only when it is whole, at most 1 KiB, from
// the other player, on a channel the match has, and in order (reliable: one
// after the last; unreliable: after the last). The match is a real one,
// started over loopback with a peer that greeted it with the token.
#include "Core/Log.h"
#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"
#include "Providers/GameNet/GameCenterMatchmaker.h"
#include "Providers/GameNet/MatchHost.h"
#include "Providers/GameNet/MultiplayerMatch_GameCenter.h"
#include "Services/Matches/INetworkPacketChannel.h"
#include "Services/Social/ISocialNetworkProvider.h"
#include "Services/Social/SocialNetworkUser.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace
{

class FuzzProvider : public Pelvane::ISocialNetworkProvider
{
public:
    FuzzProvider()
    {
        auto* user = new Pelvane::SocialNetworkUser;
        user->SetId("a1");
        user->SetDisplayName("Ann");
        SetLocalUser(user);
        SetSignedIn(true);
    }
    void Initialise() override {}
    int GetProviderId() const override { return 2; }
    const char* GetName() const override { return "Fuzz"; }
    void Connect() override {}
    int ShowView(int, const char*) override { return 0; }
    Pelvane::SocialAchievement* CreateAchievement(const char*) override { return nullptr; }
    Pelvane::SocialLeaderboard* CreateLeaderboard(const char*) override { return nullptr; }
};

struct Receiver
{
    size_t size = 0;
    int delivered = 0;
    // The last sequence number delivered on each channel. It is kept from one input to the next,
    // because the match lives on between them too.
    std::map<uint8_t, uint32_t> last;

    void On(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch* match, Pelvane::IMultiplayerUser* from)
    {
        const uint8_t channel = packet.GetChannelId();
        const auto previous = last.find(channel);
        const bool reliable = match->GetChannel(channel)->IsReliable();
        // After 4, a reliable channel may deliver only 5, while an unreliable one may skip to 9
        // but not repeat 4 or go back to 3. The first reliable message must be 0; the first
        // unreliable one may have any number.
        const bool inOrder = reliable ? packet.GetSequence() == (previous != last.end() ? previous->second + 1 : 0u)
                                      : previous == last.end() || packet.GetSequence() > previous->second;
        if (packet.GetTotalLength() != size || size < Pelvane::NetworkPacket::kHeaderSize ||
            size > MatchHost::kLargestMessage || from != match->GetPlayer(1) || channel > 1 || !inOrder)
            __builtin_trap();
        // Recorded only after the checks, which need the previous number.
        last[channel] = packet.GetSequence();
        // A message type reads its fields, bounded by the bytes.
        Pelvane::PacketReader reader(packet.GetRawBuffer(), packet.GetTotalLength());
        while (reader.GetRemaining() > 0)
            reader.ReadByte();
        ++delivered;
    }
};

struct Setup
{
    FuzzProvider* provider = new FuzzProvider;
    GameCenterMatchmaker matchmaker{provider};
    MultiplayerMatch_GameCenter* match = nullptr;
    Receiver receiver;

    void OnMatch(Pelvane::IMultiplayerMatch* found)
    {
        // The cast holds because the match awaited here is the one Setup creates as this very
        // type.
        match = static_cast<MultiplayerMatch_GameCenter*>(found);
        const Pelvane::PacketReceivedCallback callback(&receiver, &Receiver::On);
        match->CreateChannel(0, true, true)->SetPacketReceivedCallback(callback);
        match->CreateChannel(1, false, false)->SetPacketReceivedCallback(callback);
    }

    Setup()
    {
        Pelvane::SetLogThreshold(Pelvane::LogLevel::Error);
        // Set before the match is created, since this callback is what fills in the match pointer
        // the loop below waits for.
        matchmaker.SetMatchCallback(Pelvane::MultiplayerService::MatchCallback(this, &Setup::OnMatch));
        std::unique_ptr<MatchHost> own = MatchHost::Open("127.0.0.1");
        std::unique_ptr<MatchHost> other = MatchHost::Open("127.0.0.1");
        if (!own || !other)
            __builtin_trap();
        // Stands for the lobby's answer: it describes the other player, with the port of the
        // second host and the token that player must greet with.
        Pelvane::MatchLobby::Match answer;
        answer.id = "b2";
        answer.alias = "Bob";
        answer.address = 0x7F000001;
        answer.port = other->GetPort();
        answer.token.fill(7);
        ENetAddress at{};
        enet_address_set_host_ip(&at, "127.0.0.1");
        // Read while this side still holds its host; the next statement moves it into the match.
        at.port = own->GetPort();
        auto* pending = new MultiplayerMatch_GameCenter(&matchmaker, std::move(own), answer, 5000);
        // Only starts the connection. The handshake goes on as both hosts are serviced in the
        // loop.
        ENetPeer* peer = enet_host_connect(other->Get(), &at, MatchHost::kChannelCount, 0);
        // Both ends run on this one thread, so they take turns: the match is serviced, then the
        // other host waits up to 1 ms for an event. The loop ends once OnMatch has run, or after
        // 5000 rounds.
        for (int i = 0; i < 5000 && match == nullptr; ++i)
        {
            pending->Service();
            ENetEvent event;
            if (enet_host_service(other->Get(), &event, 1) <= 0)
                continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT)
            {
                // The token can be sent only once the connection is up. It goes as a packet on the
                // greeting channel, with the same bytes the match was given in the answer.
                Pelvane::PacketWriter writer;
                writer.AppendBytes(answer.token.data(), answer.token.size());
                Pelvane::NetworkPacket greeting(1, 64);
                greeting.SetChannelId(MatchHost::kGreetingChannel);
                uint8_t bytes[64];
                const uint32_t length = greeting.Write(writer, bytes, sizeof bytes);
                // ENet copies the bytes into the packet here, so the local buffer may go out of
                // scope before the packet is sent.
                enet_peer_send(peer, MatchHost::kGreetingChannel,
                               enet_packet_create(bytes, length, ENET_PACKET_FLAG_RELIABLE));
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        // Without a match there is nothing to test, so a failed start stops the run at once.
        if (match == nullptr)
            __builtin_trap();
        // The greeting peer goes; the match keeps its rules all the same.
        other.reset();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The handshake is done once, on the first input. Sequence numbers then carry over, so what an
    // input leads to can depend on the inputs before it.
    static Setup setup;
    setup.receiver.size = size;
    // Handed in as if from player 1, the other player, which is the sender the receiver insists
    // on.
    setup.match->OnDataReceived(data, static_cast<uint32_t>(size), setup.match->GetPlayer(1));
    return 0;
}
