// The online versus end: the final score sent once the field is empty, the
// decision with the opponent's final score, the bounds of that score, and
// the opponent lost after 6 s, which is a disconnection and no win.
#include "Game/Menus/Results/OnlineVersusResultsTask.h"
#include "Game/Menus/Results/ResultsTask.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Waves/VersusPackets.h"
#include "MenusTestSupport.h"
#include "Services/Matches/MatchFakes.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "support/Fakes/SocialRecording.h"

#include <climits>
#include <memory>

namespace
{

using MenusTest::Fixture;

std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void KeepTraceLine(const char* line)
{
    TraceLines().emplace_back(line);
}

// The game's match: the game releases it when the match ends, the test
// lets it go at its end.
class GameMatch : public MatchFakes::LoopbackMatch
{
public:
    using LoopbackMatch::LoopbackMatch;
    void Release() override {}
    void Free() { LoopbackMatch::Release(); }
};

class OnlineVersusResultsTaskTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        SocialRecording::InstallRecordingNetwork();
        // The match the final score goes out on.
        local = MatchFakes::MakePlayer("local");
        other = MatchFakes::MakePlayer("other");
        match = new GameMatch(&service, local);
        peer = new MatchFakes::LoopbackMatch(&service, other);
        MatchFakes::LoopbackMatch::Wire(*match, *peer);
        VersusMatch::OnMatchStarted(match);
        match->sent.clear();
        TraceLines().clear();
        previousTrace = SetMenusTraceWriter(&KeepTraceLine);
        game_work.gameMode = 6;
        game_work.saveData = &save;
        ClearVersusFinalFlags();
        host.hud = Add("ingameHudOnlineScreen");
        AddAnimation(host.hud, "showGameOver", 500);
        AddAnimation(host.hud, "hideGameOver", 500);
        host.scores[1] = 300;
        variables.onlineWinner.Set(0);
        variables.playerWins.Set(0);
        variables.playerLoses.Set(0);
    }

    void TearDown() override
    {
        SetMenusTraceWriter(previousTrace);
        VersusMatch::EndMatch(nullptr, false, false);
        match->Disconnect();
        peer->Disconnect();
        match->Free();
        peer->Release();
        local->Release();
        other->Release();
        game_work.saveData = nullptr;
        SocialRecording::RemoveRecordingNetwork();
        Fixture::TearDown();
    }

    void Start()
    {
        game_work.isGamePlaying.Set(true);
        game_work.resultsController = TaskList::GetInstance().Add(CreateResultsTask(6));
    }

    // Frames of dt until the controller ends (at most frames); the number
    // of frames it ran, or -1 when it did not end.
    int32_t RunToEnd(float dt, int32_t frames)
    {
        for (int32_t i = 1; i <= frames; ++i)
        {
            TaskList::GetInstance().Update(dt);
            if (game_work.resultsController == nullptr)
                return i;
        }
        return -1;
    }

    bool Posted(const char* board) const
    {
        for (const std::string& submitted : SocialRecording::SubmittedScores())
        {
            if (submitted.rfind(std::string(board) + " ", 0) == 0)
                return true;
        }
        return false;
    }

    // The final wave messages sent, decoded (score, then wave), each on the
    // reliable channel.
    std::vector<int32_t> SentFinalScores() const
    {
        std::vector<int32_t> scores;
        for (const auto& sent : match->sent)
        {
            Pelvane::NetworkPacket header;
            header.ReadHeader(sent.bytes.data(), static_cast<uint32_t>(sent.bytes.size()));
            const std::unique_ptr<VersusPacket> message = VersusPacketFactory::Create(header);
            if (message && message->GetId() == VersusWavePacket::kId && header.GetChannelId() == 0 &&
                static_cast<const VersusWavePacket&>(*message).final)
                scores.push_back(static_cast<const VersusWavePacket&>(*message).score);
        }
        return scores;
    }

    SaveData save;
    VersusResultVariables& variables = RegisterVersusResultVariables();
    MatchFakes::LoopbackService service;
    Pelvane::IMultiplayerUser* local = nullptr;
    Pelvane::IMultiplayerUser* other = nullptr;
    GameMatch* match = nullptr;
    MatchFakes::LoopbackMatch* peer = nullptr;
    MenusTraceWriter previousTrace = nullptr;
};

TEST_F(OnlineVersusResultsTaskTest, AWinOverTheReceivedScoreCountsAndPostsIt)
{
    Start();
    EXPECT_TRUE(Playing(host.hud, "showGameOver"));
    TaskList::GetInstance().Update(0.1f);
    // The final score goes once, reliably.
    EXPECT_EQ(SentFinalScores(), std::vector<int32_t>{300});
    EXPECT_EQ(game_work.versusFlags[kVersusFlagFinalSent], 1);
    TaskList::GetInstance().Update(0.1f);
    EXPECT_EQ(SentFinalScores().size(), 1u);

    ASSERT_TRUE(AcceptOpponentFinalScore(120));
    EXPECT_EQ(host.scores[2], 120);
    EXPECT_EQ(RunToEnd(0.1f, 1), 1);
    EXPECT_EQ(variables.onlineWinner.Get(), 1);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"versus-result 1 300 120"});
    EXPECT_EQ(save.GetValue("mpWins"), 1);
    EXPECT_EQ(variables.playerWins.Get(), 1);
    EXPECT_EQ(save.GetValue("redWins"), 1);
    EXPECT_TRUE(Posted("MULTIPLAYER_WINS"));
    EXPECT_FALSE(game_work.isGamePlaying.Get());
    EXPECT_TRUE(Playing(host.hud, "hideGameOver"));
}

TEST_F(OnlineVersusResultsTaskTest, ALossCountsTheOpponentsWinAndPostsNothing)
{
    save.goSetScore = 1;
    Start();
    TaskList::GetInstance().Update(0.1f);
    ASSERT_TRUE(AcceptOpponentFinalScore(900));
    // A second final message changes nothing.
    EXPECT_FALSE(AcceptOpponentFinalScore(10));
    EXPECT_EQ(RunToEnd(0.1f, 1), 1);
    EXPECT_EQ(variables.onlineWinner.Get(), 2);
    EXPECT_EQ(variables.playerLoses.Get(), 1);
    EXPECT_EQ(save.GetValue("blueWins"), 1);
    EXPECT_EQ(save.GetValue("mpWins"), 0);
    EXPECT_FALSE(Posted("MULTIPLAYER_WINS"));
    EXPECT_EQ(save.goSetScore, 0);
}

TEST_F(OnlineVersusResultsTaskTest, AnOpponentSilentForSixSecondsIsADisconnectionNotAWin)
{
    Start();
    // Sent in the first frame, whose 0.5 s already counts towards the wait:
    // the thirteenth frame passes 6 s.
    TaskList::GetInstance().Update(0.5f);
    EXPECT_EQ(RunToEnd(0.5f, 20), 12);
    EXPECT_EQ(variables.onlineWinner.Get(), kOnlineWinnerDisconnected);
    EXPECT_EQ(save.GetValue("mpWins"), 0);
    EXPECT_EQ(save.GetValue("redWins"), 0);
    EXPECT_EQ(variables.playerWins.Get(), 0);
    EXPECT_FALSE(Posted("MULTIPLAYER_WINS"));
    // The game is still closed: no game plays, the HUD's game over hides.
    EXPECT_FALSE(game_work.isGamePlaying.Get());
    EXPECT_TRUE(Playing(host.hud, "hideGameOver"));
}

TEST_F(OnlineVersusResultsTaskTest, AnOpponentsScoreOutsideTheBoundsIsRefusedAndCountsAsNoMessage)
{
    const struct
    {
        int32_t score;
        bool taken;
    } cases[] = {{INT_MIN, false},
                 {kMinOpponentScore - 1, false},
                 {kMinOpponentScore, true},
                 {-250, true},
                 {0, true},
                 {kMaxOpponentScore, true},
                 {kMaxOpponentScore + 1, false},
                 {INT_MAX, false}};
    for (const auto& c : cases)
    {
        ClearVersusFinalFlags();
        host.scores[2] = 7;
        EXPECT_EQ(AcceptOpponentFinalScore(c.score), c.taken) << c.score;
        EXPECT_EQ(game_work.versusFlags[kVersusFlagOpponentFinal], c.taken ? 1 : 0) << c.score;
        EXPECT_EQ(host.scores[2], c.taken ? c.score : 7) << c.score;
    }

    // An absurd score that would have beaten this player: refused, so the
    // opponent is lost after the wait and nobody wins.
    ClearVersusFinalFlags();
    Start();
    TaskList::GetInstance().Update(0.5f);
    EXPECT_FALSE(AcceptOpponentFinalScore(INT_MAX));
    EXPECT_EQ(RunToEnd(0.5f, 20), 12);
    EXPECT_EQ(variables.onlineWinner.Get(), kOnlineWinnerDisconnected);
    EXPECT_EQ(save.GetValue("blueWins"), 0);
}

TEST_F(OnlineVersusResultsTaskTest, AScoreSentEarlierIsNotSentAgainAndLevelScoresAreADraw)
{
    // The flag set by an earlier send: nothing is sent again, and the
    // received score decides at once.
    game_work.versusFlags[kVersusFlagFinalSent] = 1;
    Start();
    host.scores[2] = 300;
    game_work.versusFlags[kVersusFlagOpponentFinal] = 1;
    EXPECT_EQ(RunToEnd(0.1f, 1), 1);
    EXPECT_TRUE(SentFinalScores().empty());
    EXPECT_EQ(variables.onlineWinner.Get(), 0);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"versus-result 0 300 300"});
}

} // namespace
