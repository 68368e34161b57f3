// Flying coins: how a launch splits its amount and spaces the departures,
// the directions it draws, the fixed steps through a frame, the flight from
// launch to arrival with its trail and impact effects, the one-in-three
// impacts of a crowd, and ending every coin early.
#include "Game/Menus/Results/CoinFly.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/MenusTrace.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// The trace writer is a plain function pointer with no room for an object, so the lines are kept
// in a static. They outlive a test, which is why SetUp clears them.
std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void KeepTraceLine(const char* line)
{
    TraceLines().push_back(line);
}

// A coin that counts its arrivals.
struct Arrivals
{
    // Keeps the value and not the coin, because a coin is deleted once it has arrived.
    void OnArrived(CoinFly* coin)
    {
        values.push_back(coin->GetValue());
    }
    CoinFly::ArrivalDelegate Delegate() { return CoinFly::ArrivalDelegate(this, &Arrivals::OnArrived); }
    std::vector<int32_t> values;
};

// An endless trail and a one-shot impact that the particle system knows;
// nothing emits unless the effects are updated, which these tests never do.
const char* const kEffects = R"(<particleTemplate name="dot"><life>60</life>
    <size startMin="4" startMax="4" endMin="4" endMax="4"/></particleTemplate>
    <emitter name="test_trail"><life>0</life><particleSet name="dot"><time start="0" stop="0"/>
    <particleNumber perSec="30"/></particleSet></emitter>
    <emitter name="test_impact"><particleSet name="dot"><time start="0" stop="0"/>
    <particleNumber init="4" perSec="0"/></particleSet></emitter>)";

// Flies real coins through the global task list. Launch fills in a plain launch that tests then
// alter, Frame advances the list by one frame, Arrivals collects what the coins deliver, and
// Running shows which effects are active.
class CoinFlyTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ResetGameSession();
        // Speeds, directions and the impacts of a crowd are drawn at random; a fixed seed makes
        // each run draw the same.
        Pelvane::RandomGenerator::Global().Seed(1234);
        fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.string().c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        WriteText("particles/particles.xml", std::string("<particle_file><body>") + kEffects + "</body></particle_file>");
        ASSERT_TRUE(ParticleManager::GetInstance().Load("particles", "particles/particles.xml"));
        TraceLines().clear();
        // The setter hands back the writer it replaces, and TearDown puts that one in again.
        previousTrace = SetMenusTraceWriter(&KeepTraceLine);
        SetFrame(1.0f / 60.0f);
    }

    void TearDown() override
    {
        SetMenusTraceWriter(previousTrace);
        // The session is reset before the effects are released, since a coin left in flight can
        // still hold a running trail.
        ResetGameSession();
        ParticleManager::GetInstance().Release();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        TempFolderTest::TearDown();
    }

    static void SetFrame(float seconds) { game_work.frameTime = seconds; }

    static void Frame() { TaskList::GetInstance().Update(game_work.frameTime); }

    // A launch of the test's effects toward the upper right.
    FlyingCoinLaunch Launch(int32_t count, int32_t perCoin)
    {
        FlyingCoinLaunch launch;
        launch.count = count;
        launch.valuePerCoin = perCoin;
        launch.origin = Pelvane::Vector3{-100.0f, -50.0f, 0.0f};
        launch.target = Pelvane::Vector3{200.0f, 140.0f, 0.0f};
        launch.angleRange = 0xFF3A;
        // Negative numbers stand for waiting time; the table of the first test shows that positive
        // ones leave no wait at all.
        launch.delayStep = -0.05f;
        launch.delayLimit = -0.3f;
        launch.trailEffect = "test_trail";
        launch.impactEffect = "test_impact";
        // The delegate refers to the fixture's own list, so coins have to be gone before the
        // fixture is.
        launch.arrival = arrivals.Delegate();
        launch.burstFirst = false;
        return launch;
    }

    // The running instances of the effect.
    static int32_t Running(const char* effect)
    {
        int32_t count = 0;
        for (ParticleEffectInstance* instance = ParticleManager::GetInstance().GetLiveInstances(); instance != nullptr;
             instance = instance->next)
        {
            // An effect is recognised by the hash of its name, and an instance without a
            // definition is not counted.
            if (instance->def != nullptr && instance->def->nameHash == Hash(effect))
                ++count;
        }
        return count;
    }

    static CoinFlyTask& Flying() { return CoinFlyTask::GetInstance(); }

    Arrivals arrivals;
    Pelvane::NativeFileSystem* fs = nullptr;
    MenusTraceWriter previousTrace = nullptr;
};

TEST_F(CoinFlyTest, ALaunchSplitsTheAmountAndSpacesTheDeparturesWithinTheLimit)
{
    struct Case
    {
        int32_t count, perCoin;
        float step, limit;
        std::vector<int32_t> values;
        std::vector<float> waits;
    };
    // The expected waits use n, the whole quotient plus one: 20 / 8 gives 2, so n = 3, and 24 / 3
    // gives 8, so n = 9. The spacing is the lower of the step and the limit divided by n. For
    // -0.05 and -0.3 / 3 = -0.1 that is -0.1, so each coin waits 0.1 s longer than the one before.
    // The number of coins is separate from n: 6 / 6 has n = 2 but launches one coin, as nothing is
    // left over.
    const Case cases[] = {
        // n = 3: 0.3 / 3 apart.
        {20, 8, -0.05f, -0.3f, {8, 8, 4}, {0.0f, 0.1f, 0.2f}},
        {6, 6, -0.05f, -0.3f, {6}, {0.0f}},
        // n = 9: 0.05 s apart, past the limit.
        {24, 3, -0.05f, -0.3f, {3, 3, 3, 3, 3, 3, 3, 3}, {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f}},
        // n = 9 under a limit of -0.5: the limit shared.
        {24, 24, -0.05f, -0.5f, {24}, {0.0f}},
        {48, 6, -0.05f, -0.5f, {6, 6, 6, 6, 6, 6, 6, 6}, {0.0f, 0.5f / 9, 1.0f / 9, 1.5f / 9, 2.0f / 9, 2.5f / 9, 3.0f / 9, 3.5f / 9}},
        // Positive values: every coin is due at once (no wait left).
        {3, 1, 0.05f, 0.3f, {1, 1, 1}, {0.0f, -0.05f, -0.1f}},
    };
    for (const Case& c : cases)
    {
        FlyingCoinLaunch launch = Launch(c.count, c.perCoin);
        launch.delayStep = c.step;
        launch.delayLimit = c.limit;
        EXPECT_EQ(LaunchFlyingCoins(launch), static_cast<int32_t>(c.values.size())) << c.count;
        const std::vector<CoinFly*>& coins = Flying().GetCoins();
        ASSERT_EQ(coins.size(), c.values.size()) << c.count;
        for (size_t i = 0; i < coins.size(); ++i)
        {
            EXPECT_EQ(coins[i]->GetValue(), c.values[i]) << c.count << " coin " << i;
            EXPECT_NEAR(coins[i]->GetTimer(), c.waits[i], 1e-6f) << c.count << " coin " << i;
            EXPECT_EQ(coins[i]->GetPhase(), CoinFly::kWaiting);
            // The speed is drawn for each coin, so only its range can be checked.
            EXPECT_GE(coins[i]->GetSpeed(), 330.0f);
            EXPECT_LE(coins[i]->GetSpeed(), 693.0f);
        }
        // Drops the coins without reporting them. The next case compares the whole list of coins,
        // so none of these may be left in it.
        Flying().FinishAll(false);
    }
    EXPECT_EQ(TraceLines().front(), "coins 20 8");
}

TEST_F(CoinFlyTest, BadValuesPerCoinLaunchNothingAndAHugeAmountStopsAt256Coins)
{
    // A value of 0 cannot divide the amount. The negative ones are tried with a negative amount
    // too, because -20 / -8 is a positive quotient and would look like two coins.
    for (int32_t perCoin : {0, -1, -8})
    {
        EXPECT_EQ(LaunchFlyingCoins(Launch(20, perCoin)), 0) << perCoin;
        EXPECT_EQ(LaunchFlyingCoins(Launch(-20, perCoin)), 0) << perCoin;
    }
    EXPECT_EQ(LaunchFlyingCoins(Launch(0, 8)), 0);
    EXPECT_EQ(Flying().GetCoinCount(), 0u);
    // A refused launch does not even create the task that keeps the coins.
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);

    // 2,000,000 in coins of 3: 255 coins of 3 and one with the rest.
    const int32_t count = 2000000;
    EXPECT_EQ(LaunchFlyingCoins(Launch(count, 3)), kMaxCoinsPerLaunch);
    const std::vector<CoinFly*>& coins = Flying().GetCoins();
    ASSERT_EQ(coins.size(), 256u);
    int64_t total = 0;
    // The cap limits the coins, not the amount: 255 coins of 3 carry 765 and the last one takes
    // the other 1,999,235, so nothing is lost.
    for (const CoinFly* coin : coins)
        total += coin->GetValue();
    EXPECT_EQ(total, count);
    EXPECT_EQ(coins.back()->GetValue(), count - 255 * 3);
    // The last of 256 coins waits 255 times 0.05 s, which is 12.75 s.
    EXPECT_NEAR(coins.back()->GetTimer(), 255 * 0.05f, 1e-3f) << "0.05 s apart, as for any n of 6 or more";
}

TEST_F(CoinFlyTest, DirectionsComeFromTheSpreadAndLeadIntoTheScreen)
{
    // From near the left edge, only directions to the right stay on screen
    // for 100 units.
    FlyingCoinLaunch launch = Launch(40, 1);
    // The left edge is at -240, only 40 units away, so a coin heading left would be outside well
    // before 100 units.
    launch.origin = Pelvane::Vector3{-200.0f, 0.0f, 0.0f};
    launch.angleRange = 0;
    LaunchFlyingCoins(launch);
    int32_t inside = 0;
    for (const CoinFly* coin : Flying().GetCoins())
    {
        // The sine gives x and the cosine y, so a heading of 0 points along +y and a quarter turn,
        // 16384, along +x.
        const float x = -200.0f + Pelvane::AngleSin(coin->GetHeading()) * 100.0f;
        const float y = Pelvane::AngleCos(coin->GetHeading()) * 100.0f;
        inside += (x >= -240.0f && x <= 240.0f && y >= -160.0f && y <= 160.0f) ? 1 : 0;
    }
    EXPECT_GE(inside, 38) << "ten draws a coin rarely all fail";
    Flying().FinishAll(false);

    // A narrow spread around +x: every heading within it.
    launch.origin = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
    launch.baseAngle = 16384;
    launch.angleRange = 2000;
    LaunchFlyingCoins(launch);
    for (const CoinFly* coin : Flying().GetCoins())
    {
        // The range is centred on the base angle, 1000 to either side. The lower end can be drawn
        // and the upper one cannot.
        EXPECT_GE(coin->GetHeading(), 16384 - 1000);
        EXPECT_LT(coin->GetHeading(), 16384 + 1000);
    }
}

TEST_F(CoinFlyTest, TheLongestFrameFliesInThreeFixedSteps)
{
    // A bursting coin: the first step sets it off, each later one slows it
    // by 0.7 and moves it by its step's share.
    FlyingCoinLaunch launch = Launch(1, 1);
    launch.burstFirst = true;
    LaunchFlyingCoins(launch);
    CoinFly* coin = Flying().GetCoins().front();
    // A bursting coin sets off at one and a half times its drawn speed.
    const float v = coin->GetSpeed() * 1.5f;
    const float sine = Pelvane::AngleSin(coin->GetHeading());

    // A frame of a whole second is cut to 0.038 s, the longest the game works with.
    SetFrame(SmoothFrameTime(1.0f));
    ASSERT_FLOAT_EQ(game_work.frameTime, 0.038f);
    Frame();
    const float h = 1.0f / 60.0f;
    // 0.038 s holds two steps of 1/60 s and a rest of about 0.0047 s, which is flown as a third,
    // shorter step.
    const float last = 0.038f - 2.0f * h;
    // Two of the three steps slow the coin, so 0.7 * 0.7 = 0.49 of its starting speed is left.
    EXPECT_NEAR(std::hypot(coin->GetVelocity().x, coin->GetVelocity().y), v * 0.49f, 0.01f);
    // The three terms are the steps in turn: full speed for h, 0.7 of it for h, and 0.49 of it for
    // the short rest.
    EXPECT_NEAR(coin->GetPosition().x, -100.0f + sine * v * (h + 0.7f * h + 0.49f * last), 0.01f);
    EXPECT_EQ(coin->GetPhase(), CoinFly::kBursting);
}

TEST_F(CoinFlyTest, ACoinLaunchedNearItsTargetArrivesOnItsThirdStep)
{
    FlyingCoinLaunch launch = Launch(5, 5);
    // 10 units short of the target on each axis is about 14 units in all, already inside the 30 at
    // which a coin makes its impact.
    launch.origin = Pelvane::Vector3{190.0f, 130.0f, 0.0f};
    launch.angleRange = 1;
    LaunchFlyingCoins(launch);
    CoinFly* coin = Flying().GetCoins().front();

    // First step: off at once, homing, its trail following.
    Frame();
    EXPECT_EQ(coin->GetPhase(), CoinFly::kHoming);
    ASSERT_NE(coin->GetTrail(), nullptr);
    EXPECT_EQ(coin->GetTrail()->position[0], coin->GetPosition().x);
    EXPECT_EQ(Running("test_impact"), 0);

    // Second: within 30 units, an impact where it stands.
    const Pelvane::Vector3 there = coin->GetPosition();
    // Arriving takes a step of its own: the phase changes and the impact starts, but the delegate
    // is not called before the next step.
    Frame();
    EXPECT_EQ(coin->GetPhase(), CoinFly::kArrived);
    EXPECT_EQ(coin->GetPosition().x, there.x) << "no movement on arrival";
    EXPECT_EQ(Running("test_impact"), 1);
    EXPECT_TRUE(arrivals.values.empty());

    // Third: the delegate, the trail and the impact stopped, the coin gone.
    Frame();
    // The coin is deleted in this frame, so the pointer to it must not be used from here on.
    EXPECT_EQ(arrivals.values, std::vector<int32_t>{5});
    EXPECT_EQ(Running("test_impact"), 0);
    EXPECT_EQ(Running("test_trail"), 0);
    EXPECT_EQ(Flying().GetCoinCount(), 0u);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 1u) << "only the coins' own task";
    EXPECT_EQ(TraceLines().back(), "coin 5");
}

TEST_F(CoinFlyTest, EveryCoinBurstsTurnsAndHomesInToItsTarget)
{
    LaunchFlyingCoins([&] {
        FlyingCoinLaunch launch = Launch(60, 6);
        launch.burstFirst = true;
        // A launch may go without an impact effect; the coins still have to turn and arrive.
        launch.impactEffect = nullptr;
        return launch;
    }());
    bool turned = false;
    // 60 in coins of 6 makes ten, and the loop ends with the tenth arrival or after ten seconds.
    for (int32_t frame = 0; frame < 600 && arrivals.values.size() < 10; ++frame)
    {
        Frame();
        for (const CoinFly* coin : Flying().GetCoins())
        {
            // A coin turns for a limited time, so the phase is looked for after every frame and
            // remembered once any coin has shown it.
            turned = turned || coin->GetPhase() == CoinFly::kTurning;
            ASSERT_LT(std::fabs(coin->GetPosition().x), 1000.0f) << "a coin never runs off";
            ASSERT_LT(std::fabs(coin->GetPosition().y), 1000.0f) << "a coin never runs off";
        }
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(arrivals.values, std::vector<int32_t>(10, 6));
    EXPECT_EQ(Flying().GetCoinCount(), 0u);
}

TEST_F(CoinFlyTest, ACrowdOfTwentyOrMoreMakesAboutOneImpactInThree)
{
    // Bursting coins all make their turning impact while every coin still
    // flies; below 20 coins every one makes it.
    struct Case
    {
        int32_t coins, least, most;
    };
    // 19 is the largest number that is not yet a crowd, so the count is exact. For 25 a third is
    // about 8, and the bounds of 4 and 14 leave room for the draw.
    for (const Case c : {Case{19, 19, 19}, Case{25, 4, 14}})
    {
        FlyingCoinLaunch launch = Launch(c.coins, 1);
        launch.burstFirst = true;
        // No spacing at all, so the coins set off together and every one is still flying when the
        // impacts are made.
        launch.delayStep = 0.0f;
        launch.delayLimit = 0.0f;
        LaunchFlyingCoins(launch);
        int32_t impacts = 0;
        for (int32_t frame = 0; frame < 60; ++frame)
        {
            Frame();
            // Adds what is running after each frame, so an impact still running in the next
            // counted frame would be counted twice.
            impacts += Running("test_impact");
            ASSERT_EQ(Flying().GetCoinCount(), static_cast<size_t>(c.coins)) << "none arrived yet";
            bool turning = false;
            // Relies on the order of the phases: those a coin goes through before homing are at or
            // below kTurning.
            for (const CoinFly* coin : Flying().GetCoins())
                turning = turning || coin->GetPhase() <= CoinFly::kTurning;
            if (!turning)
                break;
        }
        EXPECT_GE(impacts, c.least) << c.coins;
        EXPECT_LE(impacts, c.most) << c.coins;
        Flying().FinishAll(false);
    }
}

TEST_F(CoinFlyTest, FinishAllArrivesEveryCoinAtOnceOrDropsThemWithoutADelegate)
{
    for (bool immediately : {false, true})
    {
        arrivals.values.clear();
        LaunchFlyingCoins(Launch(20, 8));
        // After one frame the first coin is flying with its trail while the other two, due at 0.1
        // and 0.2 s, still wait, so both kinds are finished together.
        Frame();
        Flying().FinishAll(immediately);
        EXPECT_EQ(Flying().GetCoinCount(), 0u);
        // With true each coin reports its value, waiting or not; with false they all vanish
        // unreported.
        EXPECT_EQ(arrivals.values, immediately ? (std::vector<int32_t>{8, 8, 4}) : std::vector<int32_t>{});
        Frame();
        EXPECT_EQ(TaskList::GetInstance().GetCount(), 1u) << "each coin left the list at its next update";
        EXPECT_EQ(Running("test_trail"), 0);
        // Two more seconds, longer than the longest wait, would show a coin that was finished but
        // still delivered later.
        for (int32_t frame = 0; frame < 120; ++frame)
            Frame();
        EXPECT_EQ(arrivals.values.size(), immediately ? 3u : 0u) << "never a second time";
    }
}

TEST_F(CoinFlyTest, ACoinDeletedInFlightLeavesTheListAndItsEffects)
{
    LaunchFlyingCoins(Launch(2, 1));
    // Two coins of 1 give n = 3 and a spacing of 0.1 s, so the second sets off after about six
    // frames; ten make sure that both trails run.
    for (int32_t frame = 0; frame < 10; ++frame)
        Frame();
    ASSERT_EQ(Running("test_trail"), 2);
    // Deleting a coin in flight has to stop its trail without calling the delegate, as nothing has
    // arrived.
    TaskList::GetInstance().DeleteAll();
    EXPECT_EQ(CoinFlyTask::Find(), nullptr) << "the list deleted the coins' task too";
    EXPECT_EQ(Running("test_trail"), 0);
    EXPECT_TRUE(arrivals.values.empty());
    // Made again on the next launch.
    EXPECT_EQ(LaunchFlyingCoins(Launch(1, 1)), 1);
    EXPECT_TRUE(TaskList::GetInstance().Contains(CoinFlyTask::Find()));
}

} // namespace
