// Two matchmakings in one process, each with its own transport host, paired
// by the real lobby: the match starts once on each side with both players,
// messages cross, and the receive rules and the disconnection reports hold.
#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"
#include "Providers/GameNet/GameCenterMatchmaker.h"
#include "Providers/GameNet/MatchTrace.h"
#include "Providers/GameNet/MultiplayerMatch_GameCenter.h"
#include "Services/Matches/IMultiplayerUser.h"
#include "Services/Matches/INetworkPacketChannel.h"
#include "support/Fakes/GameNetRig.h"
#include "support/Runs/ChildProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <string>
#include <vector>

using namespace PelvaneTest;
using Pelvane::IMultiplayerMatch;
using Pelvane::IMultiplayerUser;
using Pelvane::NetworkPacket;

namespace
{

// Plays both ends of a networked match in one process, in a single loop that services each side in
// turn, with a lobby process to pair them. Side stands for one player's game and records what its
// callbacks bring, while Step and RunUntil keep the traffic moving; a side that is not stepped
// does not read what was sent to it. Trace lines from both sides go into one shared list, so
// counts of them cover the whole process. The last test leaves the pairing out: it hands a match a
// made-up lobby answer and greets it from raw ENet hosts.
std::vector<std::string>& TraceLines()
{
    // Lives as long as the process, so lines stay from one test to the next until someone clears
    // them.
    static std::vector<std::string> lines;
    return lines;
}

// The observer gets the line and nothing else, so a line does not tell which side it came from.
void RecordTrace(const std::string& line)
{
    TraceLines().push_back(line);
}

// Compares whole lines: a longer line that merely begins with the text is not counted.
int CountTrace(const std::string& line)
{
    int count = 0;
    for (const std::string& seen : TraceLines())
        count += seen == line ? 1 : 0;
    return count;
}

// One side of a match: its provider, its matchmaking and what the game
// heard of it.
struct Side
{
    // The callbacks keep this Side's address, so a Side has to stay where it was built. The
    // matchmaker's initializer reads provider, which works because provider is the member declared
    // first.
    Side(const char* id, const char* alias)
        : provider(new MatchTestProvider(id, alias)), matchmaker(std::make_unique<GameCenterMatchmaker>(provider))
    {
        matchmaker->SetMatchCallback(Pelvane::MultiplayerService::MatchCallback(this, &Side::OnMatch));
    }
    ~Side()
    {
        // Reset by hand because members are destroyed only after this body, which would be after
        // the provider's release.
        matchmaker.reset();
        provider->Release();
    }

    // Sets up the match as soon as it is announced. Channel 0 takes sequence numbers strictly one
    // after another; channel 1 lets gaps through but nothing old or repeated. No other channel is
    // created, which is why the tests use channel 3 as the one the match lacks.
    void OnMatch(IMultiplayerMatch* found)
    {
        ++announced;
        match = static_cast<MultiplayerMatch_GameCenter*>(found);
        match->CreateChannel(0, true, true);
        match->CreateChannel(1, false, false);
        match->SetPacketReceivedCallback(Pelvane::PacketReceivedCallback(this, &Side::OnPacket));
        match->SetPlayerDisconnectedCallback(IMultiplayerMatch::PlayerDisconnectedCallback(this, &Side::OnGone));
    }
    // Copies the message with its header, so that it can be compared byte for byte with what was
    // sent. The sender at an index belongs to the message at the same index.
    void OnPacket(const NetworkPacket& packet, IMultiplayerMatch*, IMultiplayerUser* from)
    {
        received.emplace_back(packet.GetRawBuffer(), packet.GetRawBuffer() + packet.GetTotalLength());
        senders.push_back(from);
    }
    // Folds the report into one string that a test can compare whole: "1 a1f0 The player was
    // disconnected" is reason 1 for player a1f0. The time is taken here, inside the callback, so
    // it marks the report and not the end of the step around it.
    void OnGone(IMultiplayerMatch*, IMultiplayerUser* player, Pelvane::MultiplayerMatchDisconnectionReason reason,
                const char* text)
    {
        gone.push_back(std::to_string(static_cast<int>(reason)) + " " + player->GetId() + " " + text);
        goneAt = std::chrono::steady_clock::now();
    }

    MatchTestProvider* provider;
    std::unique_ptr<GameCenterMatchmaker> matchmaker;
    MultiplayerMatch_GameCenter* match = nullptr;
    int announced = 0;
    std::vector<std::vector<uint8_t>> received;
    std::vector<IMultiplayerUser*> senders;
    std::vector<std::string> gone;
    std::chrono::steady_clock::time_point goneAt;
};

// Builds a complete message: a 13-byte header and a payload counting up from 0, so a payload of 20
// gives 33 bytes. The 2048-byte buffers leave room for messages that are over the match's 1 KiB
// limit on purpose.
std::vector<uint8_t> Message(uint32_t id, uint8_t channel, uint32_t sequence, size_t payload)
{
    Pelvane::PacketWriter writer;
    for (size_t i = 0; i < payload; ++i)
        writer.AppendByte(static_cast<uint8_t>(i));
    NetworkPacket packet(id, 2048);
    packet.SetChannelId(channel);
    packet.SetSequence(sequence);
    std::vector<uint8_t> bytes(2048);
    bytes.resize(packet.Write(writer, bytes.data(), 2048));
    return bytes;
}

std::string LobbyErrorPath()
{
    // The process id keeps test programs running side by side from sharing one file.
    return (std::filesystem::temp_directory_path() / ("matchlobby-" + std::to_string(getpid()) + ".err")).string();
}

class GameNetMatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TraceLines().clear();
        SetMatchTraceObserver(&RecordTrace);
        // The settings need the lobby's address, so the lobby starts first. If it does not start,
        // the test body is skipped.
        ASSERT_TRUE(lobby.Start(LobbyErrorPath()));
        settings = std::make_unique<MatchSettings>(lobby.Address());
    }
    void TearDown() override
    {
        SetMatchTraceObserver(nullptr);
        // The Sides are locals of the test body and are already gone when the lobby is stopped.
        EXPECT_EQ(lobby.Stop(), 0);
    }

    // Gives each named side one turn. Leaving a side out is how a test makes it wait or fall
    // silent.
    void Step(std::initializer_list<Side*> sides)
    {
        for (Side* side : sides)
            side->matchmaker->Service();
    }

    // Pairs a and b through the lobby; both matches started.
    void Pair(Side& a, Side& b)
    {
        ASSERT_TRUE(a.matchmaker->BeginMatchmaking());
        ASSERT_TRUE(b.matchmaker->BeginMatchmaking());
        ASSERT_TRUE(RunUntil([&] { Step({&a, &b}); }, [&] { return a.match != nullptr && b.match != nullptr; }));
    }

    LobbyProcess lobby;
    // Held by pointer so that a test can replace the settings with its own.
    std::unique_ptr<MatchSettings> settings;
};

} // namespace

TEST_F(GameNetMatchTest, PairsTwoPlayersAndStartsEachMatchOnceWithBothPlayersAndTheirRoles)
{
    Side first("a1f0", "Ann");
    Side second("b2e1", "Bob");
    ASSERT_TRUE(first.matchmaker->BeginMatchmaking());
    EXPECT_TRUE(first.matchmaker->IsMatchmaking());
    EXPECT_TRUE(first.matchmaker->NeedsRealTimePacing());
    // The first waits alone; the match starts when the second arrives.
    for (int i = 0; i < 50; ++i)
        Step({&first});
    EXPECT_EQ(first.announced, 0);
    ASSERT_TRUE(second.matchmaker->BeginMatchmaking());
    ASSERT_TRUE(RunUntil([&] { Step({&first, &second}); },
                         [&] { return first.match != nullptr && second.match != nullptr; }));
    // Keeps going after both matches started, so that a second announcement would show up as a
    // count of 2.
    for (int i = 0; i < 50; ++i)
        Step({&first, &second});

    for (Side* side : {&first, &second})
    {
        EXPECT_EQ(side->announced, 1);
        EXPECT_TRUE(side->match->IsStarted());
        EXPECT_FALSE(side->matchmaker->IsMatchmaking());
        // The search is over, but a running match needs the pacing as well.
        EXPECT_TRUE(side->matchmaker->NeedsRealTimePacing());
        EXPECT_EQ(side->matchmaker->GetMatchCount(), 1);
        // The local player is at index 0 and the opponent at index 1, on both sides.
        ASSERT_EQ(side->match->UpdatePlayers(), 2);
        EXPECT_TRUE(side->match->GetPlayer(0)->IsLocal());
        EXPECT_FALSE(side->match->GetPlayer(1)->IsLocal());
    }
    EXPECT_STREQ(first.match->GetPlayer(1)->GetId(), "b2e1");
    EXPECT_STREQ(first.match->GetPlayer(1)->GetDisplayName(), "Bob");
    EXPECT_STREQ(second.match->GetPlayer(1)->GetDisplayName(), "Ann");
    // The flag is 1 on the side whose opponent's id sorts after its own.
    EXPECT_EQ(first.match->GetState(), 1);
    EXPECT_EQ(second.match->GetState(), 0);

    // Messages cross on their channels, whole; a channel the match lacks
    // reaches nobody.
    const std::vector<uint8_t> reliable = Message(101, 0, 0, 20);
    // The first message on channel 1 may carry any sequence number; here it is 7.
    const std::vector<uint8_t> unreliable = Message(102, 1, 7, 72);
    const std::vector<uint8_t> nowhere = Message(103, 3, 0, 0);
    ASSERT_TRUE(first.match->SendToAll(reliable.data(), reliable.size(), Pelvane::INetworkPacketChannel::kReliableFlag));
    ASSERT_TRUE(first.match->SendTo(unreliable.data(), unreliable.size(), first.match->GetPlayer(1), 0));
    // The send itself succeeds: the sender does not check for the channel, and the drop is traced
    // on the receiving side.
    ASSERT_TRUE(first.match->SendToAll(nowhere.data(), nowhere.size(), Pelvane::INetworkPacketChannel::kReliableFlag));
    // Waits for the drop and the deliveries separately, so no order between them is assumed.
    ASSERT_TRUE(RunUntil([&] { Step({&first, &second}); }, [&] { return CountTrace("net-drop channel") == 1; }));
    ASSERT_TRUE(RunUntil([&] { Step({&first, &second}); }, [&] { return second.received.size() == 2; }));
    EXPECT_EQ(second.received[0], reliable);
    EXPECT_EQ(second.received[1], unreliable);
    EXPECT_EQ(second.senders[0], second.match->GetPlayer(1));
    // Sends the match refuses: past 1 KiB, to someone not in it.
    const std::vector<uint8_t> large = Message(101, 0, 1, 1100);
    // With the header this is 1113 bytes, over the limit of 1024.
    EXPECT_FALSE(first.match->SendToAll(large.data(), large.size(), 0));
    // Player 0 is the sender itself, which is no valid recipient.
    EXPECT_FALSE(first.match->SendTo(reliable.data(), reliable.size(), first.match->GetPlayer(0), 0));
}

TEST_F(GameNetMatchTest, TheOtherPlayerLeavingIsReportedOnceAndNothingAfterDisconnect)
{
    Side first("a1f0", "Ann");
    Side second("b2e1", "Bob");
    Pair(first, second);

    first.match->Disconnect();
    ASSERT_TRUE(RunUntil([&] { Step({&first, &second}); }, [&] { return !second.gone.empty(); }));
    // Leaves time for a second report to turn up, on either side.
    for (int i = 0; i < 100; ++i)
        Step({&first, &second});
    EXPECT_EQ(second.gone, std::vector<std::string>{"1 a1f0 The player was disconnected"});
    // The side that disconnected hears nothing of its own leaving.
    EXPECT_TRUE(first.gone.empty());
    // Disconnect alone ends the need for pacing; the match is not released yet.
    EXPECT_FALSE(first.matchmaker->NeedsRealTimePacing());

    // Once the game disconnected, the other side vanishing is not reported.
    second.match->Disconnect();
    // Releasing closes this match's host. The second side has already disconnected, so its list
    // must stay at one entry through the steps that follow.
    first.match->Release();
    for (int i = 0; i < 100; ++i)
        Step({&first, &second});
    EXPECT_EQ(second.gone.size(), 1u);
    second.match->Release();
    // Release after Disconnect takes the match off its matchmaker at once, with no further step.
    EXPECT_EQ(second.matchmaker->GetMatchCount(), 0);
}

// Ten matches in a row, each ended as the game ends one (left, then
// released): every match goes as it ends, and its host and socket with it.
TEST_F(GameNetMatchTest, EachEndedMatchIsReleasedWithItsHost)
{
    Side first("a1f0", "Ann");
    Side second("b2e1", "Bob");
    // Hosts are counted from this starting point, so others open in the process do not matter.
    const int before = MatchHost::GetOpenCount();
    for (size_t i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        // Pair stops as soon as both pointers are set. Left over from the round before, they would
        // end it at once with matches that were already released.
        first.match = second.match = nullptr;
        Pair(first, second);
        // One host for each side's match.
        EXPECT_EQ(MatchHost::GetOpenCount(), before + 2);
        first.match->Disconnect();
        // Released with no step after Disconnect; the other side must still hear of the leaving.
        first.match->Release();
        // The reports add up over the rounds: round 0 waits for one entry, round 9 for ten.
        ASSERT_TRUE(RunUntil([&] { Step({&first, &second}); }, [&] { return second.gone.size() == i + 1; }));
        second.match->Disconnect();
        second.match->Release();
        EXPECT_EQ(first.matchmaker->GetMatchCount(), 0);
        EXPECT_EQ(second.matchmaker->GetMatchCount(), 0);
        EXPECT_EQ(MatchHost::GetOpenCount(), before);
    }
}

// The peer time-out is kept: a side that goes silent (killed, stopped) is
// given up within the time-out and a frame, here a step of the loop (its
// longest is measured), however long the transport's own resends would
// have taken; two idle sides keep each other for as long as they run.
TEST_F(GameNetMatchTest, ASilentPeerIsGivenUpWithinTheTimeOutAndAnIdleOneIsKept)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kTimeout{1000};
    // Emptied first because a plain assignment would build the new settings while the old ones
    // still exist, and destroy the old ones last.
    settings.reset();
    settings = std::make_unique<MatchSettings>(lobby.Address(), "match_peer_timeout_ms = 1000\n");
    Side first("a1f0", "Ann");
    Side second("b2e1", "Bob");
    Pair(first, second);
    const auto runFor = [&](std::chrono::milliseconds length, std::initializer_list<Side*> sides) {
        const auto end = Clock::now() + length;
        // The limit is five seconds longer than the run, so the end time decides: a run of 3000 ms
        // has a limit of 8000 ms.
        RunUntil([&] { Step(sides); }, [&] { return Clock::now() >= end; }, length + std::chrono::seconds(5));
    };

    // Idle for three times the time-out.
    runFor(3 * kTimeout, {&first, &second});
    EXPECT_TRUE(first.gone.empty());
    EXPECT_TRUE(second.gone.empty());

    // The second stops for good.
    const auto stopped = Clock::now();
    auto last = stopped;
    Clock::duration longestStep{};
    ASSERT_TRUE(RunUntil(
        [&] {
            // The second side is merely not serviced any more. Its host stays open, so the first
            // gets neither a goodbye nor an error, only silence.
            Step({&first});
            const auto now = Clock::now();
            // Measures from one turn to the next, waits between them included. A stall of the
            // machine thus widens the upper bound below.
            longestStep = std::max(longestStep, now - last);
            last = now;
        },
        [&] { return !first.gone.empty(); }, std::chrono::seconds(10)));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(first.goneAt - stopped);
    std::printf("the silent peer was given up after %lld ms (longest step %lld ms)\n",
                static_cast<long long>(took.count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longestStep).count()));
    // Heard last at most a ping's interval (a quarter of the time-out) before
    // it stopped, and a datagram is heard at the step that reads it.
    EXPECT_GE(took, kTimeout - std::chrono::milliseconds(600));
    // One step allows for reading the last datagram late, the other for noticing the time-out
    // late. With a longest step of 5 ms the bound is 1030 ms.
    EXPECT_LE(took, kTimeout + 2 * longestStep + std::chrono::milliseconds(20));
    EXPECT_EQ(first.gone, std::vector<std::string>{"1 b2e1 The player was disconnected"});
}

// A message longer than the transport assembles (past 64 KiB) would be
// dropped by it without a word and hold up everything its sender sends
// after it: the sender is let go at once, well within the peer time-out.
TEST_F(GameNetMatchTest, AMessageTooLongForTheTransportLetsItsSenderGoAtOnce)
{
    Side first("a1f0", "Ann");
    ASSERT_TRUE(first.matchmaker->BeginMatchmaking());
    const std::string errors = LobbyErrorPath() + ".hostile";
    ChildProcess hostile;
    ASSERT_TRUE(hostile.Start({HOSTILE_MATCH_PEER_PROGRAM, "--lobby", lobby.Address(), "--group", "0/versus", "--id",
                               "ffff", "--alias", "Mallory", "--script", "good,huge,good"},
                              errors));
    std::vector<std::string> said;
    // Stays at its default value unless the peer's line is read while the loop below still runs.
    std::chrono::steady_clock::time_point sentHuge;
    ASSERT_TRUE(RunUntil(
        [&] {
            Step({&first});
            // Waits a millisecond at most for a line, so that the match keeps being serviced while
            // the peer talks.
            for (std::string line; hostile.ReadLine(line, std::chrono::milliseconds(1));)
            {
                if (line == "sent huge")
                    sentHuge = std::chrono::steady_clock::now();
                said.push_back(line);
            }
        },
        [&] { return !first.gone.empty(); }, std::chrono::seconds(30)));
    // Taken before the rest of the peer's output is read, which may wait for seconds.
    const auto goneAt = std::chrono::steady_clock::now();
    // Reads on until no more lines come, since the peer may report its disconnection only now.
    for (std::string line; hostile.ReadLine(line, std::chrono::seconds(20));)
        said.push_back(line);
    EXPECT_EQ(hostile.Wait(std::chrono::seconds(10)), 0);
    std::remove(errors.c_str());
    EXPECT_EQ(first.gone, std::vector<std::string>{"1 ffff The player was disconnected"});
    EXPECT_EQ(CountTrace("net-drop size"), 1);
    // Only the first message arrived; the peer heard it was let go.
    EXPECT_EQ(first.received.size(), 1u);
    EXPECT_NE(std::find(said.begin(), said.end(), "disconnected"), said.end());
    // If "sent huge" was only read after the match had already let the peer go, there is no start
    // time and the limit is not checked.
    if (sentHuge != std::chrono::steady_clock::time_point())
    {
        EXPECT_LT(goneAt - sentHuge, std::chrono::milliseconds(GameCenterMatchmaker::kDefaultPeerTimeoutMs / 2));
    }
}

TEST_F(GameNetMatchTest, ReceiveRulesDropWhatTheyMustAndTraceWhy)
{
    Side first("a1f0", "Ann");
    Side second("b2e1", "Bob");
    Pair(first, second);
    MultiplayerMatch_GameCenter* match = first.match;
    IMultiplayerUser* other = match->GetPlayer(1);
    std::vector<uint8_t> lying = Message(101, 0, 0, 20);
    // Byte 3 belongs to the length the message states for itself; 50 fits neither its 33 bytes nor
    // its payload of 20.
    lying[3] = 50;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        IMultiplayerUser* from;
        const char* drop; // null: delivered
    };
    // The order matters, since the cases share one match and its sequence state. Channel 0 waits
    // for 0, so 1 is dropped, 0 passes, and then 0 and 2 are dropped while 1 passes: a dropped
    // message does not move the expected number. Channel 1 takes 5, drops 5 and 3, then takes 9
    // and 10. Ten cases are dropped; sixteen drops within a second would let the peer go, so added
    // cases must stay below that.
    const Case cases[] = {
        {"short", std::vector<uint8_t>{0, 0, 0, 5, 0}, other, "short"},
        {"over 1 KiB", Message(101, 0, 0, 1100), other, "size"},
        {"lying length", lying, other, "length"},
        {"no such channel", Message(101, 3, 0, 4), other, "channel"},
        {"not the other player", Message(101, 0, 0, 4), match->GetPlayer(0), "sender"},
        {"reliable, first not 0", Message(101, 0, 1, 4), other, "sequence"},
        {"reliable 0", Message(101, 0, 0, 4), other, nullptr},
        {"reliable 0 again", Message(101, 0, 0, 4), other, "sequence"},
        {"reliable skips one", Message(101, 0, 2, 4), other, "sequence"},
        {"reliable 1", Message(101, 0, 1, 4), other, nullptr},
        {"unreliable 5", Message(102, 1, 5, 4), other, nullptr},
        {"unreliable 5 again", Message(102, 1, 5, 4), other, "sequence"},
        {"unreliable older", Message(102, 1, 3, 4), other, "sequence"},
        {"unreliable 9", Message(102, 1, 9, 4), other, nullptr},
        {"13-byte header only", Message(102, 1, 10, 0), other, nullptr},
    };
    size_t delivered = 0;
    for (const Case& c : cases)
    {
        // Cleared for each case so that the whole list can be compared with the one line expected.
        TraceLines().clear();
        // Called directly, past the transport, so the match sees exactly these bytes in this
        // order.
        match->OnDataReceived(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.from);
        if (c.drop != nullptr)
        {
            EXPECT_EQ(TraceLines(), std::vector<std::string>{std::string("net-drop ") + c.drop}) << c.what;
            EXPECT_EQ(first.received.size(), delivered) << c.what;
        }
        else
        {
            // A message let through is traced as received, and only that.
            ASSERT_EQ(TraceLines().size(), 1u) << c.what;
            EXPECT_EQ(TraceLines()[0].rfind("net-recv ", 0), 0u) << c.what;
            ASSERT_EQ(first.received.size(), ++delivered) << c.what;
            EXPECT_EQ(first.received.back(), c.bytes) << c.what;
        }
    }
    EXPECT_TRUE(first.gone.empty());
}

TEST_F(GameNetMatchTest, SixteenDropsOrAFloodWithinASecondLetThePeerGo)
{
    for (const bool flood : {false, true})
    {
        SCOPED_TRACE(flood ? "flood" : "drops");
        // Each round needs a new pair, because it ends with the peer let go.
        Side first("a1f0", "Ann");
        Side second("b2e1", "Bob");
        Pair(first, second);
        MultiplayerMatch_GameCenter* match = first.match;
        // Four bytes are less than the header, so each of these is a drop.
        const std::vector<uint8_t> bad{0, 0, 0, 9};
        int sent = 0;
        // The cap ends the loop should the peer never be let go.
        while (first.gone.empty() && sent < 1000)
        {
            // The numbers rise from 1, so none is dropped as old and only the rate counts.
            const std::vector<uint8_t> good = Message(102, 1, static_cast<uint32_t>(sent + 1), 4);
            const std::vector<uint8_t>& bytes = flood ? good : bad;
            match->OnDataReceived(bytes.data(), static_cast<uint32_t>(bytes.size()), match->GetPlayer(1));
            ++sent;
        }
        // The loop does not pause, so that all the calls fall within the one second over which
        // drops and messages are counted.
        EXPECT_EQ(sent, flood ? 600 : 16);
        EXPECT_EQ(first.gone, std::vector<std::string>{"1 b2e1 The player was disconnected"});
        if (flood)
        {
            // The 600th message is the one that lets the peer go, and it is not delivered itself.
            EXPECT_EQ(first.received.size(), 599u);
        }
        // The other side sees the connection end.
        ASSERT_TRUE(RunUntil([&] { Step({&first, &second}); }, [&] { return !second.gone.empty(); }));
        // The end of the connection must not add a second report on the side that let the peer go.
        EXPECT_EQ(first.gone.size(), 1u);
    }
}

TEST(GameNetHandshakeTest, TheListenerKeepsOnlyThePeerFromTheAnnouncedAddressWithTheToken)
{
    TraceLines().clear();
    SetMatchTraceObserver(&RecordTrace);
    MatchSettings settings("127.0.0.1:9");
    // Released after the inner scope, once the matchmaker that was given its pointer is gone.
    auto* provider = new MatchTestProvider("a1f0", "Ann");
    {
        GameCenterMatchmaker matchmaker(provider);
        int announced = 0;
        struct Counter
        {
            int* count;
            void On(IMultiplayerMatch*) { ++*count; }
        } counter{&announced};
        matchmaker.SetMatchCallback(Pelvane::MultiplayerService::MatchCallback(&counter, &Counter::On));

        // The peer the lobby announced: a raw host on a port we know.
        std::unique_ptr<MatchHost> listenerHost = MatchHost::Open("127.0.0.1");
        std::unique_ptr<MatchHost> announced_ = MatchHost::Open("127.0.0.1");
        std::unique_ptr<MatchHost> stranger = MatchHost::Open("127.0.0.1");
        ASSERT_TRUE(listenerHost && announced_ && stranger);
        ENetAddress listenAt{};
        enet_address_set_host_ip(&listenAt, "127.0.0.1");
        // The port has to be read here: the host is moved into the match below.
        listenAt.port = listenerHost->GetPort();

        Pelvane::MatchLobby::Match answer;
        answer.role = Pelvane::MatchLobby::Role::Listen;
        answer.id = "b2e1";
        answer.alias = "Bob";
        answer.address = 0x7F000001;
        answer.port = announced_->GetPort();
        // Gives 1, 8, 15 and so on up to 106: sixteen different bytes, none of them zero.
        for (size_t i = 0; i < answer.token.size(); ++i)
            answer.token[i] = static_cast<uint8_t>(i * 7 + 1);
        // This match is built by hand as the listening side, from the answer above, with no lobby
        // involved.
        auto* match = new MultiplayerMatch_GameCenter(&matchmaker, std::move(listenerHost), answer, 5000);

        // Services the match and then the raw host, since a handshake needs both ends to move.
        // Returns whether the raw host produced an event, waiting up to a millisecond for it.
        auto pump = [&](MatchHost& raw, ENetEvent& event) {
            match->Service();
            return enet_host_service(raw.Get(), &event, 1) > 0;
        };
        // Sends the token as the greeting, with the bits of flip changed in byte 5. A flip of 0
        // leaves the token as it is; 0x40 turns that byte from 0x24 into 0x64. The message is 29
        // bytes long, well within the 64. The flush sends it now and not at the next service.
        auto greet = [&](MatchHost& raw, ENetPeer* to, uint8_t flip) {
            Pelvane::PacketWriter writer;
            std::array<uint8_t, 16> token = answer.token;
            token[5] ^= flip;
            writer.AppendBytes(token.data(), token.size());
            NetworkPacket packet(1, 64);
            packet.SetChannelId(MatchHost::kGreetingChannel);
            uint8_t bytes[64];
            const uint32_t length = packet.Write(writer, bytes, sizeof bytes);
            enet_peer_send(to, MatchHost::kGreetingChannel,
                           enet_packet_create(bytes, length, ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(raw.Get());
        };
        // Whether raw's peer is connected (true) or was let go (false).
        auto settle = [&](MatchHost& raw, ENetPeer* to, bool wantConnected) {
            // Looks at the peer's state and not at the events, which are only drained here. A
            // received packet belongs to the receiver and has to be destroyed.
            return RunUntil(
                [&] {
                    ENetEvent event;
                    while (pump(raw, event))
                    {
                        if (event.type == ENET_EVENT_TYPE_RECEIVE)
                            enet_packet_destroy(event.packet);
                    }
                },
                [&] { return (to->state == ENET_PEER_STATE_CONNECTED) == wantConnected; });
        };

        // A stranger connects: turned away.
        ASSERT_NE(enet_host_connect(stranger->Get(), &listenAt, MatchHost::kChannelCount, 0), nullptr);
        // The stranger has the announced IP address but another port, and it is dropped before it
        // has sent any greeting.
        ASSERT_TRUE(RunUntil(
            [&] {
                ENetEvent event;
                pump(*stranger, event);
            },
            [&] { return CountTrace("net-drop sender") == 1; }));
        // The announced peer with a wrong token: turned away too.
        ENetPeer* wrong = enet_host_connect(announced_->Get(), &listenAt, MatchHost::kChannelCount, 0);
        // The connection comes about because the address and port match; only the greeting then
        // decides.
        ASSERT_TRUE(settle(*announced_, wrong, true));
        greet(*announced_, wrong, 0x40);
        ASSERT_TRUE(settle(*announced_, wrong, false));
        EXPECT_EQ(CountTrace("net-drop token"), 1);
        // A refused greeting must not start the match.
        EXPECT_EQ(announced, 0);
        // With the token it is the other player: the match starts.
        ENetPeer* right = enet_host_connect(announced_->Get(), &listenAt, MatchHost::kChannelCount, 0);
        // Same host and port as the refused attempt: a wrong token does not bar the address from
        // trying again.
        ASSERT_TRUE(settle(*announced_, right, true));
        greet(*announced_, right, 0);
        ASSERT_TRUE(RunUntil(
            [&] {
                ENetEvent event;
                if (pump(*announced_, event) && event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            },
            [&] { return announced == 1; }));
        EXPECT_TRUE(match->IsStarted());
        EXPECT_STREQ(match->GetPlayer(1)->GetDisplayName(), "Bob");
    }
    provider->Release();
    SetMatchTraceObserver(nullptr);
}
