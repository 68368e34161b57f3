// The fruit object: set-up, launch, flight, the halves' motion and tumbling,
// the side walls, the out-of-play test, removal and miss counting, the
// versus penalty, and the fruit's entries of the game task's hooks.
//
// Sections:
//   1. Shared state and small helpers
//   2. Set-up (Init, SetType, SetLaunchDelay, owner, collider, effects)
//   3. Update and the side walls
//   4. Out of play, removal and misses
//   5. Every fruit (counts, removal, versus penalty, menu pose)
//   6. The hooks and the object kind
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix3.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ModelReach.h"
#include "Game/Session/Objects/NetworkObjectRegistry.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Render/Collision/CollisionSphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Pelvane::Quaternion;
using Pelvane::Vector3;

// ---------------------------------------------------------------------------
// 1. Shared state and small helpers
// ---------------------------------------------------------------------------

namespace
{

// Carries a fruit from its spawn to its removal: Init picks a type and pose, SetLaunchDelay holds
// the fruit back, and Update then launches it, moves it, turns it and tests whether it has left
// the screen. A whole fruit moves as half 0, with half 1 copied from it; once cut, the halves move
// apart on their own. Remove closes a fruit's life by firing the events, counting a miss where one
// is due and raising kFlagRemove, the flag that walks over the fruit skip. The static Shared
// record joins the fruits: chain state, pending versus penalties and the count of power-up fruit.
// InstallFruit must run before the game task's hooks can reach this code.
FruitEffects g_defaultEffects;
// Never null: SetFruitEffects turns null into the default object, so GetFruitEffects can hand out
// a reference without a test.
FruitEffects* g_effects = &g_defaultEffects;

// Velocities are in units per sixtieth of a second while time steps are in seconds; dividing by
// this turns seconds into such frames.
constexpr float kFrame = 1.0f / 60.0f;
// The collider of the opponent's fruit online keeps this share.
constexpr float kOpponentColliderFactor = 0.66f;

// The type's collider radius at its own size; not above 0: no collider.
float TypeRadius(const FruitInfo& info)
{
    // With the default scale 25 and collision 1 this gives 25 x 0.52 + 1 = 14 units. A negative
    // collision can bring it to 0 or below, which leaves the type without a collider.
    return info.scale * 0.52f + info.collision;
}

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Compares the whole name with case, so "Banana" does not match "banana"; name must not be null.
bool NameIs(const FruitInfo& info, const char* name)
{
    return info.name.Length() == std::strlen(name) && std::strcmp(info.name.CStr(), name) == 0;
}

// Accepts null, so callers can pass an effect slot that was never filled.
void StartEffectAt(ParticleEffectInstance* instance, float x, float y, float z)
{
    if (instance == nullptr)
        return;
    instance->position[0] = x;
    instance->position[1] = y;
    instance->position[2] = z;
}

} // namespace

FruitEffects& GetFruitEffects()
{
    return *g_effects;
}

void SetFruitEffects(FruitEffects* effects)
{
    g_effects = effects != nullptr ? effects : &g_defaultEffects;
}

namespace FruitInternal
{

float Fraction(uint32_t high)
{
    // The product is taken in 64 bits, so it cannot overflow. The largest input gives 524286 /
    // 524287, so the result stays below 1; 0x80000000 gives 262143 / 524287, just under one half.
    return static_cast<float>(static_cast<double>((static_cast<uint64_t>(high) * 0x7FFFFu) >> 32) / 524287.0);
}

float WaveFraction()
{
    // Each call takes one number from the wave generator, so adding, dropping or reordering calls
    // changes every later draw of the wave.
    return Fraction(GetWaveService().GetGenerator().Next());
}

float GameFraction()
{
    // Uses the global generator, which leaves the wave generator's sequence untouched.
    return Fraction(Pelvane::RandomGenerator::Global().Next());
}

uint32_t GameBelow(uint32_t n)
{
    return Pelvane::RandomGenerator::Global().Below(n);
}

void PlaySound(const char* name, float weight, float volume)
{
    // Every sound of the fruit is traced by name, for recorded runs.
    TraceSession(name, 0);
    // The trace above comes before this test, so a run without a sound pool records the same
    // names.
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, weight, volume);
}

Quaternion Multiply(const Quaternion& a, const Quaternion& b)
{
    // The product depends on the order of its factors: swapping a and b gives another rotation.
    // Turn relies on this when it appends its spins to the right of the base.
    return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion Rotation(const Vector3& axis, uint32_t angle)
{
    Quaternion q{};
    Quaternion::FromAxisAngle(q, axis.x, axis.y, axis.z, angle & 0xFFFFu);
    return q;
}

uint32_t DegreesToAngle(float degrees)
{
    // 90 degrees give 16380. The cast goes through a signed integer because converting a negative
    // float straight to unsigned is undefined; -90 becomes -16380 and wraps to 49156. Fractions of
    // a unit are cut off.
    return static_cast<uint32_t>(static_cast<int32_t>(degrees * 182.0f)) & 0xFFFFu;
}

// For an unknown hash, *handle keeps its old value, so a caller that reuses a slot must clear it
// first, as AttachParticleEffect does.
ParticleEffectInstance* SpawnEffect(uint32_t hash, ParticleEffectInstance** handle, bool mirrorable)
{
    ParticleManager& particles = ParticleManager::GetInstance();
    if (!particles.HasEffect(hash))
        return nullptr;
    ParticleEffectInstance* instance = particles.SpawnEffect(hash, handle, mirrorable);
    if (handle != nullptr)
        *handle = instance;
    return instance;
}

} // namespace FruitInternal

using namespace FruitInternal;

Fruit::Shared& Fruit::GetShared()
{
    static Shared shared;
    return shared;
}

void Fruit::ResetSharedState()
{
    // Replaces the shared events with empty ones, so whoever listens must subscribe again
    // afterwards. The values that belong to a single game are left to ResetGameState, which can
    // also run alone and then keeps the listeners.
    Shared& shared = GetShared();
    shared.sliced = SlicedEvent();
    shared.removed = FruitEvent();
    shared.launched = FruitEvent();
    shared.powerFruitCount = 0;
    shared.throwSoundPlayed = false;
    ResetGameState();
}

void Fruit::ResetGameState()
{
    Shared& shared = GetShared();
    // No type index is negative, so -1 cannot match the next fruit and a new chain starts from
    // nothing.
    shared.lastSlicedType = -1;
    shared.chainLength = 0;
    shared.doubleSeen = 0;
    shared.lastScoredType = 255;
    std::fill(std::begin(shared.penaltyPending), std::end(shared.penaltyPending), false);
}

// ---------------------------------------------------------------------------
// 2. Set-up
// ---------------------------------------------------------------------------

Fruit::Fruit() = default;

Fruit::~Fruit()
{
    // SpawnEffect was given the address of a slot inside this fruit, so a running effect must be
    // ended before that memory goes.
    KillTrailEffects();
}

// Makes the fruit ready for a new throw; v->x is a size factor, 1 when v is null. Init can refuse
// the fruit: it then raises kFlagRemove and returns before size, pose and motion are set, so a
// caller must test the flag before using the fruit.
void Fruit::Init(uint32_t, int32_t type, const Vector3* v)
{
    Shared& shared = GetShared();
    substituteInfo = nullptr;
    alpha = 0.0f;
    timeScale = 1.0f;
    consumableSlot = 4;
    networkHandle = 0;
    onSliced = SlicedEvent();
    onRemoved = FruitEvent();
    onLaunched = FruitEvent();
    onReleased = FruitEvent();
    released = 0;
    launched = 0;
    leftOut = 0;
    // Must be back at 1 before SetType runs below, because SetType fits the collider and the
    // radius is multiplied by this factor.
    colliderFactor = 1.0f;

    const int32_t count = GetInfoCount();
    // A type outside the list, such as -1, asks for a random one; if the random choice gives a
    // negative index, type 0 is used. The index is kept in one byte.
    typeIndex = static_cast<uint8_t>(type >= 0 && type < count ? type : std::max(PickRandomType(1), 0));

    flags &= ~(kFlagRemove | kFlagFlying);
    const FruitInfo* info = GetInfo();
    if (IsArcadeMode() && game_work.introTimer < 1.0f && info != nullptr)
    {
        // A banana is drawn again until another type comes out; bounded, so
        // a list of bananas alone cannot hang the throw.
        for (int tries = 0; tries < 64 && info != nullptr && NameIs(*info, "banana"); ++tries)
        {
            typeIndex = static_cast<uint8_t>(std::max(PickRandomType(1), 0));
            info = GetInfo();
        }
        if (info != nullptr && info->powers != nullptr && info->powers->GetCount() > 0)
        {
            // Without save data the time left counts as 0, which fails both time limits below, so
            // no power-up fruit passes here.
            const float timeLeft = game_work.saveData != nullptr ? game_work.saveData->timer : 0.0f;
            // Only the first power of the list decides whether the fruit counts as a freeze fruit.
            const bool freezeFirst = info->powers->powers[0].powerHash == Pelvane::HashString("freeze", 6);
            // Allows one power-up fruit at a time and none whose power is already running. Near
            // the end the limits differ: with 5 seconds left a freeze fruit still passes (limit 3)
            // while others are refused (limit 8).
            if (CountPowerFruits() >= 2 || (timeLeft < 8.0f && !freezeFirst) || AnyPowerActive(*info->powers) ||
                shared.powerFruitCount >= 1 || (timeLeft < 3.0f && freezeFirst))
            {
                // Raised before powerFruitCount goes up. Remove takes one off only for fruit
                // without this flag, so a refused fruit leaves the count alone.
                flags |= kFlagRemove;
                return;
            }
        }
    }
    if (IsOnlineVersusMode() && info != nullptr && NameIs(*info, "strawberry") && typeIndex > 0)
    {
        // Online, a strawberry gives way to the type before it in the list. The test for an index
        // above 0 keeps the byte from wrapping round to 255.
        --typeIndex;
        info = GetInfo();
    }
    if (info != nullptr && info->powers != nullptr)
        ++shared.powerFruitCount;

    // Has to come before the loop below sets the slots to null; otherwise effects left from an
    // earlier use would run on with nothing pointing at them.
    KillTrailEffects();
    SetType(typeIndex, v != nullptr ? v->x : 1.0f);
    info = GetInfo();

    flags |= kFlagFlying;
    sliced = 0;
    // -1 means that no cut is pending. Update counts down only values above 0, and ClearFruit
    // takes anything above -1 as a fruit already cut.
    splitTimer = -1.0f;
    launchDelay = 0.0f;
    // Init clears the owner, so SetOwner has to be called after it.
    owner = 0;
    slicer = nullptr;
    drift = Vector3{};

    // From here the pose takes seven numbers from the wave generator: three for the turn, three
    // for the axis and one for the angle. They are drawn for scoreless fruit too, whose own pose
    // comes from the game generator, so both kinds advance the wave generator equally.
    const float r1 = WaveFraction();
    const float r2 = WaveFraction();
    const float r3 = WaveFraction();
    // The braces fix the order of evaluation from left to right, so x, y and z get their draws in
    // that order with any compiler.
    Vector3 axis{2.0f * WaveFraction() - 1.0f, 2.0f * WaveFraction() - 1.0f, 2.0f * WaveFraction() - 1.0f};
    Vector3::Normalise(axis);
    // Scales the draw to 0..65337, just short of the 65536 units of a full turn.
    const uint32_t angle =
        static_cast<uint32_t>((static_cast<uint64_t>(GetWaveService().GetGenerator().Next()) * 65338u) >> 32);
    Quaternion base = Rotation(axis, angle);

    // Degrees per frame about each axis, from -5.5 up to 5.5; a draw of 0.25 gives -2.75.
    Vector3 turn{r1 * 11.0f - 5.5f, r2 * 11.0f - 5.5f, r3 * 11.0f - 5.5f};
    if (info != nullptr && info->scoreless)
    {
        // A scoreless fruit gets a controlled pose: a tilt of 12 to 40 degrees about y, a steady
        // 10 degrees a frame about its first axis, and 3 to 5 degrees a frame about z in either
        // direction.
        base = Rotation(Vector3{0.0f, 1.0f, 0.0f}, DegreesToAngle(GameFraction() * 28.0f + 12.0f));
        float s = 2.0f * GameFraction() + 3.0f;
        if (GameFraction() <= 0.5f)
            s = -s;
        turn = Vector3{10.0f, 0.0f, s};
    }
    // Both halves start with the same pose and spin, so they still match when the fruit is cut.
    for (int h = 0; h < 2; ++h)
    {
        spinAxes[h][0] = Vector3{1.0f, 0.0f, 0.0f};
        spinAxes[h][1] = Vector3{0.0f, 1.0f, 0.0f};
        spinAxes[h][2] = Vector3{0.0f, 0.0f, 1.0f};
        spin[h] = turn;
        angles[h] = Vector3{};
        baseOrientation[h] = base;
        orientation[h] = base;
        bounceAxes[h] = 0;
        trailEffects[h] = nullptr;
    }
    msSinceSlice = 0;
    timeSinceSlice = 0.0f;
    inFlight = 1;
    sliceKind = 0;
    isExtra = 0;
    critical = 1;
    depth = NextFruitDepth();
    // Velocity changes by 12 a second, and a velocity of 1 is 60 units a second. A fruit dropped
    // from rest therefore falls 0.5 x 12 x 60 = 360 units in its first second.
    gravity = Vector3{0.0f, -12.0f, 0.0f};
    drag = 0.0f;
}

FruitInfo* Fruit::GetInfo() const
{
    return GetInfoByIndex(typeIndex);
}

// Sets type, size and collider together. An unknown type changes nothing, and the type finally
// taken can differ from the one asked for when the wave service replaces it.
void Fruit::SetType(int32_t type, float sizeFactor)
{
    FruitInfo* info = GetInfoByIndex(type);
    if (info == nullptr)
        return;
    // A consumable may throw its own fruit in place of this one; the fruit
    // keeps the record of the fruit it stands for.
    WaveService& waves = GetWaveService();
    if (!GetShared().initMenuFruit && !NameIs(*info, "super_pomegranate") && !NameIs(*info, "dragon"))
    {
        // ModifySpawn may overwrite both arguments: type becomes the fruit to throw and baseType
        // the one it stands for, whose record goes to substituteInfo.
        int32_t baseType = -1;
        if (waves.ModifySpawn(type, baseType))
        {
            if (FruitInfo* special = GetInfoByIndex(type))
                info = special;
            else
                type = typeIndex;
            substituteInfo = GetInfoByIndex(baseType);
        }
    }
    typeIndex = static_cast<uint8_t>(type);
    consumableSlot = waves.FindBySpecialType(type);
    // A type of scale 25 with size factor 1 is drawn at 0.25.
    const float size = info->scale * 0.01f * sizeFactor;
    scale = Vector3{size, size, size};
    // ShrinkFruit works from this stored size, so it must be set along with scale.
    launchScale = scale;
    // Comes last because the collider's radius is worked out from typeIndex and scale, both set
    // just above.
    SetCollidable(TypeRadius(*info) > 0.0f);
}

void Fruit::SetOwner(int32_t newOwner)
{
    owner = newOwner;
    if (IsOnlineVersusMode() && newOwner == 2 && collider != nullptr)
    {
        // A radius of 14 becomes 9.24. The factor is stored, not applied once, because Update fits
        // the collider again on each pass; it holds until the next Init.
        colliderFactor = kOpponentColliderFactor;
        FitCollider();
    }
}

// The collider pointer is the switch: null means the fruit cannot be hit, otherwise it points at
// the fruit's own sphere, so nothing is allocated.
void Fruit::SetCollidable(bool on)
{
    if (!on)
    {
        // The sphere stays with the fruit: its debug model must not.
        sphere.HideDebugModel(sphere.GetDebugScene());
        collider = nullptr;
        return;
    }
    const FruitInfo* info = GetInfo();
    if (info == nullptr || !(TypeRadius(*info) > 0.0f))
        return;
    // A fruit that is already collidable keeps its sphere and is only fitted again.
    if (collider == nullptr)
    {
        sphere = Pelvane::CollisionSphere{};
        collider = &sphere;
    }
    FitCollider();
}

float Fruit::CollisionRadius() const
{
    const FruitInfo* info = GetInfo();
    if (info == nullptr)
        return 0.0f;
    const float typeRadius = TypeRadius(*info);
    if (!(typeRadius > 0.0f))
        return 0.0f;
    // The type's radius belongs to its own size; a fruit drawn larger or
    // smaller (a menu fruit, a size factor) scales it alike.
    const float typeSize = info->scale * 0.01f;
    // fabs keeps the radius positive for a mirrored scale, and a type size of 0 gives factor 1
    // instead of a division by zero.
    const float sizeFactor = typeSize > 0.0f ? std::fabs(scale.x) / typeSize : 1.0f;
    const FruitModelSet* set = GetModelSet(typeIndex);
    const float drawn = set != nullptr ? DrawnRadius(set->wholeReach, scale.x, scale.y, scale.z) : 0.0f;
    return std::max(typeRadius * sizeFactor, drawn) * colliderFactor;
}

void Fruit::FitCollider()
{
    if (collider == nullptr)
        return;
    // z is held at 0, so hits are judged in the screen plane whatever depth the fruit has. After a
    // cut the sphere follows half 0.
    collider->position = Vector3{position.x, position.y, 0.0f};
    sphere.radius = CollisionRadius();
}

// Makes the fruit wait before its launch. A negative delay stands for 0.125 seconds, and 0 lets
// the next Update launch at once.
void Fruit::SetLaunchDelay(float delay)
{
    if (delay < 0.0f)
        delay = 0.125f;
    // Update returns early while the fruit waits, before it copies half 0 to half 1, so the two
    // are brought together here.
    half1Position = position;
    launchDelay = delay;
    const FruitInfo* info = GetInfo();
    const float timeLeft = game_work.saveData != nullptr ? game_work.saveData->timer : 0.0f;
    // Judges the time that will be left at launch: with 9 seconds on the timer and a delay of 1.5,
    // 7.5 is under 8 and the fruit is dropped. A freeze fruit is exempt.
    if (info != nullptr && info->powers != nullptr && info->powers->GetCount() > 0 && timeLeft - delay < 8.0f &&
        info->powers->powers[0].powerHash != Pelvane::HashString("freeze", 6))
    {
        Shared& shared = GetShared();
        // The count goes down here together with the flag; Remove sees the flag and does not take
        // the fruit off a second time.
        shared.powerFruitCount = std::max(shared.powerFruitCount - 1, 0);
        flags |= kFlagRemove;
        return;
    }
    slicer = nullptr;
}

void Fruit::ReleaseCollider()
{
    KillTrailEffects();
    // Fired while the collider is still set, so a listener finds the fruit as it was.
    onReleased.Fire(this);
    // The sphere is the fruit's own: nothing to free.
    sphere.HideDebugModel(sphere.GetDebugScene());
    collider = nullptr;
}

bool Fruit::AttachParticleEffect(uint32_t effectHash)
{
    // An unknown effect leaves the running one in place; the false result is what makes Launch try
    // its fallback name.
    if (!ParticleManager::GetInstance().HasEffect(effectHash))
        return false;
    ParticleManager::GetInstance().KillEffect(trailEffects[0]);
    trailEffects[0] = nullptr;
    SpawnEffect(effectHash, &trailEffects[0], false);
    return true;
}

void Fruit::KillTrailEffects()
{
    // Goes by reference so that each slot is really cleared, which makes a second call harmless;
    // Remove calls this twice.
    for (ParticleEffectInstance*& effect : trailEffects)
    {
        if (effect != nullptr)
            ParticleManager::GetInstance().KillEffect(effect);
        effect = nullptr;
    }
}

// ---------------------------------------------------------------------------
// 3. Update and the side walls
// ---------------------------------------------------------------------------

void Fruit::Update(float dt)
{
    // The order of a pass is: wait, launch, fly, finish a pending cut, move the halves, turn, test
    // for out of play, fit the collider, place the effects. Later steps use the positions set by
    // earlier ones.
    Shared& shared = GetShared();
    if (owner == 1 || owner == 2)
        dt *= GetWaveService().GetSpeedScale(owner);
    // d is the fruit's own time in seconds, and frames the same span in sixtieths: 1/30 second at
    // timeScale 1 gives 2. d may be negative, which UpdateHalves uses to undo a cut.
    const float d = dt * timeScale;
    const float frames = d / kFrame;

    if (sliced == 0 && launchDelay > 0.0f)
    {
        const bool runs = game_work.gameOver == 0 || (IsArcadeMode() && game_work.introTimer < 1.0f);
        if (game_work.paused == 0 && game_work.explosionTimer <= 0.0f && runs)
        {
            const float before = launchDelay;
            // The wait runs on the game's frame time, so neither timeScale nor a player's speed
            // scale stretches it.
            launchDelay -= game_work.frameTime;
            // Plays once, as the delay passes 0.2 on its way down; a fruit given 0.2 or less makes
            // no sound. The shared flag keeps several fruit crossing together to one sound, until
            // Draw clears it.
            if (before > 0.2f && launchDelay <= 0.2f && game_work.gameOver == 0 && !shared.throwSoundPlayed)
            {
                PlaySound("Throw-fruit", 1.0f, 1.0f);
                shared.throwSoundPlayed = true;
            }
        }
        if (launchDelay > 0.0f)
            return;
    }
    if (launched == 0 && sliced == 0)
    {
        Launch();
        // Listeners run inside Launch and may take the fruit out, in which case it must not move
        // any more.
        if ((flags & kFlagRemove) != 0)
            return;
    }

    if (sliced == 0 && inFlight != 0)
    {
        // The old velocity is kept so that position and drag are both worked out from the start of
        // the step.
        const Vector3 v = velocity;
        // Exact for constant gravity, whatever the step length. From rest with gravity -12, one
        // sixtieth of a second moves y by -0.1 and changes the velocity by -0.2. Drift is in units
        // per second and so stays outside the factor 60.
        position.x += (0.5f * gravity.x * d * d + v.x * d) * 60.0f + drift.x * d;
        position.y += (0.5f * gravity.y * d * d + v.y * d) * 60.0f + drift.y * d;
        position.z += (0.5f * gravity.z * d * d + v.z * d) * 60.0f + drift.z * d;
        // Drag is added, so a negative value slows the fruit and a positive one speeds it up.
        velocity.x += gravity.x * d + drag * v.x * d;
        velocity.y += gravity.y * d + drag * v.y * d;
        velocity.z += gravity.z * d + drag * v.z * d;
    }
    if (sliced == 0)
    {
        // While the fruit is whole, half 1 shadows half 0. The cut then starts from one point, and
        // tests on both halves also work for whole fruit.
        half1Position = position;
        half1Velocity = velocity;
    }
    if (splitTimer > 0.0f)
    {
        splitTimer -= d;
        if (splitTimer <= 0.0f)
            Split();
    }
    // Tests sliced afresh, since Split may have run just above; a fruit cut in this pass goes on
    // to UpdateHalves.
    if (sliced == 0)
        SeparateBombs(d);

    if (sliced != 0)
        UpdateHalves(d, frames);

    const FruitInfo* info = GetInfo();
    Turn(frames, info);

    if (IsOutOfPlay())
    {
        // Passing true asks for a miss, but Remove counts one only if the fruit is still uncut.
        Remove(true);
    }
    // The collider follows the fruit and the size it is drawn at.
    FitCollider();

    // Starts the flight sound again whenever it has ended. The pool is asked by name, so fruit
    // with the same sound share one playback.
    if (sliced == 0 && splitTimer < 0.0f && info != nullptr && !info->flySound.IsEmpty() &&
        game_work.soundPool != nullptr && !game_work.soundPool->IsPlaying(info->flySound.CStr()))
    {
        PlaySound(info->flySound.CStr(), 1.0f, 1.0f);
    }
    // A step of zero time ends the trails; ClearFruit passes 0 when it sweeps fruit away.
    if (dt == 0.0f)
        KillTrailEffects();
    PlaceTrailEffects();
}

void Fruit::Launch()
{
    Shared& shared = GetShared();
    // Set before the events fire, so an Update started by a listener cannot launch the fruit
    // again.
    launched = 1;
    onLaunched.Fire(this);
    shared.launched.Fire(this);
    if ((flags & kFlagRemove) != 0)
        return;

    const FruitInfo* info = GetInfo();
    if (info == nullptr || !AttachParticleEffect(info->trailEffectHash))
    {
        // Used when the type has no trail the particle system knows. Online the choice depends on
        // the owner; elsewhere only owner 3 gets a different trail.
        const char* fallback = "fruit_flight";
        if (IsOnlineVersusMode())
            fallback = owner == 1 ? "blue_fruit_flight" : "fruit_flight";
        else if (owner == 3)
            fallback = "scorex2_trail";
        AttachParticleEffect(Pelvane::HashString(fallback, static_cast<unsigned>(std::strlen(fallback))));
    }
    StartEffectAt(trailEffects[0], position.x, position.y, position.z + depth);

    // Extra fruit must not throw more extra fruit, or a factor of 2 would go on multiplying
    // without end.
    if (isExtra == 0)
        ThrowExtraFruit();
}

// Turns the count factor into a whole number whose average matches it. With 2.3, n starts at 2 and
// becomes 3 in about 30 of 100 throws, so one or two extra fruit follow. With 0.4 the fruit itself
// is left out about 60 times in 100.
void Fruit::ThrowExtraFruit()
{
    WaveService& waves = GetWaveService();
    const float m = waves.GetFruitCountFactor();
    int32_t n = static_cast<int32_t>(m);
    // The margin of 0.01 stops a rounding remainder from costing a draw from the wave generator.
    if (m > static_cast<float>(n) + 0.01f)
    {
        const uint32_t r = waves.GetGenerator().Below(100);
        if (100.0f * (m - static_cast<float>(n)) > static_cast<float>(r))
            ++n;
    }
    if (n < 1)
    {
        launchDelay = 0.0f;
        // A fruit left out is sent below the screen, moving down, so that IsOutOfPlay picks it up;
        // leftOut keeps Remove from counting it as a miss.
        position.y = -GetVirtualScreenHeight();
        velocity = Vector3{0.0f, -1.0f, 0.0f};
        leftOut = 1;
    }
    else if (n >= 2)
    {
        const int32_t pattern = 1 + static_cast<int32_t>(waves.GetGenerator().Below(3));
        // n includes this fruit, so one fewer is asked for; pattern is 1, 2 or 3.
        waves.SpawnExtraFruit(n - 1, pattern);
    }
}

void Fruit::UpdateHalves(float d, float frames)
{
    // Reaches 1 a third of a second after the cut. AddShadow uses it to fade from the whole shadow
    // to those of the halves.
    alpha = std::min(alpha + 3.0f * d, 1.0f);
    if (!IsZero(gravity))
    {
        // Cut fruit may fall faster and faster: gravity grows by 0.9 a frame when critical is 0
        // and by 1.3 for extra fruit, 2.2 for both. Zero gravity is left alone, as it has no
        // direction to grow in.
        float grow = 0.0f;
        if (critical == 0)
            grow += frames * 0.2f * 4.5f;
        if (isExtra != 0)
            grow += frames * 0.2f * 6.5f;
        if (grow != 0.0f)
        {
            Vector3 direction = gravity;
            // Normalise leaves a unit direction and returns the old length, so the pull grows
            // without turning: 12 becomes 12.9 after one frame.
            const float length = Vector3::Normalise(direction) + grow;
            gravity = Vector3{direction.x * length, direction.y * length, direction.z * length};
        }
    }
    Vector3* positions[2] = {&position, &half1Position};
    Vector3* velocities[2] = {&velocity, &half1Velocity};
    for (int h = 0; h < 2; ++h)
    {
        Vector3& v = *velocities[h];
        Vector3& p = *positions[h];
        // Velocity is updated first and the position then uses the new value, unlike the flight of
        // the whole fruit in Update.
        v = Vector3{v.x + gravity.x * d + drag * v.x * d, v.y + gravity.y * d + drag * v.y * d,
                    v.z + gravity.z * d + drag * v.z * d};
        p = Vector3{p.x + v.x * frames, p.y + v.y * frames, p.z + v.z * frames};
    }
    msSinceSlice = static_cast<int32_t>(d * 1000.0f + static_cast<float>(msSinceSlice));
    timeSinceSlice += d;
    if (d < 0.0f && timeSinceSlice < 0.0f)
    {
        // Time ran backwards past the cut: the fruit is whole again.
        sliced = 0;
        // Undoing the cut brings back the velocity saved for it and puts half 1 on half 0 again,
        // so flight goes on as one fruit.
        velocity = savedVelocity;
        half1Position = position;
        half1Velocity = velocity;
        splitTimer = -1.0f;
    }
}

// Keeps bombs from travelling hidden behind a fruit: a bomb that is close and moves almost
// alongside is nudged away. Only the bomb's velocity changes.
void Fruit::SeparateBombs(float d)
{
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    // Without an owner the push is across the screen; a player's fruit lies
    // on its side of a shared screen, where the push runs along y, scaled
    // to the half screen.
    const bool sideways = owner != 0;
    const float k = sideways ? 0.5f * GetVirtualScreenWidth() / GetVirtualScreenHeight() : 1.0f;
    // Both limits are squared to save the roots: 4900 is 70 units apart, 56.25 a relative speed of
    // 7.5. On a 480 by 320 screen a player's fruit has k = 0.75, so the distance limit falls to
    // about 61 units.
    const float nearDistance = 4900.0f * k;
    const float nearSpeed = 56.25f * k;
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectBomb, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectBomb, cursor))
    {
        auto& bomb = *static_cast<Bomb*>(obj);
        // Skips bombs that are leaving, still waiting, without a collider or already hit.
        if ((bomb.flags & kFlagRemove) != 0 || bomb.launchDelay > 0.0f || bomb.collider == nullptr || bomb.hit != 0)
            continue;
        // A bomb belongs to a player only as that player's own (kinds 1, 2).
        const int32_t bombOwner = bomb.kind == 1 || bomb.kind == 2 ? bomb.kind : 0;
        if (sideways && bombOwner != owner)
            continue;
        const float dx = bomb.position.x - position.x;
        const float dy = bomb.position.y - position.y;
        const float dvx = bomb.velocity.x - velocity.x;
        const float dvy = bomb.velocity.y - velocity.y;
        if (dx * dx + dy * dy >= nearDistance || dvx * dvx + dvy * dvy >= nearSpeed)
            continue;
        // Pushes away from the fruit by 12 a second; a bomb at exactly the same coordinate goes to
        // the positive side. Each nearby fruit adds its own push.
        if (sideways)
            bomb.velocity.y += (dy >= 0.0f ? 1.0f : -1.0f) * d * 12.0f * k;
        else
            bomb.velocity.x += (dx >= 0.0f ? 1.0f : -1.0f) * d * 12.0f;
    }
}

void Fruit::Turn(float frames, const FruitInfo* info)
{
    if (info != nullptr && info->scoreless && sliced == 0)
    {
        // For a whole scoreless fruit the first spin axis is taken from the base orientation's
        // first row, so it turns about its own tilted axis.
        Pelvane::Matrix3 m{};
        Pelvane::Matrix3::FromQuaternion(m, baseOrientation[0]);
        spinAxes[0][0] = spinAxes[1][0] = Vector3{m.At(0, 0), m.At(0, 1), m.At(0, 2)};
    }
    for (int h = 0; h < 2; ++h)
    {
        float* angle[3] = {&angles[h].x, &angles[h].y, &angles[h].z};
        float* rate[3] = {&spin[h].x, &spin[h].y, &spin[h].z};
        // The limits matter only for axes whose bit is set in bounceAxes (bit 0 is x). The rate
        // flips only while it leads outwards, so an angle already past its limit turns back
        // instead of flipping on each pass.
        const float lo[3] = {angleMin[h].x, angleMin[h].y, angleMin[h].z};
        const float hi[3] = {angleMax[h].x, angleMax[h].y, angleMax[h].z};
        // The orientation is rebuilt from the base and the summed angles each time, so rounding
        // errors do not pile up from frame to frame.
        Quaternion q = baseOrientation[h];
        for (int j = 0; j < 3; ++j)
        {
            *angle[j] += frames * *rate[j];
            if ((bounceAxes[h] & (1u << j)) != 0 &&
                ((*rate[j] < 0.0f && *angle[j] <= lo[j]) || (*rate[j] >= 0.0f && *angle[j] >= hi[j])))
                *rate[j] = -*rate[j];
        }
        for (int j = 0; j < 3; ++j)
            q = Multiply(q, Rotation(spinAxes[h][j], DegreesToAngle(*angle[j])));
        q.Normalise();
        orientation[h] = q;
    }
}

void Fruit::PlaceTrailEffects()
{
    if (trailEffects[0] == nullptr && trailEffects[1] == nullptr)
        return;
    Pelvane::Matrix3 m{};
    Pelvane::Matrix3::FromQuaternion(m, baseOrientation[0]);
    // The direction of half 0's z axis in the screen plane; both trails are turned by it.
    const uint32_t angle = Pelvane::VectorToAngle(m.At(2, 0), m.At(2, 1));
    StartEffectAt(trailEffects[0], position.x, position.y, -5000.0f);
    StartEffectAt(trailEffects[1], half1Position.x, half1Position.y, half1Position.z + depth);
    for (ParticleEffectInstance* effect : trailEffects)
    {
        if (effect == nullptr)
            continue;
        effect->sine = Pelvane::AngleSin(angle);
        effect->cosine = Pelvane::AngleCos(angle);
    }
}

void Fruit::PostUpdate(float dt)
{
    // Shrinks by a tenth on each call whatever dt is: 20 becomes 18, then 16.2. It happens before
    // the early return, so cut and waiting fruit lose their drift as well.
    drift = Vector3{drift.x * 0.9f, drift.y * 0.9f, drift.z * 0.9f};
    if (sliced != 0 || launchDelay > 0.0f)
        return;
    const bool bounce = IsArcadeMode() && (GetWaveService().GetPowerEffectFlags() & 0x20u) != 0;
    // The walls stand across the direction of fall: gravity along y guards x, gravity along x
    // guards y. Diagonal or zero gravity has no walls.
    float* along = nullptr;
    float* speed = nullptr;
    float* push = nullptr;
    float extent = 0.0f;
    if (gravity.x == 0.0f && gravity.y != 0.0f)
    {
        along = &position.x;
        speed = &velocity.x;
        push = &drift.x;
        extent = GetVirtualScreenWidth();
    }
    else if (gravity.y == 0.0f && gravity.x != 0.0f)
    {
        along = &position.y;
        speed = &velocity.y;
        push = &drift.y;
        extent = GetVirtualScreenHeight();
    }
    else
    {
        return;
    }
    // Measured from the middle, so on a width of 480 the wall lies at 192, inside the edge at 240.
    const float wall = 0.4f * extent;
    // Bouncing puts the fruit back on the wall and mirrors its speed. Otherwise it is steered back
    // gently; 20 is added to the drift on each call against the tenth lost above, so the drift
    // levels off at 200 units a second.
    if (bounce)
    {
        if (*along < -wall)
        {
            *along = -wall;
            *speed = -*speed;
        }
        else if (*along > wall)
        {
            *along = wall;
            *speed = -*speed;
        }
    }
    else if (*along < -wall)
    {
        *speed += 16.0f * dt;
        *push += 20.0f;
    }
    else if (*along > wall)
    {
        *speed -= 16.0f * dt;
        *push -= 20.0f;
    }
}

// ---------------------------------------------------------------------------
// 4. Out of play, removal and misses
// ---------------------------------------------------------------------------

bool Fruit::IsOutOfPlay()
{
    const float height = GetVirtualScreenHeight();
    const float width = GetVirtualScreenWidth();
    // The margin grows with the fruit so that it is out of sight before it goes: at height 320 and
    // scale 0.25 it is 160 + 12.5 = 172.5.
    const float mv = 0.5f * height + scale.y * 50.0f;
    const float mh = 0.5f * width + scale.y * 50.0f;
    const bool zero = IsZero(gravity);
    // Between the hit and the split the fruit must stay, or a cut made at the edge would turn into
    // a miss.
    const bool pending = splitTimer > 0.0f;
    auto outsideV = [&](float y) { return y <= -mv || y >= mv; };
    auto outsideH = [&](float x) { return x <= -mh || x >= mh; };

    // Cut halves can leave by top or bottom even when gravity runs sideways or is zero.
    if (sliced != 0 && (gravity.x != 0.0f || zero) && outsideV(position.y) && outsideV(half1Position.y))
        return true;

    // One direction of travel (sign along the axis): a half of a cut fruit
    // that went too far the other way comes back in from this side; the
    // fruit is marked once half 0 passed the margin moving this way, and is
    // out when half 1 has too (never while a cut is pending). The mark
    // carries over to the directions tested after it.
    bool mark = false;
    Vector3* halves[2] = {&position, &half1Position};
    Vector3* speeds[2] = {&velocity, &half1Velocity};
    auto leaves = [&](float Vector3::*axis, float sign, float extent, float margin) {
        if (sliced != 0)
        {
            for (int h = 0; h < 2; ++h)
            {
                // Falling down at height 320, a half above y = 240 is set to y = -320 with speed
                // -1. This changes the halves, so the function is more than a query.
                if (-sign * (halves[h]->*axis) > 0.75f * extent)
                {
                    halves[h]->*axis = sign * extent;
                    speeds[h]->*axis = sign;
                }
            }
        }
        // For a whole fruit half 1 equals half 0, so both conditions are met in the same pass.
        mark = mark || (sign * (position.*axis) > margin && sign * (velocity.*axis) > 0.0f);
        return mark && !pending && sign * (half1Position.*axis) > margin && sign * (half1Velocity.*axis) > 0.0f;
    };
    const bool sideways = sliced != 0 && outsideH(position.x) && outsideH(half1Position.x);
    if ((gravity.y < 0.0f || zero) && (leaves(&Vector3::y, -1.0f, height, mv) || sideways))
        return true;
    if ((gravity.y > 0.0f || zero) && (leaves(&Vector3::y, 1.0f, height, mv) || sideways))
        return true;
    if ((gravity.x < 0.0f || zero) && leaves(&Vector3::x, -1.0f, width, mh))
        return true;
    if ((gravity.x > 0.0f || zero) && leaves(&Vector3::x, 1.0f, width, mh))
        return true;
    return false;
}

// A plain query, unlike IsOutOfPlay: it ignores the direction of motion, changes nothing, and is
// true as soon as either half is past the margin along the axis of gravity.
bool Fruit::IsOffscreen() const
{
    const float height = GetVirtualScreenHeight();
    const float width = GetVirtualScreenWidth();
    const float mv = 0.5f * height + scale.y * 50.0f;
    const float mh = 0.5f * width + scale.y * 50.0f;
    if (gravity.y != 0.0f)
        return position.y <= -mv || position.y >= mv || half1Position.y <= -mv || half1Position.y >= mv;
    if (gravity.x != 0.0f)
        return position.x <= -mh || position.x >= mh || half1Position.x <= -mh || half1Position.x >= mh;
    return false;
}

// Takes the fruit out of play without freeing it. The flag goes up only near the end because the
// steps before it ask whether this is the first removal.
void Fruit::Remove(bool missed)
{
    KillTrailEffects();
    const FruitInfo* info = GetInfo();
    if (sliced == 0 && inFlight != 0 && (flags & kFlagRemove) == 0)
        GetWaveService().OnFruitRemoved(this);
    // Types scoring 5 or more cost nothing when missed, apart from "super_strawberry". The fruit
    // must also be uncut and not left out by ThrowExtraFruit.
    const bool counts = info != nullptr && (info->score < 5 || NameIs(*info, "super_strawberry"));
    // No miss counts while a super fruit is being hit.
    if (sliced == 0 && missed && leftOut == 0 && counts && !SuperFruit::IsActive())
        CountMiss(*info);

    Shared& shared = GetShared();
    if ((flags & kFlagRemove) == 0 && info != nullptr && info->powers != nullptr)
        shared.powerFruitCount = std::max(shared.powerFruitCount - 1, 0);

    if (networkHandle != 0)
    {
        // The numbers start again with each online game: a fruit of an
        // earlier numbering leaves the one now holding its number alone.
        if (NetworkObjectRegistry::Find(0, networkHandle) == this)
            NetworkObjectRegistry::Unregister(0, networkHandle);
        networkHandle = 0;
    }
    KillTrailEffects();
    // Shared listeners hear of the removal before the fruit's own, and both while the flag is
    // still as it was on entry.
    shared.removed.Fire(this);
    onRemoved.Fire(this);
    slicer = nullptr;
    flags |= kFlagRemove;
    // Emptied after firing, so a second Remove does not call the fruit's own listeners again.
    onRemoved = FruitEvent();
}

// Arcade mode only records the drop in the save data; crosses and the end of the game belong to
// untimed modes, and scoreless fruit are spared there.
void Fruit::CountMiss(const FruitInfo& info)
{
    SaveData* save = game_work.saveData;
    if (IsArcadeMode() && save != nullptr)
    {
        save->AddValue("dropped", Pelvane::HashString("dropped", 7), 1, false, true);
        save->AddValue(info.dropsStatName.CStr(), info.dropsStatHash, 1, false, true);
    }
    if (!IsUntimedMode() || info.scoreless)
        return;
    // Only misses of a running game count: a fruit that falls after the end
    // neither adds a miss nor changes the versus result.
    const int32_t player = std::clamp(owner, 0, 2);
    // owner is limited to 0..2 first, so owner 3 counts for player 2 and penaltyPending is indexed
    // within range.
    const uint8_t misses = GetMisses(player);
    if (game_work.gameOver != 0 || misses >= 3)
        return;
    // Without a free slot no cross appears, but the miss still counts.
    if (MissControl* cross = HudPopups::AcquireSlot())
    {
        const float at[3] = {position.x, position.y, position.z};
        cross->ShowTexture(at, player, nullptr);
    }
    PlaySound("gank", 1.0f, 1.0f);
    game_work.missedThisGame = 1;
    SetMisses(static_cast<uint8_t>(misses + 1), player);
    if (misses + 1 >= 3)
    {
        Shared& shared = GetShared();
        // In versus the end is only noted here and settled by UpdateVersusPenalty, so both players
        // reaching three misses in the same pass can end in a draw.
        if (IsVersusMode())
            shared.penaltyPending[player] = true;
        else
            EndGame(-1, -1);
        shared.lastSlicedType = -1;
        shared.chainLength = 0;
    }
}

// ---------------------------------------------------------------------------
// 5. Every fruit
// ---------------------------------------------------------------------------

namespace
{

// Visits fruit not yet marked for removal. Remove marks the fruit instead of deleting it, so a
// visitor may call it during the walk.
template <typename Visit>
void ForEachFruit(Visit visit)
{
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectFruit, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectFruit, cursor))
    {
        if ((obj->flags & GameObject::kFlagRemove) == 0)
            visit(*static_cast<Fruit*>(obj));
    }
}

} // namespace

// With byOwner false, whose is ignored and the fruit still waiting for launch are counted.
int32_t Fruit::CountFruits(int32_t whose, bool byOwner)
{
    int32_t count = 0;
    ForEachFruit([&](Fruit& fruit) {
        if (byOwner ? fruit.owner == whose : fruit.launchDelay > 0.0f)
            ++count;
    });
    return count;
}

// With all false only waiting fruit go and those in the air fly on. Remove gets false, so no
// misses are counted.
void Fruit::RemoveAllFruit(bool all)
{
    ForEachFruit([&](Fruit& fruit) {
        if (all || fruit.launchDelay > 0.0f)
            fruit.Remove(false);
    });
}

// Counts afresh from the live objects, whereas Shared::powerFruitCount is a running tally.
int32_t Fruit::CountPowerFruits()
{
    int32_t count = 0;
    ForEachFruit([&](Fruit& fruit) {
        const FruitInfo* info = fruit.GetInfo();
        if (info != nullptr && info->powers != nullptr)
            ++count;
    });
    return count;
}

bool Fruit::AnyPowerActive(const FruitPowerList& powers)
{
    WaveService& waves = GetWaveService();
    return std::any_of(powers.powers.begin(), powers.powers.end(),
                       [&](const FruitPowerChance& power) { return waves.IsPowerActive(power.powerHash); });
}

void Fruit::ResetScoreWithoutDouble()
{
    GetShared().doubleSeen = 0;
    GetShared().lastScoredType = 255;
}

bool Fruit::UpdateVersusPenalty()
{
    Shared& shared = GetShared();
    const bool first = shared.penaltyPending[1];
    const bool second = shared.penaltyPending[2];
    if (!first && !second)
    {
        // Slot 0 belongs to neither player and cannot decide a match, so it is just cleared.
        shared.penaltyPending[0] = false;
        return false;
    }
    // Both values stay 0 when both players are due, which means a draw; if only player 1 is due,
    // loser is 1 and winner 2.
    int32_t loser = 0;
    int32_t winner = 0;
    if (!(first && second))
    {
        loser = first ? 1 : 2;
        winner = first ? 2 : 1;
    }
    if (game_work.gameMode == 5)
    {
        // The winner is stored before EndGame is called, so it is already in place when the game
        // ends.
        SetSaveWinner(winner);
        game_work.gameOverWinner.Set(winner);
    }
    EndGame(-1, loser);
    // Cleared at once, or the next call would end the game again.
    std::fill(std::begin(shared.penaltyPending), std::end(shared.penaltyPending), false);
    return true;
}

void Fruit::SetMenuPose(int32_t turnKind, const Vector3& v)
{
    const float f = GameFraction();
    const float sign = (Pelvane::RandomGenerator::Global().Next() & 0x80000000u) != 0 ? -1.0f : 1.0f;
    // A spin factor between 2 and 3 in either direction; v gives the share of each axis.
    const float k = (f + 2.0f) * sign;
    // At 182 units a degree this is 290 degrees about the negative x axis, and the 20020 below is
    // 110 degrees.
    Quaternion base = Rotation(Vector3{-1.0f, 0.0f, 0.0f}, 52780);
    if (turnKind == 1)
        base = Multiply(base, Rotation(Vector3{0.0f, 0.0f, v.x + v.y >= 0.0f ? -1.0f : 1.0f}, 20020));
    for (int h = 0; h < 2; ++h)
    {
        // orientation is not touched here; the new pose shows after the next Turn.
        baseOrientation[h] = base;
        spin[h] = Vector3{v.x * k, v.y * k, v.z * k};
    }
}

// ---------------------------------------------------------------------------
// 6. The hooks and the object kind
// ---------------------------------------------------------------------------

namespace
{

void ClearFruit(int32_t cause, int32_t quiet, const Vector3& centre)
{
    const float low = -1.5f * GetVirtualScreenHeight();
    ForEachFruit([&](Fruit& fruit) {
        const bool cut = fruit.sliced != 0 || fruit.splitTimer > -1.0f;
        // A quiet clearing lets fruit that are already cut finish their fall.
        if (quiet == 1 && cut)
            return;
        // Ends the wait, so the Update below does not return early. It can also flag a power-up
        // fruit for removal, which is why the flag is tested after it.
        fruit.SetLaunchDelay(0.0f);
        if (game_work.startTransition != 0 || cause == 1)
        {
            fruit.flags |= GameObject::kFlagRemove;
        }
        else if ((fruit.flags & GameObject::kFlagRemove) == 0)
        {
            Vector3 push{centre.x - fruit.position.x, centre.y - fruit.position.y, centre.z - fruit.position.z};
            const float length = std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z);
            // Limits the push to a length of 20 but keeps its direction: (30, 40, 0) has length 50
            // and becomes (12, 16, 0).
            if (length > 20.0f)
                push = Vector3{push.x * 20.0f / length, push.y * 20.0f / length, push.z * 20.0f / length};
            fruit.OnSlice(nullptr, 0, 0, &push);
            // Called directly so that the cut does not wait for splitTimer.
            fruit.Split();
        }
        // Both halves go below the screen, moving down, so that the Update of zero time can find
        // the fruit out of play in the same call.
        fruit.position.y = low;
        fruit.velocity.y = -1.5f;
        fruit.half1Position.y = low;
        fruit.half1Velocity.y = -1.5f;
        fruit.Update(0.0f);
    });
}

void ShrinkFruit(float s)
{
    ForEachFruit([&](Fruit& fruit) {
        // Works from launchScale and not from the current scale, so repeated calls do not
        // compound: s = 0.25 always gives three quarters of the launch size.
        const float k = 1.0f - s;
        fruit.scale = Vector3{fruit.launchScale.x * k, fruit.launchScale.y * k, fruit.launchScale.z * k};
        fruit.velocity = Vector3{};
        fruit.half1Velocity = Vector3{};
        fruit.spin[0] = Vector3{};
        fruit.spin[1] = Vector3{};
    });
}

} // namespace

void ReleaseFruit()
{
    ForEachFruit([&](Fruit& fruit) {
        // Each fruit is released once, so a repeated call does not give it a new speed.
        if (fruit.released != 0)
            return;
        const float u = static_cast<float>(GameBelow(524287)) / 524287.0f;
        const float v = static_cast<float>(GameBelow(524287)) / 524287.0f;
        // Sends the fruit towards its own side and upwards: at x = -40 with u = 0.2 the x speed is
        // -3. The same numbers serve as spin in degrees per frame.
        const Vector3 off{std::fabs(10.0f * u - 5.0f) * (fruit.position.x < 0.0f ? -1.0f : 1.0f), 5.0f * v, 0.0f};
        fruit.velocity = off;
        fruit.spin[0] = off;
        fruit.spin[1] = off;
        fruit.released = 1;
        // A menu button's fruit leaves with the rest but can no longer be
        // cut: flying, it would pass for a thrown fruit and score.
        if (fruit.inFlight == 0)
            fruit.SetCollidable(false);
        fruit.inFlight = 1;
    });
}

namespace
{

void VersusFruitCheck()
{
    Fruit::UpdateVersusPenalty();
}

} // namespace

void InstallFruit()
{
    // The registration ties kObjectFruit to this class; the walks above cast objects of that kind
    // to Fruit on the strength of it. The drawing hooks are set separately by InstallFruitDrawing.
    RegisterGameObjectKind<Fruit>(kObjectFruit);
    GameHooks& hooks = GetGameHooks();
    hooks.clearFruit = ClearFruit;
    hooks.shrinkForStartTransition = ShrinkFruit;
    hooks.versusFruitCheck = VersusFruitCheck;
}
