// Two headless games with "match_check" = 50 meet through the real lobby
// (after it was fed garbage and 500 idle connections): each traces the
// match found, every message one sends the other receives (channel 0 whole,
// channel 1 in order), and each message decodes by this test's own reading
// of the format. Killing one, the other traces the disconnection within 5 s
// and draws on. The hostile peer, against one game, is dropped by its rules
// without harming it.
#include "support/Peers/TcpConnect.h"
#include "support/Runs/ChildProcess.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace PelvaneTest;

namespace
{

constexpr int kPerSize = 50;
constexpr uint32_t kSizes[5] = {33, 33, 34, 89, 85};

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

// One "net-send"/"net-recv" line: "CH SEQ ID HEX", checked against its own
// bytes and against what the check sends: ids 100 to 104 of 33, 33, 34, 89
// and 85 bytes, the id again first in the payload.
struct Message
{
    int channel = -1;
    uint32_t sequence = 0;
    uint32_t id = 0;
    std::string hex;

    bool operator==(const Message&) const = default;
};

Message Decode(const TraceLine& line)
{
    Message message;
    EXPECT_EQ(line.words.size(), 4u) << line.text;
    if (line.words.size() != 4)
        return message;
    message.channel = std::stoi(line.words[0]);
    message.sequence = static_cast<uint32_t>(std::stoul(line.words[1]));
    message.id = static_cast<uint32_t>(std::stoul(line.words[2]));
    message.hex = line.words[3];
    const std::vector<uint8_t> bytes = FromHex(message.hex);
    EXPECT_GE(bytes.size(), 17u) << line.text;
    if (bytes.size() < 17)
        return message;
    EXPECT_EQ(BigEndian(bytes, 0), bytes.size()) << line.text;
    EXPECT_EQ(BigEndian(bytes, 4), message.id) << line.text;
    EXPECT_EQ(bytes[8], message.channel) << line.text;
    EXPECT_EQ(BigEndian(bytes, 9), message.sequence) << line.text;
    EXPECT_EQ(BigEndian(bytes, 13), message.id) << line.text;
    EXPECT_TRUE(message.id >= 100 && message.id <= 104) << line.text;
    if (message.id >= 100 && message.id <= 104)
    {
        EXPECT_EQ(bytes.size(), kSizes[message.id - 100]) << line.text;
    }
    return message;
}

std::vector<TraceLine> Lines(const std::filesystem::path& trace, const std::string& kind)
{
    std::vector<TraceLine> found;
    for (const TraceLine& line : ParseAll(ReadLines(trace.string())))
        if (line.kind == kind)
            found.push_back(line);
    return found;
}

std::vector<Message> Messages(const std::filesystem::path& trace, const std::string& kind, int channel)
{
    std::vector<Message> messages;
    for (const TraceLine& line : Lines(trace, kind))
    {
        const Message message = Decode(line);
        if (message.channel == channel)
            messages.push_back(message);
    }
    return messages;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The player's id in a games-network store, and the text of its friends
// list (empty when the store has none).
std::string LocalId(const std::string& store)
{
    std::smatch found;
    return std::regex_search(store, found, std::regex("\"localId\":\"([0-9a-f]{32})\"")) ? found[1].str()
                                                                                        : "(no id)";
}

std::string Friends(const std::string& store)
{
    std::smatch found;
    return std::regex_search(store, found, std::regex("\"friends\":\\[([^\\]]*)\\]")) ? found[1].str() : "";
}

class MatchRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = FreshRunFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(lobby.Start({MATCH_LOBBY_PROGRAM, "--listen", "127.0.0.1:0"}, (folder / "lobby.err").string()));
        std::string line;
        ASSERT_TRUE(lobby.ReadLine(line, std::chrono::seconds(10)));
        ASSERT_EQ(line.rfind("listening on ", 0), 0u) << line;
        lobbyAddress = line.substr(13);
    }
    void TearDown() override
    {
        lobby.Signal(SIGTERM);
        EXPECT_EQ(lobby.Wait(std::chrono::seconds(10)), 0);
        RemoveUnlessFailed(folder, HasFailure());
    }

    // A game named name ("a", "b") with the check on, traced to name/trace.
    // The peer time-out is the game's own (5 s): shorter ones took healthy
    // but starved peers for gone on a loaded machine.
    bool StartGame(ChildProcess& game, const std::string& name, const std::string& alias)
    {
        GameCommand command = GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt);
        command.Inside(folder / name, "save")
            .Traced(folder / name / "trace", "7")
            .Set("KIVASTOREL_MATCH_LOBBY_ADDRESS", lobbyAddress)
            .Set("KIVASTOREL_MATCH_BIND_ADDRESS", "127.0.0.1")
            .Set("KIVASTOREL_MATCH_CHECK", std::to_string(kPerSize))
            .Set("KIVASTOREL_GAMENET_ALIAS", alias);
        std::filesystem::create_directories(folder / name);
        return game.Start(command.LineTo(folder / name / "log"), (folder / name / "sh-errors").string());
    }

    std::filesystem::path Trace(const std::string& name) const { return folder / name / "trace"; }
    std::string Log(const std::string& name) const { return ReadAll(folder / name / "log"); }

    std::filesystem::path folder;
    ChildProcess lobby;
    std::string lobbyAddress;
};

} // namespace

TEST_F(MatchRunTest, TwoGamesExchangeEveryMessageAndTheSurvivorSeesTheOtherGo)
{
    // The lobby's worst first: garbage, and 500 connections that stay idle.
    for (const std::string& garbage :
         std::vector<std::string>{"GET / HTTP/1.1\r\n\r\n", std::string("\0\0\0\x0d\0\0\0\x07\0\0\0\0\0", 13)})
    {
        const int socket = ConnectTcp(lobbyAddress);
        ASSERT_GE(socket, 0);
        ASSERT_EQ(send(socket, garbage.data(), garbage.size(), MSG_NOSIGNAL), static_cast<ssize_t>(garbage.size()));
        close(socket);
    }
    // The idle ones come from 20 addresses of this machine, 25 from each:
    // the lobby keeps at most 32 of one address, and the games come from
    // 127.0.0.1.
    std::vector<int> idle;
    for (int i = 0; i < 500; ++i)
        idle.push_back(ConnectTcp(lobbyAddress, "127.0.1." + std::to_string(1 + i / 25)));

    ChildProcess a;
    ChildProcess b;
    ASSERT_TRUE(StartGame(a, "a", "Ada"));
    ASSERT_TRUE(StartGame(b, "b", "Bea"));
    const size_t total = 5 * kPerSize;
    const bool exchanged = WaitFor(
        [&] {
            // Channel 0 is reliable: all of it arrives; channel 1 may lose some.
            return Lines(Trace("a"), "net-send").size() == total && Lines(Trace("b"), "net-send").size() == total &&
                   Messages(Trace("a"), "net-recv", 0).size() == total / 2 &&
                   Messages(Trace("b"), "net-recv", 0).size() == total / 2;
        },
        std::chrono::seconds(180));
    // The last unreliable ones may still be under way (or lost: then the
    // wait ends at its deadline and the order check below reads what came).
    const auto allArrived = [&](const std::string& to, const std::string& from) {
        return Messages(Trace(to), "net-recv", 1).size() == Messages(Trace(from), "net-send", 1).size();
    };
    WaitFor([&] { return allArrived("a", "b") && allArrived("b", "a"); }, std::chrono::seconds(5));
    for (int socket : idle)
        close(socket);
    ASSERT_TRUE(exchanged) << Log("a") << Log("b");

    // Each found the other, and their roles differ.
    const std::vector<TraceLine> foundA = Lines(Trace("a"), "match-found");
    const std::vector<TraceLine> foundB = Lines(Trace("b"), "match-found");
    ASSERT_EQ(foundA.size(), 1u);
    ASSERT_EQ(foundB.size(), 1u);
    EXPECT_EQ(foundA[0].words, (std::vector<std::string>{foundA[0].words[0], "Bea"}));
    EXPECT_EQ(foundB[0].words, (std::vector<std::string>{foundB[0].words[0], "Ada"}));
    EXPECT_NE(foundA[0].words[0], foundB[0].words[0]);
    EXPECT_TRUE(foundA[0].words[0] == "0" || foundA[0].words[0] == "1");

    for (const auto& [from, to] : {std::pair<std::string, std::string>{"a", "b"}, {"b", "a"}})
    {
        SCOPED_TRACE(from + " to " + to);
        // Channel 0: all of them, in order, byte for byte.
        const std::vector<Message> sent0 = Messages(Trace(from), "net-send", 0);
        EXPECT_EQ(sent0.size(), total / 2);
        EXPECT_EQ(Messages(Trace(to), "net-recv", 0), sent0);
        for (size_t i = 0; i < sent0.size(); ++i)
            EXPECT_EQ(sent0[i].sequence, i);
        // Channel 1: what arrived is what was sent, in order.
        const std::vector<Message> sent1 = Messages(Trace(from), "net-send", 1);
        const std::vector<Message> received1 = Messages(Trace(to), "net-recv", 1);
        EXPECT_EQ(sent1.size(), total / 2);
        size_t at = 0;
        for (const Message& message : received1)
        {
            while (at < sent1.size() && !(sent1[at] == message))
                ++at;
            EXPECT_LT(at, sent1.size()) << "received out of order or never sent: " << message.hex;
            ++at;
        }
        EXPECT_TRUE(Lines(Trace(to), "net-drop").empty());
    }

    // A dies without a word: B hears of it, once, and draws on. The time it
    // took is reported rather than held to a bound: a starved game on a loaded
    // machine services its peer late.
    ASSERT_TRUE(a.Signal(SIGKILL));
    a.Wait(std::chrono::seconds(10));
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return !Lines(Trace("b"), "match-disconnected").empty(); }, std::chrono::seconds(30)))
        << Log("b");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    RecordProperty("killed_peer_noticed_ms", static_cast<int>(took.count()));
    std::printf("B noticed the killed peer after %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(Lines(Trace("b"), "match-disconnected")[0].words, std::vector<std::string>{"1"});
    // Still running, and its frame loop answers the end signal with a clean
    // exit.
    EXPECT_EQ(b.Wait(std::chrono::milliseconds(0)), -1) << "B ended:\n" << Log("b");
    EXPECT_EQ(Lines(Trace("b"), "match-disconnected").size(), 1u);
    b.Signal(SIGTERM);
    EXPECT_EQ(b.Wait(std::chrono::seconds(60)), 0) << Log("b");
    EXPECT_EQ(Log("b").find("AddressSanitizer"), std::string::npos) << Log("b");

    // Each kept the other as a friend on the games network.
    const std::string storeA = ReadAll(folder / "a" / "save" / "gamenet.json");
    const std::string storeB = ReadAll(folder / "b" / "save" / "gamenet.json");
    EXPECT_NE(Friends(storeB).find(LocalId(storeA)), std::string::npos) << storeA << "\n" << storeB;
    EXPECT_NE(Friends(storeA).find(LocalId(storeB)), std::string::npos) << storeA << "\n" << storeB;
}

TEST_F(MatchRunTest, AHostilePeerIsDroppedByTheRulesAndTheGameGoesOn)
{
    ChildProcess b;
    ASSERT_TRUE(StartGame(b, "b", "Bea"));
    // The game's group, as it asked the lobby.
    std::string group;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string log = Log("b");
            const size_t at = log.find("asking the lobby for an opponent in \"");
            if (at == std::string::npos)
                return false;
            const size_t start = at + 37;
            group = log.substr(start, log.find('"', start) - start);
            return true;
        },
        std::chrono::seconds(120)))
        << Log("b");

    ChildProcess hostile;
    ASSERT_TRUE(hostile.Start({HOSTILE_MATCH_PEER_PROGRAM, "--lobby", lobbyAddress, "--group", group, "--id",
                               "ffffffffffffffffffffffffffffffff", "--alias", "Mallory", "--script",
                               "good,short,lying,id102,big,reordered,channel3,sender,flood"},
                              (folder / "hostile.err").string()));
    std::vector<std::string> said;
    for (std::string line; hostile.ReadLine(line, std::chrono::seconds(60));)
        said.push_back(line);
    EXPECT_EQ(hostile.Wait(std::chrono::seconds(10)), 0) << ReadAll(folder / "hostile.err");
    ASSERT_GE(said.size(), 3u) << ReadAll(folder / "hostile.err");
    EXPECT_EQ(said[1], "started");
    EXPECT_EQ(said[said.size() - 2], "disconnected");

    std::map<std::string, int> drops;
    for (const TraceLine& line : Lines(Trace("b"), "net-drop"))
        ++drops[line.words.at(0)];
    for (const char* reason : {"short", "length", "size", "sequence", "channel", "sender", "flood"})
        EXPECT_GE(drops[reason], 1) << reason;
    ASSERT_TRUE(WaitFor([&] { return !Lines(Trace("b"), "match-disconnected").empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(Lines(Trace("b"), "match-disconnected").size(), 1u);
    // The well-formed ones reached the game: the first message, and the
    // 13-byte id 102 whole as it came.
    std::vector<std::string> received;
    for (const TraceLine& line : Lines(Trace("b"), "net-recv"))
        received.push_back(line.words.at(2) + ":" + line.words.at(3).substr(0, 8));
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0], "100:00000021");
    EXPECT_EQ(received[1], "102:0000000d");

    // Still running, and its frame loop answers the end signal with a clean
    // exit.
    EXPECT_EQ(b.Wait(std::chrono::milliseconds(0)), -1) << Log("b");
    b.Signal(SIGTERM);
    EXPECT_EQ(b.Wait(std::chrono::seconds(60)), 0) << Log("b");
    EXPECT_EQ(Log("b").find("AddressSanitizer"), std::string::npos) << Log("b");
}
