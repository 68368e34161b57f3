// The match lobby's loop: players connect over TCP and send one join
// request naming their group ("<version>/<match group>"), their id, alias
// and match port. Two players of a group who differ in id are paired: each
// is told the other's id, alias, address and port, its role (the first to
// wait listens, the second connects) and one token made for the pair, then
// both connections are closed. docs/matchlobby.md describes the messages.
//
// One thread, poll. A connection that sends anything but a well-formed
// request is closed (logged by address, never by content); one that has
// not been paired within 60 s is closed; at most 1024 connections wait, at
// most 32 of them from one address. Tokens are never logged.
//
// Any read of a round may close other players' connections (a pairing
// closes both, a newer request closes the older): each connection of a
// round is looked up again by its number before it is read.
#pragma once

#include "Network/MatchLobbyMessages.h"
#include "tools/matchlobby/LobbyLog.h"

#include <netinet/in.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Lobby
{
public:
    static constexpr size_t kMostWaiting = 1024;
    static constexpr size_t kMostFromOneAddress = 32;
    static constexpr std::chrono::seconds kRequestTime{60};

    // listenSocket: a listening, non-blocking socket, or -1 for none (the
    // connections are then only those given to Admit).
    Lobby(int listenSocket, LobbyLog& log) : listener(listenSocket), log(log) {}
    ~Lobby();
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    // Takes a connected, non-blocking socket as if accepted from address;
    // false (and the socket closed) when the lobby turns it away.
    bool Admit(int socket, const sockaddr_in& address);
    // One round: waits up to timeoutMs for a socket to be ready, reads every
    // ready connection, accepts the waiting ones and closes those that
    // waited too long. False when poll failed.
    bool RunRound(int timeoutMs);

    size_t GetWaitingCount() const { return players.size(); }

private:
    struct Player
    {
        int socket = -1;
        sockaddr_in address{};
        std::chrono::steady_clock::time_point since;
        std::vector<uint8_t> received;
        bool joined = false;
        Pelvane::MatchLobby::Join join;
    };

    void Accept();
    void Read(uint64_t number);
    void Pair(uint64_t joining);
    void Tell(const Player& to, const Player& other, Pelvane::MatchLobby::Role role,
              const std::array<uint8_t, Pelvane::MatchLobby::kTokenSize>& token);
    void Sweep();
    void Drop(uint64_t number, const char* why);
    void Close(uint64_t number);

    int listener;
    LobbyLog& log;
    uint64_t nextNumber = 1;
    std::map<uint64_t, Player> players;
    std::map<std::string, uint64_t> waitingByGroup;
    std::map<uint32_t, size_t> countByAddress;
};

// "ADDR:PORT" of an IPv4 address.
std::string AddressText(const sockaddr_in& address);
