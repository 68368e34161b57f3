/*
 * Plays the real side of an online versus game through its start, scoring, rematch and end, and
 * checks what it keeps and what it refuses. Most tests begin with StartAs, then feed in messages
 * of the scripted player or call the match directly, and read the effect from the scores, the
 * flags in game_work, the recorded screen calls and the sent list. A message takes effect within
 * the send call, so frames are run just where the start control has to advance. Tests that touch
 * singletons outside the fixture put them back themselves.
 */
#include "VersusFlowFixture.h"

#include "Game/Session/Hud/MissControl.h"
#include "Game/Waves/WaveManager.h"
#include "Services/Matches/MultiplayerDefaultDelegates.h"
#include "Services/Social/SocialFakes.h"
#include "Services/Social/SocialNetworkManager.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

TEST_F(VersusFlowTest, TheHoldersMatchStartsTheOnlineGame)
{
    // Must come before the call below, which runs the callback that this puts into the slot.
    VersusMatch::Register();
    // Stale values are planted on purpose, so the checks below prove that a start clears them and
    // not merely that they were never set.
    std::strcpy(game_work.versusPlayerNames[1], "left over");
    game_work.versusFlags[kVersusOpponentFinished] = 1;
    // The match comes in through the delegate's slot instead of StartAs. No role is set, and the
    // match's starting role makes this side number 1.
    Pelvane::MultiplayerDefaultDelegates::GetInstance().GetMatchFoundCallbackSlot().Call(ours);

    EXPECT_EQ(VersusMatch::GetMatch(), ours);
    EXPECT_EQ(VersusMatch::GetLocalPlayerNumber(), 1);
    EXPECT_EQ(game_work.gameMode, 6);
    EXPECT_EQ(game_work.versusFlags[kVersusSession], 1);
    EXPECT_EQ(game_work.versusFlags[kVersusOpponentFinished], 0);
    EXPECT_EQ(game_work.versusPlayerNames[1][0], '\0');
    EXPECT_EQ(waves.restarts, 1);
    EXPECT_TRUE(ui.Saw("topBar:animateOut"));
    EXPECT_TRUE(ui.Saw("show multiOnlineTutorial"));
    ASSERT_NE(Control(), nullptr);
    EXPECT_TRUE(hud->Contains(Control()));
    EXPECT_EQ(Control()->name, "multiplayerTutorialControl");
    // The fixture opened no channels on this match, so finding them here shows that the start
    // created both.
    const Pelvane::INetworkPacketChannel* reliable = ours->GetChannel(VersusMatch::kReliableChannel);
    const Pelvane::INetworkPacketChannel* unreliable = ours->GetChannel(VersusMatch::kUnreliableChannel);
    ASSERT_NE(reliable, nullptr);
    ASSERT_NE(unreliable, nullptr);
    EXPECT_TRUE(reliable->IsReliable() && reliable->IsSequenced());
    EXPECT_FALSE(unreliable->IsReliable() || unreliable->IsSequenced());
    // The delegates are a singleton that outlives the test, so the callback is emptied again.
    Pelvane::MultiplayerDefaultDelegates::GetInstance().SetMatchFoundCallback({});
}

TEST_F(VersusFlowTest, ComboCreditsTheOtherPlayerAndShowsARedPopupDownToMinus499)
{
    StartAs(1);
    struct Case
    {
        int32_t x, y;
        bool popup;
    };
    // The cases sit on the edge: -499 in both coordinates still shows a popup, while -500 in just
    // one of them hides it. The points count either way.
    for (const Case c : {Case{-499, -499, true}, Case{-500, -500, false}, Case{-499, -500, false},
                         Case{120, 40, true}})
    {
        // Popups of earlier cases are still active, as no frame runs between them, so the test
        // compares the number before and after.
        int before = 0;
        for (int i = 0; i < HudPopups::GetCount(); ++i)
            before += HudPopups::GetEntry(i)->active;
        // The total grows from case to case, 4, 8, 12 and 16, so each check starts from the value
        // before its own message.
        const int32_t score = app.scores[2];
        VersusComboPacket combo(0, 4, c.x, c.y);
        PeerSends(combo, false);
        EXPECT_EQ(app.scores[2], score + 4);
        int after = 0;
        for (int i = 0; i < HudPopups::GetCount(); ++i)
            after += HudPopups::GetEntry(i)->active;
        EXPECT_EQ(after - before, c.popup ? 1 : 0) << c.x << "," << c.y;
        if (c.popup)
        {
            // After a combo the cursor stands on the entry it has just used.
            const MissControl* popup = HudPopups::GetEntry(HudPopups::GetCursor());
            EXPECT_EQ(popup->colour.r, 255);
            EXPECT_EQ(popup->colour.g, 10);
            EXPECT_EQ(popup->colour.a, 120);
        }
    }
    // A combo of a wave behind the local one is old news.
    waves.waveNumber = 3;
    const int32_t score = app.scores[2];
    // Wave 2 is behind the local wave 3, so its 5 points are dropped. The cases above carried wave
    // 0 while the local wave was also 0.
    VersusComboPacket old(2, 5, -500, -500);
    PeerSends(old, false);
    EXPECT_EQ(app.scores[2], score);
}

TEST_F(VersusFlowTest, SliceCutsTheSameFruitAndCreditsThePointsEvenWhenItIsGone)
{
    StartAs(1);
    VersusFlowFakes::StandInFruit fruit;
    fruit.type = 0;
    // The registered handle is what the message carries; the receiver finds the fruit by it, not
    // by a pointer.
    const uint16_t handle = NetworkObjectRegistry::Register(&fruit, 0, 0);
    VersusSlicePacket slice;
    slice.fruitId = handle;
    // A full turn is 65536 steps. With the sine on x and the cosine on y, a quarter turn at speed
    // 2 gives the direction (2, 0) checked below.
    slice.angle = 16384; // a quarter turn
    slice.speed = 2.0f;
    slice.points = -3;
    PeerSends(slice, false);
    EXPECT_EQ(fruit.cuts, 1);
    // The other player has no blade object on this side, so the fruit is passed as its own cutter.
    EXPECT_EQ(fruit.slicer, &fruit);
    EXPECT_NEAR(fruit.direction.x, 2.0f, 1e-3f);
    EXPECT_NEAR(fruit.direction.y, 0.0f, 1e-3f);
    EXPECT_EQ(app.scores[2], -3);

    // The handle now leads to nothing, so the second slice cuts no fruit, yet its points still
    // count: -3 + 7 = 4. This also takes the fruit out of the registry before it goes out of
    // scope.
    NetworkObjectRegistry::Unregister(0, handle);
    slice.points = 7;
    PeerSends(slice, false);
    EXPECT_EQ(fruit.cuts, 1);
    EXPECT_EQ(app.scores[2], 4);
}

TEST_F(VersusFlowTest, WaveMessagesSetTheScoreAndNothingChangesItAfterTheFinal)
{
    StartAs(1);
    // A wave message states the total of the other player, so 340 replaces the score instead of
    // being added to it.
    VersusWavePacket wave(2, 340, 31.5f);
    PeerSends(wave, true);
    EXPECT_EQ(app.scores[2], 340);
    EXPECT_EQ(game_work.versusFlags[kVersusOpponentFinished], 0);

    // A final goes to the menu service and leaves scores[2] as it was, which is why 340 and not
    // 900 is expected from here on.
    VersusWavePacket final(5, 900, 0.0f);
    final.final = true;
    PeerSends(final, true);
    EXPECT_EQ(menus.finals, std::vector<int32_t>{900});
    EXPECT_EQ(game_work.versusFlags[kVersusOpponentFinished], 1);

    // Even a later wave with a higher score is refused once a final has been taken.
    VersusWavePacket again(6, 12345, 0.0f);
    again.final = true;
    PeerSends(again, true);
    EXPECT_EQ(menus.finals, std::vector<int32_t>{900});
    EXPECT_EQ(app.scores[2], 340);
    EXPECT_EQ(game_work.versusFlags[kVersusOpponentFinished], 1);

    // The peer answers a report of its last wave with that wave's first
    // message, older than its final.
    VersusWavePacket answer(5, -9, 12.0f);
    PeerSends(answer, true);
    EXPECT_EQ(app.scores[2], 340);

    // A combo or a cut sent before the final but arriving after it (their
    // channel keeps no order with the final's) is in the final already:
    // the fruit is still cut, but no points are added twice.
    VersusFlowFakes::StandInFruit fruit;
    fruit.type = 0;
    VersusSlicePacket late;
    // The same wave as the final and not behind the local wave 0, so the age rule does not apply
    // and the finished flag alone holds the points back.
    late.waveNumber = 5;
    late.fruitId = NetworkObjectRegistry::Register(&fruit, 0, 0);
    late.points = -4;
    PeerSends(late, false);
    int shown = 0;
    for (int i = 0; i < HudPopups::GetCount(); ++i)
        shown += HudPopups::GetEntry(i)->active;
    // At 10,10 a popup would normally show, so an unchanged count means that it was held back and
    // not merely placed off the edge.
    VersusComboPacket lateCombo(5, 6, 10, 10);
    PeerSends(lateCombo, false);
    int shownAfter = 0;
    for (int i = 0; i < HudPopups::GetCount(); ++i)
        shownAfter += HudPopups::GetEntry(i)->active;
    EXPECT_EQ(fruit.cuts, 1);
    EXPECT_EQ(app.scores[2], 340);
    EXPECT_EQ(shownAfter, shown) << "a popup of points not counted";
    NetworkObjectRegistry::Unregister(0, late.fruitId);
}

TEST_F(VersusFlowTest, SimultaneousRematchRequestsStartTheRematchOnBothOrders)
{
    StartAs(1);
    // This side asks first: it waits, then the other's request starts it.
    VersusMatch::RequestRematch();
    EXPECT_EQ(SentControls(VersusControlPacket::kRematch).size(), 1u);
    EXPECT_EQ(game_work.versusFlags[kVersusRematchAsked], 1);
    EXPECT_FLOAT_EQ(game_work.versusTimer, VersusMatch::kRematchWaitSeconds);
    // Kept for the comparison alone. The rematch replaces the control, so this pointer must not be
    // followed afterwards.
    MultiplayerTutorialControl* first = Control();
    PeerRematch();
    ASSERT_NE(Control(), nullptr);
    EXPECT_NE(Control(), first);
    // The new control enters at step 3 rather than going through the opening steps of a first game
    // again.
    EXPECT_EQ(Control()->step, 3);
    // The wait has to stop here, or it could run out during the new game and end the match.
    EXPECT_EQ(game_work.versusTimer, 0.0f);
    EXPECT_EQ(game_work.versusFlags[kVersusRematchAsked], 0);
    EXPECT_EQ(game_work.versusFlags[kVersusRematchOffered], 0);
}

TEST_F(VersusFlowTest, RematchRequestPlaysOnTheEndScreenOnlyWhenItIsActive)
{
    StartAs(1);
    // This side has not asked, so the request is noted as an offer and starts nothing.
    PeerRematch();
    EXPECT_EQ(game_work.versusFlags[kVersusRematchOffered], 1);
    EXPECT_FALSE(ui.Saw("multiOnlineEnd:rematchRequested"));

    // Cleared so that the second request has to set the flag again by itself.
    game_work.versusFlags[kVersusRematchOffered] = 0;
    ui.active.insert("multiOnlineEnd");
    PeerRematch();
    EXPECT_EQ(game_work.versusFlags[kVersusRematchOffered], 1);
    EXPECT_TRUE(ui.Saw("multiOnlineEnd:rematchRequested"));
}

TEST_F(VersusFlowTest, TheRematchWaitRunningOutLeavesTheMatch)
{
    StartAs(1);
    VersusMatch::RequestRematch();
    // The end of the wait is called directly, without running frames for its length.
    VersusMatch::OnRematchWaitOver();
    EXPECT_EQ(VersusMatch::GetMatch(), nullptr);
    // The quotes are part of the traced line, and SawLine compares the whole text.
    EXPECT_TRUE(SawLine("match-end \"Timed out\""));
}

TEST_F(VersusFlowTest, OpponentLeavingEndsTheMatchOnTheEndScreenOrWithADialog)
{
    StartAs(1);
    ui.active.insert("multiOnlineEnd");
    // The link is cut first and the departure is then reported by hand. Both calls together must
    // end the match once, as the release count below shows.
    theirs->Disconnect();
    ours->OnPlayerDisconnected(peer);
    EXPECT_EQ(VersusMatch::GetMatch(), nullptr);
    EXPECT_TRUE(ui.Saw("multiOnlineEnd:opponentDisconnected"));
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_TRUE(SawLine("match-end \"The opponent disconnected from the match\""));
    EXPECT_EQ(game_work.versusFlags[kVersusSession], 0);
    // The game lets the ended match go.
    EXPECT_EQ(ours->releases, 1);

    // The forgotten match carries nothing more.
    const size_t sent = ours->sent.size();
    VersusComboPacket combo(0, 3, -500, -500);
    // The refused send is reported by the return value. The match object can still be read here
    // because its Release just counts.
    EXPECT_FALSE(VersusMatch::SendPacket(combo, false));
    VersusMatch::RequestRematch();
    EXPECT_EQ(ours->sent.size(), sent);
}

TEST_F(VersusFlowTest, DisconnectionAwayFromTheEndScreenReturnsToTheMenuWithADialog)
{
    StartAs(1);
    // The end screen is not active, so the same kind of ending takes the other path: a dialog and
    // the main screen.
    ours->GetMatchDisconnectedCallback().Call(ours, Pelvane::MultiplayerMatchDisconnectionReason::PeerLeft, "");
    EXPECT_EQ(VersusMatch::GetMatch(), nullptr);
    // Title and button come from the App double's numbered texts, joined with the message in the
    // form the Presenter records.
    EXPECT_EQ(presenter.shown, std::vector<std::string>{"Network error|The player disconnected from the match|OK"});
    EXPECT_TRUE(ui.Saw("show mainscreen"));
    EXPECT_TRUE(ui.Saw("stop onlineStars"));
    EXPECT_EQ(game_work.gameMode, 0);
    EXPECT_FALSE(game_work.isGamePlaying.Get());
}

TEST_F(VersusFlowTest, QuitSendsThenLeaves)
{
    StartAs(1);
    VersusMatch::Quit(VersusMatch::kQuitReasonOther);
    // No frame has run, so the start control has sent nothing and the quit is the one message the
    // other side heard. It has to leave before the match is dropped.
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].id, VersusQuitPacket::kId);
    EXPECT_EQ(heard.heard[0].channel, VersusMatch::kUnreliableChannel);
    EXPECT_EQ(VersusMatch::GetMatch(), nullptr);
    EXPECT_EQ(ours->releases, 1);
    EXPECT_EQ(game_work.versusFlags[kVersusSession], 0);
    // The player chose to leave, so no dialog is shown, unlike when the other side goes.
    EXPECT_TRUE(presenter.shown.empty());
    const auto& last = ours->sent.back();
    const auto quit = VersusFlowFakes::Decode(last.bytes);
    ASSERT_TRUE(quit);
    EXPECT_EQ(static_cast<const VersusQuitPacket&>(*quit).GetText(), "I Quit!");
}

// What the other player says is taken within bounds; anyone else is not
// listened to.
TEST_F(VersusFlowTest, PeerFaultsAreRefused)
{
    // One row of the table: start as this player number, run the preparation, send the faulty
    // message, then ask whether the state is still as it should be.
    struct Case
    {
        const char* name;
        int number;
        // Brings this side where the message arrives.
        std::function<void(VersusFlowTest&)> before;
        std::function<void(VersusFlowTest&)> send;
        // True when the message changed nothing it must not.
        std::function<bool(VersusFlowTest&)> unchanged;
    };
    enum From
    {
        Peer,
        Stranger,
        Self
    };
    // Makes the step that sends a combo. Value and sender are captured by copy, because the
    // returned function is called long after this one has ended.
    auto combo = [](int32_t value, From from) {
        return [value, from](VersusFlowTest& t) {
            VersusComboPacket message(0, value, -500, -500);
            if (from == Peer)
                t.PeerSends(message, false);
            else
                t.Deliver(message, from == Stranger ? t.stranger : t.local);
        };
    };
    auto noScore = [](VersusFlowTest& t) { return t.app.scores[2] == 0; };
    auto seed = [](uint32_t value) { return [value](VersusFlowTest& t) { t.PeerSeed(value); }; };
    auto ready = [](uint32_t value) { return [value](VersusFlowTest& t) { t.PeerReady(value); }; };
    auto nothing = [](VersusFlowTest&) {};
    auto toStepFive = [](VersusFlowTest& t) { t.HandshakeToStepFive(); };
    // Neither sign of an accepted seed may show: the generator keeps its first state and the
    // control has not counted a go.
    auto untouchedWaves = [](VersusFlowTest& t) {
        return t.waves.generator.state == Pelvane::RandomGenerator::InitialState && t.Control() != nullptr &&
               t.Control()->goReceived == 0;
    };
    auto peerStepIs = [](int32_t step) {
        return [step](VersusFlowTest& t) { return t.Control() != nullptr && t.Control()->peerStep == step; };
    };
    // The limits are tried one step outside. For ready, steps 1, 5 and 0xFFFFFFFF leave the peer's
    // step at 0, and after a 4 a ready 2 does not turn it back.
    const Case cases[] = {
        {"combo from a stranger", 1, nothing, combo(5, Stranger), noScore},
        {"combo from this side's own player", 1, nothing, combo(5, Self), noScore},
        {"combo beyond the bound", 1, nothing, combo(VersusMatch::kMostPointsPerMessage + 1, Peer), noScore},
        {"combo below the bound", 1, nothing, combo(-VersusMatch::kMostPointsPerMessage - 1, Peer), noScore},
        {"slice beyond the bound", 1, nothing,
         [](VersusFlowTest& t) {
             VersusSlicePacket slice;
             slice.points = 50000;
             t.PeerSends(slice, false);
         },
         noScore},
        {"wave score beyond the bound", 1, nothing,
         [](VersusFlowTest& t) {
             VersusWavePacket wave(1, VersusMatch::kHighestScore + 1, 10.0f);
             t.PeerSends(wave, true);
         },
         noScore},
        {"seed before step 4", 2, nothing, seed(1234), untouchedWaves},
        {"seed from a stranger", 2, toStepFive,
         [](VersusFlowTest& t) {
             VersusControlPacket message(VersusControlPacket::kRandomSeed);
             message.value = 1234;
             t.Deliver(message, t.stranger);
         },
         untouchedWaves},
        {"second seed", 2, [](VersusFlowTest& t) { t.HandshakeToStepFive(); t.PeerSeed(77); },
         seed(1234), [](VersusFlowTest& t) { return t.waves.generator.state == 77u; }},
        {"seed after play began", 2,
         [](VersusFlowTest& t) {
             t.HandshakeToStepFive();
             // The handshake has reached the step where a seed is welcome, so the flag alone must
             // keep it out.
             game_work.versusFlags[kVersusPlayStarted] = 1;
         },
         seed(1234), untouchedWaves},
        {"number 2's default at number 1", 1,
         [](VersusFlowTest& t) {
             t.HandshakeToStepFive();
             // A marker value: had the default been taken as a seed, the 99 would be gone.
             t.waves.generator.state = 99;
         },
         seed(VersusControlPacket::kDefaultValue), [](VersusFlowTest& t) { return t.waves.generator.state == 99u; }},
        {"ready 5", 1, nothing, ready(5), peerStepIs(0)},
        {"ready 1", 1, nothing, ready(1), peerStepIs(0)},
        {"ready far out", 1, nothing, ready(0xFFFFFFFFu), peerStepIs(0)},
        {"ready backwards", 1, [](VersusFlowTest& t) { t.PeerReady(4); }, ready(2), peerStepIs(4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh match. The framework has already run SetUp once and will run
        // TearDown after the last row, so this order keeps the two in pairs.
        TearDown();
        SetUp();
        // The match starts before the row's preparation, which may already send messages or run
        // the handshake.
        StartAs(c.number);
        c.before(*this);
        c.send(*this);
        EXPECT_TRUE(c.unchanged(*this));
    }
}

// Needs no match and so no fixture; the shortening is a plain function of the text.
TEST(VersusNames, ShortFormsCountCharactersNotBytes)
{
    const std::string two = "\xC3\xA9"; // one two-byte character
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case
    {
        std::string name;
        std::string shown;
    };
    // Up to 13 characters stay whole; from 14 on, the first 10 are kept and three dots follow.
    // Thirteen two-byte characters are 26 bytes and still fit, while fourteen become 20 bytes and
    // the dots.
    const Case cases[] = {
        {"Thirteen-char", "Thirteen-char"},
        {"Fourteen-chars", "Fourteen-c..."},
        {repeat(two, 13), repeat(two, 13)},
        {repeat(two, 14), repeat(two, 10) + "..."},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersusMatch::ShortenPlayerName(c.name.c_str()), c.shown) << c.name;
}

TEST_F(VersusFlowTest, PlayerNamesAreCheckedKeptAndShortened)
{
    struct Case
    {
        std::string first;
        std::string second;
        std::string kept1;
        std::string kept2;
        std::string shown1;
    };
    const std::string longName(300, 'a');
    const std::string twoByte = "\xC3\xA9";
    std::string longTwoByte;
    // Ends at exactly 300 bytes, or 150 characters, since each round adds two.
    while (longTwoByte.size() < 300)
        longTwoByte += twoByte;
    // Long names are kept to 255 bytes. The two-byte name stops at 254, because byte 255 would be
    // half a character. An empty or malformed name becomes "Player", each side judged by itself.
    const Case cases[] = {
        {"Alice", "Bob", "Alice", "Bob", "Alice"},
        {"", "Bob", "Player", "Bob", "Player"},
        // Bytes that are not UTF-8 (a lone continuation byte, an overlong
        // slash, a cut sequence) show as unnamed.
        {"A\x80", "\xC0\xAF", "Player", "Player", "Player"},
        {"\xE2\x82", "ok", "Player", "ok", "Player"},
        {longName, "b", std::string(255, 'a'), "b", std::string(10, 'a') + "..."},
        {longTwoByte, "b", longTwoByte.substr(0, 254), "b", longTwoByte.substr(0, 20) + "..."},
    };
    for (const Case& c : cases)
    {
        VersusMatch::SetPlayerNames(c.first.c_str(), c.second.c_str());
        EXPECT_EQ(game_work.versusPlayerNames[0], c.kept1);
        EXPECT_EQ(game_work.versusPlayerNames[1], c.kept2);
        // The second pair of slots holds the same kept names as the first, not the shortened ones.
        EXPECT_EQ(game_work.versusPlayerNames[2], c.kept1);
        EXPECT_EQ(game_work.versusPlayerNames[3], c.kept2);
        EXPECT_EQ(std::string(playerName1.Get().CStr()), c.shown1);
    }
}

TEST_F(VersusFlowTest, NamesComeFromTheMatchUsersOnTheFirstSend)
{
    StartAs(1);
    VersusComboPacket combo(0, 3, -500, -500);
    // Sending is what fills in the names here: the start alone has not been given any, and the
    // result of the send does not matter to this test.
    VersusMatch::SendPacket(combo, false);
    EXPECT_STREQ(game_work.versusPlayerNames[0], "Local");
    EXPECT_STREQ(game_work.versusPlayerNames[1], "Peer");
    EXPECT_EQ(std::string(playerName2.Get().CStr()), "Peer");
}

// The provider whose names travel in the ready messages, with a player of
// its own.
TEST_F(VersusFlowTest, OnTheNamesInMessagesProviderAnEmptyReadyNameTakesMatchUserOne)
{
    Pelvane::SocialNetworkManager& social = Pelvane::SocialNetworkManager::GetInstance();
    auto* network = new SocialFakes::RecordingNetwork(VersusMatch::kNamesInMessagesProvider, "names");
    auto* user = new Pelvane::SocialNetworkUser;
    user->SetDisplayName("Signed In");
    network->SetLocalUser(user);
    // The provider is added before it is made the current one, and both come before StartAs so
    // that the match finds it from its start.
    social.AddProvider(network);
    social.SetCurrentProvider(VersusMatch::kNamesInMessagesProvider);

    StartAs(1);
    // The same 4.4 seconds as the opening of HandshakeToStepFive, after which the last message
    // sent is a ready.
    Run(0.35f + 4.05f);
    const auto sent = SentMessages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(static_cast<const VersusControlPacket&>(*sent.back().message).GetPlayerName(), "Signed In");

    // This ready carries no name, so the other player's comes from the match user, "Peer". The
    // local name is the signed-in one, not the match user's "Local".
    PeerReady(2);
    EXPECT_STREQ(game_work.versusPlayerNames[0], "Signed In");
    EXPECT_STREQ(game_work.versusPlayerNames[1], "Peer");
    // Taken once: a later ready's name changes nothing.
    VersusControlPacket later(VersusControlPacket::kReady);
    later.value = 3;
    later.SetPlayerName("Someone Else");
    PeerSends(later, true);
    EXPECT_STREQ(game_work.versusPlayerNames[1], "Peer");

    // The manager is shared by the whole program, so the provider is removed and the choice set
    // back.
    social.RemoveAllProviders();
    social.SetCurrentProvider(0);
}

// The wave service's share: the local player's cuts and combos leave on the
// unreliable channel, the end of a game's match leaves the match, and the
// start control closes when the session says so.
TEST_F(VersusFlowTest, TheWaveManagerSendsCutsAndCombosAndEndsTheMatch)
{
    StartAs(1);
    // Emptied so that the slice and the combo are the first two entries below.
    ours->sent.clear();
    WaveManager& manager = WaveManager::GetInstance();
    // The angle goes out in 16 bits: 0x14000 is one full turn of 0x10000 and a quarter, and 0x4000
    // remains.
    manager.SendVersusSlice(42, 0x14000u, 1.5f, -3);
    manager.SendVersusCombo(0, 4, 100, -20);
    const auto sent = SentMessages();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_TRUE(sent[0].message && sent[1].message);
    EXPECT_EQ(sent[0].channel, VersusMatch::kUnreliableChannel);
    EXPECT_EQ(sent[1].channel, VersusMatch::kUnreliableChannel);
    // The cast is sound because both messages were checked for null above and leave in the order
    // of the calls.
    const auto& slice = static_cast<const VersusSlicePacket&>(*sent[0].message);
    EXPECT_EQ(slice.fruitId, 42);
    EXPECT_EQ(slice.angle, 0x4000);
    EXPECT_EQ(slice.points, -3);
    const auto& combo = static_cast<const VersusComboPacket&>(*sent[1].message);
    EXPECT_EQ(combo.value, 4);
    EXPECT_EQ(combo.x, 100);
    EXPECT_EQ(combo.y, -20);

    ASSERT_NE(Control(), nullptr);
    manager.CloseVersusControl();
    EXPECT_EQ(Control(), nullptr);
    // Runs the HUD list once after the control has closed, so a leftover entry in it would be
    // updated here.
    Run(kFrame);

    manager.OnMatchEnded();
    EXPECT_EQ(VersusMatch::GetMatch(), nullptr);
    ASSERT_FALSE(heard.heard.empty());
    // The other player is told by a quit message before the match is dropped, just as when the
    // player quits.
    EXPECT_EQ(heard.heard.back().id, VersusQuitPacket::kId);
    EXPECT_EQ(game_work.versusFlags[kVersusSession], 0);
}
