// One flying coin: leaves its start point in a chosen direction, may burst
// outward and slow down first, then turns and homes in on its target,
// trailing a particle effect; on arrival it makes an impact effect and calls
// its arrival delegate with itself, so that the caller adds its value.
//
// Each coin is a task of the game's task list, which owns and deletes it
// once it has finished; CoinFlyTask lists the coins in flight. Coordinates
// are the world's (x right, y up, origin at the screen centre) in virtual
// screen units; the coin advances by the game's clamped frame time in steps
// of at most 1/60 s, whatever time its list hands it. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Math/Vector3.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>

struct ParticleEffectInstance;

class CoinFly : public Task
{
public:
    using ArrivalDelegate = Pelvane::Delegate1<void, CoinFly*>;

    enum Phase : int32_t
    {
        kWaiting = 0,
        kArrived = 1,
        kBursting = 2,
        kTurning = 3,
        kHoming = 4,
    };

    static constexpr float kStepSeconds = 1.0f / 60.0f;
    // Within this distance of its target the coin has arrived.
    static constexpr float kArrivalDistance = 30.0f;
    // A bursting coin turns once its speed is below 30 (squared).
    static constexpr float kBurstEndSpeedSquared = 900.0f;
    static constexpr float kSoundCooldown = 0.04f;

    // Value 1, waiting, bursting first, at rest at the origin, aimed at the
    // default target.
    CoinFly();
    // Stops its effects and leaves the list of coins in flight.
    ~CoinFly() override;

    // Sets the coin off: from origin toward target, heading angle (65536 a
    // turn, 0 = +y), leaving after delay seconds, with the named effects
    // (their hashes; the particle system need not know them).
    void Launch(const Pelvane::Vector3& origin, const Pelvane::Vector3& target, uint16_t angle, int32_t value,
                const char* trailEffect, const char* impactEffect, const ArrivalDelegate& arrival, float delay,
                bool burstFirst);

    // Steps through the game's clamped frame time; false once finished.
    bool Update(float dt) override;
    // One step of h seconds.
    virtual void Step(float h);
    // Arrived (or ended early): leaves the coins in flight, calls the
    // arrival delegate, stops the trail. Nothing a second time.
    void Finish();
    // Ends the coin without calling its delegate; its next update removes
    // it.
    void Drop();

    int32_t GetValue() const { return value; }
    int32_t GetPhase() const { return phase; }
    float GetTimer() const { return timer; }
    float GetSpeed() const { return speed; }
    uint16_t GetHeading() const { return heading; }
    bool IsFinished() const { return finished; }
    bool BurstsFirst() const { return burstFirst; }
    const Pelvane::Vector3& GetPosition() const { return position; }
    const Pelvane::Vector3& GetVelocity() const { return velocity; }
    const Pelvane::Vector3& GetTarget() const { return target; }
    uint32_t GetTrailEffect() const { return trailEffect; }
    uint32_t GetImpactEffect() const { return impactEffect; }
    const ParticleEffectInstance* GetTrail() const { return trail; }
    const ArrivalDelegate& GetArrival() const { return arrival; }

    // The target a coin has when none is given: the lower right corner.
    static Pelvane::Vector3 DefaultTarget();

private:
    // Turns the heading by fraction of the way toward the target.
    void TurnToTarget(float fraction);
    void StartTrail();
    void ImpactBurst();
    void Move(float h);

    int32_t value = 1;
    int32_t phase = kWaiting;
    float timer = 0.0f;
    bool burstFirst = true;
    float speed = 0.0f;
    uint16_t heading = 0;
    uint32_t trailEffect = 0;
    uint32_t impactEffect = 0;
    Pelvane::Vector3 position{0.0f, 0.0f, 0.0f};
    Pelvane::Vector3 velocity{0.0f, 0.0f, 0.0f};
    Pelvane::Vector3 target{0.0f, 0.0f, 0.0f};
    ParticleEffectInstance* trail = nullptr;
    ParticleEffectInstance* impact = nullptr;
    ArrivalDelegate arrival;
    bool finished = false;
};
