// matchlobby --listen ADDR:PORT
//
// The match lobby: players connect over TCP and send one join request
// naming their group ("<version>/<match group>"), their id, alias and match
// port. Two players of a group who differ in id are paired: each is told
// the other's id, alias, address and port, its role (the first to wait
// listens, the second connects) and one token made for the pair, then both
// connections are closed. docs/matchlobby.md describes the messages.
//
// One thread, poll. A connection that sends anything but a well-formed
// request is closed (logged by address, never by content); one that has
// not been paired within 60 s is closed; at most 1024 connections wait.
// Tokens are never logged. Port 0 takes a free port, which the first line
// on stdout names ("listening on ADDR:PORT"). SIGTERM and SIGINT end it.
#include "Network/MatchLobbyMessages.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace
{

using Pelvane::MatchLobby::Join;
using Pelvane::MatchLobby::Match;
using Pelvane::MatchLobby::ReadResult;
using Clock = std::chrono::steady_clock;

constexpr size_t kMostWaiting = 1024;
constexpr auto kRequestTime = std::chrono::seconds(60);

volatile std::sig_atomic_t endSignal = 0;

void OnEndSignal(int signal)
{
    endSignal = signal;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

std::string AddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

bool ParseAddress(const char* text, sockaddr_in& address)
{
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr)
        return false;
    const std::string host(text, static_cast<size_t>(colon - text));
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(colon + 1, &end, 10);
    if (colon[1] == '\0' || *end != '\0' || errno != 0 || port < 0 || port > 65535)
        return false;
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

struct Player
{
    int socket = -1;
    sockaddr_in address{};
    Clock::time_point since;
    std::vector<uint8_t> received;
    bool joined = false;
    Join join;
};

class Lobby
{
public:
    explicit Lobby(int listener) : listenSocket(listener) {}

    int Run()
    {
        while (endSignal == 0)
        {
            std::vector<pollfd> polled;
            polled.push_back({listenSocket, POLLIN, 0});
            std::vector<std::list<Player>::iterator> order;
            for (auto it = players.begin(); it != players.end(); ++it)
            {
                polled.push_back({it->socket, POLLIN, 0});
                order.push_back(it);
            }
            const int ready = poll(polled.data(), polled.size(), 1000);
            if (ready < 0 && errno != EINTR)
            {
                Say("matchlobby: poll failed: %s", std::strerror(errno));
                return 1;
            }
            if (ready > 0)
            {
                for (size_t i = 1; i < polled.size(); ++i)
                {
                    if (polled[i].revents != 0)
                        Read(order[i - 1]);
                }
                if ((polled[0].revents & POLLIN) != 0)
                    Accept();
            }
            Sweep();
        }
        Say("matchlobby: %s: the lobby ends", endSignal == SIGTERM ? "SIGTERM" : "SIGINT");
        for (Player& player : players)
            close(player.socket);
        players.clear();
        return 0;
    }

private:
    void Accept()
    {
        // Take every connection waiting: one poll may see many.
        for (;;)
        {
            sockaddr_in address{};
            socklen_t size = sizeof address;
            const int socket = accept4(listenSocket, reinterpret_cast<sockaddr*>(&address), &size,
                                       SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (socket < 0)
            {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                    Say("matchlobby: accept failed: %s", std::strerror(errno));
                return;
            }
            if (players.size() >= kMostWaiting)
            {
                Say("matchlobby: %s turned away: %zu players wait already", AddressText(address).c_str(),
                    players.size());
                close(socket);
                continue;
            }
            Player player;
            player.socket = socket;
            player.address = address;
            player.since = Clock::now();
            players.push_back(std::move(player));
        }
    }

    void Read(std::list<Player>::iterator it)
    {
        Player& player = *it;
        uint8_t buffer[512];
        const ssize_t count = recv(player.socket, buffer, sizeof buffer, 0);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            Drop(it, nullptr);
            return;
        }
        if (count < 0)
            return;
        if (player.joined)
        {
            Drop(it, "sent more after its request");
            return;
        }
        player.received.insert(player.received.end(), buffer, buffer + count);
        Join join;
        size_t consumed = 0;
        switch (Pelvane::MatchLobby::DecodeJoin(player.received.data(), player.received.size(), join, consumed))
        {
        case ReadResult::Incomplete:
            return;
        case ReadResult::Malformed:
            Drop(it, "sent a malformed request");
            return;
        case ReadResult::Complete:
            break;
        }
        if (consumed != player.received.size())
        {
            Drop(it, "sent more after its request");
            return;
        }
        player.received.clear();
        player.joined = true;
        player.join = std::move(join);
        Pair(it);
    }

    void Pair(std::list<Player>::iterator joining)
    {
        auto waiting = waitingByGroup.find(joining->join.group);
        if (waiting == waitingByGroup.end())
        {
            waitingByGroup[joining->join.group] = joining;
            return;
        }
        auto first = waiting->second;
        if (first->join.id == joining->join.id)
        {
            // The same player asking again: the newer request takes the place.
            Drop(first, "was replaced by a newer request of the same player");
            waitingByGroup[joining->join.group] = joining;
            return;
        }
        waitingByGroup.erase(waiting);

        std::array<uint8_t, Pelvane::MatchLobby::kTokenSize> token{};
        if (getrandom(token.data(), token.size(), 0) != static_cast<ssize_t>(token.size()))
        {
            Say("matchlobby: no random bytes for a token: %s", std::strerror(errno));
            Drop(first, "could not be paired");
            Drop(joining, "could not be paired");
            return;
        }
        Tell(*first, *joining, Pelvane::MatchLobby::Role::Listen, token);
        Tell(*joining, *first, Pelvane::MatchLobby::Role::Connect, token);
        Say("matchlobby: paired %s and %s", AddressText(first->address).c_str(),
            AddressText(joining->address).c_str());
        token.fill(0);
        Close(first);
        Close(joining);
    }

    static void Tell(const Player& to, const Player& other, Pelvane::MatchLobby::Role role,
                     const std::array<uint8_t, Pelvane::MatchLobby::kTokenSize>& token)
    {
        Match match;
        match.role = role;
        match.id = other.join.id;
        match.alias = other.join.alias;
        match.address = ntohl(other.address.sin_addr.s_addr);
        match.port = other.join.port;
        match.token = token;
        const std::vector<uint8_t> bytes = Pelvane::MatchLobby::EncodeMatch(match);
        match.token.fill(0);
        // A few hundred bytes on a fresh connection: the socket takes them
        // whole or the player is gone.
        size_t sent = 0;
        while (sent < bytes.size())
        {
            const ssize_t count = send(to.socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
            {
                Say("matchlobby: %s could not be told its match", AddressText(to.address).c_str());
                return;
            }
            sent += static_cast<size_t>(count);
        }
    }

    // Closes the connections that waited too long.
    void Sweep()
    {
        const Clock::time_point now = Clock::now();
        for (auto it = players.begin(); it != players.end();)
        {
            auto next = std::next(it);
            if (now - it->since >= kRequestTime)
                Drop(it, it->joined ? "found no opponent in time" : "sent no request in time");
            it = next;
        }
    }

    void Drop(std::list<Player>::iterator it, const char* why)
    {
        if (why != nullptr)
            Say("matchlobby: %s %s: closed", AddressText(it->address).c_str(), why);
        Close(it);
    }

    void Close(std::list<Player>::iterator it)
    {
        if (it->joined)
        {
            auto waiting = waitingByGroup.find(it->join.group);
            if (waiting != waitingByGroup.end() && waiting->second == it)
                waitingByGroup.erase(waiting);
        }
        close(it->socket);
        players.erase(it);
    }

    int listenSocket;
    std::list<Player> players;
    std::map<std::string, std::list<Player>::iterator> waitingByGroup;
};

} // namespace

int main(int argc, char** argv)
{
    const char* listenText = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--listen") == 0 && i + 1 < argc)
            listenText = argv[++i];
        else
        {
            Say("usage: matchlobby --listen ADDR:PORT");
            return 2;
        }
    }
    sockaddr_in address{};
    if (listenText == nullptr || !ParseAddress(listenText, address))
    {
        Say("usage: matchlobby --listen ADDR:PORT (an IPv4 address and a port, 0 for any free one)");
        return 2;
    }

    struct sigaction action{};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Room for every waiting player's connection.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 2 * kMostWaiting)
    {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2 * kMostWaiting);
        setrlimit(RLIMIT_NOFILE, &files);
    }

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 256) != 0)
    {
        Say("matchlobby: cannot listen on %s: %s", listenText, std::strerror(errno));
        return 1;
    }
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::printf("listening on %s\n", AddressText(address).c_str());
    std::fflush(stdout);

    Lobby lobby(listener);
    const int status = lobby.Run();
    close(listener);
    return status;
}
