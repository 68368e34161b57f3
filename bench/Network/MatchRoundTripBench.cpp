// A 33-byte message there and back between two ENet hosts of one process on
// 127.0.0.1 (the transport of the games network's matches), reliable and
// unreliable, beside the same bytes over two plain UDP sockets: the
// transport's cost per round trip over the kernel's.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace
{

// The payload of all three benchmarks; it must stay within the 64-byte receive buffer of
// BM_UdpPingPong.
constexpr size_t kSize = 33;

// Two connected hosts driven by one thread. aToB is a's handle for b and belongs to a; bToA is the
// reverse, and is null until b has seen the connection.
struct EnetPair
{
    ENetHost* a = nullptr;
    ENetHost* b = nullptr;
    ENetPeer* aToB = nullptr;
    ENetPeer* bToA = nullptr;

    EnetPair()
    {
        // A function's static is initialised once, so ENet starts a single time however many pairs
        // are made.
        static const bool started = enet_initialize() == 0;
        if (!started)
            std::abort();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        // Room for one peer and two channels, with no bandwidth limit either way. Port 0 lets the
        // system pick a free port, so b's real one is read from its socket before a can connect.
        a = enet_host_create(&address, 1, 2, 0, 0);
        b = enet_host_create(&address, 1, 2, 0, 0);
        ENetAddress bAt{};
        enet_socket_get_address(b->socket, &bAt);
        aToB = enet_host_connect(a, &bAt, 2, 0);
        ENetEvent event;
        // The handshake needs packets from both sides, and neither host does anything unless it is
        // serviced, so the loop serves them in turn until b has its peer and a's peer is
        // connected.
        while (bToA == nullptr || aToB->state != ENET_PEER_STATE_CONNECTED)
        {
            if (enet_host_service(b, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                bToA = event.peer;
            enet_host_service(a, &event, 1);
        }
    }
    ~EnetPair()
    {
        // Sends the notice at once and resets the peer without waiting for an answer; it comes
        // first because destroying a host frees its peers.
        enet_peer_disconnect_now(aToB, 0);
        enet_host_destroy(a);
        enet_host_destroy(b);
    }

    // Sends bytes from one host and waits for them on the other.
    static void Cross(ENetHost* from, ENetPeer* to, ENetHost* at, const uint8_t* bytes, enet_uint32 flags)
    {
        // Reliable messages go on channel 0 and unreliable ones on channel 1. A packet that was
        // queued belongs to ENet, which frees it.
        enet_peer_send(to, flags != 0 ? 0 : 1, enet_packet_create(bytes, kSize, flags));
        // enet_peer_send only queues; without the flush the message would wait until the sender is
        // next serviced.
        enet_host_flush(from);
        ENetEvent event;
        for (;;)
        {
            if (enet_host_service(at, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                // A received packet belongs to the caller, who must free it.
                enet_packet_destroy(event.packet);
                return;
            }
            // The sender takes the acknowledgements.
            enet_host_service(from, &event, 0);
        }
    }
};

void EnetRoundTrip(benchmark::State& state, enet_uint32 flags)
{
    EnetPair pair;
    uint8_t bytes[kSize] = {0, 0, 0, kSize, 0, 0, 0, 100};
    for (auto _ : state)
    {
        // The answer starts only once the first message has been received, so an iteration is one
        // full round trip with no overlap.
        EnetPair::Cross(pair.a, pair.aToB, pair.b, bytes, flags);
        EnetPair::Cross(pair.b, pair.bToA, pair.a, bytes, flags);
    }
}

void BM_EnetRoundTripReliable(benchmark::State& state)
{
    EnetRoundTrip(state, ENET_PACKET_FLAG_RELIABLE);
}
BENCHMARK(BM_EnetRoundTripReliable)->UseRealTime();

void BM_EnetRoundTripUnreliable(benchmark::State& state)
{
    EnetRoundTrip(state, 0);
}
BENCHMARK(BM_EnetRoundTripUnreliable)->UseRealTime();

void BM_UdpPingPong(benchmark::State& state)
{
    const int a = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int b = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Both sockets bind with port 0 and so get different ports, which getsockname reads back for
    // use as the destinations.
    bind(a, reinterpret_cast<sockaddr*>(&address), sizeof address);
    bind(b, reinterpret_cast<sockaddr*>(&address), sizeof address);
    sockaddr_in aAt{};
    sockaddr_in bAt{};
    socklen_t size = sizeof aAt;
    getsockname(a, reinterpret_cast<sockaddr*>(&aAt), &size);
    // getsockname writes the length it used into size, so it is set again before the second call.
    size = sizeof bAt;
    getsockname(b, reinterpret_cast<sockaddr*>(&bAt), &size);
    uint8_t bytes[kSize] = {0, 0, 0, kSize, 0, 0, 0, 100};
    uint8_t received[64];
    for (auto _ : state)
    {
        sendto(a, bytes, kSize, 0, reinterpret_cast<sockaddr*>(&bAt), sizeof bAt);
        // The receive blocks until the datagram is there, which keeps the two directions in order.
        benchmark::DoNotOptimize(recv(b, received, sizeof received, 0));
        sendto(b, bytes, kSize, 0, reinterpret_cast<sockaddr*>(&aAt), sizeof aAt);
        benchmark::DoNotOptimize(recv(a, received, sizeof received, 0));
    }
    close(a);
    close(b);
}
BENCHMARK(BM_UdpPingPong)->UseRealTime();

} // namespace
