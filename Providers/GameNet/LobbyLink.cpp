/*
 * Carries one join request over a non-blocking socket as a small state machine. Open encodes the
 * request and starts the connection; each Service call then does at most one send or one receive,
 * until the answer decodes (Matched) or something goes wrong (Failed). Both ends go through
 * Disconnect, which frees the socket and buffers but leaves the state to its caller.
 */
#include "Providers/GameNet/LobbyLink.h"

#include "Core/Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The lobby's own limit is 60 s.
constexpr auto kPatience = std::chrono::seconds(65);

// Splits at the last colon. The port must be a whole number from 1 to 65535, so "7000x" is refused
// because strtol stops at the x. inet_pton takes numeric addresses only, so a host name fails here
// and no lookup can block the frame.
bool ParseAddress(const char* text, sockaddr_in& address)
{
    const char* colon = text != nullptr ? std::strrchr(text, ':') : nullptr;
    if (colon == nullptr || colon[1] == '\0')
        return false;
    const std::string host(text, static_cast<size_t>(colon - text));
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(colon + 1, &end, 10);
    if (*end != '\0' || errno != 0 || port <= 0 || port > 65535)
        return false;
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

} // namespace

LobbyLink::~LobbyLink()
{
    Disconnect();
}

bool LobbyLink::Open(const char* address, const Pelvane::MatchLobby::Join& join)
{
    // Drops any request still running. It also means that an Open that fails leaves the state
    // Closed, not Failed.
    Close();
    sockaddr_in lobby{};
    if (!ParseAddress(address, lobby))
    {
        PELVANE_LOG_ERROR("Match lobby: \"%s\" is not an IPv4 address and port", address != nullptr ? address : "");
        return false;
    }
    outgoing = Pelvane::MatchLobby::EncodeJoin(join);
    if (outgoing.empty())
    {
        PELVANE_LOG_ERROR("Match lobby: the player's group, id or alias cannot be sent (1 to %zu bytes each)",
                          Pelvane::MatchLobby::kLongestName);
        return false;
    }
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // EINPROGRESS is the normal result of a non-blocking connect; Service learns the outcome from
    // poll.
    if (socket < 0 ||
        (connect(socket, reinterpret_cast<const sockaddr*>(&lobby), sizeof lobby) != 0 && errno != EINPROGRESS))
    {
        // Logged before Disconnect, whose close could change errno.
        PELVANE_LOG_ERROR("Match lobby: cannot reach %s: %s", address, std::strerror(errno));
        Disconnect();
        return false;
    }
    sent = 0;
    incoming.clear();
    // One deadline covers connecting, sending and waiting; progress does not extend it.
    deadline = std::chrono::steady_clock::now() + kPatience;
    state = State::Connecting;
    return true;
}

void LobbyLink::Service()
{
    if (!IsOpen())
        return;
    if (std::chrono::steady_clock::now() >= deadline)
    {
        Fail("no answer in time");
        return;
    }
    // Unsent bytes decide the direction: writable also means the connection is made, readable
    // means an answer or a close. The zero timeout makes poll return at once.
    pollfd polled{socket, static_cast<short>(sent < outgoing.size() ? POLLOUT : POLLIN), 0};
    if (poll(&polled, 1, 0) <= 0)
        return;
    if ((polled.revents & (POLLERR | POLLNVAL)) != 0)
    {
        int error = 0;
        socklen_t size = sizeof error;
        // A refused connection shows up here; SO_ERROR holds the reason that connect could not
        // give yet.
        getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
        PELVANE_LOG_ERROR("Match lobby: the connection failed: %s", std::strerror(error));
        Fail(nullptr);
        return;
    }
    if (sent < outgoing.size())
    {
        if ((polled.revents & POLLOUT) == 0)
            return;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. A send may be partial: if 60 of 100 bytes go, the next call
        // starts at byte 60.
        const ssize_t count = send(socket, outgoing.data() + sent, outgoing.size() - sent, MSG_NOSIGNAL);
        if (count < 0)
        {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                Fail("the request could not be sent");
            return;
        }
        sent += static_cast<size_t>(count);
        if (sent == outgoing.size())
            state = State::Waiting;
        return;
    }
    uint8_t buffer[512];
    const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // Zero means the lobby closed its side, which is a failure even after part of an answer.
    if (count <= 0)
    {
        Fail("the lobby closed the request unanswered");
        return;
    }
    // TCP may split the answer, so the bytes add up across calls and decoding starts again from
    // the first one each time.
    incoming.insert(incoming.end(), buffer, buffer + count);
    size_t consumed = 0;
    switch (Pelvane::MatchLobby::DecodeMatch(incoming.data(), incoming.size(), match, consumed))
    {
    case Pelvane::MatchLobby::ReadResult::Incomplete:
        return;
    case Pelvane::MatchLobby::ReadResult::Malformed:
        Fail("the lobby's answer is malformed");
        return;
    case Pelvane::MatchLobby::ReadResult::Complete:
        break;
    }
    // The decoded match is a separate member and outlives the buffers cleared here.
    Disconnect();
    state = State::Matched;
}

void LobbyLink::Close()
{
    Disconnect();
    state = State::Closed;
}

// A null reason means the caller has already logged one.
void LobbyLink::Fail(const char* why)
{
    if (why != nullptr)
        PELVANE_LOG_ERROR("Match lobby: %s", why);
    Disconnect();
    state = State::Failed;
}

// May be called repeatedly: the socket is set to -1, so it is closed once.
void LobbyLink::Disconnect()
{
    if (socket >= 0)
        close(socket);
    socket = -1;
    // The answer held the token: nothing of it stays in the buffers.
    std::fill(incoming.begin(), incoming.end(), uint8_t{0});
    incoming.clear();
    outgoing.clear();
}
