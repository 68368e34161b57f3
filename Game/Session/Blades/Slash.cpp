// The blade object. Sections, in the order of a blade's life:
//   1. Shared state and the later parts' hooks
//   2. Start and end (Init, ReleaseCollider)
//   3. Input and samples (touch handlers, AddSample, the particle effect)
//   4. The update (Update and its steps)
//   5. Cutting (HitTest, CutObject, the combo)
//   6. Swipe sounds, juice splats
//   7. Shared update, drawing, the style refresh, installation
#include "Game/Session/Blades/Slash.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Platform/Input/InputEvent.h"
#include "Render/Collision/CollisionSegment.h"
#include "Render/Collision/CollisionShape.h"
#include "Render/Collision/CollisionSphere.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using Pelvane::Vector3;

namespace
{

// The fixed touch scale of the swipe speeds.
constexpr float kTouchScale = BladeTrail::kTouchScale;
// In arcade mode the combo clock runs at about two thirds speed, which gives the player half as
// much time again between two fruit.
constexpr float kArcadeComboRate = 0.666f;
// The power time multiplier slows the combo clock only when it is below this value; from 0.9 up it
// is ignored.
constexpr float kPowerTimeLimit = 0.9f;
constexpr int32_t kToyVersusMode = 7;
constexpr int32_t kSwipeSounds = 6;

uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// One step of the game generator as a fraction of 524287.
float RandomFraction()
{
    // Kept in 64 bits so that the product cannot overflow before the shift. For a 32-bit step the
    // result stays below 1: a step of 2^31 gives 262143 / 524287, just under one half.
    const uint64_t high = Pelvane::RandomGenerator::Global().Next();
    return static_cast<float>((high * 524287u) >> 32) / 524287.0f;
}

// Scales a 32-bit step into 0 to n - 1 by taking the high half of the product, without a division:
// a step of 2^31 with n = 6 gives 3.
uint32_t RandomBelow(uint32_t n)
{
    const uint64_t high = Pelvane::RandomGenerator::Global().Next();
    return static_cast<uint32_t>((high * n) >> 32);
}

// The camera's screen projection of a point, shake included.
Vector3 Project(const Vector3& p)
{
    Vector3 in = p;
    // Starts as the input, so without a camera the point comes back unchanged.
    Vector3 out = p;
    if (game_work.camera != nullptr)
        game_work.camera->TransformPoint(&out, &in, 1, false);
    return out;
}

float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void PlayGameSound(const char* name, float volume)
{
    TraceSession(name, 0);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, 1.0f, volume);
}

// The default hooks do nothing, so the combo code can call its hooks without testing for null.
// With a constant code of 0, KeepBestCombo keeps the first combo it stored at a given length.
int32_t NoComboCode(const int32_t*, int32_t)
{
    return 0;
}

void NoComboBonus(int32_t)
{
}

// The achievements see every closed combo of three or more.
void CheckComboAchievements(int32_t count, const int32_t* types)
{
    AchievementManager::GetInstance().CheckCombo(count, types);
}

SlashHooks g_hooks{NoComboCode, NoComboBonus, CheckComboAchievements};

// The cast relies on InstallSlash having registered Slash for this object kind. Before the object
// manager is set up there is nothing to walk.
template <typename Visit>
void ForEachBlade(Visit visit)
{
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectSlash, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectSlash, cursor))
        visit(*static_cast<Slash*>(obj));
}

// The sample goes ahead: the effect follows the blade without pushing.
void FollowBlade(ParticleEffectInstance* effect, const Vector3& position, float timeScale)
{
    if (effect == nullptr)
        return;
    const Vector3 p = Project(position);
    effect->noPush = 1;
    effect->timeScale = timeScale;
    effect->position[0] = p.x;
    effect->position[1] = p.y;
    effect->position[2] = p.z;
}

bool IsPooled(const GameObject& obj)
{
    return (obj.flags & (GameObject::kFlagInactive | GameObject::kFlagRemove)) != 0;
}

} // namespace

// --- 1. Shared state and the later parts' hooks

SlashHooks& GetSlashHooks()
{
    return g_hooks;
}

void ResetSlashHooks()
{
    g_hooks = SlashHooks{NoComboCode, NoComboBonus, CheckComboAchievements};
}

Slash::Shared& Slash::GetShared()
{
    static Shared shared;
    return shared;
}

// Sampling stays off until the first PostUpdate turns it on. A bestComboCode of -1 means that the
// saved best combo has not been evaluated yet; KeepBestCombo then does so when it needs the code.
void Slash::ResetShared()
{
    Shared& shared = GetShared();
    shared.slicingBlocked = 0;
    shared.blockFrames = 0;
    shared.swipeLoudness = 0.0f;
    shared.samplingEnabled = 0;
    shared.comboEnded = ComboEvent();
    shared.bestComboCode = -1;
}

// --- 2. Start and end

Slash::Slash()
{
    // Minus one marks an empty slot, because 0 is a valid fruit type.
    std::fill(std::begin(comboTypes), std::end(comboTypes), -1);
}

Slash::~Slash()
{
    Slash::ReleaseCollider();
}

void Slash::Init(uint32_t, int32_t, const Vector3*)
{
    // Deleting first lets a blade be initialised again without leaking its segment.
    delete collider;
    collider = new Pelvane::CollisionSegment();
    flags |= 0x02;
    // The trail starts empty, white, without glow, idle and without a hit
    // segment.
    trail.Init(BladeTrail::kCapacity);
    trail.meanDirection = Vector3{};
    // Minus one means no splats are due: ThrowSplats runs down to and including 0, so a first
    // cut's +2 gives 1 and throws exactly two.
    pendingSplats = -1;
    // A clock at or above kNoComboTime means that no combo is running; JoinCombo starts it by
    // setting 0.
    comboClock = kNoComboTime;
    cutDirection = Vector3{};
    swipeCooldown = 0.0f;
    ClearCombo();
}

void Slash::ReleaseCollider()
{
    trail.Release();
    if (effect != nullptr)
        ParticleManager::GetInstance().KillEffect(effect);
    effect = nullptr;
    // The popup is not the blade's to free, so the pointer is just dropped.
    comboPopup = nullptr;
    GameObject::ReleaseCollider();
}

// --- 3. Input and samples

bool Slash::OnTouchX(const Pelvane::InputEvent& event)
{
    if (game_work.explosionTimer > 0.0f)
        return false;
    position.x = (event.body.axis.value - 0.5f) * GetVirtualScreenWidth();
    return true;
}

bool Slash::OnTouchY(const Pelvane::InputEvent& event)
{
    if (game_work.explosionTimer > 0.0f)
        return false;
    position.y = -(event.body.axis.value - 0.5f) * GetVirtualScreenHeight();
    return true;
}

bool Slash::OnTouchButton(const Pelvane::InputEvent&)
{
    // In the toy versus game each blade keeps to its own half.
    if (game_work.gameMode == kToyVersusMode && game_work.gameOver == 0)
    {
        // In state 2 a blade left of the centre takes no sample, in state 1 one to the right of
        // it; x = 0 passes in both. The event still counts as consumed.
        if ((game_work.toyVersusState == 2 && position.x < 0.0f) ||
            (game_work.toyVersusState == 1 && position.x > 0.0f))
            return true;
    }
    // Only an idle blade starts a new trail, since touchState stays non-zero during a stroke. A
    // bomb-struck trail is left as it is, because the reset would clear the mark that keeps it
    // red.
    if (trail.touchState == 0 && trail.bombStruck == 0)
    {
        ResetTrail();
        if (BladeStyle::Get().colourMode == BladeStyle::kColourPerSlash)
            trail.NextStyleColour();
    }
    AddSample();
    return true;
}

// Replays the frame's positions through OnTouchButton by moving the blade to each in turn. With
// the finger down the newest one is the current position and is sampled by the last call, so three
// points give two loop passes and one more sample. On a release the loop takes all three. With
// down and no points, earlier is -1 and a resting finger still gives its one sample.
bool Slash::OnTouchPath(const Vector3* points, int32_t count, const Pelvane::InputEvent& event, bool down)
{
    // While an explosion holds the game the blade stays where it was.
    if (game_work.explosionTimer > 0.0f)
        return down && OnTouchButton(event);
    const Vector3 now = position;
    const int32_t earlier = down ? count - 1 : count;
    for (int32_t k = 0; k < earlier; ++k)
    {
        // A release may only lengthen a stroke that is running. On an idle blade OnTouchButton
        // would reset the trail and start a new stroke from a finger that has already gone.
        if (!down && trail.touchState == 0)
            break;
        position.x = points[k].x;
        position.y = points[k].y;
        OnTouchButton(event);
    }
    // The loop moved the blade, so it is put back where the axis handlers left it before the final
    // sample.
    position = now;
    return !down || OnTouchButton(event);
}

// Makes, moves or ends the blade's particle effect. A high critical chance comes before the style,
// so the stars appear even when the style has its particles off. An effect that already runs is
// kept in that case and only moved.
void Slash::StepEffect()
{
    ParticleManager& particles = ParticleManager::GetInstance();
    const BladeStyle::Values& style = BladeStyle::Get();
    if (GetWaveService().CriticalChanceExceedsHalf())
    {
        if (effect == nullptr)
        {
            effect = particles.SpawnEffect(Hash("crit_hit_stars"), &effect, true);
            if (effect != nullptr)
                effect->runsWhilePaused = 1;
        }
        if (effect != nullptr)
        {
            const Vector3 p = Project(position);
            effect->position[0] = p.x;
            effect->position[1] = p.y;
            effect->position[2] = p.z;
        }
    }
    else if (style.particleMode == BladeStyle::kParticlesOff)
    {
        if (effect != nullptr)
            particles.KillEffect(effect);
        effect = nullptr;
    }
    else if (effect == nullptr)
    {
        // The new effect gets no position here; FollowBlade gives it one after the sample has been
        // added.
        effect = particles.SpawnEffect(style.particleEffect, &effect, true);
        if (effect != nullptr)
            effect->runsWhilePaused = 1;
    }
}

// The effect step comes first so that a new effect is there for the trail to turn against the
// stroke. It also runs when the sample itself is refused, during an explosion or before the first
// PostUpdate.
void Slash::AddSample()
{
    StepEffect();
    if (game_work.explosionTimer > 0.0f || GetShared().samplingEnabled == 0)
        return;
    trail.AddSample(position, false, effect);
    FollowBlade(effect, position, 1.0f);
    AfterTrailPoints();
}

// The turn is asked for first in the condition so that its mark is cleared even when no combo
// runs; otherwise it would close a later one. Setting the clock to the close time does not close
// the combo at once: UpdateComboClock does that at its next step.
void Slash::AfterTrailPoints()
{
    // A sharp turn closes the running combo.
    if (trail.TakeSharpTurn() && comboClock < kNoComboTime)
        comboClock = kComboCloseTime;
}

// --- 4. The update

void Slash::Update(float dt)
{
    // The dt passed in only tells whether time stands still; the length of the step comes from the
    // game's own frame time.
    const float frameTime = dt == 0.0f ? 0.0f : game_work.frameTime;
    float comboDt = frameTime;
    if (IsArcadeMode())
    {
        // With a frame time of 0.05 and a multiplier of 0.5 the combo clock advances by 0.05 *
        // 0.666 * 0.5, about 0.0167.
        comboDt = kArcadeComboRate * frameTime;
        const float multiplier = GetWaveService().GetPowerTimeMultiplier();
        if (multiplier < kPowerTimeLimit)
            comboDt *= multiplier;
    }

    // 1. Glide and trail.
    if (trail.UpdateSlowStop(position))
    {
        const float timeFactor = GetWaveService().GetTimeScale();
        // The inverse of the wave's time scale makes up for slow motion: a factor of 0.5 gives the
        // effect a scale of 2. When paused, or with a factor of 0, it stays 1, which also avoids
        // the division by zero.
        const float timeScale = game_work.paused == 0 && timeFactor > 0.0f ? 1.0f / timeFactor : 1.0f;
        StepEffect();
        if (game_work.explosionTimer <= 0.0f && GetShared().samplingEnabled != 0)
        {
            trail.AddSample(position, true, effect);
            FollowBlade(effect, position, timeScale);
            AfterTrailPoints();
        }
    }
    // Must come before the hit tests, since it writes the segment and hit steps that they read.
    trail.UpdateTrail(game_work.updateTime, static_cast<Pelvane::CollisionSegment*>(collider));
    rotation = trail.rotation;

    // 2. Swipe loudness.
    Shared& shared = GetShared();
    if (trail.touchState != 0)
    {
        // Loudness goes from 0.5 for a resting finger to 1 at a step of 15 units: 7.5 units give
        // 0.75. The maximum is kept over the blades until UpdateShared passes it on and clears it.
        const float v = Length(trail.direction) / 15.0f;
        const float loudness = v > 1.0f ? 1.0f : 0.5f + 0.5f * v;
        shared.swipeLoudness = std::max(shared.swipeLoudness, loudness);
    }

    // 3. A trail flash asked for by a cut.
    if (flashPending != 0)
    {
        // The flash waits until more than 0.05 has passed, so that the trail can move on past the
        // cut: at 0.02 a frame it starts on the third update. Further cuts during the wait share
        // this flash and do not restart the clock.
        flashClock += frameTime;
        if (flashClock > 0.05f)
        {
            trail.StartFlash();
            flashPending = 0;
            flashClock = 0.0f;
        }
    }
    else
    {
        flashClock = 0.0f;
    }

    // 4. Hit tests.
    if (trail.vertexCount < 4)
        trail.trailFade = 0.0f;
    else if (game_work.explosionTimer <= 0.0f)
        HitObjects(dt);

    // 5. Glow toward the critical colour.
    const bool critical = GetWaveService().CriticalChanceExceedsHalf();
    if (trail.touchState != 0 && effect != nullptr && critical)
    {
        // At 2 per unit of time the glow takes half a unit from 0 to 1, and the same to fade
        // again.
        trail.glow = std::min(1.0f, trail.glow + 2.0f * frameTime);
    }
    else
    {
        // The stroke has ended, so its effect ends too; StepEffect makes a new one for the next
        // stroke.
        if (trail.touchState == 0 && effect != nullptr)
        {
            ParticleManager::GetInstance().KillEffect(effect);
            effect = nullptr;
        }
        trail.glow = std::max(0.0f, trail.glow - 2.0f * frameTime);
    }

    // 6, 7. Colours.
    trail.criticalColour = Fruit::GetColour(Fruit::GetInfoCount());
    // Runs after the glow and the critical colour are set, because the trail colour is blended
    // from both.
    trail.FollowStyleColour();

    // 8 to 11.
    UpdateComboClock(comboDt);
    UpdateSwipeSound(frameTime);
    // The clock stops falling once it has passed -1, so an idle blade does not run it down without
    // end. A cut sets it back to 0.
    if (splatClock > -1.0f)
        splatClock -= frameTime;
    // Comes after the hit tests, so the first splat of a cut is thrown in the same update.
    ThrowSplats(frameTime);
}

void Slash::PostUpdate(float)
{
    GetShared().samplingEnabled = 1;
}

void Slash::HitObjects(float dt)
{
    // Every step the finger took since the last update, in order, so that
    // the fruit along a fast stroke are cut where it passed them; the newest
    // step stays the collider's.
    auto* segment = static_cast<Pelvane::CollisionSegment*>(collider);
    // Without a collider there are no steps, and the single pass at the end finds nothing because
    // HitTest refuses.
    const int32_t steps = segment != nullptr ? trail.HitStepCount() : 0;
    // Covers the steps before the newest: with three steps it tests 0 and 1, and the call after
    // the loop tests 2. A cut that blocks slicing ends the stroke's remaining steps.
    for (int32_t i = 0; i + 1 < steps && GetShared().slicingBlocked == 0; ++i)
    {
        trail.HitStep(i, *segment);
        HitObjectsOnce(dt);
    }
    // HitStep has overwritten the segment and its length, so the newest step is restored. With a
    // single step UpdateTrail's segment is still in place.
    if (steps > 1)
        trail.HitStep(steps - 1, *segment);
    HitObjectsOnce(dt);
}

void Slash::HitObjectsOnce(float dt)
{
    Shared& shared = GetShared();
    ObjectManager& objects = ObjectManager::GetInstance();
    ObjectManager::Cursor fruitCursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectFruit, fruitCursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectFruit, fruitCursor))
    {
        // Asked again before each fruit because a menu fruit cut in this very loop sets the block.
        if (shared.slicingBlocked != 0)
            return;
        CutObject(static_cast<Fruit*>(obj), dt, &trail.direction, false);
    }

    ObjectManager::Cursor bombCursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectBomb, bombCursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectBomb, bombCursor))
    {
        if (shared.slicingBlocked != 0)
            return;
        Bomb* bomb = static_cast<Bomb*>(obj);
        // The cheap state checks come first, so the geometry is tested only for bombs that are in
        // play.
        if (bomb->launchDelay > 0.0f || IsPooled(*bomb) || bomb->collidable == 0 || !HitTest(bomb))
            continue;
        // Remembered so that only the blade whose slice started the explosion is marked, not one
        // that hits while it already runs.
        const float before = game_work.explosionTimer;
        bomb->OnSlice(this, 0, 0, &trail.direction);
        // Stops the blades from cutting anything further, this pass included, until UpdateShared
        // lifts the block.
        shared.slicingBlocked = 1;
        shared.blockFrames = 0;
        // A bomb whose explosion freezes the game leaves this blade red.
        if (game_work.explosionTimer > 0.0f && before <= 0.0f && bomb->deflected == 0)
            trail.bombStruck = 1;
    }
}

// --- 5. Cutting

bool Slash::HitTest(GameObject* target)
{
    // The negated comparison refuses the -1 of a blade without a hit segment, a length of 0 and a
    // NaN alike.
    if (collider == nullptr || !(trail.hitLengthSq > 0.0f) || target == nullptr || target->collider == nullptr ||
        game_work.startTransition != 0 || game_work.paused != 0)
        return false;
    if (target->collider->GetType() != Pelvane::CollisionShape::TypeSphere ||
        collider->GetType() != Pelvane::CollisionShape::TypeSegment)
    {
        Vector3 v{};
        return collider->Collide(target->collider, &v);
    }

    // The segment (in the screen plane) passes through the sphere when its
    // nearest point to the centre lies inside it; the shapes' own test
    // reaches along the whole line, so it decides only with this bound.
    const auto* segment = static_cast<const Pelvane::CollisionSegment*>(collider);
    const auto* sphere = static_cast<const Pelvane::CollisionSphere*>(target->collider);
    const Vector3& a = segment->position;
    const Vector3& b = segment->second;
    const Vector3& c = sphere->position;
    const float r = sphere->radius;
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float lengthSq = ex * ex + ey * ey;
    // The position of the nearest point along the segment, 0 at a and 1 at b; a segment of no
    // length uses a. With a = (0, 0), b = (10, 0) and c = (12, 3), t is 1.2 and is clamped to 1.
    // The nearest point is then b, at a squared distance of 4 + 9 = 13: a radius of 4 is hit, a
    // radius of 3 is not.
    float t = lengthSq > 0.0f ? ((c.x - a.x) * ex + (c.y - a.y) * ey) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = a.x + t * ex - c.x;
    const float dy = a.y + t * ey - c.y;
    // The segment is taken to lie at z = 0, so the sphere's depth counts as distance.
    const float distanceSq = dx * dx + dy * dy + c.z * c.z;
    if (!(distanceSq < r * r))
        return false;
    Vector3 v{};
    return collider->Collide(target->collider, &v);
}

// Returns whether the fruit was cut. With forced set the hit test is skipped, but not the checks
// on the fruit's state, and the cut direction and position keep their earlier values.
bool Slash::CutObject(Fruit* fruit, float, const Vector3* step, bool forced)
{
    if (fruit == nullptr || fruit->sliced != 0 || fruit->splitTimer > -1.0f || fruit->launchDelay > 0.0f ||
        IsPooled(*fruit))
        return false;
    if (!forced && !HitTest(fruit))
        return false;
    const FruitInfo* info = fruit->GetInfo();
    const BladeStyle::Values& style = BladeStyle::Get();

    if (style.flashOnCut != 0)
        flashPending = 1;
    // Adds two splats to those still due: a first cut goes from -1 to 1, a second one in the same
    // update to 3, which makes four. A fruit without info throws splats as well.
    if (info == nullptr || info->noSplats == 0)
        pendingSplats += 2;
    splatClock = 0.0f;
    splatStep = 0.0f;
    if (!forced)
    {
        if (step != nullptr)
            cutDirection = *step;
        cutPosition = fruit->position;
    }
    cutType = fruit->typeIndex;

    // Read before the slice, so that whatever OnSlice does to the fruit cannot change how this cut
    // is treated.
    const bool menuFruit = fruit->inFlight == 0;
    // The fruit joins before OnSlice is given the blade, so the combo already counts it by then. A
    // menu fruit does not join; it closes the running combo.
    if (!menuFruit)
        JoinCombo(fruit);
    else if (comboClock < kNoComboTime)
        comboClock = kComboCloseTime;

    fruit->OnSlice(this, 0, 0, step);
    // Read after the slice. With 20 fruit types a critical cut of type 3 becomes 23, and
    // ThrowSplats knows it by being past the last type.
    if (fruit->critical != 0)
        cutType += Fruit::GetInfoCount();
    // The juice type tells both the fruit's type and a critical hit.
    TraceSession("cut", cutType);

    if (menuFruit)
    {
        // One menu choice per swipe: slicing is blocked for the blades together, so the same
        // stroke cannot cut a second menu fruit.
        GetShared().blockFrames = 0;
        GetShared().slicingBlocked = 1;
        return true;
    }
    if (style.contactEffect != 0)
    {
        ParticleEffectInstance* contact =
            ParticleManager::GetInstance().SpawnEffect(style.contactEffect, nullptr, true);
        if (contact != nullptr)
        {
            contact->position[0] = position.x;
            contact->position[1] = position.y;
            contact->position[2] = position.z;
        }
    }
    return true;
}

void Slash::JoinCombo(Fruit* fruit)
{
    // A fruit joins an empty combo or one of the same owner, and the same fruit does not count
    // twice in a row. One that does not join closes the running combo and does not start a new one
    // itself.
    const bool joins = (comboCount == 0 || comboPlayer == fruit->owner) && fruit != lastFruit;
    if (!joins)
    {
        if (comboClock < kNoComboTime)
            comboClock = kComboCloseTime;
        return;
    }
    // Kept only to compare addresses; the fruit is not reached through it.
    lastFruit = fruit;
    // Each fruit that joins restarts the time allowed until the next one.
    comboClock = 0.0f;
    // From the tenth fruit on the combo is full: a further fruit in the same
    // update takes the last slot, and the combo closes at the next clock step.
    comboTypes[std::min(comboCount, kComboSlots - 1)] = fruit->typeIndex;
    comboPlayer = fruit->owner;
    comboCount += 1;
    if (comboCount >= kComboLimit)
    {
        comboCount = kComboLimit;
        comboClock = kComboCloseTime;
    }

    // The popup appears from the third fruit on. In online versus, combos of owner 2 get none
    // here.
    if (comboCount >= 3 && IsNotCasinoMode() && !(IsOnlineVersusMode() && fruit->owner == 2))
    {
        if (comboPopup == nullptr)
        {
            // May give no slot; the pointer then stays null and the next fruit that joins tries
            // again.
            comboPopup = HudPopups::AcquireSlot();
            if (comboPopup != nullptr)
            {
                const float at[3] = {cutPosition.x, cutPosition.y, cutPosition.z};
                comboPopup->ShowCombo(at, comboCount, comboPlayer);
                // Lets the blade forget the popup when it closes, so a later fruit does not update
                // one that is gone.
                comboPopup->onClosed = HudClosedDelegate(this, &Slash::OnComboPopupClosed);
            }
        }
        else
        {
            // The popup's own position is passed back, so it stays where the third fruit put it
            // while the count grows.
            const float at[3] = {comboPopup->offset[0], comboPopup->offset[1], comboPopup->offset[2]};
            comboPopup->ShowCombo(at, comboCount, comboPlayer);
        }
    }
}

// Compared because ClearCombo drops the pointer without closing the popup: an older one may close
// while a newer combo already shows its own.
void Slash::OnComboPopupClosed(HudControlBase* control)
{
    if (control == comboPopup)
        comboPopup = nullptr;
}

void Slash::UpdateComboClock(float comboDt)
{
    if (comboClock >= kNoComboTime)
    {
        ClearCombo();
        return;
    }
    // A clock already at the close time closes the combo here even with a step of 0, so a closing
    // asked for in this update is not delayed by a freeze.
    comboClock += comboDt;
    if (comboClock >= kComboCloseTime)
        CloseCombo();
}

// The event fires for a combo of any length, after the clock is idle but before the fruit types
// are cleared, so its listeners can still read the combo.
void Slash::CloseCombo()
{
    comboClock = kNoComboTime;
    const int32_t n = comboCount;
    TraceSession("combo-closed", n);
    GetShared().comboEnded.Fire(this);
    // Slot 0 is empty when a new stroke has reset the types while the combo ran on: after two
    // fruit, a third one goes to slot 2 and slot 0 stays -1, so nothing is scored.
    if (n >= 2 && comboTypes[0] != -1)
    {
        ScoreCombo(n);
        KeepBestCombo(n);
    }
    ClearCombo();
}

void Slash::ScoreCombo(int32_t n)
{
    // Combos of two count here as well. The odds fall by the combo's length but not below 2: 10
    // becomes 7 after three fruit, and 4 becomes 2.
    game_work.criticalOdds = std::max(game_work.criticalOdds - n, 2);
    if (n < 3)
        return;
    SaveData* save = game_work.saveData;
    if (comboTypes[1] != -1)
    {
        GameAppServices& app = GetGameAppServices();
        if (IsArcadeMode())
        {
            // A combo of three counts as 1, one of six as 2.
            GetWaveService().AddComboBlitz(static_cast<float>(n) / 3.0f, comboPlayer);
            app.AddScore(n, comboPlayer, 1, 1, false);
            g_hooks.awardComboBonus(n);
        }
        else if (!(IsOnlineVersusMode() && comboPlayer == 2))
        {
            app.AddScore(n, comboPlayer, 1, 0, false);
        }
        if (save != nullptr)
        {
            char name[48];
            std::snprintf(name, sizeof name, "%s_combos", GetGameModeName(game_work.gameMode));
            save->AddValue(name, Hash(name), 1, true, true);
        }
        // The popup's position when there is one, else the last cut that was not forced.
        const Vector3 at = comboPopup != nullptr
                               ? Vector3{comboPopup->offset[0], comboPopup->offset[1], comboPopup->offset[2]}
                               : cutPosition;
        if (IsOnlineVersusMode() && comboPlayer != 2)
            GetWaveService().SendVersusCombo(GetWaveService().GetWaveNumber(), n, static_cast<int32_t>(at.x),
                                             static_cast<int32_t>(at.y));
    }

    g_hooks.checkCombo(n, comboTypes);
    const uint32_t strawberry = Hash("strawberry");
    const uint32_t superStrawberry = Hash("super_strawberry");
    // Stops at the first match, so a combo adds one to the total however many strawberries it
    // holds. Empty slots give a hash of 0 and are skipped.
    for (int32_t i = 0; i < kComboSlots; ++i)
    {
        const uint32_t typeHash = comboTypes[i] >= 0 ? Fruit::GetNameHash(comboTypes[i]) : 0;
        if (typeHash != 0 && (typeHash == strawberry || typeHash == superStrawberry))
        {
            if (save != nullptr)
                save->AddValue("strawberry_combo_total", Hash("strawberry_combo_total"), 1, true, true);
            break;
        }
    }
}

void Slash::KeepBestCombo(int32_t n)
{
    SaveData* save = game_work.saveData;
    if (save == nullptr)
        return;
    // A reference, so the assignments below update the code shared by the blades.
    int32_t& cached = GetShared().bestComboCode;
    // A longer combo replaces the saved one whatever its code; the code decides only between
    // combos of equal length.
    if (n > save->bestComboCount)
    {
        save->bestComboCount = n;
        std::copy(std::begin(comboTypes), std::end(comboTypes), save->bestComboTypes);
        cached = g_hooks.evaluateCombo(comboTypes, n);
    }
    else if (n == save->bestComboCount)
    {
        // The code of the saved combo is worked out on first need and then kept until the shared
        // state is reset.
        if (cached == -1)
            cached = g_hooks.evaluateCombo(save->bestComboTypes, n);
        const int32_t code = g_hooks.evaluateCombo(comboTypes, n);
        // Strictly greater, so on a tie the older combo stays.
        if (code > cached)
        {
            std::copy(std::begin(comboTypes), std::end(comboTypes), save->bestComboTypes);
            cached = code;
        }
    }
}

// The popup is let go without being closed, so it can finish showing the last count by itself.
void Slash::ClearCombo()
{
    std::fill(std::begin(comboTypes), std::end(comboTypes), -1);
    comboCount = 0;
    comboPlayer = 0;
    lastFruit = nullptr;
    comboPopup = nullptr;
}

// --- 6. Swipe sounds, juice splats

void Slash::UpdateSwipeSound(float frameTime)
{
    const float speed = Length(trail.direction);
    // A fresh cooldown equals kSwipeHoldTime, not less, so it does not start to fall until the
    // blade slows to a step under 10 units. One long fast stroke therefore sounds once. After that
    // first drop it runs down at any speed, and the next fast step plays again once it reaches 0.
    if ((swipeCooldown > 0.0f && swipeCooldown < kSwipeHoldTime) || speed < 20.0f * kTouchScale)
    {
        swipeCooldown -= frameTime;
    }
    else if (swipeCooldown <= 0.0f && speed > BladeStyle::Get().swipeThreshold * kTouchScale)
    {
        PlaySwipeSound();
        swipeCooldown = kSwipeHoldTime;
    }
}

void Slash::PlaySwipeSound()
{
    // A true answer takes the place of the standard swipe sounds.
    if (GetMenuServices().PlayBladeSwipeSound(1.0f, 1.0f))
        return;
    char name[24];
    // Gives a number from 1 to 6.
    std::snprintf(name, sizeof name, "Sword-swipe-%u", RandomBelow(kSwipeSounds) + 1);
    const float fade = game_work.hudControls != nullptr ? game_work.hudControls->fade : 1.0f;
    // The volume follows the HUD's fade, from 0.4 at 0 through 0.7 at 0.5 to full at 1, which is
    // also used without a HUD.
    PlayGameSound(name, 0.4f + 0.6f * fade);
}

// Throws the splats that are due, more than one when the update was long. Each pass adds at least
// 0.01 to the clock and uses up one splat, so the loop ends.
void Slash::ThrowSplats(float)
{
    const int32_t typeCount = Fruit::GetInfoCount();
    while (pendingSplats >= 0 && splatClock <= 0.0f)
    {
        const Vector3& d = trail.direction;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        // Only a step between 1 and 100 units long gives a new direction; a blade at rest or one
        // that jumps keeps the direction of the cut.
        if (d2 > 1.0f && d2 < 10000.0f)
            cutDirection = d;
        pendingSplats -= 1;

        const float x = splatStep + 0.01f + 0.05f * RandomFraction();
        // The wait is 0.03 when the first draw reaches that, else a second draw is used. After a
        // cut splatStep is 0: a fraction of 0.6 gives x = 0.04 and a wait of 0.03, while 0.2 gives
        // 0.02 and draws again.
        const float interval = x >= 0.03f ? 0.03f : splatStep + 0.01f + 0.05f * RandomFraction();
        // Added to the clock instead of replacing it, so lateness carries over: from -0.02 a wait
        // of 0.03 leaves 0.01.
        splatClock += interval;
        splatStep = interval;

        FruitSplatThrow splat;
        // A critical juice type lies past the fruit table and has no info, so its splats are not
        // silent.
        const FruitInfo* info = cutType < typeCount ? Fruit::GetInfoByIndex(cutType) : nullptr;
        splat.silent = info != nullptr && info->scoreless != 0;
        splat.streaky = true;
        splat.juiceType = cutType;
        splat.position = Project(position);
        // Each axis gets its own factor between 0.75 and 1.5, which spreads the splats in angle as
        // well as in speed.
        const float fx = 0.75f + 0.75f * RandomFraction();
        const float fy = 0.75f + 0.75f * RandomFraction();
        splat.velocity = Vector3{cutDirection.x * fx, cutDirection.y * fy, 0.0f};
        GetFruitEffects().ThrowSplat(splat);
    }
}

// --- 7. Shared update, drawing, the style refresh, installation

void Slash::UpdateShared(float dt)
{
    Shared& shared = GetShared();
    if (shared.slicingBlocked != 0)
    {
        if (shared.blockFrames >= kBlockFrames)
            shared.slicingBlocked = 0;
        else
            ++shared.blockFrames;
    }
    BladeTrail::AgeFlashes(dt);
    // The style's colour is shared, so it is advanced here and not in each blade's Update, where
    // it would run once for every blade.
    if (BladeStyle::Get().colourMode == BladeStyle::kColourLerp)
        BladeStyle::AdvanceColour(nullptr, dt);
    GetMenuServices().SetSwipeLoopVolume(shared.swipeLoudness);
    // Cleared after use, so the loop falls silent when no blade reports a stroke before the next
    // call.
    shared.swipeLoudness = 0.0f;
}

void Slash::DrawTrail()
{
    trail.Draw(position);
}

void Slash::ForgetTrail()
{
    ResetTrail();
}

void Slash::ResetTrail()
{
    // A new trail forgets the combo's fruit types too: a combo running on
    // from an earlier stroke no longer scores.
    trail.Reset();
    std::fill(std::begin(comboTypes), std::end(comboTypes), -1);
}

void Slash::RefreshAllBladeEffects()
{
    ForEachBlade([](Slash& blade) { blade.RefreshBladeEffect(); });
}

// Fits a blade to a newly chosen style. The old effect goes in either case; an idle blade stops
// there and gets its new effect with its next sample.
void Slash::RefreshBladeEffect()
{
    ParticleManager& particles = ParticleManager::GetInstance();
    if (effect != nullptr)
        particles.KillEffect(effect);
    effect = nullptr;
    if (trail.touchState == 0)
        return;
    // Drops the points drawn in the old style but keeps the sample history, so the running stroke
    // goes on from the finger's place.
    trail.Cut();
    const BladeStyle::Values& style = BladeStyle::Get();
    if (style.colourMode == BladeStyle::kColourPerSlash)
        trail.NextStyleColour();
    if (style.particleMode != BladeStyle::kParticlesOff)
    {
        effect = particles.SpawnEffect(style.particleEffect, &effect, true);
        if (effect != nullptr)
            effect->runsWhilePaused = 1;
    }
}

void InstallSlash()
{
    RegisterGameObjectKind<Slash>(kObjectSlash);
    BladeStyle::SetRefreshBlades(&Slash::RefreshAllBladeEffects);
}
