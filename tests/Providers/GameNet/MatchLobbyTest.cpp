// The real lobby process: it pairs two players of a group, tells each the
// other and the same token, closes garbage without logging its contents,
// keeps at most 1024 waiting and ends cleanly on SIGTERM.
#include "Network/MatchLobbyMessages.h"
#include "support/GameNetRig.h"
#include "support/TcpConnect.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

    // 500 connections that say nothing, and one that waits in another group.
    std::vector<int> idle;
    for (int i = 0; i < 500; ++i)
    {
        idle.push_back(ConnectTcp(lobby.Address()));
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

    // 1030 connections: the lobby keeps 1024 and closes the rest.
    std::vector<int> many;
    for (int i = 0; i < 1030; ++i)
    {
        many.push_back(ConnectTcp(lobby.Address()));
        ASSERT_GE(many.back(), 0);
    }
    int turnedAway = 0;
    RunUntil(
        [&] {
            for (int& socket : many)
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
        [&] { return turnedAway >= 6; }, std::chrono::seconds(10));
    EXPECT_EQ(turnedAway, 6);
    for (int socket : many)
    {
        if (socket >= 0)
            close(socket);
    }
    EXPECT_EQ(lobby.Stop(), 0);
    EXPECT_NE(ReadFile(ErrorPath()).find("turned away"), std::string::npos);
}
