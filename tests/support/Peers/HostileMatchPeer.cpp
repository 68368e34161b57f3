// hostilematchpeer --lobby ADDR:PORT --group GROUP --id ID --alias ALIAS
//                  --script STEP[,STEP...]
//
// A test double of a match player that joins through the real lobby, greets
// like the game, and then misbehaves as scripted, one step after another:
//   good      a well-formed 33-byte message (id 100) on channel 0
//   short     5 bytes
//   lying     a header claiming 50 bytes on 20
//   id102     a 13-byte message of id 102: a header and nothing else
//   big       64 KiB
//   huge      68 KiB, more than the game's transport assembles
//   reordered channel 0's next two sequence numbers, the later first
//   channel3  a message on channel 3
//   sender    a second host of ours connects to the player and sends
//   flood     10 000 messages a second, until let go (ten seconds at most)
// It prints "matched listen|connect", "started", "sent STEP" after each step
// and "disconnected" when the other side lets it go, then ends ("done").
#include "Network/MatchLobbyMessages.h"
#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
// ENet numbers channels from 0, so with 255 of them the greeting channel 254 is the last one.
// Lowering the count would put it out of reach.
constexpr uint8_t kGreetingChannel = 254;
constexpr size_t kChannelCount = 255;

// Flushes after each line, since stdout is block-buffered when it is a pipe and a test waiting for
// "started" would otherwise see nothing until the end.
void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Builds a message of exactly total bytes, header included. From 17 bytes on (13 of header and 4
// more) the payload opens with the id again, and counting filler bytes make up the rest.
std::vector<uint8_t> Message(uint32_t id, uint8_t channel, uint32_t sequence, size_t total)
{
    Pelvane::PacketWriter writer;
    if (total >= 17)
        writer.AppendUInt32(id);
    // For total 33 the payload holds the 4 id bytes, so i runs from 17 to 32 and adds 16 more: 13
    // + 4 + 16 = 33. For total 13 the loop adds nothing and only the header is left.
    for (size_t i = writer.GetLength() + Pelvane::NetworkPacket::kHeaderSize; i < total; ++i)
        writer.AppendByte(static_cast<uint8_t>(i));
    Pelvane::NetworkPacket packet(id, static_cast<uint32_t>(total + 64));
    packet.SetChannelId(channel);
    packet.SetSequence(sequence);
    std::vector<uint8_t> bytes(total + 64);
    // The buffer has 64 bytes to spare and is cut to the length Write returns, so the size sent is
    // the one actually written.
    bytes.resize(packet.Write(writer, bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
}

// Sends one join request and waits for the match. It blocks until the lobby has paired us or
// closes the connection; match is meaningful only when this returns true.
bool AskLobby(const char* lobbyText, const Pelvane::MatchLobby::Join& join, Pelvane::MatchLobby::Match& match)
{
    // Splits at the last colon. The part before it must be a dotted IPv4 address, since inet_pton
    // resolves no host names.
    const char* colon = std::strrchr(lobbyText, ':');
    if (colon == nullptr)
        return false;
    sockaddr_in lobby{};
    lobby.sin_family = AF_INET;
    lobby.sin_port = htons(static_cast<uint16_t>(std::atoi(colon + 1)));
    if (inet_pton(AF_INET, std::string(lobbyText, colon).c_str(), &lobby.sin_addr) != 1)
        return false;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0 || connect(socket, reinterpret_cast<const sockaddr*>(&lobby), sizeof lobby) != 0)
        return false;
    const std::vector<uint8_t> request = Pelvane::MatchLobby::EncodeJoin(join);
    if (send(socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return false;
    std::vector<uint8_t> answer;
    for (;;)
    {
        uint8_t buffer[512];
        const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        answer.insert(answer.end(), buffer, buffer + count);
        size_t consumed = 0;
        // TCP may deliver the answer in pieces, so each round decodes everything gathered so far
        // from its start. Incomplete means read on; any other result ends the exchange, and only
        // Complete is a success.
        const auto read = Pelvane::MatchLobby::DecodeMatch(answer.data(), answer.size(), match, consumed);
        if (read != Pelvane::MatchLobby::ReadResult::Incomplete)
        {
            close(socket);
            return read == Pelvane::MatchLobby::ReadResult::Complete;
        }
    }
    close(socket);
    return false;
}

// Our side of the match. Open comes first, because the lobby has to be told the port; Start then
// sets peer, which Greet and Send need; after that, Serve has to run regularly, as ENet does its
// work only when its host is serviced.
class Peer
{
public:
    bool Open()
    {
        ENetAddress any{};
        any.host = ENET_HOST_ANY;
        enet_address_set_host_ip(&any, "127.0.0.1");
        host = enet_host_create(&any, 4, kChannelCount, 0, 0);
        if (host == nullptr)
            return false;
        // The host was bound with port 0, which lets the system choose, so the real port has to be
        // read back from the socket.
        ENetAddress bound{};
        enet_socket_get_address(host->socket, &bound);
        port = bound.port;
        return true;
    }

    // Connects or waits as the lobby decided, then trades greetings: the connecting side sends id
    // 1 with the token and waits for id 2, the listening side waits for id 1 and answers id 2.
    // Gives up after 20 seconds or on a disconnect.
    bool Start(const Pelvane::MatchLobby::Match& match)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        const bool connecting = match.role == Pelvane::MatchLobby::Role::Connect;
        if (connecting)
        {
            ENetAddress address{};
            // ENet keeps the host address in network byte order but the port in host order, so
            // only the address is converted.
            address.host = htonl(match.address);
            address.port = match.port;
            peer = enet_host_connect(host, &address, kChannelCount, 0);
        }
        while (Clock::now() < deadline)
        {
            ENetEvent event;
            if (enet_host_service(host, &event, 10) <= 0)
                continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT)
            {
                // On the listening side this is the only place that sets peer, so it must happen
                // before the greeting is answered.
                peer = event.peer;
                if (connecting)
                    Greet(1, match.token.data());
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                // Anything on another channel or shorter than a header keeps id 0 and is ignored.
                // One byte of the id is enough to tell greetings 1 and 2 apart.
                const bool greeting = event.channelID == kGreetingChannel && event.packet->dataLength >= 13;
                const uint32_t id = greeting ? (uint32_t(event.packet->data[7])) : 0;
                // A received packet belongs to the receiver, so it is freed here, after its id has
                // been read.
                enet_packet_destroy(event.packet);
                if (connecting && id == 2)
                    return true;
                if (!connecting && id == 1)
                {
                    Greet(2, nullptr);
                    return true;
                }
            }
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                return false;
        }
        return false;
    }

    // Sends an id with the token as payload, or a bare header when token is null. Header and token
    // together must fit the 64 bytes.
    void Greet(uint32_t id, const uint8_t* token)
    {
        Pelvane::PacketWriter writer;
        if (token != nullptr)
            writer.AppendBytes(token, Pelvane::MatchLobby::kTokenSize);
        Pelvane::NetworkPacket packet(id, 64);
        packet.SetChannelId(kGreetingChannel);
        uint8_t bytes[64];
        const uint32_t length = packet.Write(writer, bytes, sizeof bytes);
        enet_peer_send(peer, kGreetingChannel, enet_packet_create(bytes, length, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }

    void Send(uint8_t channel, const std::vector<uint8_t>& bytes, bool reliable)
    {
        enet_peer_send(peer, channel,
                       enet_packet_create(bytes.data(), bytes.size(), reliable ? static_cast<enet_uint32>(ENET_PACKET_FLAG_RELIABLE) : 0u));
        // enet_peer_send only queues the packet. Flushing puts it on the wire now, so a step has
        // gone out before "sent" is printed.
        enet_host_flush(host);
    }

    // Serves the host for a while; true when the other side let us go.
    bool Serve(std::chrono::milliseconds time)
    {
        const auto end = Clock::now() + time;
        while (Clock::now() < end && !gone)
        {
            ENetEvent event;
            // Drains the waiting events before looking at the clock again. Received packets are
            // dropped unread, but servicing also sends the acknowledgements that keep the
            // connection alive.
            while (enet_host_service(host, &event, 1) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
                else if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == peer)
                    gone = true;
            }
        }
        return gone;
    }

    // Returns the channel's next number and advances it; a channel not used before starts at 0.
    // Steps that pass a literal 0 to Message leave the counter alone.
    uint32_t NextSequence(uint8_t channel) { return sequences[channel]++; }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    uint16_t port = 0;
    // Set only in Serve and never cleared. It ends the script and cuts a flood short.
    bool gone = false;
    std::map<uint8_t, uint32_t> sequences;
};

// Connects to the player from a host of its own, so the message comes from another port than the
// one the player was matched with. The message itself is well formed; only its sender is wrong.
void SendFromElsewhere(const ENetAddress& to)
{
    ENetAddress any{};
    enet_address_set_host_ip(&any, "127.0.0.1");
    ENetHost* other = enet_host_create(&any, 1, kChannelCount, 0, 0);
    if (other == nullptr)
        return;
    ENetPeer* peer = enet_host_connect(other, &to, kChannelCount, 0);
    const auto end = Clock::now() + std::chrono::seconds(2);
    bool sent = false;
    while (Clock::now() < end)
    {
        ENetEvent event;
        if (enet_host_service(other, &event, 10) <= 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_CONNECT && !sent)
        {
            const std::vector<uint8_t> bytes = Message(100, 0, 0, 33);
            enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(other);
            // Goes on servicing after the one message, so that it can be delivered and the player
            // has time to react, until a disconnect or the two seconds are over.
            sent = true;
        }
        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            break;
    }
    enet_host_destroy(other);
}

} // namespace

// Exit codes: 2 for bad usage or an unknown step, 1 when the setup, the lobby or the start fails,
// 0 once the script has ended, whether or not the player let go.
int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    // Takes arguments in pairs; a last option without a value is dropped. Looking up an absent
    // option gives an empty string, so absent and empty are treated alike.
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    if (options["--lobby"].empty() || options["--id"].empty())
    {
        std::fprintf(stderr, "usage: hostilematchpeer --lobby ADDR:PORT --group G --id ID --alias A --script S,...\n");
        return 2;
    }
    if (enet_initialize() != 0)
        return 1;
    Peer self;
    if (!self.Open())
        return 1;
    Pelvane::MatchLobby::Join join;
    join.group = options["--group"];
    join.id = options["--id"];
    join.alias = options["--alias"].empty() ? "Hostile" : options["--alias"];
    // Known only after Open, and needed by the lobby to tell the other player where to find us.
    join.port = self.port;
    Pelvane::MatchLobby::Match match;
    if (!AskLobby(options["--lobby"].c_str(), join, match))
    {
        std::fprintf(stderr, "hostilematchpeer: the lobby did not pair us\n");
        return 1;
    }
    Say(std::string("matched ") + (match.role == Pelvane::MatchLobby::Role::Listen ? "listen" : "connect"));
    if (!self.Start(match))
    {
        std::fprintf(stderr, "hostilematchpeer: the match did not start\n");
        return 1;
    }
    Say("started");
    // A player that lets go right after the greeting is noticed here, and then no step runs.
    self.Serve(std::chrono::milliseconds(200));

    std::stringstream script(options["--script"]);
    std::string step;
    // An empty script runs no step, but an empty item, as in "good,,short", counts as an unknown
    // step and ends the program.
    while (std::getline(script, step, ',') && !self.gone)
    {
        if (step == "good")
            self.Send(0, Message(100, 0, self.NextSequence(0), 33), true);
        else if (step == "short")
            self.Send(0, std::vector<uint8_t>{0, 0, 0, 5, 0}, true);
        else if (step == "lying")
        {
            std::vector<uint8_t> bytes = Message(101, 0, 0, 20);
            // Byte 3 is the low byte of the length at the start of the header: it now says 50
            // while the packet still has 20 bytes.
            bytes[3] = 50;
            self.Send(0, bytes, true);
        }
        else if (step == "id102")
            self.Send(0, Message(102, 0, self.NextSequence(0), 13), true);
        else if (step == "big")
            self.Send(0, Message(103, 0, 0, 64 * 1024), true);
        else if (step == "huge")
            self.Send(0, Message(103, 0, self.NextSequence(0), 68 * 1024), true);
        else if (step == "reordered")
        {
            // After one "good", which took 0, first is 1 and second is 2, and 2 is sent before 1.
            // Reliable packets on one ENet channel arrive in sending order, so the player sees
            // them reversed.
            const uint32_t first = self.NextSequence(0);
            const uint32_t second = self.NextSequence(0);
            self.Send(0, Message(100, 0, second, 33), true);
            self.Send(0, Message(100, 0, first, 33), true);
        }
        else if (step == "channel3")
            self.Send(3, Message(100, 3, 0, 33), true);
        else if (step == "sender")
            SendFromElsewhere(self.peer->address);
        else if (step == "flood")
        {
            // 10 000 a second: 100 every 10 ms, until let go. A starved game
            // reads its socket late and the system drops what overflows it,
            // so the flood lasts as long as it takes the rule to see it.
            const auto end = Clock::now() + std::chrono::seconds(10);
            while (Clock::now() < end && !self.gone)
            {
                // Unreliable, so lost messages are not sent again. Channel 1 has its own counter,
                // which leaves channel 0's numbers intact for later steps.
                for (int i = 0; i < 100; ++i)
                    self.Send(1, Message(104, 1, self.NextSequence(1), 85), false);
                // Paces the flood and is also what notices the disconnect; without it, the loop
                // would run its full ten seconds.
                self.Serve(std::chrono::milliseconds(10));
            }
        }
        else
        {
            std::fprintf(stderr, "hostilematchpeer: no step \"%s\"\n", step.c_str());
            return 2;
        }
        Say("sent " + step);
        self.Serve(std::chrono::milliseconds(150));
    }
    // Returns at once if the player let go during the script, so "disconnected" is printed after
    // the last "sent" line in that case too.
    if (self.Serve(std::chrono::seconds(10)))
        Say("disconnected");
    Say("done");
    enet_host_destroy(self.host);
    enet_deinitialize();
    return 0;
}
