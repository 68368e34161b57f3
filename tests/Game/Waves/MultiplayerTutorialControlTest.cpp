/*
 * Checks how two players' games agree on the start of a versus match. The start control climbs
 * from step 0 to 5, telling the other side its step in ready messages and waiting for theirs. At
 * step 5 the sides exchange seed messages: player 1 draws the seed, player 2 sends a default and
 * takes the one that arrives, and the other side's message also lets the first wave begin. The
 * tests run the clock by hand, play the other side's messages and read what was sent, traced and
 * shown. They also cover silence, a rematch, a start without a match and steps out of order.
 */
#include "VersusFlowFixture.h"

#include <cstdint>
#include <vector>

using VersusFlowFakes::TraceLines;

TEST_F(VersusFlowTest, HostRunsTheHandshakeDrawsTheSeedAndStartsTheFirstWaveOnlyOnTheOtherSeed)
{
    StartAs(1);
    ASSERT_NE(Control(), nullptr);
    const Pelvane::RandomGenerator before = Pelvane::RandomGenerator::Global();

    HandshakeToStepFive();
    ASSERT_EQ(Control()->step, 5);
    // Ready messages go out for steps 2, 3 and 4 only; at step 5 the seed message takes their
    // place.
    EXPECT_EQ(SentControls(VersusControlPacket::kReady), (std::vector<uint32_t>{2, 3, 4}));
    for (const Sent& s : SentMessages())
        EXPECT_EQ(s.channel, VersusMatch::kReliableChannel);
    EXPECT_TRUE(ui.Saw("multiOnlineTutorial:animateOut"));
    EXPECT_TRUE(ui.Saw("hud:startGameReady"));
    EXPECT_TRUE(ui.Saw("hud:startGameGo"));
    EXPECT_EQ(game_work.gameMode, 6);
    EXPECT_TRUE(game_work.isGamePlaying.Get());

    // The seed: the next draw of the game's generator, sent and taken by
    // this side's waves.
    Pelvane::RandomGenerator expected = before;
    // Drawn from the copy made before the handshake, so the test learns the value without moving
    // the game's generator. It matches only if nothing else drew from that generator during the
    // handshake.
    const uint32_t seed = expected.Next();
    EXPECT_EQ(SentControls(VersusControlPacket::kRandomSeed), std::vector<uint32_t>{seed});
    EXPECT_EQ(waves.generator.state, static_cast<uint64_t>(seed));
    EXPECT_TRUE(SawLine("versus-seed drawn " + std::to_string(seed)));
    std::vector<std::string> steps;
    for (const std::string& line : TraceLines())
    {
        if (line.starts_with("versus-step"))
            steps.push_back(line);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"versus-step 1", "versus-step 2", "versus-step 3", "versus-step 4",
                                               "versus-step 5"}));

    // Done locally, but no wave before the other player's seed message,
    // and the game clock still held.
    Run(3.0f);
    EXPECT_TRUE(waves.started.empty());
    EXPECT_EQ(game_work.versusFlags[kVersusPlayStarted], 0);
    // At -1 the game clock is held. It changes to 0 when play starts, further down.
    EXPECT_EQ(game_work.introTimer, -1.0f);

    // Set by hand, so the check below can show that the start of play clears an offer left from
    // before.
    game_work.versusFlags[kVersusRematchOffered] = 1;
    PeerSeed(VersusControlPacket::kDefaultValue);
    Run(kFrame);
    EXPECT_EQ(waves.started, std::vector<int32_t>{0});
    EXPECT_EQ(game_work.versusFlags[kVersusPlayStarted], 1);
    EXPECT_EQ(game_work.versusFlags[kVersusRematchOffered], 0);
    // Play runs the game clock, and with it the pause key.
    EXPECT_EQ(game_work.introTimer, 0.0f);
    // The host keeps its own seed: the other side's default is no seed.
    EXPECT_EQ(waves.generator.state, static_cast<uint64_t>(seed));

    // The control leaves 2 s on.
    Run(2.1f);
    EXPECT_EQ(Control(), nullptr);
    EXPECT_EQ(waves.started.size(), 1u);
}

// Only player 1 draws. Player 2 must leave the global generator as it was, and its waves'
// generator stays at the initial state until the host's message comes.
TEST_F(VersusFlowTest, NumberTwoSendsTheDefaultAndTakesTheHostsSeed)
{
    StartAs(2);
    const Pelvane::RandomGenerator before = Pelvane::RandomGenerator::Global();
    HandshakeToStepFive();
    EXPECT_EQ(SentControls(VersusControlPacket::kRandomSeed), std::vector<uint32_t>{VersusControlPacket::kDefaultValue});
    EXPECT_EQ(Pelvane::RandomGenerator::Global().state, before.state);
    EXPECT_EQ(waves.generator.state, Pelvane::RandomGenerator::InitialState);

    PeerSeed(0x89ABCDEFu);
    // The seed becomes the generator's state. The multiplier and increment have to be these on
    // both sides too, since equal seeds give equal waves only with equal constants.
    EXPECT_EQ(waves.generator.state, 0x89ABCDEFull);
    EXPECT_EQ(waves.generator.multiplier, 0x5D588B656C078965ull);
    EXPECT_EQ(waves.generator.increment, 2531011ull);
    EXPECT_TRUE(SawLine("versus-seed taken " + std::to_string(0x89ABCDEFu)));
    Run(kFrame);
    EXPECT_EQ(waves.started, std::vector<int32_t>{0});
}

// Time spent waiting for the other side is limited. 9.8 s after reaching step 2 the match still
// stands and the ready message has not been repeated; 0.4 s later the ten seconds are over and the
// match is left.
TEST_F(VersusFlowTest, WithoutAnswerTheStartWaitsAtStepTwoAndLeavesTenSecondsLater)
{
    StartAs(1);
    Run(0.35f + 4.05f);
    ASSERT_EQ(Control()->step, 2);
    ASSERT_EQ(SentControls(VersusControlPacket::kReady), std::vector<uint32_t>{2});

    Run(9.8f);
    ASSERT_NE(VersusMatch::GetMatch(), nullptr);
    EXPECT_EQ(Control()->step, 2);
    EXPECT_EQ(SentControls(VersusControlPacket::kReady).size(), 1u);

    Run(0.4f);
    EXPECT_EQ(VersusMatch::GetMatch(), nullptr);
    // The quit message went out before the match was left: the other side
    // heard it.
    ASSERT_FALSE(heard.heard.empty());
    EXPECT_EQ(heard.heard.back().id, VersusQuitPacket::kId);
    EXPECT_TRUE(SawLine("match-end \"Timed out\""));
    EXPECT_EQ(presenter.shown, std::vector<std::string>{"Network error|Timed out|OK"});
    EXPECT_TRUE(ui.Saw("show mainscreen"));
    EXPECT_EQ(Control(), nullptr);
    EXPECT_EQ(game_work.versusFlags[kVersusSession], 0);
}

// The other side may be a step or two ahead before this one leaves step 0
// (it started sooner): its step stands, and the start goes on without
// waiting for a message it already sent.
TEST_F(VersusFlowTest, AnOtherSideAheadAtTheFirstStepIsNotSetBack)
{
    StartAs(1);
    // Arrives while this side is still at step 0. Had leaving step 0 reset peerStep, the start
    // would stay at step 2 as in the test without an answer.
    PeerReady(2);
    ASSERT_EQ(Control()->peerStep, 2);
    Run(0.35f + 4.05f);
    ASSERT_EQ(Control()->step, 2);
    EXPECT_EQ(Control()->peerStep, 2);
    Run(0.35f);
    EXPECT_EQ(Control()->step, 3);
    EXPECT_EQ(SentControls(VersusControlPacket::kReady), (std::vector<uint32_t>{2, 3}));
}

// A rematch skips the first steps and the ready animation, but still needs a new seed exchange
// before play.
TEST_F(VersusFlowTest, RematchStartsAtStepThreeWithoutReadyAndExchangesSeedsAfterOneSecond)
{
    StartAs(1);
    HandshakeToStepFive();
    PeerSeed(VersusControlPacket::kDefaultValue);
    Run(2.2f);
    ASSERT_EQ(Control(), nullptr);
    // Forgets the messages and calls of the first start, so the checks below see the rematch
    // alone.
    ours->sent.clear();
    ui.calls.clear();

    PeerRematch();
    VersusMatch::RequestRematch();
    ASSERT_NE(Control(), nullptr);
    EXPECT_EQ(Control()->step, 3);
    EXPECT_EQ(Control()->peerStep, 3);

    // 0.9 s is short of the one-second pause and sends nothing; the next 0.15 s pass it and send
    // step 4.
    Run(0.9f);
    EXPECT_TRUE(SentControls(VersusControlPacket::kReady).empty());
    Run(0.15f);
    EXPECT_EQ(SentControls(VersusControlPacket::kReady), std::vector<uint32_t>{4});
    PeerReady(4);
    Run(kFrame);
    EXPECT_EQ(SentControls(VersusControlPacket::kRandomSeed).size(), 1u);
    EXPECT_FALSE(ui.Saw("hud:startGameReady"));
    EXPECT_FALSE(ui.Saw("multiOnlineTutorial:animateOut"));
    EXPECT_TRUE(ui.Saw("hud:startGameGo"));
}

TEST_F(VersusFlowTest, WithoutAMatchNoSideDrawsASeed)
{
    game_work.gameMode = 6;
    VersusMatch::CreateStartControl(1);
    ASSERT_NE(Control(), nullptr);
    // There is no other side to send a ready message, so its step is set by hand to let the
    // control go on.
    Control()->peerStep = 4;
    const Pelvane::RandomGenerator before = Pelvane::RandomGenerator::Global();
    Run(1.05f + kFrame);
    EXPECT_EQ(Control()->step, 5);
    // Number 0 is neither the player who draws nor the one who takes a seed, so both generators
    // stay untouched and nothing is sent.
    EXPECT_EQ(VersusMatch::GetLocalPlayerNumber(), 0);
    EXPECT_EQ(Pelvane::RandomGenerator::Global().state, before.state);
    EXPECT_EQ(waves.generator.state, Pelvane::RandomGenerator::InitialState);
    EXPECT_TRUE(ours->sent.empty());
}

TEST_F(VersusFlowTest, StepsStayWithinZeroToFiveAndNeverGoBack)
{
    game_work.gameMode = 6;
    VersusMatch::CreateStartControl(1);
    MultiplayerTutorialControl& control = *Control();
    struct Case
    {
        bool own;
        int32_t value;
        bool taken;
    };
    // All rows act on the same control, so their order matters. Own step 3 is refused because the
    // row before has taken 4, and the other side's 2 is refused after its 4, while 5 is still
    // ahead and is taken.
    const Case cases[] = {
        {true, 6, false}, {true, -1, false}, {true, 2, false}, {true, 4, true},   {true, 3, false},
        {false, 6, false}, {false, -1, false}, {false, 4, true}, {false, 2, false}, {false, 5, true},
    };
    for (const Case& c : cases)
    {
        const int32_t before = c.own ? control.step : control.peerStep;
        const bool taken = c.own ? control.SendStep(c.value) : control.SetPeerStep(c.value);
        EXPECT_EQ(taken, c.taken) << (c.own ? "own " : "peer ") << c.value;
        // A refused step must leave the old value in place, not just return false.
        EXPECT_EQ(c.own ? control.step : control.peerStep, c.taken ? c.value : before)
            << (c.own ? "own " : "peer ") << c.value;
    }
}

// Both sides number the fruit that travel between them from the same start:
// what was numbered before play is gone once it starts.
TEST_F(VersusFlowTest, PlayStartsTheObjectNumbersAgain)
{
    VersusFlowFakes::StandInFruit before[2];
    NetworkObjectRegistry::Clear(-1);
    const uint16_t first = NetworkObjectRegistry::Register(&before[0], 0, 0);
    NetworkObjectRegistry::Register(&before[1], 0, 0);
    // Registered under a given number in another group, to show that the start of play clears more
    // than the group numbered from the front.
    NetworkObjectRegistry::Register(&before[1], 2, 9);

    StartAs(2);
    HandshakeToStepFive();
    EXPECT_EQ(NetworkObjectRegistry::Find(0, first), &before[0]) << "kept until play starts";
    PeerSeed(77);
    Run(kFrame);
    ASSERT_EQ(waves.started, (std::vector<int32_t>{0}));
    EXPECT_EQ(NetworkObjectRegistry::Find(0, first), nullptr);
    EXPECT_EQ(NetworkObjectRegistry::Find(2, 9), nullptr);
    VersusFlowFakes::StandInFruit thrown;
    // A new object gets the number the very first one had. If one side went on counting, the same
    // number would mean different fruit for the two players.
    EXPECT_EQ(NetworkObjectRegistry::Register(&thrown, 0, 0), first);
}

// The control exists only for versus play: once the mode changes under it, one frame is enough for
// it to go.
TEST_F(VersusFlowTest, OutsideTheVersusModesTheControlLeaves)
{
    StartAs(1);
    game_work.gameMode = 0;
    Run(kFrame);
    EXPECT_EQ(Control(), nullptr);
}
