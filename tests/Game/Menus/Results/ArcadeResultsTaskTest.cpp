// The arcade end: the finale, the bonus rows, the stars that carry the
// bonus total into the score (6 a star, fireworks every third, right, left,
// centre), the 3 s hold, and the pause on suspend allowed again however the
// controller ends.
#include "Game/Menus/Results/ArcadeResultsTask.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/ResultsTask.h"
#include "MenusTestSupport.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/SessionServices.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using MenusTest::Fixture;

// Drives the real controller through the task list against a recording host and components made by
// hand. The frame time starts at 0.25 s, which runs through the waiting states quickly; tests in
// which stars fly change to the fixed step with FlyAtFixedStep.
class ArcadeResultsTaskTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        game_work.gameMode = 2;
        game_work.frameTime = 0.25f;
        host.hud = Add("ingameHudArcadeScreen");
        down = Add("ingameHudArcadeScreen.down");
        AddAnimation(down, "showGameOver", 500);
        board = Add("arcadeBoardScreen");
        appear = AddAnimation(board, "total_score_appear", 500);
        AddAnimation(board, "animateOut", 500);
    }

    ArcadeResultsTask* Start()
    {
        // Play is switched on first so that a test can see the controller switch it off.
        game_work.isGamePlaying.Set(true);
        // The cast is unchecked and relies on mode 2 creating an ArcadeResultsTask. The task list
        // owns the controller from here on and deletes it when it ends.
        auto* task = TaskList::GetInstance().Add(static_cast<ArcadeResultsTask*>(CreateResultsTask(2)));
        game_work.resultsController = task;
        return task;
    }

    // The controller lives: game_work forgets it when it is deleted.
    static bool Alive() { return game_work.resultsController != nullptr; }

    // Runs the task list until the controller reaches the state (at most
    // frames frames); answers whether it did.
    bool RunTo(ArcadeResultsTask* task, int32_t state, int32_t frames = 50)
    {
        // The state is read before each update, so a controller that is already there gets no
        // frame at all. A state entered and left within a single update is missed.
        for (int32_t i = 0; i < frames && Alive(); ++i)
        {
            if (task->GetState() == state)
                return true;
            TaskList::GetInstance().Update(game_work.frameTime);
        }
        // Checks once more for the state the last update may have reached. Alive comes first
        // because a deleted controller must not be asked for its state.
        return Alive() && task->GetState() == state;
    }

    // Real frames of the game at its fixed step, for the stars to fly.
    static void FlyAtFixedStep() { game_work.frameTime = SmoothFrameTime(1.0f / 60.0f); }

    static uint32_t Hash(const char* name)
    {
        return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
    }

    // The bonus board's total animation plays through.
    void PlayTotal()
    {
        board->PlayAnimation(Pelvane::AsciiString("total_score_appear"), false);
        // One update runs while the animation is playing, so the controller sees it under way
        // before the next line carries it past its end.
        TaskList::GetInstance().Update(game_work.frameTime);
        board->UpdateAnimations(1.0f);
    }

    KestUI::Component* down = nullptr;
    KestUI::Component* board = nullptr;
    KestUI::UIAnimation* appear = nullptr;
};

TEST_F(ArcadeResultsTaskTest, NoBonusLaunchesNoStarAndEndsThreeSecondsLater)
{
    ArcadeResultsTask* task = Start();
    // The pause is already refused before the first update, so it is the start of the controller
    // that takes it away.
    EXPECT_EQ(game_work.pauseAllowed, 0);
    EXPECT_EQ(host.preloaded, (std::vector<std::string>{"arcadeBoardScreen"}));
    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kLaunchingStars));
    EXPECT_TRUE(Playing(down, "showGameOver"));
    EXPECT_FALSE(game_work.isGamePlaying.Get());

    PlayTotal();
    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kHolding, 3));
    EXPECT_EQ(CoinFlyTask::GetInstance().GetCoinCount(), 0u);
    EXPECT_EQ(task->GetHoldTimer(), 3.0f);
    // Twelve frames of 0.25 s: the last one ends it.
    TaskList& tasks = TaskList::GetInstance();
    // Eleven frames use up 2.75 s of the 3 s and the controller has to survive them all; the
    // twelfth brings the timer to 0. A quarter of a second is exact in a float, so no rounding
    // shifts the last frame.
    for (int32_t frame = 1; frame < 12; ++frame)
    {
        tasks.Update(game_work.frameTime);
        ASSERT_TRUE(Alive()) << frame;
    }
    EXPECT_EQ(game_work.pauseAllowed, 0);
    tasks.Update(game_work.frameTime);
    EXPECT_FALSE(Alive());
    EXPECT_EQ(game_work.pauseAllowed, 1);
    // The board starts to leave in the same update that deletes the controller.
    EXPECT_TRUE(Playing(board, "animateOut"));
    EXPECT_TRUE(Logged("ConsumablesGameEnd"));
    // With no bonus the score is not touched at all, not even by adding 0.
    EXPECT_TRUE(host.added.empty());
}

TEST_F(ArcadeResultsTaskTest, AFourteenPointBonusFliesAsSixThenSixAndTwoWithFireworksOnTheRightAtTheThird)
{
    FlyAtFixedStep();
    ArcadeResultsTask* task = Start();
    Pelvane::SmartPtr<Pelvane::Texture> none;
    task->OnBonusAwarded(Pelvane::Colour::White, none, "Five", 5);
    task->OnBonusAwarded(Pelvane::Colour::White, none, "Nine", 9);
    EXPECT_EQ(task->GetRowCount(), 2);
    ArcadeBoardVariables& variables = GetArcadeBoardVariables();
    // 5 and 9 make the total of 14. The rows fill in the order of the awards, so index 0 belongs
    // to "Five" and index 1 to "Nine".
    EXPECT_EQ(variables.total.Get(), 14);
    EXPECT_STREQ(variables.rowText[1].Get().CStr(), "Nine");
    EXPECT_EQ(variables.rowScore[0].Get(), 5);

    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kLaunchingStars));
    PlayTotal();
    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kStarsFlying, 3));
    // A star of 6 with impacts, then 8 as 6 and 2 with the launcher's own
    // impact; all straight home.
    const std::vector<CoinFly*>& stars = CoinFlyTask::GetInstance().GetCoins();
    ASSERT_EQ(stars.size(), 3u);
    const int32_t values[] = {6, 6, 2};
    const char* impacts[] = {"bonus_star_impact", "coin_collect", "coin_collect"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(stars[i]->GetValue(), values[i]) << i;
        EXPECT_EQ(stars[i]->GetTrailEffect(), Hash("bonus_star_trail")) << i;
        EXPECT_EQ(stars[i]->GetImpactEffect(), Hash(impacts[i])) << i;
        EXPECT_FALSE(stars[i]->BurstsFirst()) << i;
        EXPECT_EQ(stars[i]->GetTarget().x, -230.0f) << "the score corner";
        EXPECT_EQ(stars[i]->GetTarget().y, 150.0f);
    }
    EXPECT_TRUE(Logged("Sound equip-unlock"));
    // All three stars are in the air and yet the full 14 remains: the amount goes down when a star
    // arrives, not when it is launched.
    EXPECT_EQ(task->GetRemainingBonus(), 14);
    EXPECT_EQ(task->GetStarCounter(), 3);

    // The stars fly in and arrive one by one; each adds its value to
    // player 0.
    TaskList& tasks = TaskList::GetInstance();
    // Ends at the third arrival, or after 600 frames, ten seconds of flight, if a star never comes
    // in.
    for (int32_t frame = 0; frame < 600 && host.added.size() < 3; ++frame)
    {
        tasks.Update(game_work.frameTime);
        // The check is skipped in the frame of the third arrival, because that is the star that
        // sets the fireworks off.
        if (host.added.size() < 3)
        {
            EXPECT_EQ(CountLogged("Sound Bonus-Firework-Explode"), 0u);
        }
    }
    // The values arrive in the order of the launches, 6, 6 and 2, and each is added to the score
    // by a call of its own.
    EXPECT_EQ(host.added, (std::vector<int32_t>{6, 6, 2}));
    EXPECT_EQ(host.scores[0], 14);
    EXPECT_EQ(task->GetRemainingBonus(), 0);
    EXPECT_EQ(CountLogged("Sound Bonus-Firework-Explode"), 1u);
    // The confetti flies on the right: 0.12 W right of centre, +- 0.025 W.
    float x = -1000.0f;
    // A call that is not the confetti leaves x and y as they are, so if none was recorded the
    // -1000 stays and fails the checks below.
    float y = -1000.0f;
    for (const std::string& call : GetMenuCalls())
        std::sscanf(call.c_str(), "Effect arcade_confetti %f %f", &x, &y);
    // On a width of 480 the bounds are 45.6 and 69.6, that is 57.6 with 12 to either side.
    EXPECT_GT(x, 0.095f * 480.0f);
    EXPECT_LT(x, 0.145f * 480.0f);
    EXPECT_GE(y, 163.0f);
    EXPECT_LE(y, 173.0f);
    EXPECT_TRUE(Logged("Effect bonus_mode_fx_red -230 150"));

    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kHolding, 3));
}

TEST_F(ArcadeResultsTaskTest, FireworksComeEveryThirdStarRightLeftThenCentre)
{
    ArcadeResultsTask* task = Start();
    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kLaunchingStars));
    PlayTotal();
    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kStarsFlying, 3));
    std::vector<float> sides;
    // This star is never launched; it is handed straight to OnStarArrived, so nine arrivals can be
    // played without any flight.
    CoinFly star;
    ASSERT_EQ(star.GetValue(), 1) << "a coin carries 1 until launched";
    for (int32_t i = 0; i < 9; ++i)
    {
        // Without clearing, the confetti of an earlier star would be found again and its side
        // counted twice.
        ClearMenuCalls();
        task->OnStarArrived(&star);
        float x = 0.0f;
        float y = 0.0f;
        for (const std::string& call : GetMenuCalls())
        {
            // The confetti on the right lies between 45.6 and 69.6 and the spread around the
            // centre is 12, so a cut at 30 to either side tells the three places apart.
            if (std::sscanf(call.c_str(), "Effect arcade_confetti %f %f", &x, &y) == 2)
                sides.push_back(x > 30.0f ? 1.0f : (x < -30.0f ? -1.0f : 0.0f));
        }
    }
    EXPECT_EQ(sides, (std::vector<float>{1.0f, -1.0f, 0.0f}));
    // Nine arrivals are three full rounds, so the counter stands at 3 again, ready for the next
    // three stars.
    EXPECT_EQ(task->GetStarCounter(), 3);
}

TEST_F(ArcadeResultsTaskTest, TheFinaleWaitsWhileATimedPowerUpRunsThenThrows)
{
    // The waves as the finale sees them: a timed power-up with part of its
    // time left, and the fruit thrown.
    struct FinaleWaves : WaveService
    {
        // The controller reads this to decide whether to wait: 0.4 holds the finale back and the
        // 2.0 set later lets it go. The argument is ignored.
        float GetTimedPowerFraction(float) override { return fraction; }
        // Records only the type asked for and makes no fruit, so the finale goes on with a null
        // result.
        Fruit* SpawnFruit(int32_t, int32_t type) override
        {
            thrown.push_back(type);
            return nullptr;
        }
        float fraction = 0.4f;
        std::vector<int32_t> thrown;
    } waves;
    SetWaveService(&waves);
    ArcadeResultsTask* task = Start();
    TaskList::GetInstance().Update(0.25f);
    TaskList::GetInstance().Update(0.25f);
    EXPECT_EQ(task->GetState(), ArcadeResultsTask::kFinalePending);
    EXPECT_TRUE(waves.thrown.empty());
    // The next update both notices that the power-up is over and throws the fruit, which is why
    // one frame is enough to reach the next state.
    waves.fraction = 2.0f;
    TaskList::GetInstance().Update(0.25f);
    EXPECT_EQ(task->GetState(), ArcadeResultsTask::kWaitingForEmptyField);
    ASSERT_GE(waves.thrown.size(), 2u);
    EXPECT_EQ(waves.thrown[0], -1) << "first two fruit of random types";
    EXPECT_EQ(waves.thrown[1], -1);
    SetWaveService(nullptr);
}

TEST_F(ArcadeResultsTaskTest, CutShortByABroadcastItIsDeletedAllowsThePauseAndDropsItsStars)
{
    ArcadeResultsTask* task = Start();
    task->OnBonusAwarded(Pelvane::Colour::White, {}, "Twenty", 20);
    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kLaunchingStars));
    PlayTotal();
    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kStarsFlying, 3));
    EXPECT_EQ(game_work.pauseAllowed, 0);

    // 20 flies as one star of 6 and then the other 14 as 6, 6 and 2, four in all.
    ASSERT_EQ(CoinFlyTask::GetInstance().GetCoinCount(), 4u);

    // A new game of the mode: the list deletes the controller while its
    // stars still fly; they land nowhere (the address checker sees any use).
    TaskList& tasks = TaskList::GetInstance();
    tasks.Broadcast(2);
    EXPECT_FALSE(Alive());
    // The controller never reached its hold here, so the pause has to be given back by its
    // deletion as well as by its normal end.
    EXPECT_EQ(game_work.pauseAllowed, 1);
    EXPECT_EQ(CoinFlyTask::GetInstance().GetCoinCount(), 0u);
    FlyAtFixedStep();
    // Five seconds of frames, time enough for a star that was not dropped to land and add points.
    for (int32_t frame = 0; frame < 300; ++frame)
        tasks.Update(game_work.frameTime);
    EXPECT_TRUE(host.added.empty());
    EXPECT_EQ(tasks.GetCount(), 1u) << "only the coins' own task is left";
    EXPECT_TRUE(tasks.Contains(CoinFlyTask::Find()));
}

TEST_F(ArcadeResultsTaskTest, AMissingBoardDoesNotHoldTheStarsBack)
{
    // The board is taken away before the controller starts, and the fixture's pointer is cleared
    // so that nothing here uses it again.
    board->RequestDestroy();
    board = nullptr;
    ArcadeResultsTask* task = Start();
    task->OnBonusAwarded(Pelvane::Colour::White, {}, "Three", 3);
    // PlayTotal is not called: with no board there is no total animation to wait for, and the
    // controller has to go on to the stars by itself.
    ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kStarsFlying));
    FlyAtFixedStep();
    // Ten seconds of frames have to cover the flight of the star and the 3 s hold after it.
    for (int32_t frame = 0; frame < 600 && Alive(); ++frame)
        TaskList::GetInstance().Update(game_work.frameTime);
    EXPECT_FALSE(Alive());
    // 3 is below the 6 a star carries, so a single star brings all of it.
    EXPECT_EQ(host.added, (std::vector<int32_t>{3}));
    EXPECT_EQ(game_work.pauseAllowed, 1);
}

TEST_F(ArcadeResultsTaskTest, TheBoardShowsOnlyTheRowsThisGameFilledOrSaysThereWasNoBonus)
{
    const char* rows[3][3] = {
        {"Icon_Area.Icon_Top", "Text_Area.Text_Top", "Score_Area.Score_Top"},
        {"Icon_Area.Icon_Middle", "Text_Area.Text_Middle", "Score_Area.Score_Middle"},
        {"Icon_Area.Icon_Bottom", "Text_Area.Text_Bottom", "Score_Area.Score_Bottom"},
    };
    // Each component is kept with the number of its row, so one loop can check icon, text and
    // score alike.
    std::vector<std::pair<int32_t, KestUI::Component*>> parts;
    for (int32_t row = 0; row < 3; ++row)
        for (const char* part : rows[row])
            parts.emplace_back(row, Add(("arcadeBoardScreen.BoardScreen." + std::string(part)).c_str()));
    KestUI::Component* none = Add("arcadeBoardScreen.BoardScreen.noBonus");

    // Two bonuses, after a game whose three rows are still in the
    // variables; then a game with none.
    for (int32_t awarded : {2, 0})
    {
        SCOPED_TRACE(awarded);
        // Everything starts shown and the no-bonus text starts at the opposite of what is
        // expected. A part to be hidden, or a text to be switched, therefore fails if the
        // controller leaves it alone.
        for (const auto& [row, part] : parts)
            part->SetEnabled(true);
        none->SetEnabled(awarded != 0);
        ArcadeResultsTask* task = Start();
        for (int32_t i = 0; i < awarded; ++i)
            task->OnBonusAwarded(Pelvane::Colour::White, {}, "Bonus", 5);
        ASSERT_TRUE(RunTo(task, ArcadeResultsTask::kLaunchingStars));
        // With two awards rows 0 and 1 stay on and row 2 goes off; with none all three go off.
        for (const auto& [row, part] : parts)
            EXPECT_EQ(part->GetEnabledValue(), row < awarded) << part->GetName().CStr() << " of row " << row;
        EXPECT_EQ(none->GetEnabledValue(), awarded == 0);
        // The controller is still in the middle of its run; it is deleted here so that the second
        // round begins with an empty list.
        TaskList::GetInstance().DeleteAll();
        game_work.resultsController = nullptr;
    }
}

} // namespace
