// The network end of one match: a host on its own UDP port, opened before
// the lobby is asked (the lobby passes its port to the other player) and
// handed to the match the lobby's answer makes.
//
// Every packet channel of a match is the transport channel of the same
// number; channel 254 is the match's own, for the greeting that proves a
// connecting player is the one the lobby sent.
#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <memory>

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

private:
    explicit MatchHost(ENetHost* opened) : host(opened) {}

    ENetHost* host;
};
