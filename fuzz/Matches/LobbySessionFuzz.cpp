// Whole lobby sessions through the lobby's own loop: connections (socket
// pairs, from a few addresses) arrive, send bytes or join requests, half-
// close and close, several within one poll round, in any order. Whatever
// they do, every answer the lobby writes is one whole match, and once every
// player has gone and a round has run, nobody waits.
#include "Network/MatchLobbyMessages.h"
#include "tools/matchlobby/Lobby.h"
#include "tools/matchlobby/LobbyLog.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr size_t kMostPlayers = 12;

struct Client
{
    int socket = -1;
    std::vector<uint8_t> answer;
};

class Input
{
public:
    Input(const uint8_t* bytes, size_t count) : data(bytes), size(count) {}
    bool Empty() const { return at >= size; }
    uint8_t Next() { return at < size ? data[at++] : 0; }
    const uint8_t* Take(size_t& count)
    {
        count = count < size - at ? count : size - at;
        const uint8_t* taken = data + at;
        at += count;
        return taken;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

void Drain(Client& client)
{
    uint8_t buffer[512];
    ssize_t count = 0;
    while ((count = recv(client.socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        client.answer.insert(client.answer.end(), buffer, buffer + count);
}

// An answer is nothing (turned away, dropped) or one whole match.
void CheckAnswer(const Client& client)
{
    if (client.answer.empty())
        return;
    Pelvane::MatchLobby::Match match;
    size_t consumed = 0;
    if (Pelvane::MatchLobby::DecodeMatch(client.answer.data(), client.answer.size(), match, consumed) !=
            Pelvane::MatchLobby::ReadResult::Complete ||
        consumed != client.answer.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    LobbyLog log(-1);
    std::vector<Client> clients;
    {
        Lobby lobby(-1, log);
        while (!input.Empty())
        {
            const uint8_t op = input.Next();
            const size_t which = clients.empty() ? 0 : input.Next() % clients.size();
            switch (op % 6)
            {
            case 0: {
                // A connection from 127.0.0.1 to 127.0.0.3.
                if (clients.size() >= kMostPlayers)
                    break;
                int pair[2];
                if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
                    break;
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(0x7F000001u + input.Next() % 3);
                address.sin_port = htons(static_cast<uint16_t>(40000 + clients.size()));
                Client client;
                client.socket = pair[0];
                clients.push_back(client);
                lobby.Admit(pair[1], address);
                break;
            }
            case 1: {
                // Raw bytes.
                if (clients.empty() || clients[which].socket < 0)
                    break;
                size_t count = input.Next();
                const uint8_t* bytes = input.Take(count);
                send(clients[which].socket, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
                break;
            }
            case 2: {
                // A join request of one of two groups and three players,
                // whole or cut short.
                const uint8_t shape = input.Next();
                if (clients.empty() || clients[which].socket < 0)
                    break;
                Pelvane::MatchLobby::Join join;
                join.group = (shape & 1) != 0 ? "1/versus" : "2/versus";
                join.id = std::string(1, static_cast<char>('a' + (shape >> 1) % 3));
                join.alias = "P" + join.id;
                join.port = static_cast<uint16_t>(7000 + shape);
                std::vector<uint8_t> bytes = Pelvane::MatchLobby::EncodeJoin(join);
                if ((shape & 0x80) != 0)
                    bytes.resize(bytes.size() / 2);
                send(clients[which].socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                break;
            }
            case 3:
                if (!clients.empty() && clients[which].socket >= 0)
                    shutdown(clients[which].socket, SHUT_WR);
                break;
            case 4:
                if (!clients.empty() && clients[which].socket >= 0)
                {
                    Drain(clients[which]);
                    close(clients[which].socket);
                    clients[which].socket = -1;
                }
                break;
            default:
                // One poll round over everything that happened since.
                lobby.RunRound(0);
                break;
            }
            if (lobby.GetWaitingCount() > kMostPlayers)
                __builtin_trap();
        }
        lobby.RunRound(0);
        for (Client& client : clients)
        {
            if (client.socket >= 0)
            {
                Drain(client);
                close(client.socket);
                client.socket = -1;
            }
        }
        lobby.RunRound(0);
        if (lobby.GetWaitingCount() != 0)
            __builtin_trap();
    }
    for (const Client& client : clients)
        CheckAnswer(client);
    return 0;
}
