/*
 * Runs the match framework end to end over two in-memory matches. A message sent on a channel of
 * one side is numbered, written to bytes and passed straight into the other side's OnDataReceived,
 * which hands it to the channel's callback or the match's. All of this happens inside the Send
 * call, so a test can check the recorders right after it. Other tests feed raw bytes to the
 * receiving side, or check how the service and its matches keep players, callbacks and one
 * another.
 */
#include "Services/Matches/MatchFakes.h"

#include "Core/Strings/StringHash.h"
#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "Services/Matches/NetworkPacketChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pelvane;
using namespace MatchFakes;

namespace
{

// Alice's and Bob's sides of one match, announced through the holder to a
// game stand-in that sets each up as the game does: channel 0 reliable and
// in order, channel 1 neither, and the match's own packet callback.
class WiredMatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        alice = MakePlayer("alice");
        bob = MakePlayer("bob");
        service.AddPlayer(alice);
        service.AddPlayer(bob);
        // Must be set before AddMatch, which announces a match at once: OnMatchFound creates the
        // channels, and without it GetChannel would have none to return.
        MultiplayerDefaultDelegates::GetInstance().SetMatchFoundCallback(
            MultiplayerService::MatchCallback(this, &WiredMatchTest::OnMatchFound));
        aliceSide = new LoopbackMatch(&service, alice);
        bobSide = new LoopbackMatch(&service, bob);
        // Both sides get the same players in the same order, alice at index 0 and bob at 1.
        LoopbackMatch::Wire(*aliceSide, *bobSide);
        service.AddMatch(aliceSide);
        service.AddMatch(bobSide);
    }

    void TearDown() override
    {
        // The holder outlives the fixture, so a callback still bound to this object would later be
        // called on a destroyed one.
        MultiplayerDefaultDelegates::GetInstance().SetMatchFoundCallback({});
        // The slot may still point to a MatchEvents local to the test body, which is gone by now.
        MultiplayerDefaultDelegates::GetInstance().GetMatchEventCallbackSlot().Delete();
    }

    void OnMatchFound(IMultiplayerMatch* match)
    {
        found.push_back(match);
        match->CreateChannel(0, true, true);
        match->CreateChannel(1, false, false);
        match->SetPacketReceivedCallback(matchHeard.Callback());
    }

    // A message of total length total on channel, padded or cut to size.
    static std::vector<uint8_t> Message(uint32_t total, uint8_t channel, size_t size)
    {
        // The layout is a big-endian u32 length, a u32 id, one channel byte, a u32 sequence of 0
        // and a u32 value of 7, so 13 bytes of header and 4 of payload. The length field comes
        // from total and the real size from size, so the two can disagree: Message(17, 1, 13)
        // claims 17 bytes but holds only the header.
        std::vector<uint8_t> bytes = {uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8), uint8_t(total),
                                      0, 0, 0, ValueMessage::kId, channel, 0, 0, 0, 0, 0, 0, 0, 7};
        bytes.resize(size, 0);
        return bytes;
    }

    LoopbackService service; // releases the matches and players last
    IMultiplayerUser* alice = nullptr;
    IMultiplayerUser* bob = nullptr;
    LoopbackMatch* aliceSide = nullptr;
    LoopbackMatch* bobSide = nullptr;
    std::vector<IMultiplayerMatch*> found;
    // Both sides report here, so an entry's match field is what tells which of them received the
    // message.
    PacketRecorder matchHeard;
};

// Turns each callback into a short string, so that one comparison checks kind, arguments and order
// together.
struct MatchEvents
{
    std::vector<std::string> heard;
    void OnMatch(IMultiplayerMatch* /*match*/) { heard.push_back("match"); }
    void OnEvent(IMultiplayerMatch* /*match*/, int event, const char* text)
    {
        heard.push_back("event " + std::to_string(event) + " " + text);
    }
    // The reason is written as its number, and a null match adds a suffix that makes the
    // comparison fail.
    void OnPlayerLeft(IMultiplayerMatch* match, IMultiplayerUser* player, MultiplayerMatchDisconnectionReason reason,
                      const char* text)
    {
        heard.push_back(std::string("left ") + player->GetId() + " " + std::to_string(static_cast<int>(reason)) + " " +
                        text + (match != nullptr ? "" : " without match"));
    }
};

} // namespace

TEST_F(WiredMatchTest, NewMatchesAndEventsReachTheGameUnlessTheServiceHasItsOwnCallbacks)
{
    // One announcement for each AddMatch in SetUp, in that order.
    EXPECT_EQ(found, (std::vector<IMultiplayerMatch*>{aliceSide, bobSide}));
    EXPECT_EQ(service.GetMatchCount(), 2);

    MatchEvents game;
    MultiplayerDefaultDelegates::GetInstance().GetMatchEventCallbackSlot() =
        MultiplayerService::MatchEventCallback(&game, &MatchEvents::OnEvent);
    service.NotifyMatchEvent(aliceSide, 5, "game");

    MatchEvents own;
    service.SetMatchCallback(MultiplayerService::MatchCallback(&own, &MatchEvents::OnMatch));
    service.SetMatchEventCallback(MultiplayerService::MatchEventCallback(&own, &MatchEvents::OnEvent));
    service.AddMatch(new LoopbackMatch(&service, alice));
    service.NotifyMatchEvent(aliceSide, 6, "own");
    // Still the two from SetUp: the service's own callback took the third match instead of the
    // holder's, not in addition to it.
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(game.heard, (std::vector<std::string>{"event 5 game"}));
    EXPECT_EQ(own.heard, (std::vector<std::string>{"match", "event 6 own"}));

    // With every callback empty a new match is only kept.
    service.SetMatchCallback({});
    // A service without a callback of its own falls back to the holder's, so this one has to be
    // emptied too.
    MultiplayerDefaultDelegates::GetInstance().SetMatchFoundCallback({});
    service.AddMatch(new LoopbackMatch(&service, bob));
    // Two from SetUp, one announced to own and one announced to nobody.
    EXPECT_EQ(service.GetMatchCount(), 4);
    EXPECT_EQ(found.size(), 2u);
}

TEST_F(WiredMatchTest, SequenceNumbersCountEveryMessageOfAChannelToAllOrToOne)
{
    INetworkPacketChannel* ordered = aliceSide->GetChannel(0);
    ValueMessage first(11), second(22), third(33), other(44);
    EXPECT_TRUE(ordered->Send(first));
    // A message to one player takes the next number of the same count, so it gets 1 between the 0
    // and 2 of the messages to all.
    EXPECT_TRUE(ordered->SendTo(second, bob));
    EXPECT_TRUE(ordered->Send(third));
    EXPECT_TRUE(aliceSide->GetChannel(1)->Send(other));

    ASSERT_EQ(matchHeard.heard.size(), 4u);
    // Each row is channel, sequence and value; channel 1 keeps a count of its own and starts at 0.
    const std::vector<std::vector<uint32_t>> expected = {{0, 0, 11}, {0, 1, 22}, {0, 2, 33}, {1, 0, 44}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const PacketRecorder::Heard& heard = matchHeard.heard[i];
        EXPECT_EQ((std::vector<uint32_t>{heard.channel, heard.sequence, heard.value}), expected[i]) << "message " << i;
        EXPECT_EQ(heard.id, ValueMessage::kId);
        EXPECT_EQ(heard.match, bobSide);
        EXPECT_EQ(heard.player, alice);
    }
    // Send stores the number in the sender's message object as well as in the bytes.
    EXPECT_EQ(third.GetSequence(), 2u);

    // The bytes on the wire, and the channel flags the network is handed.
    ASSERT_EQ(aliceSide->sent.size(), 4u);
    // Length 17, the id, channel 0, sequence 1 and value 22.
    EXPECT_EQ(aliceSide->sent[1].bytes,
              (std::vector<uint8_t>{0, 0, 0, 17, 0, 0, 0, ValueMessage::kId, 0, 0, 0, 0, 1, 0, 0, 0, 22}));
    const uint32_t both = INetworkPacketChannel::kReliableFlag | INetworkPacketChannel::kSequencedFlag;
    EXPECT_EQ(aliceSide->sent[0].flags, both);
    EXPECT_EQ(aliceSide->sent[1].flags, both);
    EXPECT_EQ(aliceSide->sent[1].to, bob);
    EXPECT_EQ(aliceSide->sent[3].flags, 0u);
}

TEST_F(WiredMatchTest, AMessageOnAChannelWithoutItsOwnCallbackReachesTheMatchCallback)
{
    PacketRecorder channelHeard;
    // Only channel 0 gets a callback, and it replaces the match's for that channel: value 1 must
    // not turn up in matchHeard as well.
    bobSide->GetChannel(0)->SetPacketReceivedCallback(channelHeard.Callback());
    ValueMessage onOwn(1), onShared(2);
    aliceSide->GetChannel(0)->Send(onOwn);
    aliceSide->GetChannel(1)->Send(onShared);

    ASSERT_EQ(channelHeard.heard.size(), 1u);
    EXPECT_EQ(channelHeard.heard[0].value, 1u);
    ASSERT_EQ(matchHeard.heard.size(), 1u);
    EXPECT_EQ(matchHeard.heard[0].value, 2u);
    EXPECT_EQ(matchHeard.heard[0].channel, 1u);

    // Each channel notes the sender under its id hash, which ignores case.
    auto* channel = static_cast<NetworkPacketChannel*>(bobSide->GetChannel(0));
    EXPECT_EQ(alice->GetIdHash(), HashString("ALICE", 5));
    EXPECT_EQ(channel->GetPlayerRecords().count(alice->GetIdHash()), 1u);
}

TEST_F(WiredMatchTest, ShortLyingAndUnroutedMessagesAreDropped)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool delivered;
    };
    // A message passes when its length field equals the size received, it holds at least the 13
    // header bytes and its channel exists. Each dropped case breaks at least one of these.
    const std::vector<Case> cases = {
        {"a whole message", Message(17, 1, 17), true},
        {"a header alone", Message(13, 1, 13), true},
        {"nothing", {}, false},
        {"a header cut short", Message(12, 1, 12), false},
        {"a header claiming a payload it lacks", Message(17, 1, 13), false},
        {"a message longer than it claims", Message(16, 1, 17), false},
        {"a length field of zero", Message(0, 1, 17), false},
        {"a huge length field", Message(0xFFFFFFFFu, 1, 17), false},
        {"a channel the match lacks", Message(17, 7, 17), false},
    };
    for (const Case& c : cases)
    {
        matchHeard.heard.clear();
        bobSide->OnDataReceived(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), alice);
        EXPECT_EQ(matchHeard.heard.size(), c.delivered ? 1u : 0u) << c.name;
    }
    matchHeard.heard.clear();
    // The length would suit a whole message, so the null pointer alone has to stop it.
    bobSide->OnDataReceived(nullptr, 17, alice);
    EXPECT_TRUE(matchHeard.heard.empty());
}

TEST_F(WiredMatchTest, CreatingAChannelOverAnExistingIdReplacesTheOldOne)
{
    PacketRecorder oldHeard;
    bobSide->GetChannel(0)->SetPacketReceivedCallback(oldHeard.Callback());
    ValueMessage message(9);
    // Two sends move the old channel's count on to 2, so a sequence of 0 after the replacement
    // proves that the count started afresh.
    aliceSide->GetChannel(0)->Send(message);
    aliceSide->GetChannel(0)->Send(message);

    INetworkPacketChannel* receiving = bobSide->CreateChannel(0, false, false);
    INetworkPacketChannel* sending = aliceSide->CreateChannel(0, true, false);
    EXPECT_EQ(bobSide->GetChannel(0), receiving);
    EXPECT_FALSE(receiving->IsReliable());
    EXPECT_TRUE(sending->IsReliable());
    EXPECT_FALSE(sending->IsSequenced());
    sending->Send(message);

    EXPECT_EQ(oldHeard.heard.size(), 2u);
    // The new channel has no callback, so its message goes to the match's; the old channel's
    // callback went with the old channel.
    ASSERT_EQ(matchHeard.heard.size(), 1u);
    EXPECT_EQ(matchHeard.heard[0].sequence, 0u);
    EXPECT_EQ(aliceSide->sent.back().flags, INetworkPacketChannel::kReliableFlag);
}

TEST_F(WiredMatchTest, AMessageThatCannotBeWrittenIsNotSent)
{
    INetworkPacketChannel* channel = aliceSide->GetChannel(0);
    // A plain NetworkPacket lacks the WriteTo override that ValueMessage has, so Send fails
    // although 40 bytes would hold the header.
    NetworkPacket writesNothing(5, 40);
    // A capacity of 4 has no room for the 13-byte header.
    NetworkPacket smallerThanItsHeader(5, 4);
    ValueMessage message(1);
    EXPECT_FALSE(channel->Send(writesNothing));
    EXPECT_FALSE(channel->Send(smallerThanItsHeader));
    // A null player must be refused, not taken to mean everyone.
    EXPECT_FALSE(channel->SendTo(message, nullptr));
    // The loopback records a message before it looks for its peer, so an empty list shows that
    // none of the three got as far as delivery.
    EXPECT_TRUE(aliceSide->sent.empty());
    EXPECT_TRUE(matchHeard.heard.empty());
    // Nor one the match refuses (alice is not the other side's player).
    EXPECT_FALSE(channel->SendTo(message, alice));
    // The refused ones left no gap in the channel's numbers.
    EXPECT_TRUE(channel->Send(message));
    // A number is used up only by a send that succeeds, so after four refusals the first accepted
    // message still gets 0.
    EXPECT_EQ(message.GetSequence(), 0u);
}

TEST_F(WiredMatchTest, PlayersAreFoundByTheirExactId)
{
    EXPECT_EQ(bobSide->FindPlayer("alice"), alice);
    // The lookup compares case although the id hash ignores it, so an equal hash is not enough to
    // find a player.
    EXPECT_EQ(bobSide->FindPlayer("Alice"), nullptr);
    EXPECT_EQ(bobSide->FindPlayer("carol"), nullptr);
    EXPECT_EQ(bobSide->FindPlayer(nullptr), nullptr);
    EXPECT_EQ(bobSide->GetPlayer(1), bob);
    // An index past the end gives null.
    EXPECT_EQ(bobSide->GetPlayer(2), nullptr);
    // The service keeps a player list of its own, filled in SetUp separately from those of the
    // matches.
    EXPECT_EQ(service.FindPlayer("bob"), bob);
    EXPECT_EQ(service.FindPlayer("carol"), nullptr);
    EXPECT_EQ(service.GetPlayerCount(), 2);
}

TEST_F(WiredMatchTest, APlayerLeavingReachesTheCallbackOnlyWhenItIsSet)
{
    // No callback is set yet, so this call must pass without effect and is not replayed once one
    // is set.
    bobSide->OnPlayerDisconnected(alice);
    MatchEvents game;
    bobSide->SetPlayerDisconnectedCallback(
        IMultiplayerMatch::PlayerDisconnectedCallback(&game, &MatchEvents::OnPlayerLeft));
    bobSide->OnPlayerDisconnected(alice);
    // The 2 is the number of PeerLeft, which LoopbackMatch reports together with the text "left".
    EXPECT_EQ(game.heard, (std::vector<std::string>{"left alice 2 left"}));
}

TEST_F(WiredMatchTest, AReleasedMatchLeavesItsService)
{
    // Release cuts the peer link, takes the match out of the service and deletes it, so aliceSide
    // must not be used after this line.
    aliceSide->Release();
    EXPECT_EQ(service.GetMatchCount(), 1);
    EXPECT_EQ(service.GetMatch(0), bobSide);
    ValueMessage message(3);
    // With no peer left the loopback's delivery returns false, and the channel passes that on to
    // the caller.
    EXPECT_FALSE(bobSide->GetChannel(0)->Send(message));
}
