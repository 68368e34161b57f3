/*
 * Flies one coin as a state machine run in small time steps. Launch resets the coin, Update cuts
 * the frame into steps, and Step sets the velocity for the current phase before Move applies it. A
 * coin waits, bursts outward, turns, homes in, and finishes one step after reaching its target;
 * without the burst it goes from waiting straight to homing. One timer counts down while waiting,
 * then measures elapsed time.
 */
#include "Game/Menus/Results/CoinFly.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Sound/GameSoundPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

uint32_t HashName(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// A uniform number in [0, 1] from the game's generator.
float Uniform()
{
    const uint64_t high = Pelvane::RandomGenerator::Global().Next();
    return static_cast<float>(static_cast<double>((high * 0x7FFFFull) >> 32) / 524287.0);
}

// Starts the effect into handle when the particle system knows it.
void StartEffect(uint32_t hash, ParticleEffectInstance*& handle)
{
    ParticleManager& particles = ParticleManager::GetInstance();
    // An unknown effect leaves handle as it was, so the old effect must be stopped before this is
    // called.
    if (!particles.HasEffect(hash))
        return;
    ParticleEffectInstance* made = particles.SpawnEffect(hash, &handle, false);
    if (made != nullptr)
        handle = made;
}

void StopEffect(ParticleEffectInstance*& handle)
{
    if (handle != nullptr)
        ParticleManager::GetInstance().KillEffect(handle);
    handle = nullptr;
}

} // namespace

Pelvane::Vector3 CoinFly::DefaultTarget()
{
    // 20 units in from the right and bottom edges: a 960 by 640 screen gives (460, -300).
    return Pelvane::Vector3{GetVirtualScreenWidth() * 0.5f - 20.0f, -GetVirtualScreenHeight() * 0.5f + 20.0f, 0.0f};
}

CoinFly::CoinFly() : target(DefaultTarget()) {}

CoinFly::~CoinFly()
{
    StopEffect(trail);
    StopEffect(impact);
    arrival.Delete();
    // Find, not GetInstance: a coin deleted after the list's shutdown must not make a new list.
    if (CoinFlyTask* flying = CoinFlyTask::Find())
        flying->Forget(this);
}

void CoinFly::Launch(const Pelvane::Vector3& origin, const Pelvane::Vector3& newTarget, uint16_t angle,
                     int32_t newValue, const char* trailEffectName, const char* impactEffectName,
                     const ArrivalDelegate& newArrival, float delay, bool newBurstFirst)
{
    finished = false;
    // From 330 up to 693 units a second.
    speed = (Uniform() * 550.0f + 500.0f) * 0.66f;
    position = origin;
    target = newTarget;
    heading = angle;
    value = newValue;
    phase = kWaiting;
    // The sign is turned: a delay of -0.2 waits 0.2 s, while zero or a positive delay leaves on
    // the first step.
    timer = -delay;
    velocity = Pelvane::Vector3{0.0f, 0.0f, 0.0f};
    StopEffect(trail);
    StopEffect(impact);
    trailEffect = trailEffectName != nullptr ? HashName(trailEffectName) : 0;
    impactEffect = impactEffectName != nullptr ? HashName(impactEffectName) : 0;
    burstFirst = newBurstFirst;
    arrival = newArrival;
}

bool CoinFly::Update(float)
{
    // Fixed steps through the frame, so that a long frame flies the same
    // path as several short ones.
    for (float left = game_work.frameTime; left > 0.0f && !finished; left -= kStepSeconds)
        Step(std::min(kStepSeconds, left));
    return !finished;
}

void CoinFly::Step(float h)
{
    // The impact burst of the step before ends; its particles live on.
    StopEffect(impact);

    switch (phase)
    {
    case kWaiting:
    {
        timer -= h;
        if (timer > 0.0f)
            return;
        phase = kBursting;
        const float launchSpeed = speed * 1.5f;
        velocity = Pelvane::Vector3{Pelvane::AngleSin(heading) * launchSpeed, Pelvane::AngleCos(heading) * launchSpeed,
                                    0.0f};
        // Coins leaving within 0.04 s of the last sound stay silent; CoinFlyTask must count the
        // cooldown below zero before the next one plays.
        if (CoinFlyTask* flying = CoinFlyTask::Find(); flying != nullptr && flying->GetSoundCooldown() < 0.0f)
        {
            if (game_work.soundPool != nullptr)
                game_work.soundPool->Play("achievement", 1.0f, 1.0f);
            flying->SetSoundCooldown(kSoundCooldown);
        }
        if (!burstFirst)
        {
            // Straight home, trailing from the start.
            phase = kHoming;
            timer = 0.0f;
            StartTrail();
        }
        break;
    }
    // Reached a step after the arrival burst, so that the burst has a step to emit before the coin
    // ends.
    case kArrived:
        Finish();
        return;
    case kBursting:
        // The factor applies per step, not per second: from the launch speed it takes 8 to 10
        // steps to fall below 30.
        velocity.x *= 0.7f;
        velocity.y *= 0.7f;
        velocity.z *= 0.7f;
        if (velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z < kBurstEndSpeedSquared)
        {
            phase = kTurning;
            StartTrail();
        }
        break;
    case kTurning:
    {
        const float before = timer;
        timer += h;
        // True once per turn. The timer enters at zero or below: from -0.01 it runs 0.007, 0.023,
        // 0.040, 0.057, so the second step bursts and the fourth starts homing.
        if (before <= 0.01f && timer > 0.01f)
            ImpactBurst();
        if (timer >= 0.05f)
        {
            phase = kHoming;
            timer = 0.0f;
            TurnToTarget(0.25f);
        }
        break;
    }
    case kHoming:
    {
        timer += h;
        const float dx = target.x - position.x;
        const float dy = target.y - position.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // A full step covers at most 23.1 units (2 x 693 / 60), less than the arrival distance, so
        // a coin flying straight at the target cannot jump over it.
        if (d < kArrivalDistance)
        {
            ImpactBurst();
            phase = kArrived;
            return;
        }
        const float c = std::max(0.0f, 100.0f - d);
        // The turn tightens with time and, inside 100 units, with nearness, capped below 1. After
        // 0.5 s a far coin turns 0.195 of the way each step, one at 50 units 0.845.
        const float turn = std::min((c / 5.0f + 4.0f * timer + 1.0f) * 0.065f, 0.85f + c * 0.0015f);
        TurnToTarget(turn);
        const float pace = timer < 0.25f ? 0.7f : std::min(2.0f * timer + 0.2f, 1.0f);
        const float homingSpeed = 2.0f * speed * pace;
        velocity = Pelvane::Vector3{Pelvane::AngleSin(heading) * homingSpeed, Pelvane::AngleCos(heading) * homingSpeed,
                                    0.0f};
        break;
    }
    default:
        break;
    }
    Move(h);
}

void CoinFly::Move(float h)
{
    position.x += velocity.x * h;
    position.y += velocity.y * h;
    position.z += velocity.z * h;
    if (trail != nullptr)
    {
        trail->position[0] = position.x;
        trail->position[1] = position.y;
        trail->position[2] = position.z;
        trail->sine = Pelvane::AngleSin(heading);
        trail->cosine = Pelvane::AngleCos(heading);
    }
}

void CoinFly::TurnToTarget(float fraction)
{
    const int32_t toward = static_cast<int32_t>(Pelvane::VectorToAngle(target.x - position.x, target.y - position.y));
    int32_t diff = toward - static_cast<int32_t>(heading);
    // Takes the shorter way round: heading 65000 toward 500 differs by -64500, which becomes 1036;
    // a quarter of that gives 65259. The cast to 16 bits wraps the sum.
    if (diff > 32768)
        diff -= 65536;
    else if (diff < -32768)
        diff += 65536;
    heading = static_cast<uint16_t>(heading + static_cast<int32_t>(static_cast<float>(diff) * fraction));
}

void CoinFly::StartTrail()
{
    StopEffect(trail);
    StartEffect(trailEffect, trail);
}

void CoinFly::ImpactBurst()
{
    // A crowd of coins would flood the particle pool: then only one in three
    // bursts.
    CoinFlyTask* flying = CoinFlyTask::Find();
    if (flying != nullptr && flying->GetCoinCount() >= 20 && Pelvane::RandomGenerator::Global().Below(3) != 0)
        return;
    StartEffect(impactEffect, impact);
    if (impact != nullptr)
    {
        impact->position[0] = position.x;
        impact->position[1] = position.y;
        impact->position[2] = position.z;
    }
}

void CoinFly::Finish()
{
    if (finished)
        return;
    // Out of the list first: the delegate may launch or finish coins.
    if (CoinFlyTask* flying = CoinFlyTask::Find())
        flying->Forget(this);
    // Set before the delegate runs, so that a Finish called from inside it does nothing.
    finished = true;
    WriteMenusTrace("coin " + std::to_string(value));
    arrival.Call(this);
    // Touches the coin after the call, so the delegate must not delete it.
    StopEffect(trail);
}

void CoinFly::Drop()
{
    if (CoinFlyTask* flying = CoinFlyTask::Find())
        flying->Forget(this);
    finished = true;
    // Lets go of the delegate uncalled; a running trail goes on until the destructor stops it.
    arrival.Delete();
}
