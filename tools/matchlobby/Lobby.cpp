/*
 * Keeps every connection in a map under a number of its own and drives it from RunRound: poll,
 * read, accept, then sweep out the late ones. Read gathers bytes until a join request is complete
 * and hands the player to Pair, which either parks it as the one waiting for its group or tells
 * both sides and closes them. Once admitted, a connection leaves through Close, which keeps the
 * group and address tables in step with the player map; only the destructor skips it.
 */
#include "tools/matchlobby/Lobby.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

using Pelvane::MatchLobby::Join;
using Pelvane::MatchLobby::Match;
using Pelvane::MatchLobby::ReadResult;
using Clock = std::chrono::steady_clock;

std::string AddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

Lobby::~Lobby()
{
    // Only the players' sockets are closed here; the listener stays with whoever created it.
    for (auto& [number, player] : players)
        close(player.socket);
}

// Takes ownership of the socket in every case: it is either stored with a player or closed here.
// Both limits are tested before anything is counted, so a refused connection leaves no trace in
// the tables.
bool Lobby::Admit(int socket, const sockaddr_in& address)
{
    if (players.size() >= kMostWaiting)
    {
        log.Tell("matchlobby: %s turned away: %zu players wait already", AddressText(address).c_str(), players.size());
        close(socket);
        return false;
    }
    // A first connection creates its entry at 0, which is below the limit, so it always goes on to
    // be counted. Close takes the count back and erases the entry at 0.
    size_t& fromThere = countByAddress[address.sin_addr.s_addr];
    if (fromThere >= kMostFromOneAddress)
    {
        log.Tell("matchlobby: %s turned away: %zu connections from there wait already", AddressText(address).c_str(),
                 fromThere);
        close(socket);
        return false;
    }
    ++fromThere;
    // Numbers only go up and are not reused, unlike socket descriptors, which the system hands out
    // again after a close. A stale number therefore finds nothing instead of another player.
    Player& player = players[nextNumber++];
    player.socket = socket;
    player.address = address;
    player.since = Clock::now();
    return true;
}

bool Lobby::RunRound(int timeoutMs)
{
    std::vector<pollfd> polled;
    std::vector<uint64_t> numbers;
    if (listener >= 0)
        polled.push_back({listener, POLLIN, 0});
    // Offset between the two lists: with a listener, polled[3] belongs to numbers[2]; without one
    // the indexes are equal.
    const size_t first = polled.size();
    for (const auto& [number, player] : players)
    {
        polled.push_back({player.socket, POLLIN, 0});
        numbers.push_back(number);
    }
    const int ready = poll(polled.data(), polled.size(), timeoutMs);
    if (ready < 0)
    {
        // A signal ends the round early without an error, so the caller can look at its end flag.
        if (errno == EINTR)
            return true;
        log.Say("matchlobby: poll failed: %s", std::strerror(errno));
        return false;
    }
    if (ready > 0)
    {
        // A read may close any other connection of this round: each is
        // looked up again by its number.
        for (size_t i = first; i < polled.size(); ++i)
        {
            // Any event counts, not just POLLIN: hang-ups and errors then show up in recv, which
            // leads to the drop.
            if (polled[i].revents != 0)
                Read(numbers[i - first]);
        }
        if (listener >= 0 && (polled[0].revents & POLLIN) != 0)
            Accept();
    }
    // Also runs when poll timed out, so late players are closed even when no socket is active.
    Sweep();
    return true;
}

void Lobby::Accept()
{
    // Take every connection waiting: one poll may see many.
    for (;;)
    {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        const int socket =
            accept4(listener, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0)
        {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                log.Say("matchlobby: accept failed: %s", std::strerror(errno));
            // An empty queue ends the loop here. After an interruption or an aborted connection,
            // whatever is still queued makes the listener readable again in the next round.
            return;
        }
        Admit(socket, address);
    }
}

// Does one recv for a player, so longer input is picked up in later rounds. A request may arrive
// in pieces: they collect in received and are decoded from the start each time until the decoder
// reports it complete or malformed.
void Lobby::Read(uint64_t number)
{
    const auto found = players.find(number);
    if (found == players.end())
        return;
    Player& player = found->second;
    uint8_t buffer[512];
    const ssize_t count = recv(player.socket, buffer, sizeof buffer, 0);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
    {
        Drop(number, nullptr);
        return;
    }
    if (count < 0)
        return;
    // After its request a player has nothing more to send, so even one further byte ends the
    // connection.
    if (player.joined)
    {
        Drop(number, "sent more after its request");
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
        Drop(number, "sent a malformed request");
        return;
    case ReadResult::Complete:
        break;
    }
    // Catches extra bytes that arrived together with the request; the joined test above catches
    // those that come later.
    if (consumed != player.received.size())
    {
        Drop(number, "sent more after its request");
        return;
    }
    player.received.clear();
    // Must be set, with join filled, before Pair: Close uses both to find the player's entry in
    // waitingByGroup.
    player.joined = true;
    player.join = std::move(join);
    Pair(number);
}

// A group has at most one player waiting, because the second to arrive either replaces it or is
// paired with it. The references into players stay valid while other entries change, but not past
// the Close of their own player.
void Lobby::Pair(uint64_t joining)
{
    Player& second = players.at(joining);
    const auto waiting = waitingByGroup.find(second.join.group);
    if (waiting == waitingByGroup.end())
    {
        waitingByGroup[second.join.group] = joining;
        return;
    }
    const uint64_t waited = waiting->second;
    Player& first = players.at(waited);
    if (first.join.id == second.join.id)
    {
        // The same player asking again: the newer request takes the place.
        waiting->second = joining;
        // The entry already names the newcomer, so the Close inside Drop sees a different number
        // and leaves it in place.
        Drop(waited, "was replaced by a newer request of the same player");
        return;
    }
    waitingByGroup.erase(waiting);

    std::array<uint8_t, Pelvane::MatchLobby::kTokenSize> token{};
    // A short result counts as failure too, so a partly filled token is never sent.
    if (getrandom(token.data(), token.size(), 0) != static_cast<ssize_t>(token.size()))
    {
        log.Say("matchlobby: no random bytes for a token: %s", std::strerror(errno));
        Drop(waited, "could not be paired");
        Drop(joining, "could not be paired");
        return;
    }
    Tell(first, second, Pelvane::MatchLobby::Role::Listen, token);
    Tell(second, first, Pelvane::MatchLobby::Role::Connect, token);
    log.Tell("matchlobby: paired %s and %s", AddressText(first.address).c_str(), AddressText(second.address).c_str());
    token.fill(0);
    Close(waited);
    Close(joining);
}

void Lobby::Tell(const Player& to, const Player& other, Pelvane::MatchLobby::Role role,
                 const std::array<uint8_t, Pelvane::MatchLobby::kTokenSize>& token)
{
    Match match;
    match.role = role;
    match.id = other.join.id;
    match.alias = other.join.alias;
    match.address = ntohl(other.address.sin_addr.s_addr);
    match.port = other.join.port;
    match.token = token;
    std::vector<uint8_t> bytes = Pelvane::MatchLobby::EncodeMatch(match);
    match.token.fill(0);
    // A few hundred bytes on a fresh connection: the socket takes them
    // whole or the player is gone.
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t count = send(to.socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
        {
            log.Tell("matchlobby: %s could not be told its match", AddressText(to.address).c_str());
            break;
        }
        sent += static_cast<size_t>(count);
    }
    std::fill(bytes.begin(), bytes.end(), 0);
}

void Lobby::Sweep()
{
    const Clock::time_point now = Clock::now();
    // Numbers are collected first because Drop erases from players, which would invalidate the
    // iterator of the loop above. The time runs from Admit and is not restarted by a request, so
    // it covers sending and waiting together.
    std::vector<uint64_t> late;
    for (const auto& [number, player] : players)
    {
        if (now - player.since >= kRequestTime)
            late.push_back(number);
    }
    for (const uint64_t number : late)
    {
        const auto found = players.find(number);
        if (found != players.end())
            Drop(number, found->second.joined ? "found no opponent in time" : "sent no request in time");
    }
}

void Lobby::Drop(uint64_t number, const char* why)
{
    // The line is built before Close, which erases the player and its address. A null reason
    // closes silently, as when the peer hung up.
    if (why != nullptr)
        log.Tell("matchlobby: %s %s: closed", AddressText(players.at(number).address).c_str(), why);
    Close(number);
}

void Lobby::Close(uint64_t number)
{
    const auto found = players.find(number);
    if (found == players.end())
        return;
    const Player& player = found->second;
    if (player.joined)
    {
        const auto waiting = waitingByGroup.find(player.join.group);
        // The group may already be waiting with another number, after a replacement, and that
        // entry must survive.
        if (waiting != waitingByGroup.end() && waiting->second == number)
            waitingByGroup.erase(waiting);
    }
    const auto count = countByAddress.find(player.address.sin_addr.s_addr);
    if (count != countByAddress.end() && --count->second == 0)
        countByAddress.erase(count);
    close(player.socket);
    // Erased last, since player refers into this entry.
    players.erase(found);
}
