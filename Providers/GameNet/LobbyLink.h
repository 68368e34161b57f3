// One request to the match lobby: connects to it over TCP without blocking,
// sends the join request and waits for the lobby's answer, moved on by
// Service once a frame. The lobby answers within 60 s or drops the request;
// the link gives up a little later. Main thread only.
#pragma once

#include "Network/MatchLobbyMessages.h"

#include <chrono>
#include <cstdint>
#include <vector>

class LobbyLink
{
public:
    enum class State
    {
        Closed,
        Connecting,
        Waiting,
        Matched,
        Failed,
    };

    LobbyLink() = default;
    ~LobbyLink();
    LobbyLink(const LobbyLink&) = delete;
    LobbyLink& operator=(const LobbyLink&) = delete;

    // Starts the request to the lobby at address ("IPv4:PORT"); false, with
    // one log line, when the address or the request is not usable.
    bool Open(const char* address, const Pelvane::MatchLobby::Join& join);
    void Service();
    // Closes the connection; the state becomes Closed.
    void Close();

    State GetState() const { return state; }
    bool IsOpen() const { return state == State::Connecting || state == State::Waiting; }
    // The lobby's answer once Matched.
    const Pelvane::MatchLobby::Match& GetMatch() const { return match; }

private:
    void Fail(const char* why);
    void Disconnect();

    State state = State::Closed;
    int socket = -1;
    std::vector<uint8_t> outgoing;
    size_t sent = 0;
    std::vector<uint8_t> incoming;
    std::chrono::steady_clock::time_point deadline;
    Pelvane::MatchLobby::Match match;
};
