/*
 * Settles an online versus match from two final scores, this side's and the opponent's. Update
 * sends this side's score once no fruit is left, then waits for the opponent's flag or the timeout
 * and calls Decide once. The two flags live in game_work rather than in the task, because the
 * packet handler sets the opponent's through AcceptOpponentFinalScore whether or not the task is
 * running. ClearVersusFinalFlags must therefore run before each match, or an old result would
 * count in the new one.
 */
#include "Game/Menus/Results/OnlineVersusResultsTask.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "Game/Menus/Results/ResultsTask.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Waves/VersusPackets.h"

#include <cstring>
#include <string>

namespace
{

uint8_t& FinalSent()
{
    return game_work.versusFlags[kVersusFlagFinalSent];
}

uint8_t& OpponentFinal()
{
    return game_work.versusFlags[kVersusFlagOpponentFinal];
}

// Adds 1 to the lifetime statistic, telling the achievements; the new
// value (0 without save data).
int32_t CountStatistic(const char* name)
{
    SaveData* save = game_work.saveData;
    if (save == nullptr)
        return 0;
    // Name and hash must belong together, so the hash is made here from the same text.
    return save->AddValue(name, Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))), 1, true, true);
}

} // namespace

void ClearVersusFinalFlags()
{
    FinalSent() = 0;
    OpponentFinal() = 0;
}

bool AcceptOpponentFinalScore(int32_t score)
{
    // Both bounds are allowed: -50000 is taken, -50001 refused. A refusal leaves the flag clear,
    // so the wait goes on and a later valid score can still be taken.
    if (score < kMinOpponentScore || score > kMaxOpponentScore)
    {
        PELVANE_LOG_WARNING("online versus: the opponent's final score %d is outside %d..%d and is refused", score,
                            kMinOpponentScore, kMaxOpponentScore);
        return false;
    }
    // A repeated final must not change a score the match may already have been decided on.
    if (OpponentFinal() != 0)
        return false;
    OpponentFinal() = 1;
    GetResultsHost().SetScore(score, 2);
    return true;
}

OnlineVersusResultsTask::~OnlineVersusResultsTask()
{
    ForgetResultsController(this);
}

void OnlineVersusResultsTask::OnStart()
{
    // The final flags are left alone here: the opponent may finish first, and clearing them would
    // lose that score.
    waitTimer = 0.0f;
    done = false;
    GetMenuServices().CountVersusWin();
    PlayHudAnimation("showGameOver");
    GameTask::RecordGameEnd();
}

bool OnlineVersusResultsTask::Update(float dt)
{
    // Repeated every frame, since the counter task may not exist yet when this task starts.
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
        counters->SetHold("NULL", false);

    // The flag makes this a single send. If the opponent's final is already in, the match is
    // decided in this same update.
    if (FinalSent() == 0 && ObjectManager::GetInstance().CountObjects(kObjectFruit) == 0)
    {
        sentFinal = GetResultsHost().GetScore(1);
        finalSentHere = true;
        VersusWavePacket message(static_cast<uint32_t>(GetWaveService().GetWaveNumber()), sentFinal, 0.0f);
        message.final = true;
        VersusMatch::SendPacket(message, true);
        FinalSent() = 1;
        // The wait is measured from the send, not from the task's start, so a long-lasting last
        // fruit uses up none of the opponent's 6 seconds.
        waitTimer = 0.0f;
    }

    bool lost = false;
    if (FinalSent() != 0 && OpponentFinal() == 0)
    {
        waitTimer += dt;
        lost = waitTimer > kOpponentWaitSeconds;
    }
    // Decided only once this side's final went out: the opponent decides
    // on it too.
    if (FinalSent() != 0 && (OpponentFinal() != 0 || lost) && !done)
    {
        // True only on a timeout: a score that arrived by now wins over an expired timer.
        Decide(OpponentFinal() == 0);
        return false;
    }
    return true;
}

bool OnlineVersusResultsTask::HandleEvent(int32_t mode)
{
    return mode == 6;
}

void OnlineVersusResultsTask::Decide(bool disconnected)
{
    done = true;
    VersusResultVariables& variables = RegisterVersusResultVariables();
    ResultsHost& host = GetResultsHost();
    // A late point after the final went out (a combo bonus closing after
    // the last fruit) is not in what the opponent holds: both sides decide
    // on the finals.
    if (finalSentHere)
        host.SetScore(sentFinal, 1);
    // With 120 sent, a late bonus to 130 and the opponent at 125, the leader is taken from 120
    // against 125. A leader other than 1 or 2 counts as neither win nor loss below.
    const int32_t winner = disconnected ? kOnlineWinnerDisconnected : host.GetLeader();
    WriteMenusTrace("versus-result " + std::to_string(winner) + " " + std::to_string(host.GetScore(1)) + " " +
                    std::to_string(host.GetScore(2)));
    if (disconnected)
    {
        // A lost opponent decides nothing: no winner, no win counted or
        // posted.
        PELVANE_LOG_INFO("online versus: no final score from the opponent after %.1f s; counted as a disconnection",
                         static_cast<double>(kOpponentWaitSeconds));
        variables.onlineWinner.Set(kOnlineWinnerDisconnected);
    }
    else
    {
        variables.onlineWinner.Set(winner);
        if (winner == 1)
        {
            // CountStatistic gives 0 without save data, so the post below is guarded to keep a
            // false 0 off the leaderboard.
            const int32_t wins = CountStatistic("mpWins");
            if (game_work.saveData != nullptr)
                GetOnlineServices().SubmitScore("MULTIPLAYER_WINS", wins);
            variables.playerWins.Set(CountStatistic("redWins"));
        }
        else if (winner == 2)
        {
            variables.playerLoses.Set(CountStatistic("blueWins"));
        }
    }

    // Done for every outcome, a disconnection included, and ahead of SaveGame, which follows the
    // win and loss counts too.
    if (SaveData* save = game_work.saveData)
    {
        save->goSetScore = 0;
        save->NotifyAchievements();
        save->DecrementWaveCounts();
        save->ClearGameValues();
    }
    GameTask::SaveGame(0);
    game_work.isGamePlaying.Set(false);
    PlayHudAnimation("hideGameOver");
}
