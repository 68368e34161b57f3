// The real lobby process: it pairs two players of a group, tells each the
// other and the same token, closes garbage without logging its contents,
// keeps at most 1024 waiting and 32 of one address, survives players who
// join and cancel in the same moment, never waits on its log, and ends
// cleanly on SIGTERM.
#include "Network/MatchLobbyMessages.h"
#include "support/Fakes/GameNetRig.h"
#include "support/Peers/TcpConnect.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace PelvaneTest;
using namespace Pelvane::MatchLobby;

namespace
{

void SendAll(int socket, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Everything the lobby sends until it closes the connection (or the
// deadline passes: then closed is false).
std::vector<uint8_t> ReadToEnd(int socket, bool& closed, int deadlineMs = 10000)
{
    std::vector<uint8_t> bytes;
    closed = false;
    pollfd watch{socket, POLLIN, 0};
    while (poll(&watch, 1, deadlineMs) == 1)
    {
        uint8_t buffer[512];
        const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
        {
            closed = true;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return bytes;
}

Match ReadMatch(int socket)
{
    bool closed = false;
    const std::vector<uint8_t> bytes = ReadToEnd(socket, closed);
    EXPECT_TRUE(closed);
    Match match;
    size_t consumed = 0;
    EXPECT_EQ(DecodeMatch(bytes.data(), bytes.size(), match, consumed), ReadResult::Complete);
    EXPECT_EQ(consumed, bytes.size());
    return match;
}

std::string ErrorPath()
{
    return (std::filesystem::temp_directory_path() / ("matchlobby-test-" + std::to_string(getpid()) + ".err"))
        .string();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Hex(const std::array<uint8_t, kTokenSize>& token)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : token)
        text += {digits[b >> 4], digits[b & 15]};
    return text;
}

} // namespace

TEST(MatchLobbyTest, PairsTwoPlayersOfAGroupAfterGarbageAndManyIdleConnections)
{
    LobbyProcess lobby;
    ASSERT_TRUE(lobby.Start(ErrorPath()));

    // Garbage: closed, and not a byte of it in the log.
    const std::vector<std::vector<uint8_t>> garbage = {
        {'G', 'E', 'T', ' ', '/', 'S', 'E', 'C', 'R', 'E', 'T', 'X', 'Y', 'Z', '\r', '\n'},
        {0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 0, 0}, // an answer's id
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    };
    for (const std::vector<uint8_t>& bytes : garbage)
    {
        const int socket = ConnectTcp(lobby.Address());
        ASSERT_GE(socket, 0);
        SendAll(socket, bytes);
        bool closed = false;
        EXPECT_TRUE(ReadToEnd(socket, closed).empty());
        EXPECT_TRUE(closed);
        close(socket);
    }
    // A well-formed request with more behind it is garbage too.
    {
        std::vector<uint8_t> bytes = EncodeJoin(Join{"1/versus", "zz", "Zed", 7});
        bytes.push_back(1);
        const int socket = ConnectTcp(lobby.Address());
        SendAll(socket, bytes);
        bool closed = false;
        ReadToEnd(socket, closed);
        EXPECT_TRUE(closed);
        close(socket);
    }

    // 500 connections that say nothing (25 from each of 20 addresses), and
    // one that waits in another group.
    std::vector<int> idle;
    for (int i = 0; i < 500; ++i)
    {
        idle.push_back(ConnectTcp(lobby.Address(), "127.0.1." + std::to_string(1 + i / 25)));
        ASSERT_GE(idle.back(), 0);
    }
    const int elsewhere = ConnectTcp(lobby.Address());
    SendAll(elsewhere, EncodeJoin(Join{"0.9/versus", "c3", "Cy", 7000}));

    const int first = ConnectTcp(lobby.Address());
    SendAll(first, EncodeJoin(Join{"1/versus", "a1", "Ann", 7001}));
    const int second = ConnectTcp(lobby.Address());
    SendAll(second, EncodeJoin(Join{"1/versus", "b2", "Bob", 7002}));
    const Match toFirst = ReadMatch(first);
    const Match toSecond = ReadMatch(second);
    EXPECT_EQ(toFirst.role, Role::Listen);
    EXPECT_EQ(toFirst.id, "b2");
    EXPECT_EQ(toFirst.alias, "Bob");
    EXPECT_EQ(toFirst.port, 7002);
    EXPECT_EQ(toFirst.address, 0x7F000001u);
    EXPECT_EQ(toSecond.role, Role::Connect);
    EXPECT_EQ(toSecond.id, "a1");
    EXPECT_EQ(toSecond.port, 7001);
    EXPECT_EQ(toFirst.token, toSecond.token);
    EXPECT_NE(toFirst.token, (std::array<uint8_t, kTokenSize>{}));
    close(first);
    close(second);

    // The one of the other group still waits.
    bool closed = false;
    ReadToEnd(elsewhere, closed, 200);
    EXPECT_FALSE(closed);
    close(elsewhere);
    for (int socket : idle)
        close(socket);

    EXPECT_EQ(lobby.Stop(), 0);
    const std::string log = ReadFile(ErrorPath());
    EXPECT_NE(log.find("malformed"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
    EXPECT_EQ(log.find(Hex(toFirst.token)), std::string::npos);
    EXPECT_EQ(log.find(std::string(toFirst.token.begin(), toFirst.token.end())), std::string::npos);
}

TEST(MatchLobbyTest, ANewerRequestOfTheSamePlayerReplacesTheOlderAndAtMost1024Wait)
{
    LobbyProcess lobby;
    ASSERT_TRUE(lobby.Start(ErrorPath()));
    const int older = ConnectTcp(lobby.Address());
    SendAll(older, EncodeJoin(Join{"1/versus", "a1", "Ann", 7001}));
    const int newer = ConnectTcp(lobby.Address());
    SendAll(newer, EncodeJoin(Join{"1/versus", "a1", "Ann", 7003}));
    bool closed = false;
    ReadToEnd(older, closed);
    EXPECT_TRUE(closed);
    const int other = ConnectTcp(lobby.Address());
    SendAll(other, EncodeJoin(Join{"1/versus", "b2", "Bob", 7002}));
    EXPECT_EQ(ReadMatch(other).port, 7003);
    EXPECT_EQ(ReadMatch(newer).id, "b2");
    for (int socket : {older, newer, other})
        close(socket);

    // 40 connections from one address: the lobby keeps 32 of them. Then
    // 1000 from 40 others: it keeps 1024 in all and closes the rest.
    struct Case
    {
        int count;
        int perAddress;
        const char* firstAddress;
        int turnedAway;
    };
    std::vector<int> many;
    for (const Case& c : {Case{40, 40, "127.0.2.", 8}, Case{1000, 25, "127.0.3.", 8}})
    {
        std::vector<int> sockets;
        for (int i = 0; i < c.count; ++i)
        {
            sockets.push_back(ConnectTcp(lobby.Address(), c.firstAddress + std::to_string(1 + i / c.perAddress)));
            ASSERT_GE(sockets.back(), 0);
        }
        int turnedAway = 0;
        RunUntil(
            [&] {
                for (int& socket : sockets)
                {
                    pollfd watch{socket, POLLIN, 0};
                    if (socket >= 0 && poll(&watch, 1, 0) == 1)
                    {
                        close(socket);
                        socket = -1;
                        ++turnedAway;
                    }
                }
            },
            [&] { return turnedAway >= c.turnedAway; }, std::chrono::seconds(10));
        // Nothing more is closed a moment later.
        usleep(200 * 1000);
        for (int& socket : sockets)
        {
            pollfd watch{socket, POLLIN, 0};
            if (socket >= 0 && poll(&watch, 1, 0) == 1)
                ++turnedAway;
        }
        EXPECT_EQ(turnedAway, c.turnedAway) << c.firstAddress;
        for (int socket : sockets)
        {
            if (socket >= 0)
                many.push_back(socket);
        }
    }
    EXPECT_EQ(many.size(), 1024u);
    for (int socket : many)
        close(socket);
    EXPECT_EQ(lobby.Stop(), 0);
    const std::string log = ReadFile(ErrorPath());
    EXPECT_NE(log.find("connections from there wait already"), std::string::npos) << log;
    EXPECT_NE(log.find("players wait already"), std::string::npos) << log;
}

// Players that join and cancel at once, replace their own requests and pair
// up, many of them within one poll round: each reading may close a
// connection the same round has yet to read. The sanitized lobby lives
// through it all, still pairs and ends cleanly.
TEST(MatchLobbyTest, RacingJoinsAndCancelsLeaveTheLobbyWhole)
{
    LobbyProcess lobby;
    ASSERT_TRUE(lobby.Start(ErrorPath()));
    std::mt19937 random(71);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int rounds = 0;
    for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds)
    {
        // Up to six players of two ids; each request goes out, then some
        // close at once, some half-close, the rest wait for their answer.
        std::vector<int> sockets;
        const int players = 2 + static_cast<int>(random() % 5);
        for (int i = 0; i < players; ++i)
        {
            const int socket = ConnectTcp(lobby.Address(), "127.0.4." + std::to_string(1 + i));
            ASSERT_GE(socket, 0);
            sockets.push_back(socket);
        }
        for (int socket : sockets)
        {
            const std::string id = random() % 2 == 0 ? "a1" : "b2";
            SendAll(socket, EncodeJoin(Join{"1/versus", id, "P" + id, static_cast<uint16_t>(7000 + rounds)}));
        }
        for (int& socket : sockets)
        {
            switch (random() % 3)
            {
            case 0:
                close(socket);
                socket = -1;
                break;
            case 1:
                shutdown(socket, SHUT_WR);
                break;
            default:
                break;
            }
        }
        for (int socket : sockets)
        {
            if (socket < 0)
                continue;
            bool closed = false;
            ReadToEnd(socket, closed, 20);
            close(socket);
        }
    }
    EXPECT_GE(rounds, 50);
    // Still whole: two new players are paired.
    const int first = ConnectTcp(lobby.Address());
    SendAll(first, EncodeJoin(Join{"2/versus", "c3", "Cy", 7101}));
    const int second = ConnectTcp(lobby.Address());
    SendAll(second, EncodeJoin(Join{"2/versus", "d4", "Di", 7102}));
    EXPECT_EQ(ReadMatch(first).id, "d4");
    EXPECT_EQ(ReadMatch(second).id, "c3");
    close(first);
    close(second);
    EXPECT_EQ(lobby.Stop(), 0);
    const std::string log = ReadFile(ErrorPath());
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
}

// Its log goes to a pipe nobody reads. 1500 connections that send garbage
// each make a line, more than the pipe holds: the lobby writes a few a
// second, counts the rest, and pairs players all the while.
TEST(MatchLobbyTest, ALogNobodyReadsNeverHoldsTheLobbyUp)
{
    const std::filesystem::path fifo =
        std::filesystem::temp_directory_path() / ("matchlobby-log-" + std::to_string(getpid()));
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    LobbyProcess lobby;
    ASSERT_TRUE(lobby.Start(fifo.string()));
    const auto started = std::chrono::steady_clock::now();
    const std::vector<uint8_t> garbage{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 1500; ++i)
    {
        const int socket = ConnectTcp(lobby.Address());
        ASSERT_GE(socket, 0);
        SendAll(socket, garbage);
        close(socket);
    }
    // From addresses of their own: the garbage's may still fill its place.
    const int first = ConnectTcp(lobby.Address(), "127.0.5.1");
    SendAll(first, EncodeJoin(Join{"1/versus", "a1", "Ann", 7001}));
    const int second = ConnectTcp(lobby.Address(), "127.0.5.2");
    SendAll(second, EncodeJoin(Join{"1/versus", "b2", "Bob", 7002}));
    EXPECT_EQ(ReadMatch(first).id, "b2");
    EXPECT_EQ(ReadMatch(second).id, "a1");
    close(first);
    close(second);
    EXPECT_EQ(lobby.Stop(), 0);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);

    std::string log;
    char buffer[4096];
    for (ssize_t count; (count = read(reader, buffer, sizeof buffer)) > 0;)
        log.append(buffer, static_cast<size_t>(count));
    close(reader);
    std::filesystem::remove(fifo);
    const auto lines = static_cast<long>(std::count(log.begin(), log.end(), '\n'));
    EXPECT_LE(lines, 20 * (seconds.count() + 2) + 4) << log;
    EXPECT_NE(log.find("log lines were left out"), std::string::npos) << log;
    EXPECT_NE(log.find("the lobby ends"), std::string::npos) << log;
}
