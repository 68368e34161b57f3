// The belt's work on the game objects each frame: following the belt
// component, carrying and jiggling what sits on the belt, removing what
// passed the far edge, throwing what the toy or a held finger reaches, and
// spawning onto the belt. Nothing here allocates except a spawned object.
#include "Game/Toy/ConveyorBeltMode.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Blades/GameTouchInput.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Toy/ComponentConveyorBelt.h"
#include "Game/Toy/KobbletonToy.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using Pelvane::Vector3;

namespace
{

constexpr double kTwoPi = 6.283185307179586;
// A thickness of 200 gives a half width of 30, so a belt of radius 250 holds objects between 220
// and 280 from its centre.
constexpr float kHalfWidthPerThickness = 0.15f;
// Applied once per frame and not scaled by dt: ten frames leave about 43 percent of a velocity.
constexpr float kDamping = 0.92f;
constexpr float kJiggleBands = 24.0f;
constexpr float kJiggleChance = 0.7f;
constexpr float kJiggleSpeed = 0.35f;
constexpr float kJiggleSpin = 1.2f;
constexpr float kRemoveMargin = 60.0f;
constexpr float kSpawnBeyondEdge = 40.0f;
constexpr float kSpawnScale = 0.975f;
constexpr float kSpawnDelay = 0.001f;
constexpr float kSpawnSpinPerSpeed = 6.0f;
constexpr float kDragonStep = 0.016f;

// A fraction in [0, 1) from the game's generator.
float Fraction()
{
    const uint32_t h = Pelvane::RandomGenerator::Global().Next();
    // The largest h yields 524286 before the division, which keeps the result below 1.
    return static_cast<float>(static_cast<double>((static_cast<uint64_t>(h) * 0x7FFFFu) >> 32) / 524287.0);
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// The cast truncates towards zero, so band 0 is twice as tall as the others. At a height of 320 a
// band is about 13.3 units: y = 20 is in band 1, y = -20 in band -1, and both 10 and -10 in band
// 0. The height must not be 0; CarryObject ensures that by testing IsWithinScreenHeight first.
int32_t Band(float y, float height)
{
    return static_cast<int32_t>(y / height * kJiggleBands);
}

// The name goes into trace lines, so a fruit without info or with an empty name still gets a word
// there.
const char* ObjectName(const GameObject* object, bool isFruit)
{
    if (!isFruit)
        return "bomb";
    const FruitInfo* info = static_cast<const Fruit*>(object)->GetInfo();
    return info != nullptr && !info->name.IsEmpty() ? info->name.CStr() : "fruit";
}

// Integers print bare, the rest with one decimal.
void FormatCoordinate(char* out, size_t size, float value)
{
    // Rounding comes before the integer test, so 12.04 prints as 12 and not as 12.0, while 12.06
    // prints as 12.1.
    const float tenths = std::round(value * 10.0f) / 10.0f;
    if (tenths == std::trunc(tenths))
        std::snprintf(out, size, "%d", static_cast<int>(tenths));
    else
        std::snprintf(out, size, "%.1f", static_cast<double>(tenths));
}

void TraceSpawn(const GameObject* object, bool isFruit)
{
    char x[24];
    char y[24];
    FormatCoordinate(x, sizeof(x), object->position.x);
    FormatCoordinate(y, sizeof(y), object->position.y);
    char line[160];
    std::snprintf(line, sizeof(line), "belt-spawn %s %s %s %s", isFruit ? "fruit" : "bomb", ObjectName(object, isFruit), x,
                  y);
    TraceSessionLine(line);
}

void PlayThrowSound()
{
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play("Pause", 1.0f, 1.0f);
}

} // namespace

// Works on squared lengths and takes the root only when it has to scale. b must not exceed a. With
// a = 250 and b = 30, (0, 300, 0) becomes (0, 280, 0), (0, 100, 0) becomes (0, 220, 0), and (0,
// 260, 0) is returned as it is.
Vector3 ClampVectorLength(const Vector3& v, float a, float b)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    const float outer = a + b;
    const float inner = a - b;
    float length = 0.0f;
    if (squared > outer * outer)
        length = outer;
    else if (squared < inner * inner)
        length = inner;
    else
        return v;
    // Nothing to scale at the very centre: it has no direction.
    if (squared <= 0.0f)
        return v;
    const float k = length / std::sqrt(squared);
    return Vector3{v.x * k, v.y * k, v.z * k};
}

// A positive angle turns x towards y: a quarter turn takes (1, 0) to (0, 1).
Vector3 RotateVectorZ(const Vector3& v, float angle)
{
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    return Vector3{static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c), v.z};
}

// Without a belt component the last geometry stays in force and move is zero, so objects keep
// circling where the belt was, or where SetBeltGeometry put it.
void ConveyorBeltMode::UpdateBelt(float dt)
{
    Vector3 move{0.0f, 0.0f, 0.0f};
    if (ComponentConveyorBelt* component = GetBelt())
    {
        const Vector3 p = component->GetAbsolutePosition();
        const Vector3 o = component->GetOrigin();
        const Vector3 s = component->GetScaleVector();
        const float viewportWidth = GetViewportWidth();
        const float viewportHeight = GetViewportHeight();
        // An empty viewport places nothing: the belt stays where it was.
        if (viewportWidth > 0.0f && viewportHeight > 0.0f)
        {
            const float width = GetVirtualScreenWidth();
            const float height = GetVirtualScreenHeight();
            const float pivotX = p.x + o.x * s.x;
            const float pivotY = p.y + o.y * s.y;
            // Goes from viewport units to virtual screen units with the origin in the middle. In a
            // viewport 960 wide and a virtual width of 480, a pivot at x = 480 maps to 0 and one
            // at 960 maps to 240.
            const Vector3 centre{pivotX / viewportWidth * width - 0.5f * width,
                                 pivotY / viewportHeight * height - 0.5f * height, p.z + o.z * s.z};
            // Taken before beltCentre is overwritten; it is how far the belt itself shifted, and
            // the objects are shifted by the same amount.
            move = Vector3{centre.x - beltCentre.x, centre.y - beltCentre.y, centre.z - beltCentre.z};
            beltCentre = centre;
        }
        beltRadius = component->GetBeltRadius();
        beltHalfWidth = kHalfWidthPerThickness * component->GetBeltThickness();
    }
    // Converts turns a second to radians for this frame: 0.5 turns a second over 0.02 seconds is
    // 0.01 turn, about 0.063 radians.
    const float turn = static_cast<float>(static_cast<double>(conveyorSpeed.Get()) * dt * kTwoPi);

    ObjectManager& objects = ObjectManager::GetInstance();
    for (uint32_t type = 0; type < 2; ++type)
    {
        ObjectManager::Cursor cursor;
        for (GameObject* object = objects.GetFirstObject(type, cursor); object != nullptr;
             object = objects.GetNextObject(type, cursor))
        {
            // CarryObject may remove the object or throw it off the belt, so membership is tested
            // again each frame rather than stored.
            if (IsOnBelt(object))
                CarryObject(object, type == 0, move, turn);
        }
    }
}

void ConveyorBeltMode::CarryObject(GameObject* object, bool isFruit, const Vector3& move, float turn)
{
    // Kept from before the move, to notice below when the object enters another band.
    const float y0 = object->position.y;
    // Adding move and subtracting the new centre gives the offset from the old centre, so an
    // object keeps its place on a belt that slides across the screen.
    const Vector3 offset{object->position.x + move.x - beltCentre.x, object->position.y + move.y - beltCentre.y,
                         object->position.z + move.z - beltCentre.z};
    // Pulls an object that drifted off the ring back to its nearer edge before turning it.
    const Vector3 clamped = ClampVectorLength(offset, beltRadius, beltHalfWidth);
    const Vector3 turned = RotateVectorZ(clamped, turn);
    object->position = Vector3{turned.x + beltCentre.x, turned.y + beltCentre.y, turned.z + beltCentre.z};

    Fruit* fruit = isFruit ? static_cast<Fruit*>(object) : nullptr;
    object->velocity = Vector3{object->velocity.x * kDamping, object->velocity.y * kDamping, object->velocity.z * kDamping};
    if (fruit != nullptr)
    {
        for (Vector3& spin : fruit->spin)
            spin = Vector3{spin.x * kDamping, spin.y * kDamping, spin.z * kDamping};
    }

    const bool onScreen = IsWithinScreenHeight(object);
    const bool running = phase == ConveyorBeltPhaseRunning;
    if (running && onScreen)
    {
        const float height = GetVirtualScreenHeight();
        // Crossing a band border triggers the jiggle, so its frequency follows the belt's speed
        // and not the frame rate. About seven crossings in ten give a push in a random direction;
        // the damping above then lets it die away.
        if (Band(y0, height) != Band(object->position.y, height) && Fraction() < kJiggleChance)
        {
            const double a = static_cast<double>(Fraction()) * kTwoPi;
            object->velocity = Vector3{static_cast<float>(kJiggleSpeed * std::cos(a)),
                                       static_cast<float>(kJiggleSpeed * std::sin(a)), 0.0f};
            if (fruit != nullptr)
            {
                const float f1 = Fraction();
                const float f2 = Fraction();
                const float f3 = Fraction();
                // Maps each fraction from [0, 1) to [-1.2, 1.2): 0.75 gives 1.8 - 1.2 = 0.6.
                const Vector3 spin{f1 * 2.0f * kJiggleSpin - kJiggleSpin, f2 * 2.0f * kJiggleSpin - kJiggleSpin,
                                   f3 * 2.0f * kJiggleSpin - kJiggleSpin};
                fruit->spin[0] = spin;
                fruit->spin[1] = spin;
            }
        }
    }
    else
    {
        // Off screen, or outside the running phase, the object moves with the belt alone.
        object->velocity = Vector3{0.0f, 0.0f, 0.0f};
    }

    // The far edge is opposite the spawn edge: belt side 2 enters at negative y and leaves at
    // positive y, side 1 the reverse. At a screen height of 320, side 2 objects go once y exceeds
    // 160 + 60 = 220. This test runs in all phases, so the belt also empties after a game over.
    const float far = beltSide == 1 ? -1.0f : 1.0f;
    if (object->position.y * far > GetVirtualScreenHeight() * 0.5f + kRemoveMargin)
    {
        char line[96];
        // The line is built before the removal because it reads the object; after the removal the
        // function returns without using the object again.
        std::snprintf(line, sizeof(line), "belt-remove %s %s", isFruit ? "fruit" : "bomb", ObjectName(object, isFruit));
        TraceSessionLine(line);
        if (fruit != nullptr)
            fruit->Remove(false);
        else
            static_cast<Bomb*>(object)->Defuse();
        return;
    }

    float angle = 0.0f;
    // Objects can be thrown only while a turn is running and they are on screen. The offset passed
    // is the one before this frame's turn.
    if (!running || !onScreen || !FindThrow(object, clamped, angle))
        return;

    char line[96];
    std::snprintf(line, sizeof(line), "belt-throw %s %s %.2f", isFruit ? "fruit" : "bomb", ObjectName(object, isFruit),
                  static_cast<double>(angle));
    TraceSessionLine(line);
    if (fruit != nullptr)
        ThrowFruit(fruit, angle);
    else
        ThrowBomb(static_cast<Bomb*>(object), angle);
    if (ParticleEffectInstance* effect = ParticleManager::GetInstance().SpawnEffect(
            Hash(beltSide == 1 ? "red_bomb_deploy" : "blue_bomb_deploy"), nullptr, true))
    {
        effect->position[0] = object->position.x;
        effect->position[1] = object->position.y;
        effect->position[2] = object->position.z;
    }
    PlayThrowSound();
}

// Sets angle only when it returns true. With a finger unlock the toy's pose is not consulted at
// all.
bool ConveyorBeltMode::FindThrow(const GameObject* object, const Vector3& offset, float& angle) const
{
    const Vector3& p = object->position;
    if (IsKobbletonFingerUnlock())
    {
        const TouchTracker& touches = GetTouchTracker();
        for (uint32_t i = 0; i < TouchTracker::kTouchCount; ++i)
        {
            // Both bits are required, so a touch that has just begun does not throw yet.
            if (touches.state[i] != (TouchTracker::kDownNow | TouchTracker::kDownBefore))
                continue;
            const float dx = p.x - touches.position[i].x;
            const float dy = p.y - touches.position[i].y;
            if (dx * dx + dy * dy < kReachSquared)
            {
                // This is the direction of the offset with y mirrored. An offset of (150, 200)
                // gives about -0.927 radians, which points along (0.6, -0.8).
                angle = static_cast<float>(std::atan2(static_cast<double>(offset.x), static_cast<double>(offset.y)) -
                                           kTwoPi / 4.0);
                return true;
            }
        }
        return false;
    }
    Vector3 toy{0.0f, 0.0f, 0.0f};
    float toyAngle = 0.0f;
    if (!GetKobbletonToyPose(&toy, &toyAngle))
        return false;
    const float dx = toy.x - p.x;
    const float dy = toy.y - p.y;
    // The limit itself is out of reach: 30 across and 40 up gives exactly 2500 and no throw.
    if (dx * dx + dy * dy >= kReachSquared)
        return false;
    angle = toyAngle;
    return true;
}

// Nothing lists the belt's objects; membership follows from their state. The spawn functions set
// that state up and the throw functions break it, so the conditions here and the fields written
// there must change together.
bool ConveyorBeltMode::IsOnBelt(const GameObject* object) const
{
    if (object->type == 1)
    {
        const Bomb* bomb = static_cast<const Bomb*>(object);
        // Comparing with exactly zero works because SpawnBomb assigns 0.0f. Bombs have no side
        // test, unlike fruit.
        return bomb->disarmed != 0 && bomb->deflected == 0 && bomb->acceleration.x == 0.0f &&
               bomb->acceleration.y == 0.0f && bomb->acceleration.z == 0.0f;
    }
    if (object->type == 0)
    {
        const Fruit* fruit = static_cast<const Fruit*>(object);
        return fruit->owner == beltSide && fruit->sliced == 0 && fruit->splitTimer <= -1.0f;
    }
    return false;
}

// Coordinates have their origin mid-screen. The bounds are strict, so a screen height of 0
// contains nothing.
bool ConveyorBeltMode::IsWithinScreenHeight(const GameObject* object) const
{
    const float half = GetVirtualScreenHeight() * 0.5f;
    return -half < object->position.y && object->position.y < half;
}

void ConveyorBeltMode::ThrowFruit(Fruit* fruit, float angle)
{
    const ConveyorBeltProperties& record = GetCurrentProperties();
    const float k = beltSide == 1 ? -1.0f : 1.0f;
    fruit->gravity = Vector3{-(record.throwGravity * k), 0.0f, 0.0f};
    // The change of owner is what takes the fruit off the belt; from the next frame on CarryObject
    // leaves it alone.
    fruit->SetOwner(game_work.toyVersusState);
    float vx = static_cast<float>(record.throwVelocity * std::cos(static_cast<double>(angle)));
    const float vy = static_cast<float>(record.throwVelocity * std::sin(static_cast<double>(angle)));
    // With a positive throwGravity the pull is towards -k, and a velocity against it is dropped.
    // For belt side 2, a throw velocity of 10 at 0.927 radians would be (6, 8) and becomes (0, 8),
    // so an object cannot be thrown back across the belt.
    if (vx * k > 0.0f)
        vx = 0.0f;
    fruit->velocity = Vector3{vx, vy, 0.0f};
    fruit->AttachParticleEffect(Hash(beltSide == 2 ? "blue_trail" : "red_trail"));
}

void ConveyorBeltMode::ThrowBomb(Bomb* bomb, float angle)
{
    const ConveyorBeltProperties& record = GetCurrentProperties();
    const float k = beltSide == 1 ? -1.0f : 1.0f;
    bomb->acceleration = Vector3{-(record.throwGravity * k), 0.0f, 0.0f};
    float vx = static_cast<float>(record.throwVelocity * std::cos(static_cast<double>(angle)));
    const float vy = static_cast<float>(record.throwVelocity * std::sin(static_cast<double>(angle)));
    if (vx * k > 0.0f)
        vx = 0.0f;
    bomb->velocity = Vector3{vx, vy, 0.0f};
    // Arms the bomb, which also ends its time on the belt as IsOnBelt requires a disarmed one.
    bomb->disarmed = 0;
}

// Finds where the ring crosses a horizontal line just beyond the screen edge, by Pythagoras. With
// a height of 320, h is 160 + 40 = 200; a radius of 250 leaves 62500 - 40000 = 22500, whose root
// is 150. Belt side 2 then spawns at 150 right of the centre and 200 below it in y, side 1 at the
// mirrored point.
Vector3 ConveyorBeltMode::SpawnPoint()
{
    const float h = GetVirtualScreenHeight() * 0.5f + kSpawnBeyondEdge;
    const float k = beltSide == 1 ? -1.0f : 1.0f;
    float under = beltRadius * beltRadius - h * h;
    if (under < 0.0f)
    {
        // The ring does not reach the spawn line: spawn on the line itself,
        // above or below the centre.
        if (!radiusWarned)
        {
            PELVANE_LOG_WARNING("Conveyor belt radius %.1f does not reach %.1f beyond its centre; spawning on the line",
                                static_cast<double>(beltRadius), static_cast<double>(h));
            radiusWarned = true;
        }
        under = 0.0f;
    }
    return Vector3{beltCentre.x + k * std::sqrt(under), beltCentre.y - k * h, beltCentre.z};
}

void ConveyorBeltMode::SpawnOnBelt()
{
    const ConveyorBeltProperties& record = GetCurrentProperties();
    // One draw decides among nothing, bomb and fruit. With both chances at 0.1, f below 0.1 leaves
    // the point empty, from 0.1 up to 0.2 it brings a bomb, and above that a fruit.
    const float f = Fraction();
    if (f < record.skipChance)
        return;
    const Vector3 point = SpawnPoint();
    if (!spawnScaleKept)
    {
        // Worked out at the first spawn and then kept, so a later change of screen size does not
        // alter it. A screen of 480 by 320 gives 0.975 * 240 / 320, about 0.73.
        const float size = kSpawnScale * (GetVirtualScreenWidth() * 0.5f) / GetVirtualScreenHeight();
        spawnScale = Vector3{size, size, size};
        spawnScaleKept = true;
    }
    if (f < record.skipChance + record.bombChance)
        SpawnBomb(point);
    else
        SpawnFruit(point);
}

void ConveyorBeltMode::SpawnBomb(const Vector3& point)
{
    GameObject* object = ObjectManager::GetInstance().CreateObject(1);
    if (object == nullptr)
        return;
    Bomb* bomb = static_cast<Bomb*>(object);
    bomb->position = point;
    bomb->velocity = Vector3{0.0f, 0.0f, 0.0f};
    bomb->Init(0, 0, &spawnScale);
    // Zero acceleration and the disarmed flag below put the bomb on the belt. Both are written
    // after Init, so they hold whatever Init left there.
    bomb->acceleration = Vector3{0.0f, 0.0f, 0.0f};
    bomb->SetLaunchDelay(kSpawnDelay);
    // Gives 3 while side 1 plays and 4 while side 2 plays.
    bomb->kind = game_work.toyVersusState + 2;
    bomb->disarmed = 1;
    bomb->spinSpeed[0] = 1;
    bomb->spinSpeed[1] = 1;
    TraceSpawn(bomb, false);
}

void ConveyorBeltMode::SpawnFruit(const Vector3& point)
{
    int32_t type = -1;
    bool dragon = false;
    // The score must exceed the bound, so with 50 the first candidate comes at 51. dragonCountdown
    // starts at 0, which makes that first fruit a dragon at once.
    if (GetGameAppServices().GetScore(game_work.toyVersusState) > scoreBeforeDragonFruit)
    {
        if (dragonCountdown <= 0)
        {
            // Bounds the wrong way round draw nothing: the countdown is the
            // lower bound.
            const int32_t span = maxFruitBeforeNextDragonFruit - minFruitBeforeNextDragonFruit;
            // The countdown is the number of other fruit before the next dragon; bombs and empty
            // points do not lower it. It restarts even when the lookup below finds no dragon, in
            // which case an ordinary fruit is spawned.
            dragonCountdown = minFruitBeforeNextDragonFruit;
            if (span > 0)
                dragonCountdown += static_cast<int32_t>(Pelvane::RandomGenerator::Global().Below(static_cast<uint32_t>(span)));
            type = Fruit::FindInfoIndex("dragon", 0);
            dragon = type >= 0;
        }
        else
        {
            --dragonCountdown;
        }
    }

    GameObject* object = ObjectManager::GetInstance().CreateObject(0);
    if (object == nullptr)
        return;
    Fruit* fruit = static_cast<Fruit*>(object);
    fruit->position = point;
    fruit->velocity = Vector3{0.0f, 0.0f, 0.0f};
    fruit->Init(0, type, &spawnScale);
    fruit->gravity = Vector3{0.0f, 0.0f, 0.0f};
    fruit->SetLaunchDelay(kSpawnDelay);
    // Belonging to beltSide is what makes IsOnBelt accept the fruit, until ThrowFruit changes the
    // owner.
    fruit->SetOwner(beltSide);
    if (dragon)
    {
        // The step of 0.016 is longer than the launch delay of 0.001 set above. It runs before the
        // spin is assigned, so it cannot disturb that.
        fruit->Update(kDragonStep);
        fruit->AttachParticleEffect(Hash("super_pomegranate_trail"));
    }
    // The starting spin follows the belt: at 0.5 turns a second it is 3. CarryObject damps it from
    // then on.
    const Vector3 spin{0.0f, 0.0f, kSpawnSpinPerSpeed * conveyorSpeed.Get()};
    fruit->spin[0] = spin;
    fruit->spin[1] = spin;
    TraceSpawn(fruit, true);
}
