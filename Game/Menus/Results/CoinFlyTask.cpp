#include "Game/Menus/Results/CoinFlyTask.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Session/Core/ScreenLayout.h"

#include <algorithm>
#include <string>

namespace
{

CoinFlyTask* instance = nullptr;

// Draws at most this many directions for a coin, keeping the last.
constexpr int32_t kAngleDraws = 10;
// How far along a direction the probe point lies.
constexpr float kProbeDistance = 100.0f;

bool OnScreen(float x, float y)
{
    const float halfWidth = GetVirtualScreenWidth() * 0.5f;
    const float halfHeight = GetVirtualScreenHeight() * 0.5f;
    return x >= -halfWidth && x <= halfWidth && y >= -halfHeight && y <= halfHeight;
}

// A direction from the spread that leads into the screen from origin, when
// one of the draws finds one.
uint16_t DrawAngle(const Pelvane::Vector3& origin, uint32_t first, uint32_t range)
{
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    uint16_t angle = 0;
    for (int32_t draw = 0; draw < kAngleDraws; ++draw)
    {
        const uint32_t r = random.Next();
        const uint32_t offset = range != 0 ? static_cast<uint32_t>((static_cast<uint64_t>(r) * range) >> 32) : r;
        angle = static_cast<uint16_t>(first + offset);
        const float x = origin.x + Pelvane::AngleSin(angle) * kProbeDistance;
        const float y = origin.y + Pelvane::AngleCos(angle) * kProbeDistance;
        if (OnScreen(x, y))
            break;
    }
    return angle;
}

} // namespace

CoinFlyTask& CoinFlyTask::GetInstance()
{
    if (instance == nullptr)
        instance = new CoinFlyTask();
    return *instance;
}

CoinFlyTask* CoinFlyTask::Find()
{
    return instance;
}

CoinFlyTask& CoinFlyTask::Install(TaskList& list)
{
    CoinFlyTask& task = GetInstance();
    if (task.GetList() == nullptr)
        list.Add(&task);
    return task;
}

void CoinFlyTask::Shutdown()
{
    delete instance;
}

CoinFlyTask::~CoinFlyTask()
{
    if (instance == this)
        instance = nullptr;
}

bool CoinFlyTask::Update(float dt)
{
    if (soundCooldown >= 0.0f)
        soundCooldown -= dt;
    return true;
}

CoinFly* CoinFlyTask::CreateCoin()
{
    TaskList& list = TaskList::GetInstance();
    // The cooldown runs with the coins.
    if (GetList() == nullptr)
        list.Add(this);
    CoinFly* coin = list.Add(new CoinFly());
    coins.push_back(coin);
    return coin;
}

void CoinFlyTask::FinishAll(bool immediately)
{
    // The coins of now: an arrival may launch new ones, which fly on.
    std::vector<CoinFly*> ending;
    ending.swap(coins);
    for (CoinFly* coin : ending)
    {
        if (immediately)
            coin->Finish();
        else
            coin->Drop();
    }
}

void CoinFlyTask::DropArrivals(const CoinFly::ArrivalDelegate& arrival)
{
    if (arrival.IsEmpty())
        return;
    std::vector<CoinFly*> dropped;
    for (CoinFly* coin : coins)
    {
        if (coin->GetArrival() == arrival)
            dropped.push_back(coin);
    }
    for (CoinFly* coin : dropped)
        coin->Drop();
}

void CoinFlyTask::Forget(CoinFly* coin)
{
    auto found = std::find(coins.begin(), coins.end(), coin);
    if (found == coins.end())
        return;
    *found = coins.back();
    coins.pop_back();
}

int32_t LaunchFlyingCoins(const FlyingCoinLaunch& launch)
{
    const int32_t count = launch.count;
    const int32_t perCoin = launch.valuePerCoin;
    // A value per coin below 1 would never hand the amount out.
    if (count < 1 || perCoin < 1)
        return 0;

    // The gap between departures: the step, unless the coins would spread
    // past the limit, which then shares itself among them.
    const int32_t coinsNeeded = std::min(count / perCoin, kMaxCoinsPerLaunch);
    const float n = static_cast<float>(coinsNeeded + 1);
    float gap = launch.delayStep;
    if (n * launch.delayStep > launch.delayLimit)
        gap = launch.delayLimit / n;

    const uint32_t first = launch.baseAngle - (launch.angleRange >> 1);
    const Pelvane::Vector3 target = launch.target.value_or(CoinFly::DefaultTarget());
    const char* trail = launch.trailEffect != nullptr ? launch.trailEffect : kDefaultTrailEffect;
    const char* impact = launch.impactEffect != nullptr ? launch.impactEffect : kDefaultImpactEffect;
    WriteMenusTrace("coins " + std::to_string(count) + " " + std::to_string(perCoin));

    CoinFlyTask& flying = CoinFlyTask::GetInstance();
    int64_t handedOut = 0;
    int32_t made = 0;
    for (int32_t i = 0; handedOut < count; ++i)
    {
        CoinFly* coin = flying.CreateCoin();
        const uint16_t angle = DrawAngle(launch.origin, first, launch.angleRange);
        // The last coin a launch may make carries all that is left.
        const int64_t left = count - handedOut;
        const int32_t value =
            static_cast<int32_t>(i == kMaxCoinsPerLaunch - 1 ? left : std::min<int64_t>(perCoin, left));
        coin->Launch(launch.origin, target, angle, value, trail, impact, launch.arrival, gap * static_cast<float>(i),
                     launch.burstFirst);
        handedOut += value;
        ++made;
    }
    return made;
}
