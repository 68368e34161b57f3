// 100 flying coins homing in for 5 s of the game's fixed frames, each coin
// that arrives sent off again from the start, against a plain loop over a
// std::vector doing the same homing with std::sin, std::cos and std::atan2,
// in one program so that the ratio can be read. Both report the time of one
// frame. No particle effects are loaded and no sound pool exists, so both
// measure the flight alone.
#include "Core/Math/RandomGenerator.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{

// Coins in flight at once. Both benchmarks start each iteration with this many and send each
// arrival off again, so the load stays the same through a run.
constexpr int kCoins = 100;
constexpr int kFrames = 300;
constexpr float kStep = 1.0f / 60.0f;
const Pelvane::Vector3 kOrigin{0.0f, -100.0f, 0.0f};
const Pelvane::Vector3 kTarget{200.0f, 140.0f, 0.0f};

int g_arrivals = 0;

// Sends each arriving coin off again.
struct Relauncher
{
    void OnArrived(CoinFly*)
    {
        ++g_arrivals;
        // Runs from inside a coin's arrival and puts one coin back for the one that came in.
        LaunchFlyingCoins(Launch(1));
    }

    FlyingCoinLaunch Launch(int32_t count)
    {
        FlyingCoinLaunch launch;
        launch.count = count;
        launch.valuePerCoin = 1;
        launch.origin = kOrigin;
        launch.target = kTarget;
        launch.angleRange = 0xFF3A;
        // The delegate holds a pointer to this Relauncher, so it has to outlive the coins launched
        // with it. CoinFlyFrame therefore makes it outside the loop and empties the task list
        // before returning.
        launch.arrival = CoinFly::ArrivalDelegate(this, &Relauncher::OnArrived);
        launch.burstFirst = false;
        return launch;
    }
};

void CoinFlyFrame(benchmark::State& state)
{
    Pelvane::RandomGenerator::Global().Seed(7);
    game_work.frameTime = SmoothFrameTime(kStep);
    TaskList& tasks = TaskList::GetInstance();
    Relauncher relauncher;
    int64_t frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        LaunchFlyingCoins(relauncher.Launch(kCoins));
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            tasks.Update(game_work.frameTime);
        frames += kFrames;
        state.PauseTiming();
        // Untimed clearing between iterations: without it, coins still in the air would add to the
        // next launch of 100.
        CoinFlyTask::GetInstance().FinishAll(false);
        tasks.Update(game_work.frameTime);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(g_arrivals);
    state.SetItemsProcessed(frames);
    state.counters["arrivals/run"] =
        benchmark::Counter(static_cast<double>(g_arrivals) / static_cast<double>(state.iterations()));
    // The library may call this function several times while it sizes the run. Arrivals left over
    // from one call would inflate the next call's average.
    g_arrivals = 0;
    tasks.DeleteAll();
}
BENCHMARK(CoinFlyFrame)->Unit(benchmark::kMillisecond);

// The same flight in radians over a vector.
struct PlainCoin
{
    float x, y, vx, vy;
    float heading;
    float speed;
    float timer;
};

float Uniform(Pelvane::RandomGenerator& random)
{
    // Scales a 32-bit draw to 0..524286 by a multiply and shift, then divides by 524287, so the
    // result is at least 0 and below 1. A draw of 0x80000000 gives 262143, or just under 0.5.
    return static_cast<float>(static_cast<double>((static_cast<uint64_t>(random.Next()) * 0x7FFFFull) >> 32) /
                              524287.0);
}

void Send(PlainCoin& coin, Pelvane::RandomGenerator& random)
{
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    coin.x = kOrigin.x;
    coin.y = kOrigin.y;
    // The heading is measured from the +y axis, hence sine for x and cosine for y. 0xFF3A is 65338
    // of 65536 parts of a turn, so coins leave up to about 179.5 degrees to either side.
    coin.heading = (Uniform(random) - 0.5f) * kTurn * (0xFF3A / 65536.0f);
    // Gives a speed from 330 up to 693.
    coin.speed = (Uniform(random) * 550.0f + 500.0f) * 0.66f;
    coin.vx = std::sin(coin.heading) * coin.speed * 1.5f;
    coin.vy = std::cos(coin.heading) * coin.speed * 1.5f;
    coin.timer = 0.0f;
}

void PlainVectorFrame(benchmark::State& state)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    Pelvane::RandomGenerator random;
    random.Seed(7);
    std::vector<PlainCoin> coins(kCoins);
    int arrivals = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (PlainCoin& coin : coins)
            Send(coin, random);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (PlainCoin& coin : coins)
            {
                coin.timer += kStep;
                const float dx = kTarget.x - coin.x;
                const float dy = kTarget.y - coin.y;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < 30.0f)
                {
                    ++arrivals;
                    Send(coin, random);
                    continue;
                }
                // Zero until the coin is within 100 of the target, then rising to 70 at the
                // arrival radius of 30.
                const float c = std::max(0.0f, 100.0f - d);
                // The share of the heading error corrected this frame. One second into the flight
                // and 200 away it is 5 * 0.065 = 0.325; at 50 away the first term reaches 0.975
                // and the cap of 0.925 wins. The cap stays below 1, so a coin never turns past its
                // target heading.
                const float t = std::min((c / 5.0f + 4.0f * coin.timer + 1.0f) * 0.065f, 0.85f + c * 0.0015f);
                // The arguments are dx, dy to match headings measured from +y. The wrap below
                // picks the shorter way round: from heading 3.0 to -3.0 the difference of -6.0
                // becomes about 0.28.
                float diff = std::atan2(dx, dy) - coin.heading;
                if (diff > kPi)
                    diff -= 2.0f * kPi;
                else if (diff < -kPi)
                    diff += 2.0f * kPi;
                coin.heading += diff * t;
                // The two parts meet: at 0.25 s the ramp also gives 0.7, and it reaches full pace
                // at 0.4 s.
                const float pace = coin.timer < 0.25f ? 0.7f : std::min(2.0f * coin.timer + 0.2f, 1.0f);
                coin.vx = std::sin(coin.heading) * 2.0f * coin.speed * pace;
                coin.vy = std::cos(coin.heading) * 2.0f * coin.speed * pace;
                // The longest step is 2 * 693 / 60, about 23 units, well under the 60 across the
                // arrival circle, so a coin heading for the target cannot jump over it.
                coin.x += coin.vx * kStep;
                coin.y += coin.vy * kStep;
            }
        }
        frames += kFrames;
    }
    benchmark::DoNotOptimize(arrivals);
    state.SetItemsProcessed(frames);
    state.counters["arrivals/run"] =
        benchmark::Counter(static_cast<double>(arrivals) / static_cast<double>(state.iterations()));
}
BENCHMARK(PlainVectorFrame)->Unit(benchmark::kMillisecond);

} // namespace
