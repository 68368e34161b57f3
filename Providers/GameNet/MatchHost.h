// The network end of one match: a host on its own UDP port, opened before
// the lobby is asked (the lobby passes its port to the other player) and
// handed to the match the lobby's answer makes.
//
// Every packet channel of a match is the transport channel of the same
// number; channel 254 is the match's own, for the greeting that proves a
// connecting player is the one the lobby sent.
//
// The host notes, for each of its peers, when it last heard anything from
// it (a message, an acknowledgement, a ping: a live peer is heard from at
// least twice a second) and whether it began a message longer than the
// transport assembles: the transport would drop its pieces without a word
// and hold up everything the peer sends after it. Both are read from the
// datagrams as they are received, in Service.
#pragma once

#include <enet/enet.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MatchHost
{
public:
    static constexpr size_t kChannelCount = 255;
    static constexpr uint8_t kGreetingChannel = 254;
    // No message of a match is longer.
    static constexpr size_t kLargestMessage = 1024;
    // Larger ones are refused by the transport before they are assembled;
    // up to this size they arrive and are dropped by the match's rules.
    static constexpr size_t kLargestAssembled = 64 * 1024;

    // A host bound to bindAddress (empty: every address) on a free port;
    // null, logged, when it cannot be opened.
    static std::unique_ptr<MatchHost> Open(const char* bindAddress);

    ~MatchHost();
    MatchHost(const MatchHost&) = delete;
    MatchHost& operator=(const MatchHost&) = delete;

    ENetHost* Get() const { return host; }
    uint16_t GetPort() const { return host->address.port; }

    // enet_host_service without waiting, noting what each peer's datagrams
    // tell (above) as they are received.
    int Service(ENetEvent* event);
    // Starts the notes of a peer afresh: heard now, nothing too long.
    void Forget(const ENetPeer* peer);
    // When the peer was last heard from (by Service).
    std::chrono::steady_clock::time_point GetLastHeard(const ENetPeer* peer) const;
    // The length of the longest message over kLargestAssembled the peer
    // began to send, or 0.
    uint32_t GetTooLong(const ENetPeer* peer) const;

    // How many hosts are open in this process (each a UDP socket).
    static int GetOpenCount() { return openCount; }

private:
    struct Notes
    {
        std::chrono::steady_clock::time_point lastHeard;
        uint32_t tooLong = 0;
    };

    explicit MatchHost(ENetHost* opened);
    static int OnDatagram(ENetHost* host, ENetEvent* event);
    void Read(const uint8_t* bytes, size_t length);

    static inline int openCount = 0;

    ENetHost* host;
    std::vector<Notes> notes;
    // When the Service under way began: the time a datagram it receives is
    // heard at.
    std::chrono::steady_clock::time_point serviceStart;
};
