// Throwing fruit and bombs: the owner of each fruit, the start on the edge
// of the virtual screen, the angle and speed, the launch delay, and the
// objects made through the object manager, once on one screen or turned
// into each player's half on a screen two players share.
//
// Sections:
//   1. The built-in records
//   2. Aiming (start, angle, speed, placement)
//   3. The owner of a fruit
//   4. Fruit
//   5. Bombs
#include "Game/Waves/WaveManager.h"

#include "Core/Math/BinaryAngle.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/NetworkObjectRegistry.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Waves/WaveTrace.h"

#include <algorithm>
#include <cmath>

using Pelvane::Vector3;

// ---------------------------------------------------------------------------
// 1. The built-in records
// ---------------------------------------------------------------------------

namespace
{

Spawn MakeRecord(float dt, float gravityY, float velX, float velY, float horizmin, float horizmax,
                 SpawnPlacement placement, float cursor)
{
    Spawn spawn;
    spawn.dt = dt;
    spawn.gravity = Vector3{0.0f, gravityY, 0.0f};
    spawn.velXscale = velX;
    spawn.velYscale = velY;
    spawn.horizmin = horizmin;
    spawn.horizmax = horizmax;
    spawn.placement = placement;
    spawn.launchCursor = cursor;
    return spawn;
}

} // namespace

const Spawn& WaveManager::GetSpawnPreset(int32_t index)
{
    static const Spawn presets[3] = {
        MakeRecord(0.75f, -1.1f, 0.666f, 0.0f, -0.5f, 0.5f, SpawnPlacement::TOP, 0.0f),
        MakeRecord(1.0f, -1.0f, 1.0f, 0.75f, -1.0f, -0.5f, SpawnPlacement::RIGHT, -3.0f),
        MakeRecord(1.0f, -1.0f, 1.0f, 0.75f, -1.0f, -0.5f, SpawnPlacement::LEFT, -3.0f),
    };
    return presets[index >= 0 && index < 3 ? index : 0];
}

const Spawn& WaveManager::GetSharedFruitRecord(int32_t index)
{
    static const Spawn records[3] = {
        MakeRecord(1.0f, -0.05f, 1.0f, 1.0f, -1.0f, 1.0f, SpawnPlacement::TOP, -3.0f),
        MakeRecord(1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -0.5f, SpawnPlacement::LEFT, -3.0f),
        MakeRecord(1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -0.5f, SpawnPlacement::RIGHT, -3.0f),
    };
    return records[index >= 0 && index < 3 ? index : 0];
}

// ---------------------------------------------------------------------------
// 2. Aiming
// ---------------------------------------------------------------------------

namespace
{

// Half the throw width, in virtual units, that horizmin and horizmax share.
constexpr float kThrowHalfWidth = 150.0f;
// A launch cursor at or below this throws without a launch delay.
constexpr float kNoDelayCursor = -10.0f;

// Truncation toward zero, held to the 32-bit range (a hostile list value
// must not make the conversion undefined).
int32_t Trunc(float v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

float TruncF(float v)
{
    return static_cast<float>(Trunc(v));
}

uint32_t DegreesToAngle(int32_t degrees)
{
    return static_cast<uint32_t>(degrees * 182) & 0xFFFFu;
}

bool IsSidePlacement(SpawnPlacement p)
{
    return p == SpawnPlacement::LEFT || p == SpawnPlacement::RIGHT || p == SpawnPlacement::LEFT_RIGHT;
}

// The start and velocity of one object before its placement, and the
// numbers the placement needs.
struct Aim
{
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float speed = 0.0f;
};

// The start x: a whole number from 150 x horizmin up to 150 x horizmax.
float StartX(const Spawn& spawn, Pelvane::RandomGenerator& random)
{
    const float lo = kThrowHalfWidth * spawn.horizmin;
    const float hi = kThrowHalfWidth * spawn.horizmax;
    return TruncF(lo + static_cast<float>(WaveRandom::Below(random, Trunc(hi - lo))));
}

void SetVelocity(Aim& aim, int32_t degrees, const Spawn& spawn, Pelvane::RandomGenerator& random)
{
    const uint32_t angle = DegreesToAngle(degrees);
    aim.speed = 9.5f + 1.5f * WaveRandom::Fraction(random);
    aim.vx = Pelvane::AngleSin(angle) * aim.speed * spawn.velXscale;
    aim.vy = Pelvane::AngleCos(angle) * aim.speed * 1.075f * spawn.velYscale;
}

// A fruit leans toward the centre and spreads by at most B / 2 around
// that, most throws near the edges of the spread.
Aim AimFruit(const Spawn& spawn, bool record, Pelvane::RandomGenerator& random)
{
    Aim aim;
    aim.x = StartX(spawn, random);
    aim.y = TruncF(-GetVirtualScreenHeight() / 2.0f);
    const float base = record && IsSidePlacement(spawn.placement) ? 12.0f : 20.0f;
    const float u = WaveRandom::Fraction(random) - 0.5f;
    const float tilt = TruncF((aim.x / -kThrowHalfWidth) * base * 0.5f);
    const float edge = 0.5f - std::fabs(u);
    float curve = 0.5f - 2.0f * edge * edge;
    if (u < 0.0f)
        curve = -curve;
    SetVelocity(aim, Trunc(tilt + base * curve), spawn, random);
    return aim;
}

// A bomb's angle is drawn evenly from tilt - B up to tilt + B.
Aim AimBomb(const Spawn& spawn, bool record, Pelvane::RandomGenerator& random)
{
    Aim aim;
    aim.x = StartX(spawn, random);
    aim.y = TruncF(-GetVirtualScreenHeight() / 2.0f);
    const int32_t base = record && IsSidePlacement(spawn.placement) ? 6 : 10;
    const int32_t tilt = Trunc(static_cast<float>(base) * aim.x / -300.0f);
    const int32_t degrees = tilt - base + static_cast<int32_t>(WaveRandom::Below(random, 2 * base));
    SetVelocity(aim, degrees, spawn, random);
    return aim;
}

SpawnPlacement ResolvePlacement(const Spawn* spawn, Pelvane::RandomGenerator& random)
{
    if (spawn == nullptr)
        return SpawnPlacement::BOTTOM;
    if (spawn->placement == SpawnPlacement::LEFT_RIGHT)
        return (random.Next() & 0x80000000u) != 0 ? SpawnPlacement::RIGHT : SpawnPlacement::LEFT;
    if (spawn->placement < SpawnPlacement::BOTTOM || spawn->placement > SpawnPlacement::LEFT_RIGHT)
        return SpawnPlacement::BOTTOM;
    return spawn->placement;
}

// Where an object starts on one screen, how it flies, and the edge's
// outward direction (the way it is moved off screen).
struct Start
{
    Vector3 position;
    Vector3 velocity;
    Vector3 outward;
};

Start Place(const Aim& aim, SpawnPlacement placement, const Spawn& spawn)
{
    const float w = GetVirtualScreenWidth();
    const float h = GetVirtualScreenHeight();
    Start start;
    switch (placement)
    {
    case SpawnPlacement::TOP:
        start.position = Vector3{-aim.x, -aim.y, 0.0f};
        start.velocity = Vector3{-aim.vx, -aim.vy / 2.0f, 0.0f};
        start.outward = Vector3{0.0f, 1.0f, 0.0f};
        break;
    case SpawnPlacement::RIGHT:
    case SpawnPlacement::LEFT:
    {
        const float side = placement == SpawnPlacement::RIGHT ? 1.0f : -1.0f;
        start.position = Vector3{side * TruncF(w / 2.0f), TruncF(aim.x * h / w), 0.0f};
        start.velocity = Vector3{-side * 0.75f * aim.vy, aim.vx - 0.65f * aim.speed * spawn.gravity.y, 0.0f};
        start.outward = Vector3{side, 0.0f, 0.0f};
        break;
    }
    default:
        start.position = Vector3{aim.x, aim.y, 0.0f};
        start.velocity = Vector3{aim.vx, aim.vy, 0.0f};
        start.outward = Vector3{0.0f, -1.0f, 0.0f};
        break;
    }
    return start;
}

// The throw turned by 90 degrees into player 1's half of a shared screen;
// player 2's is this one negated.
float SharedScreenK()
{
    return 0.975f * (GetVirtualScreenWidth() / 2.0f) / GetVirtualScreenHeight();
}

Start TurnIntoHalf(const Start& start)
{
    const float w = GetVirtualScreenWidth();
    const float k = SharedScreenK();
    Start turned;
    turned.position =
        Vector3{TruncF(k * start.position.y - w / 4.0f), TruncF(-k * start.position.x), start.position.z};
    turned.velocity = Vector3{0.95f * k * start.velocity.y, -k * start.velocity.x, 0.0f};
    turned.outward = Vector3{start.outward.y, -start.outward.x, 0.0f};
    return turned;
}

Start Negate(const Start& start)
{
    Start out;
    out.position = Vector3{-start.position.x, -start.position.y, start.position.z};
    out.velocity = Vector3{-start.velocity.x, -start.velocity.y, -start.velocity.z};
    out.outward = Vector3{-start.outward.x, -start.outward.y, -start.outward.z};
    return out;
}

void MoveOutward(GameObject& object, const Vector3& outward, float distance)
{
    object.position.x += outward.x * distance;
    object.position.y += outward.y * distance;
}

// Whether the copy of a shared screen's player is made for a throw of
// player (0 makes both; the toy mode throws only on the toy's side).
bool MakesCopyFor(int32_t side, int32_t player)
{
    if (game_work.gameMode == 7)
        return GetWaveSessionState().toySide == side && (player == 0 || player == side);
    return player == 0 || player == side;
}

int32_t PlayerIndex(int32_t player)
{
    return std::clamp(player, 0, kWavePlayerCount - 1);
}

// The throw of a call without a record.
const Spawn& DefaultRecord()
{
    static const Spawn defaults;
    return defaults;
}

} // namespace

// ---------------------------------------------------------------------------
// 3. The owner of a fruit
// ---------------------------------------------------------------------------

int32_t WaveManager::NextFruitOwner()
{
    // This device's player number in the match. Without one (0) the owner
    // counts for no one: the draw goes on as the first player's, so that
    // the throws of the other modes stay what they were.
    int32_t localPlayer = GetVersusLink().GetLocalPlayerNumber();
    if (localPlayer != 1 && localPlayer != 2)
        localPlayer = 1;
    int32_t owner = 0;
    if (versusSequenceEntry != nullptr && PopFrontOwner(*versusSequenceEntry, owner))
    {
        // The sequence names the owners as match player 1 sees them.
        if (localPlayer == 2 && (owner == 1 || owner == 2))
            owner = owner == 1 ? 2 : 1;
        return owner;
    }
    if (balanceCounter == 0)
    {
        const bool local = (generatorInUse->Next() & 0x80000000u) == 0;
        owner = local ? localPlayer : (localPlayer == 2 ? 1 : 2);
    }
    else if (balanceCounter > 0)
    {
        --balanceCounter;
        owner = 2;
    }
    else
    {
        ++balanceCounter;
        owner = 1;
    }
    ++ownerCounts[owner];
    if (balanceCounter == 0)
    {
        const int32_t d = ownerCounts[1] - ownerCounts[2];
        if (d >= 4 || d <= -4)
            balanceCounter = d;
    }
    return owner;
}

// ---------------------------------------------------------------------------
// 4. Fruit
// ---------------------------------------------------------------------------

namespace
{

Fruit* MakeFruit(int32_t type, const Spawn* spawn, SpawnPlacement placement)
{
    GameObject* object = ObjectManager::GetInstance().CreateObject(kObjectFruit);
    if (object == nullptr)
        return nullptr;
    auto* fruit = static_cast<Fruit*>(object);
    const Vector3 one{1.0f, 1.0f, 1.0f};
    fruit->Init(0, type, &one);
    fruit->timeScale = spawn != nullptr ? spawn->dt : 1.0f;
    if (spawn != nullptr)
    {
        const float strength = -fruit->gravity.y;
        fruit->gravity =
            Vector3{strength * spawn->gravity.x, strength * spawn->gravity.y, strength * spawn->gravity.z};
        if (placement == SpawnPlacement::RIGHT)
            fruit->gravity.x -= 0.01f;
        else if (placement == SpawnPlacement::LEFT)
            fruit->gravity.x += 0.01f;
    }
    return fruit;
}

void Launch(Fruit& fruit, const Start& start, float cursor)
{
    fruit.position = start.position;
    fruit.velocity = start.velocity;
    MoveOutward(fruit, start.outward, 100.0f * fruit.scale.x);
    if (cursor > kNoDelayCursor)
        fruit.SetLaunchDelay(std::max(0.0f, cursor) + WaveManager::kLaunchLead);
}

void TraceThrow(int64_t step, int32_t player, int32_t type, int32_t owner, const GameObject& object, float delay)
{
    if (WaveTrace* trace = WaveTrace::Get())
        trace->Throw(step, player, type, owner, object.position.x, object.position.y, object.velocity.x,
                     object.velocity.y, delay);
}

} // namespace

Fruit* WaveManager::SpawnFruit(int32_t count, int32_t type, const Spawn* spawn, int32_t player)
{
    Pelvane::RandomGenerator& random = *generatorInUse;
    const int32_t p = PlayerIndex(player);
    const int32_t mode = game_work.gameMode;
    Fruit* last = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t owner = NextFruitOwner();
        const Spawn* record = spawn;
        if (owner == 3)
            record = &GetSharedFruitRecord(static_cast<int32_t>(WaveRandom::Below(random, 3)));
        const Spawn& params = record != nullptr ? *record : DefaultRecord();

        const Aim aim = AimFruit(params, record != nullptr, random);
        int32_t t = type;
        if (t == -1 && chosenTypeCount[p] > 0)
            t = chosenTypes[p][WaveRandom::Below(random, std::min(chosenTypeCount[p], kMaxChosenTypes))];
        const SpawnPlacement placement = ResolvePlacement(record, random);
        const Start start = Place(aim, placement, params);

        if (!IsLocalVersusMode())
        {
            Fruit* fruit = MakeFruit(t, record, placement);
            if (fruit == nullptr)
                continue;
            Launch(*fruit, start, params.launchCursor);
            ++fruitThrown;
            if (mode == 6)
            {
                NetworkObjectRegistry::Register(fruit, 0, 0);
                fruit->SetOwner(owner);
            }
            TraceThrow(stepCount, player, fruit->typeIndex, fruit->owner, *fruit, fruit->launchDelay);
            last = fruit;
            continue;
        }

        const Start half = TurnIntoHalf(start);
        const float k = SharedScreenK();
        for (int32_t side = 1; side <= 2; ++side)
        {
            if (!MakesCopyFor(side, player))
                continue;
            Fruit* fruit = MakeFruit(t, record, placement);
            if (fruit == nullptr)
                continue;
            const float sign = side == 1 ? 1.0f : -1.0f;
            fruit->gravity = Vector3{sign * k * fruit->gravity.y, 0.0f, 0.0f};
            Launch(*fruit, side == 1 ? half : Negate(half), params.launchCursor);
            fruit->SetOwner(side);
            ++fruitThrown;
            TraceThrow(stepCount, player, fruit->typeIndex, fruit->owner, *fruit, fruit->launchDelay);
            // Player 2's copy is the same fruit as player 1's.
            t = fruit->typeIndex;
            last = fruit;
        }
    }
    return last;
}

// ---------------------------------------------------------------------------
// 5. Bombs
// ---------------------------------------------------------------------------

namespace
{

Bomb* MakeBomb(float objectScale)
{
    GameObject* object = ObjectManager::GetInstance().CreateObject(kObjectBomb);
    if (object == nullptr)
        return nullptr;
    auto* bomb = static_cast<Bomb*>(object);
    const Vector3 scale{objectScale, objectScale, objectScale};
    bomb->Init(0, 0, &scale);
    return bomb;
}

void Launch(Bomb& bomb, const Start& start, const Vector3& down, float z, float cursor)
{
    bomb.position = Vector3{start.position.x, start.position.y, z};
    bomb.velocity = start.velocity;
    MoveOutward(bomb, down, 100.0f * bomb.scale.x);
    if (cursor > kNoDelayCursor)
        bomb.SetLaunchDelay(std::max(0.0f, cursor) + WaveManager::kLaunchLead);
}

} // namespace

void WaveManager::SpawnBombs(int32_t count, const Spawn* spawn, int32_t player)
{
    Pelvane::RandomGenerator& random = *generatorInUse;
    const Spawn& params = spawn != nullptr ? *spawn : DefaultRecord();
    const int32_t mode = game_work.gameMode;
    // Bombs fall under the default gravity, whatever the record says.
    constexpr float kGravity = -12.0f;
    const Vector3 down{0.0f, -1.0f, 0.0f};
    for (int32_t i = 0; i < count; ++i)
    {
        const Aim aim = AimBomb(params, spawn != nullptr, random);
        const SpawnPlacement placement = ResolvePlacement(spawn, random);
        const Start start = Place(aim, placement, params);
        const float z = 32.0f * static_cast<float>(i + 1);

        if (!IsLocalVersusMode())
        {
            Bomb* bomb = MakeBomb(objectScale);
            if (bomb == nullptr)
                continue;
            Launch(*bomb, start, down, z, params.launchCursor);
            if (mode == 2)
                bomb->kind = Bomb::kKindPurple;
            TraceThrow(stepCount, player, kTypeBomb, bomb->kind, *bomb, bomb->launchDelay);
            continue;
        }

        const Start half = TurnIntoHalf(start);
        const float k = SharedScreenK();
        for (int32_t side = 1; side <= 2; ++side)
        {
            if (!MakesCopyFor(side, player))
                continue;
            Bomb* bomb = MakeBomb(objectScale);
            if (bomb == nullptr)
                continue;
            const float sign = side == 1 ? 1.0f : -1.0f;
            if (spawn == nullptr && (player == 1 || player == 2))
                bomb->MakeSideBomb();
            const Vector3 turnedDown{sign * down.y, -sign * down.x, 0.0f};
            Launch(*bomb, side == 1 ? half : Negate(half), turnedDown, z, params.launchCursor);
            bomb->acceleration = Vector3{sign * k * kGravity, 0.0f, 0.0f};
            bomb->kind = side;
            TraceThrow(stepCount, player, kTypeBomb, bomb->kind, *bomb, bomb->launchDelay);
        }
    }
}
