// The coins in flight and their launcher.
//
// CoinFlyTask keeps the list of coins in flight (not owned: the task list
// owns each coin) and the cooldown that keeps their launch sounds apart.
// There is one, made on first use and added to the game's task list by the
// session's task set-up (or by the first coin made, whichever comes
// first); it is deleted at shutdown, or by the task list when the list is
// emptied, and made again when next asked for.
//
// LaunchFlyingCoins splits an amount into coins and sets them off from one
// point toward one target. Main thread only.
#pragma once

#include "Core/Math/Vector3.h"
#include "Game/Menus/Results/CoinFly.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <optional>
#include <vector>

class CoinFlyTask : public Task
{
public:
    // The one task, made when there is none (not listed by this).
    static CoinFlyTask& GetInstance();
    // The one task, or null.
    static CoinFlyTask* Find();
    // The one task, made when there is none, added to the list unless it is
    // listed already.
    static CoinFlyTask& Install(TaskList& list);
    // Deletes the one task (which leaves its list); the coins fly on.
    static void Shutdown();

    ~CoinFlyTask() override;

    // Counts the sound cooldown down; always stays.
    bool Update(float dt) override;

    // A new coin, added to the game's task list and to the coins in flight.
    CoinFly* CreateCoin();
    // Every coin in flight ends: with immediately each arrives now (its
    // delegate is called), otherwise each is only dropped (its next update
    // removes it, no delegate called). The list is empty afterwards.
    void FinishAll(bool immediately);
    // Drops every coin in flight whose delegate equals arrival (its owner
    // is going away).
    void DropArrivals(const CoinFly::ArrivalDelegate& arrival);

    // A coin leaves the list (the last one takes its place).
    void Forget(CoinFly* coin);

    const std::vector<CoinFly*>& GetCoins() const { return coins; }
    size_t GetCoinCount() const { return coins.size(); }
    float GetSoundCooldown() const { return soundCooldown; }
    void SetSoundCooldown(float seconds) { soundCooldown = seconds; }

private:
    CoinFlyTask() = default;

    std::vector<CoinFly*> coins;
    float soundCooldown = 0.0f;
};

// One launch of flying coins.
struct FlyingCoinLaunch
{
    // The amount, carried in coins of at most valuePerCoin each.
    int32_t count = 0;
    int32_t valuePerCoin = 1;
    Pelvane::Vector3 origin{0.0f, 0.0f, 0.0f};
    // The spread of directions: angleRange units (65536 a turn) centred on
    // baseAngle (0 = +y, 16384 = +x); 0 draws from the whole turn.
    uint32_t baseAngle = 0;
    uint32_t angleRange = 0;
    // Without one, the lower right corner.
    std::optional<Pelvane::Vector3> target;
    // Coin i leaves -(gap x i) seconds after the first, gap = delayStep
    // unless the coins would spread past delayLimit (both negative).
    float delayStep = 0.0f;
    float delayLimit = 0.0f;
    // Null for "coin_fly" and "coin_collect".
    const char* trailEffect = nullptr;
    const char* impactEffect = nullptr;
    CoinFly::ArrivalDelegate arrival;
    bool burstFirst = true;
};

// The most coins one launch makes; the last one carries what is left.
constexpr int32_t kMaxCoinsPerLaunch = 256;
constexpr const char* kDefaultTrailEffect = "coin_fly";
constexpr const char* kDefaultImpactEffect = "coin_collect";

// Launches the coins; nothing when count or valuePerCoin is below 1.
// Answers the number of coins made.
int32_t LaunchFlyingCoins(const FlyingCoinLaunch& launch);
