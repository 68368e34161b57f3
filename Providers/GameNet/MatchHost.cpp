/*
 * Opens an ENet host on its own UDP port and notes, from the raw datagrams, when a peer was heard
 * and whether it began too long a message. Service sets servicing and runs the transport, which
 * calls OnDatagram before it parses a datagram; that finds the host through servicing and lets
 * Read fill the entry of notes with the same index as the peer's slot. Slots are used again by
 * later peers, so Forget has to be called for a new connection before its notes are relied on.
 */
#include "Providers/GameNet/MatchHost.h"

#include "Core/Log.h"

#include <enet/protocol.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace
{

// The host whose Service is under way (main thread only): the transport's
// datagram callback has no room for one of ours.
MatchHost* servicing = nullptr;

// Copies rather than casts, because a field may lie at any alignment in the datagram; the bytes 01
// 02 give 258.
uint16_t Read16(const uint8_t* bytes)
{
    uint16_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return ENET_NET_TO_HOST_16(value);
}

uint32_t Read32(const uint8_t* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return ENET_NET_TO_HOST_32(value);
}

bool StartTransport()
{
    // Once for the process; the transport's state lives until exit.
    static const bool started = [] {
        // A failure is remembered too: later calls answer false without another try.
        if (enet_initialize() != 0)
            return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return started;
}

} // namespace

std::unique_ptr<MatchHost> MatchHost::Open(const char* bindAddress)
{
    if (!StartTransport())
    {
        PELVANE_LOG_ERROR("Match: the network transport could not be started");
        return nullptr;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = 0;
    if (bindAddress != nullptr && bindAddress[0] != '\0' && enet_address_set_host_ip(&address, bindAddress) != 0)
    {
        PELVANE_LOG_ERROR("Match: \"%s\" is not an address to bind a match to", bindAddress);
        return nullptr;
    }
    // A few peers: the one the lobby sent, and room to turn others away.
    ENetHost* host = enet_host_create(&address, 4, kChannelCount, 0, 0);
    if (host == nullptr)
    {
        PELVANE_LOG_ERROR("Match: no network host could be opened on %s", bindAddress != nullptr ? bindAddress : "");
        return nullptr;
    }
    // Read compares with this same limit, so what it notes is what the transport refuses to
    // assemble.
    host->maximumPacketSize = kLargestAssembled;
    host->intercept = &MatchHost::OnDatagram;
    host->maximumWaitingData = 4 * kLargestAssembled;
    // The bound port (the host answers 0 for port 0 until asked).
    ENetAddress bound{};
    if (enet_socket_get_address(host->socket, &bound) == 0)
        host->address.port = bound.port;
    return std::unique_ptr<MatchHost>(new MatchHost(host));
}

MatchHost::MatchHost(ENetHost* opened) : host(opened), notes(opened->peerCount)
{
    ++openCount;
}

MatchHost::~MatchHost()
{
    --openCount;
    if (servicing == this)
        servicing = nullptr;
    enet_host_destroy(host);
}

int MatchHost::Service(ENetEvent* event)
{
    // Kept and put back, so that a Service run inside another host's leaves the outer one's
    // datagrams noted.
    MatchHost* const outer = servicing;
    servicing = this;
    serviceStart = std::chrono::steady_clock::now();
    const int result = enet_host_service(host, event, 0);
    servicing = outer;
    return result;
}

// A slot keeps its old notes when a new peer takes it; left there, an old time or length would
// make CheckPeer drop the newcomer.
void MatchHost::Forget(const ENetPeer* peer)
{
    const size_t index = static_cast<size_t>(peer - host->peers);
    if (index < notes.size())
        notes[index] = Notes{std::chrono::steady_clock::now(), 0};
}

std::chrono::steady_clock::time_point MatchHost::GetLastHeard(const ENetPeer* peer) const
{
    const size_t index = static_cast<size_t>(peer - host->peers);
    return index < notes.size() ? notes[index].lastHeard : std::chrono::steady_clock::time_point();
}

uint32_t MatchHost::GetTooLong(const ENetPeer* peer) const
{
    const size_t index = static_cast<size_t>(peer - host->peers);
    return index < notes.size() ? notes[index].tooLong : 0;
}

int MatchHost::OnDatagram(ENetHost* received, ENetEvent*)
{
    if (servicing != nullptr && servicing->host == received)
        servicing->Read(received->receivedData, received->receivedDataLength);
    // The transport reads every datagram as it would have.
    return 0;
}

// A datagram: the peer's number and flags, then commands, each a fixed
// header and, for messages, the bytes it carries.
void MatchHost::Read(const uint8_t* bytes, size_t length)
{
    if (length < 2)
        return;
    const uint16_t word = Read16(bytes);
    const uint16_t flags = word & ENET_PROTOCOL_HEADER_FLAG_MASK;
    // The low 12 bits are the slot: 0x9001 is slot 1, session 1, with the sent-time flag. A
    // request to connect carries a number beyond the slots and ends at the next test.
    const size_t index = word & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (index >= host->peerCount || index >= notes.size())
        return;
    const ENetPeer& peer = host->peers[index];
    // The number is only what the sender wrote: the address must be the slot's too, or a
    // stranger's datagram would keep a silent peer alive.
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE ||
        peer.address.host != host->receivedAddress.host || peer.address.port != host->receivedAddress.port)
        return;
    Notes& note = notes[index];
    note.lastHeard = serviceStart;
    // Compressed commands cannot be walked here; such a datagram only counts as having heard the
    // peer.
    if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
        return;
    // The sent time is there only with its flag: commands begin at byte 4 with it, at byte 2
    // without.
    size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader)
                                                                  : offsetof(ENetProtocolHeader, sentTime);
    while (at + sizeof(ENetProtocolCommandHeader) <= length)
    {
        const uint8_t command = bytes[at] & ENET_PROTOCOL_COMMAND_MASK;
        if (command == ENET_PROTOCOL_COMMAND_NONE || command >= ENET_PROTOCOL_COMMAND_COUNT)
            return;
        // The fixed part must lie inside the datagram before its fields are read.
        const size_t size = enet_protocol_command_size(command);
        if (size == 0 || at + size > length)
            return;
        const uint8_t* fields = bytes + at;
        size_t carried = 0;
        switch (command)
        {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            carried = Read16(fields + offsetof(ENetProtocolSendReliable, dataLength));
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            carried = Read16(fields + offsetof(ENetProtocolSendUnreliable, dataLength));
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            carried = Read16(fields + offsetof(ENetProtocolSendUnsequenced, dataLength));
            break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
            carried = Read16(fields + offsetof(ENetProtocolSendFragment, dataLength));
            const uint32_t total = Read32(fields + offsetof(ENetProtocolSendFragment, totalLength));
            // Each fragment names the whole message's length, so the first to arrive is enough:
            // 65536 is still taken, 65537 is noted.
            if (total > host->maximumPacketSize && total > note.tooLong)
                note.tooLong = total;
            break;
        }
        default:
            break;
        }
        // A reliable message of 100 bytes moves on by 6 + 100. A carried length past the end just
        // ends the loop, and size is not 0, so the loop cannot stall.
        at += size + carried;
    }
}
