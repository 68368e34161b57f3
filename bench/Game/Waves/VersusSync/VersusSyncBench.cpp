// The wave-boundary wait of online versus between two processes over
// loopback ENet, beside ENet's own round trip of the same bytes between the
// same two processes.
//
// The opponent is a child process with its own ENet host on 127.0.0.1. At a
// wave boundary a game sends its wave message (reliably, wire channel 0)
// and holds its waves until the opponent's message for the same wave has
// come; here the opponent reaches the boundary when the message arrives, so
// the wait is the message there, the opponent's decoding it and encoding
// its own, and that one back, decoded and checked: the time from the send to
// the resume. The reference is the same 34 bytes echoed unread on the same
// channel. The two alternate, so that both see the same machine.
//
// In the game the resume falls on the next spawning step after the
// message came: at 60 frames a second up to one frame more.
//
// Prints the median and the 95th percentile of each, in microseconds, and
// their ratios. Any argument is ignored (make bench passes its own).
#include "Game/Waves/VersusPackets.h"
#include "Network/NetworkPacket.h"

#include <enet/enet.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 2000;
constexpr int kWarmUp = 100;
constexpr enet_uint8 kWaveChannel = 0;
// The reference's bytes travel on the same channel, marked by a first byte
// no versus message has (its length's top byte is 0).
constexpr uint8_t kEchoMark = 0xEE;

ENetHost* MakeHost(size_t peers)
{
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    return enet_host_create(&address, peers, 2, 0, 0);
}

void Send(ENetHost* host, ENetPeer* peer, const uint8_t* bytes, size_t length)
{
    enet_peer_send(peer, kWaveChannel, enet_packet_create(bytes, length, ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host);
}

// A wave message's bytes as a game sends them.
size_t EncodeWave(uint32_t wave, uint8_t* buffer, uint32_t capacity)
{
    VersusWavePacket message(wave, 1234, 41.5f);
    message.nonce = 1 + wave % 32523;
    return message.WriteTo(buffer, capacity);
}

// The received bytes read as a game reads them; the wave's number, or -1.
int64_t DecodeWave(const uint8_t* bytes, size_t length)
{
    Pelvane::NetworkPacket header;
    header.ReadHeader(bytes, static_cast<uint32_t>(length));
    std::unique_ptr<VersusPacket> message = VersusPacketFactory::Create(header);
    const auto* wave = dynamic_cast<const VersusWavePacket*>(message.get());
    return wave != nullptr ? static_cast<int64_t>(wave->waveNumber) : -1;
}

// The opponent: answers each wave message with its own for the same wave,
// and echoes the reference's bytes as they came. Runs until the parent
// disconnects.
[[noreturn]] void Opponent(enet_uint16 port)
{
    ENetHost* host = MakeHost(1);
    ENetAddress parent{};
    enet_address_set_host_ip(&parent, "127.0.0.1");
    parent.port = port;
    ENetPeer* peer = enet_host_connect(host, &parent, 2, 0);
    uint8_t answer[VersusWavePacket::kCapacity];
    for (;;)
    {
        ENetEvent event;
        if (enet_host_service(host, &event, 100) <= 0)
            continue;
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            break;
        if (event.type != ENET_EVENT_TYPE_RECEIVE)
            continue;
        const uint8_t* bytes = event.packet->data;
        const size_t length = event.packet->dataLength;
        if (length > 0 && bytes[0] == kEchoMark)
        {
            Send(host, peer, bytes, length);
        }
        else
        {
            const int64_t wave = DecodeWave(bytes, length);
            if (wave >= 0)
                Send(host, peer, answer, EncodeWave(static_cast<uint32_t>(wave), answer, sizeof answer));
        }
        enet_packet_destroy(event.packet);
    }
    enet_host_destroy(host);
    std::_Exit(0);
}

// Waits for the next received message and hands it to take; false after
// ten seconds without one.
template <typename Take>
bool Receive(ENetHost* host, Take take)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline)
    {
        ENetEvent event;
        if (enet_host_service(host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
        {
            take(event.packet->data, event.packet->dataLength);
            enet_packet_destroy(event.packet);
            return true;
        }
    }
    return false;
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

} // namespace

int main()
{
    if (enet_initialize() != 0)
    {
        std::fprintf(stderr, "versus sync: ENet could not start\n");
        return 1;
    }
    ENetHost* host = MakeHost(1);
    if (host == nullptr)
        return 1;
    ENetAddress at{};
    enet_socket_get_address(host->socket, &at);
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0)
    {
        enet_host_destroy(host);
        Opponent(at.port);
    }

    ENetPeer* peer = nullptr;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (peer == nullptr && Clock::now() < deadline)
    {
        ENetEvent event;
        if (enet_host_service(host, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            peer = event.peer;
    }
    if (peer == nullptr)
    {
        std::fprintf(stderr, "versus sync: the opponent never connected\n");
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    }

    std::vector<double> sync;
    std::vector<double> echo;
    uint8_t wave[VersusWavePacket::kCapacity];
    uint8_t plain[VersusWavePacket::kLength] = {kEchoMark};
    bool ok = true;
    for (int round = 0; round < kWarmUp + kRounds && ok; ++round)
    {
        // The wave boundary: send, wait for the opponent's message of the
        // same wave, resume.
        const uint32_t number = static_cast<uint32_t>(round);
        const size_t length = EncodeWave(number, wave, sizeof wave);
        Clock::time_point start = Clock::now();
        Send(host, peer, wave, length);
        bool resumed = false;
        ok = Receive(host, [&](const uint8_t* bytes, size_t size) { resumed = DecodeWave(bytes, size) == number; });
        const double waited = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        ok = ok && resumed;
        // The same bytes' round trip, unread.
        start = Clock::now();
        Send(host, peer, plain, sizeof plain);
        ok = ok && Receive(host, [](const uint8_t*, size_t) {});
        const double trip = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (round >= kWarmUp)
        {
            sync.push_back(waited);
            echo.push_back(trip);
        }
    }
    enet_peer_disconnect(peer, 0);
    for (int i = 0; i < 50; ++i)
    {
        ENetEvent event;
        enet_host_service(host, &event, 2);
    }
    enet_host_destroy(host);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == 0)
    {
        kill(child, SIGTERM);
        waitpid(child, &status, 0);
    }
    enet_deinitialize();
    if (!ok)
    {
        std::fprintf(stderr, "versus sync: a message did not come back\n");
        return 1;
    }
    const double syncMedian = Percentile(sync, 0.5), syncP95 = Percentile(sync, 0.95);
    const double echoMedian = Percentile(echo, 0.5), echoP95 = Percentile(echo, 0.95);
    std::printf("versus sync: %d wave boundaries between two processes over loopback ENet\n", kRounds);
    std::printf("versus sync: send to resume  median %8.1f us  95th %8.1f us\n", syncMedian, syncP95);
    std::printf("versus sync: ENet round trip median %8.1f us  95th %8.1f us\n", echoMedian, echoP95);
    std::printf("versus sync: ratio median %.3f  95th %.3f\n", syncMedian / echoMedian, syncP95 / echoP95);
    return 0;
}
