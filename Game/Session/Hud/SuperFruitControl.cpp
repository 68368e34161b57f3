// The super-fruit sequence: the first cut, the hits, the update's timeline,
// reset, close and release. The burst and the rings are in
// SuperFruitBurst.cpp, the counter text in SuperFruitText.cpp.
#include "Game/Session/Hud/SuperFruitControl.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"
#include "Game/Session/Objects/FruitRay.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Render/Collision/CollisionSegment.h"
#include "Text/StyledTextLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using FruitInternal::GameFraction;
using Pelvane::Vector3;

namespace
{


// The binary angle whose cosine and sine point along x and y.
uint32_t Direction(float x, float y)
{
    // VectorToAngle takes y before x, so the pair is swapped here.
    return Pelvane::VectorToAngle(y, x);
}

float SinDegrees(float degrees)
{
    return Pelvane::AngleSin(FruitInternal::DegreesToAngle(degrees));
}

float CosDegrees(float degrees)
{
    return Pelvane::AngleCos(FruitInternal::DegreesToAngle(degrees));
}

void PlayPoolSound(const char* name, float weight, float volume, float pitch = 0.0f)
{
    // The trace is written even when there is no sound pool, so a silent run still logs the name.
    TraceSession(name, 0);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, weight, volume, SoundFinishedDelegate(), pitch);
}

// The rays' draw: which of four quarter turns about x each ray of a round
// of eight takes, and which tilt back rather than forward (bit k of 0x53).
constexpr int32_t kRayQuarters[8] = {1, 3, 5, 7, 2, 4, 0, 6};
// 0x53 has bits 0, 1, 4 and 6 set. Taken modulo 4, the quarters are 1, 3, 1, 3, 2, 0, 0, 2, so a
// round of eight gives each quarter turn one ray tilted back and one tilted forward. Changing one
// table alone breaks that balance.
constexpr uint32_t kRayTiltsBack = 0x53;

} // namespace

float SuperFruitControl::EndHold()
{
    return IsArcadeMode() ? 1.5f : 0.5f;
}

// Claims the shared state the sequence runs on: the camera's blend, the paused waves, the blade's
// combo event and the fruit's removal event. Release gives back the two events and the camera
// call; Update's end step or Reset lets the waves run again.
SuperFruitControl::SuperFruitControl(Fruit* sliced) : fruit(sliced), fruitKey(sliced)
{
    fruit->onRemoved.Register({this, &SuperFruitControl::OnFruitRemoved});
    Slash::GetShared().comboEnded.Register({this, &SuperFruitControl::OnComboClosed});

    // The tilt is 15 to 25 degrees, and the top bit of a random number picks its side.
    float tilt = 10.0f * GameFraction() + 15.0f;
    if (static_cast<int32_t>(Pelvane::RandomGenerator::Global().Next()) < 0)
        tilt = -tilt;
    const float hs = GetVirtualScreenHeight();
    const float sinTilt = SinDegrees(tilt);
    const float cosTilt = CosDegrees(tilt);
    if (GameCamera* camera = game_work.camera)
    {
        // The camera aims at a point off the fruit along the tilt, on the side where the text
        // stands. HoldFruit takes over the target from the first update.
        camera->state = GameCamera::StateBlendIn;
        camera->blendPosition = Vector3{fruit->position.x + sinTilt * hs * 0.15f * 0.625f,
                                        fruit->position.y + cosTilt * hs * 0.15f * 0.625f, fruit->position.z};
        camera->blendZoom = 0.625f;
        camera->blendRoll = tilt;
        camera->onBlendDone = {this, &SuperFruitControl::OnCameraArrived};
    }

    // Update puts a positive splitTimer back to 1 every frame, so it can't run out by itself.
    // OnComboClosed or OnCameraArrived ends that by setting it to -1.
    fruit->splitTimer = 1.0f;
    fruit->colliderFactor *= 0.775f;
    fruit->FitCollider();
    fruit->depth = 10.0f;
    drawMask = 128;

    SetHitsText("SLICE!", false);
    size[0] = size[1] = size[2] = 0.5f;
    offset[0] = fruit->position.x + sinTilt * hs * 0.25f;
    offset[1] = fruit->position.y + cosTilt * hs * 0.25f;
    offset[2] = 0.0f;
    // rotation keeps the negated tilt. HoldFruit turns it back into the camera's roll and the
    // text's direction, and Hit uses it to turn the cut angle.
    rotation = -tilt;

    GetWaveService().SetWavesPaused(true);
    Fruit::RemoveAllFruit(false);
    Bomb::CancelPendingBombs();
    Bomb::DisarmAll();

    PlayPoolSound("pome-rampdown", 0.125f, 1.0f);
    // The later steps are all measured from window. A fraction of 0.5 gives 2.5, so the freeze
    // comes at 2.5, the burst at 3.0, the score at 4.0 and the end at 5.45, or 6.45 in arcade
    // mode.
    window = 2.0f + GameFraction();
    hitPressure = 0.0f;
    TraceSession("superfruit-slice", 0);
}

SuperFruitControl::~SuperFruitControl()
{
    // After a Close this does nothing, because released is already set.
    Release();
}

bool SuperFruitControl::OwnsCameraCall() const
{
    const GameCamera* camera = game_work.camera;
    if (camera == nullptr)
        return false;
    // Builds the same object and method pair that the constructor and HoldFruit store, only to
    // compare it. Release can then leave alone a call that somebody else has put there since.
    const Pelvane::Delegate0<void> mine{const_cast<SuperFruitControl*>(this), &SuperFruitControl::OnCameraArrived};
    return camera->onBlendDone == mine;
}

void SuperFruitControl::OnComboClosed(Slash*)
{
    if (elapsed < window && fruit != nullptr)
        fruit->splitTimer = -1.0f;
}

void SuperFruitControl::OnCameraArrived()
{
    // From the freeze on the camera is blending out, and the end of that blend must not touch the
    // fruit's timer.
    if (game_work.camera != nullptr && game_work.camera->state == GameCamera::StateBlendIn && fruit != nullptr)
        fruit->splitTimer = -1.0f;
}

void SuperFruitControl::OnFruitRemoved(Fruit* removed)
{
    // The sequence goes on without its fruit: burstPos keeps the last known place, and the other
    // methods test for null.
    if (removed == fruit)
        fruit = nullptr;
}

// --- Hits

void SuperFruitControl::Hit(GameObject* slicer)
{
    if (fruit == nullptr)
        return;
    // A hit during the lead-in jumps the clock to 0. lastElapsed stays behind, so the next running
    // update crosses both -0.1 and 0 and still plays the zoom sound. "1 HIT" is skipped then,
    // since hits is already 2.
    if (elapsed < 0.0f)
        elapsed = 0.0f;
    else if (elapsed >= window || hitPressure > kPressureLimit)
        return;
    // Pressure limits how fast hits count. From 0, two hits at once pass and leave it at 2; a
    // third has to wait until it is back at 1.5, which takes 0.5 / 17.5, about 0.03 s.
    hitPressure += 1.0f;
    hits += 1;

    Kick();
    GetWaveService().AdvanceBlitz(0, 0.1f);
    fruit->KillTrailEffects();

    // A degree is about 182 binary units. With a rotation of -20 this adds 3640, the camera's
    // roll, to the cut angle. The cast goes through a signed integer because a negative float
    // can't be converted straight to unsigned, and the mask wraps the sum into one turn.
    const uint32_t kickAngle = (fruit->cutAngle + static_cast<uint32_t>(static_cast<int32_t>(rotation * -182.0f))) & 0xFFFFu;
    textKick[0] = 3.0f * fruit->cutStrength * Pelvane::AngleSin(kickAngle);
    textKick[1] = 3.0f * fruit->cutStrength * Pelvane::AngleCos(kickAngle);
    textKick[2] = 0.0f;

    // The blade's hit segment, from its second point to its first.
    Vector3 bladePoint = fruit->position;
    // Without a segment collider the flash stays at 0 degrees and the effect sits at the fruit's
    // own position.
    float flashDegrees = 0.0f;
    if (slicer != nullptr && slicer->collider != nullptr &&
        slicer->collider->GetType() == Pelvane::CollisionShape::TypeSegment)
    {
        const auto* segment = static_cast<const Pelvane::CollisionSegment*>(slicer->collider);
        bladePoint = segment->position;
        flashDegrees = static_cast<float>(Direction(segment->position.x - segment->second.x,
                                                    segment->position.y - segment->second.y)) /
                       182.0f;
    }
    const Vector3 flashAt{fruit->position.x, fruit->position.y, fruit->depth - 5.0f};
    Fruit::SpawnSliceFlash(flashAt, flashDegrees, 0.8f + 0.3f * GameFraction(), 0, nullptr, 0.65f);
    Fruit::SpawnSliceFlash(flashAt, flashDegrees, 0.8f + 0.3f * GameFraction(), 3, fruit, 0.65f);

    if (SuperFruit::CountHitEffect())
    {
        const FruitInfo* info = fruit->GetInfo();
        ParticleManager& particles = ParticleManager::GetInstance();
        if (info != nullptr && particles.HasEffect(info->nameHash))
        {
            if (ParticleEffectInstance* effect =
                    particles.SpawnEffect(info->nameHash, nullptr, game_work.introTimer < 1.0f))
            {
                effect->position[0] = bladePoint.x;
                effect->position[1] = bladePoint.y;
                effect->position[2] = bladePoint.z;
                effect->cosine = Pelvane::AngleCos(fruit->cutAngle);
                effect->sine = Pelvane::AngleSin(fruit->cutAngle);
                const float timeScale = GetWaveService().GetTimeScale();
                // Update holds the waves' time scale at 0.1 during the hits, so dividing by it
                // makes the effect's own scale ten times as large. The test keeps a zero scale out
                // of the division.
                if (timeScale > 0.0f)
                    effect->timeScale /= timeScale;
                effect->sizeScale *= 0.5f;
            }
        }
    }

    char text[32];
    std::snprintf(text, sizeof(text), "%i HITS", hits);
    SetHitsText(text, true);
    char sound[32];
    std::snprintf(sound, sizeof(sound), "pome-slice-%i", static_cast<int>(2.0f * GameFraction() + 1.0f));
    // The pitch climbs with the count: 2 hits give about -0.33, 14 give 0.1, and from 23 hits on
    // it stays at 0.4.
    const float q = static_cast<float>(hits) / 28.0f;
    PlayPoolSound(sound, 0.125f, 1.0f, q <= 0.8f ? q - 0.4f : 0.4f);

    // hits starts at 1 for the first cut, so the first call here makes it 2 and throws nothing.
    // Rays come at 3, 5, 7 and so on.
    if ((hits & 1) != 0)
        ThrowRay();
    TraceSession("superfruit-hit", hits);
}

// Moves the wobble's target 7 to 14 units further on in x and y. Near the centre the direction is
// random; between 1 and 44 units out it carries on along the last move; beyond 44 it turns back by
// 135 to 225 degrees, within 45 degrees of straight towards the centre.
void SuperFruitControl::Kick()
{
    const int32_t n = static_cast<int32_t>(8.0f * GameFraction() + 7.0f);
    const float m = std::sqrt(wobbleTarget[0] * wobbleTarget[0] + wobbleTarget[1] * wobbleTarget[1] +
                              wobbleTarget[2] * wobbleTarget[2]);
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    uint32_t d = 0;
    if (m < 1.0f)
        d = random.Next() >> 16;
    else if (m > 44.0f)
        d = Direction(wobbleTarget[0], wobbleTarget[1]) + 24570u +
            static_cast<uint32_t>((static_cast<uint64_t>(random.Next()) * 16380u) >> 32);
    else
        d = Direction(wobbleTarget[0] - wobbleFrom[0], wobbleTarget[1] - wobbleFrom[1]);
    wobbleTarget[0] += static_cast<float>(n) * Pelvane::AngleCos(d);
    wobbleTarget[1] += static_cast<float>(n) * Pelvane::AngleSin(d);
    // The new blend starts from where the camera's offset is now, so a hit in mid-move causes no
    // jump. This must follow the direction above, which still needs the old wobbleFrom.
    std::copy(std::begin(wobbleOffset), std::end(wobbleOffset), wobbleFrom);
    wobbleBlend = 0.0f;
}

void SuperFruitControl::ThrowRay()
{
    const int32_t k = SuperFruit::NextRay() % 8;
    const int32_t quarter = kRayQuarters[k];
    const bool back = ((kRayTiltsBack >> k) & 1u) != 0;
    const float a = 180.0f * GameFraction();
    // Back tilts run from -35 to -5 degrees and forward ones from 5 to 70, so no ray lies within 5
    // degrees of no tilt.
    const float b = back ? -35.0f + 30.0f * GameFraction() : 5.0f + 65.0f * GameFraction();
    // Quarter 7 gives 270 to 350 degrees. The random part stops at 80, which leaves a gap of 10
    // before the next quarter.
    const float c = 90.0f * static_cast<float>(quarter % 4) + 80.0f * GameFraction();
    using FruitInternal::DegreesToAngle;
    using FruitInternal::Multiply;
    using FruitInternal::Rotation;
    const Pelvane::Quaternion turn =
        Multiply(Multiply(Rotation(Vector3{0.0f, 0.0f, 1.0f}, DegreesToAngle(a)),
                          Rotation(Vector3{0.0f, 1.0f, 0.0f}, DegreesToAngle(b))),
                 Rotation(Vector3{1.0f, 0.0f, 0.0f}, DegreesToAngle(c)));
    // A full object heap leaves this ray out.
    GameObject* object = ObjectManager::GetInstance().CreateObject(kObjectFruitRay);
    if (object == nullptr)
        return;
    static_cast<FruitRay*>(object)->Attach(fruit, turn);
}

// --- The update

void SuperFruitControl::HoldFruit(float dt)
{
    const float ws = GetVirtualScreenWidth();
    const float hs = GetVirtualScreenHeight();
    if (fruit != nullptr)
    {
        // The fruit slows to a stop before the screen's edge.
        if (fruit->gravity.x != 0.0f)
        {
            // s mirrors the position, so one formula serves both sides. The scale is 1 up to 0.3
            // of the width from the centre, 0.5 at 0.375 and 0 at 0.45.
            const float s = fruit->velocity.x < 0.0f ? -1.0f : 1.0f;
            fruit->timeScale = std::clamp((0.45f * ws - s * fruit->position.x) / (0.15f * ws), 0.0f, 1.0f);
        }
        else if (fruit->velocity.y < 0.0f)
        {
            // Only a falling fruit is slowed: full speed down to -0.3 of the height, stopped at
            // -0.4.
            fruit->timeScale = std::clamp((fruit->position.y + 0.4f * hs) / (0.1f * hs), 0.0f, 1.0f);
        }
        // Bombs near it drift away.
        const float push = 100.0f * dt * GetWaveService().GetSpeedScale(0);
        ObjectManager& objects = ObjectManager::GetInstance();
        ObjectManager::Cursor cursor;
        for (GameObject* bomb = objects.GetFirstObject(kObjectBomb, cursor); bomb != nullptr;
             bomb = objects.GetNextObject(kObjectBomb, cursor))
        {
            Vector3 u{bomb->position.x - fruit->position.x, bomb->position.y - fruit->position.y,
                      bomb->position.z - fruit->position.z};
            // Normalise leaves u as a unit vector and returns its former length, so bombs within
            // 200 units gain the same speed however near they are.
            if (Vector3::Normalise(u) < 200.0f)
            {
                bomb->velocity.x += u.x * push;
                bomb->velocity.y += u.y * push;
                bomb->velocity.z += u.z * push;
            }
        }
    }
    if (game_work.hudControls != nullptr)
        game_work.hudControls->fade *= std::pow(0.75f, 60.0f * dt);

    const float ease = SinEase(std::min(wobbleBlend, 1.0f), 105.0f);
    for (int i = 0; i < 3; ++i)
        wobbleOffset[i] = wobbleFrom[i] + (wobbleTarget[i] - wobbleFrom[i]) * ease;

    if (fruit == nullptr)
        return;
    if (GameCamera* camera = game_work.camera)
    {
        camera->state = GameCamera::StateBlendIn;
        Vector3 target{fruit->position.x + wobbleOffset[0], fruit->position.y + wobbleOffset[1],
                       fruit->position.z + wobbleOffset[2]};
        if (textPop < 1.0f)
        {
            // Doubling textPop ends the camera's kick halfway through the text's pop. At 3 a
            // second, that half takes a sixth of a second.
            const float wobble = DampedWobble(std::clamp(2.0f * textPop, 0.0f, 1.0f), 2.0f);
            target.x += textKick[0] * wobble;
            target.y += textKick[1] * wobble;
            target.z += textKick[2] * wobble;
        }
        camera->blendPosition = target;
        camera->blendZoom = 0.625f;
        camera->blendRoll = -rotation;
        camera->onBlendDone = {this, &SuperFruitControl::OnCameraArrived};
    }
    const float a = -rotation;
    offset[0] = fruit->position.x + SinDegrees(a) * hs * 0.25f * 0.625f;
    offset[1] = fruit->position.y + CosDegrees(a) * hs * 0.25f * 0.625f;
    offset[2] = 0.0f;
}

// Runs the timeline. One-time steps use Crosses, which is true in the one frame where the clock
// passes a time, however long that frame is; steps that last compare e directly. In a pause the
// clock stands still, so no new time is crossed.
void SuperFruitControl::Update(float dt)
{
    WaveService& waves = GetWaveService();
    HudControlList* list = game_work.hudControls;
    GameCamera* camera = game_work.camera;
    const float w = window;
    const float t = EndHold();

    if (game_work.paused == 0)
    {
        elapsed += dt;
        if (hitPressure > 0.0f)
            hitPressure = std::max(0.0f, hitPressure - kPressureFall * dt);
    }
    const float e = elapsed;
    if (fruit != nullptr && fruit->splitTimer > 0.0f)
        fruit->splitTimer = 1.0f;
    // hits is still 1 only if nobody cut the fruit again during the lead-in.
    if (Crosses(0.0f) && hits == 1)
        SetHitsText("1 HIT", false);
    if (e < w + 0.5f)
    {
        waves.SetTimeScale(0.1f);
        HudPopups::HurryAll();
    }
    if (e < w + 2.3f + t)
        Bomb::DisarmAll();
    if (Crosses(-0.1f))
        PlayPoolSound("pome-zoomout", 0.125f, 1.0f);
    if (e < w)
        HoldFruit(dt);

    if (Crosses(w))
    {
        if (fruit != nullptr)
        {
            // textTarget is clamped from burstPos just below, so the position is refreshed here;
            // the copy further down comes too late for it.
            burstPos[0] = fruit->position.x;
            burstPos[1] = fruit->position.y;
            burstPos[2] = fruit->position.z;
        }
        if (camera != nullptr)
            camera->state = GameCamera::StateBlendOut;
        Freeze();
        Fruit::DetachSliceFlashes();
        const float ws = GetVirtualScreenWidth();
        const float hs = GetVirtualScreenHeight();
        // HoldFruit lets the fruit drift out to 0.45 of the width, so its text is pulled in to
        // 0.425.
        textTarget[0] = std::clamp(burstPos[0], -0.425f * ws, 0.425f * ws);
        textTarget[1] = std::clamp(burstPos[1], -0.4f * hs, 0.4f * hs);
        textTarget[2] = 0.0f;
    }
    if (e < w + 0.5f && fruit != nullptr)
    {
        burstPos[0] = fruit->position.x;
        burstPos[1] = fruit->position.y;
        burstPos[2] = fruit->position.z;
    }
    const Pelvane::Vector2 shakeDirection{offset[0], offset[1]};
    if (Crosses(w + 0.5f))
    {
        if (camera != nullptr)
            camera->Shake(&shakeDirection, 1.0f, 2.0f);
        Burst();
        BurstEffects();
        EndRays();
        char text[32];
        // Hit refuses cuts from window on, so this count is final and matches the score added a
        // second later.
        std::snprintf(text, sizeof(text), "+%i", hits);
        SetBonusText(text);
        TraceSession("superfruit-burst", hits);
    }
    if (e >= w + 0.5f)
    {
        drawMask = 1;
        AfterBurst(dt);
        if (Crosses(w + 1.25f) && camera != nullptr)
            camera->Shake(&shakeDirection, 1.6f, 2.0f);
        // The reverse of HoldFruit's fade: the distance left to 1 shrinks by a quarter each 1/60
        // s.
        if (list != nullptr)
            list->fade = 1.0f - (1.0f - list->fade) * std::pow(0.75f, 60.0f * dt);
    }
    if (Crosses(w + 1.5f))
    {
        if (game_work.gameMode == 0)
            AddSaveCounter("super_fruit_gp_classic", hits);
        GetGameAppServices().AddScore(hits, 0, 0, 0, false);
        TraceSession("superfruit-award", hits);
    }
    if (e > w + 2.85f)
    {
        // Must come after the burst's block, which sets drawMask to 1 in this same frame.
        drawMask = 128;
        if (lastElapsed <= w + 2.85f && fruit != nullptr)
        {
            Fruit* gone = fruit;
            // fruit is cleared before the removal, so an OnFruitRemoved call made by it finds no
            // match.
            fruit = nullptr;
            gone->Remove(false);
        }
    }
    // The closing test makes this run once, and not at all after a Reset, which would otherwise
    // start another wave.
    if (e > w + 2.45f + t && closing == 0)
    {
        waves.SetTimeScale(1.0f);
        waves.SetWavesPaused(false);
        waves.StartNextWave(0);
        ParticleManager& particles = ParticleManager::GetInstance();
        particles.pushRadius = 0.0f;
        particles.pushStrength = 1.0f;
        if (list != nullptr)
            list->fade = 1.0f;
        closing = 1;
        TraceSession("superfruit-end", 0);
    }
    if (e < w + 0.5f && list != nullptr)
    {
        float k = 1.0f;
        if (e >= w)
            k = 0.3f;
        else if (e > 0.0f)
            k = 0.3f + 0.7f * (1.0f - e / w);
        for (float& factor : list->backgroundTint)
            factor *= k;
    }
    if (textPop < 1.0f)
        textPop = std::min(1.0f, textPop + 3.0f * dt);
    if (wobbleBlend < 1.0f)
        wobbleBlend = std::min(1.0f, wobbleBlend + dt / 0.175f);
    // This has to stay last, as each Crosses above needs the previous frame's clock.
    lastElapsed = e;
}

// --- Reset, close and release

void SuperFruitControl::Reset()
{
    WaveService& waves = GetWaveService();
    waves.SetWavesPaused(false);
    waves.SetTimeScale(1.0f);
    ParticleManager& particles = ParticleManager::GetInstance();
    particles.pushRadius = 0.0f;
    particles.pushStrength = 1.0f;
    if (game_work.hudControls != nullptr)
        game_work.hudControls->fade = 1.0f;
    if (GameCamera* camera = game_work.camera)
    {
        camera->state = GameCamera::StateBlendOut;
        camera->onBlendDone = Pelvane::Delegate0<void>();
    }
    Fruit::DetachSliceFlashes();
    RemoveRays();
    closing = 1;
}

int SuperFruitControl::Close(int reason)
{
    RemoveRays();
    if (GameCamera* camera = game_work.camera)
    {
        camera->state = GameCamera::StateBlendOut;
        camera->blend = 0.0f;
    }
    // Release comes before the base class's Close, while the control is still whole.
    Release();
    return HudControl::Close(reason);
}

void SuperFruitControl::Release()
{
    if (released)
        return;
    // Set before anything else, so a call that comes back here during the clean-up returns at
    // once.
    released = true;
    Slash::GetShared().comboEnded.UnRegister({this, &SuperFruitControl::OnComboClosed});
    // A blend that ends after this control would call into it.
    if (OwnsCameraCall())
        game_work.camera->onBlendDone = Pelvane::Delegate0<void>();
    SuperFruit::LeaveControl(this);
    EndRays();
    if (fruit != nullptr)
    {
        Fruit* gone = fruit;
        fruit = nullptr;
        // Unregistered before the removal, so the fruit doesn't call back into a control that is
        // being taken down.
        gone->onRemoved.UnRegister({this, &SuperFruitControl::OnFruitRemoved});
        gone->Remove(false);
    }
    DeleteTexts();
}

void SuperFruitControl::RemoveRays()
{
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor cursor;
    for (GameObject* ray = objects.GetFirstObject(kObjectFruitRay, cursor); ray != nullptr;
         ray = objects.GetNextObject(kObjectFruitRay, cursor))
        ray->flags |= GameObject::kFlagRemove;
}
