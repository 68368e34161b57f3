// The jiblet: set-up, flight with tumble and drips, drawing and removal.
#include "Game/Session/Objects/Jiblet.h"

#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"

#include <cmath>

using Pelvane::Matrix4;
using Pelvane::Quaternion;
using Pelvane::Vector3;

namespace
{

// Spin about each axis, degrees a second, from -kSpinRange to kSpinRange.
constexpr float kSpinRange = 100.0f;
// The drips' speed: from 1 to 1 + 39 units a second.
constexpr float kDripSpeedMin = 1.0f;
constexpr float kDripSpeedRange = 39.0f;
// The jiblet leaves beyond this share of the screen from the middle.
constexpr float kPlayfieldReach = 0.6f;
// Binary angle units per degree, 65536 / 360 rounded down: 90 degrees gives 16380, where an exact
// quarter turn is 16384.
constexpr float kDegreesToAngle = 182.0f;

// A random binary angle: the low 16 bits of the high word of one step.
uint32_t RandomAngle()
{
    return Pelvane::RandomGenerator::Global().Next() & 0xFFFFu;
}

// The tumble over one step about one axis.
Quaternion Tumble(float x, float y, float z, float degrees)
{
    Quaternion q{};
    // Goes through a signed integer so that negative turns wrap: -1 degree becomes -182, which
    // masks to 65354, the same turn backwards.
    const uint32_t angle = static_cast<uint32_t>(static_cast<int32_t>(degrees * kDegreesToAngle)) & 0xFFFFu;
    Quaternion::FromAxisAngle(q, x, y, z, angle);
    return q;
}

} // namespace

Jiblet::Jiblet() = default;

Jiblet::~Jiblet()
{
    // The particle system holds &effect as the handle: it must not outlive us.
    if (effect != nullptr)
        ParticleManager::GetInstance().KillEffect(effect);
}

// Sets up a fresh life, also for a jiblet that has flown before: the removal flag, age, drip timer
// and trail state are all reset.
void Jiblet::Init(int32_t juice, const Vector3& at, float size, const Vector3& v,
                  const Pelvane::SmartPtr<Pelvane::Model>& drawn, uint32_t trailHash, float rate, const Vector3& g)
{
    position = at;
    model = drawn;
    velocity = v;
    gravity = g;
    scale = Vector3{size, size, size};
    // Starts below zero, so Update holds the jiblet in place until kStillTime seconds have passed.
    age = -kStillTime;

    rotation = Matrix4::Identity();
    uint32_t angle = RandomAngle();
    Matrix4::RotateX(rotation, Pelvane::AngleSin(angle), Pelvane::AngleCos(angle));
    angle = RandomAngle();
    Matrix4::RotateY(rotation, Pelvane::AngleSin(angle), Pelvane::AngleCos(angle));
    angle = RandomAngle();
    Matrix4::RotateZ(rotation, Pelvane::AngleSin(angle), Pelvane::AngleCos(angle));

    flags &= ~(kFlagInactive | kFlagRemove);

    const float fx = FruitInternal::GameFraction();
    const float fy = FruitInternal::GameFraction();
    const float fz = FruitInternal::GameFraction();
    // Maps a fraction to the signed range: 0.75 gives 200 * 0.75 - 100 = 50 degrees a second.
    spin = Vector3{2.0f * kSpinRange * fx - kSpinRange, 2.0f * kSpinRange * fy - kSpinRange,
                   2.0f * kSpinRange * fz - kSpinRange};

    juiceType = juice;
    dripRate = rate;
    // The first drip comes at a random moment within one interval.
    dripTimer = dripRate > 0.0f ? FruitInternal::GameFraction() / dripRate : kNoDrip;

    // A trail left from an earlier life has to be killed before the pointer is cleared below, or
    // nothing here could reach it any more.
    if (effect != nullptr)
        ParticleManager::GetInstance().KillEffect(effect);
    effectHash = trailHash;
    effect = nullptr;
    effectStarted = 0;
}

void Jiblet::Update(float dt)
{
    age += dt;

    // effectStarted is set only once a spawn succeeds, so an effect that is missing or refused is
    // tried again on the next update.
    if (effectStarted == 0 && age > kEffectAge)
    {
        ParticleManager& particles = ParticleManager::GetInstance();
        if (particles.HasEffect(effectHash))
        {
            effect = particles.SpawnEffect(effectHash, &effect, false);
            if (effect != nullptr)
            {
                effectStarted = 1;
                effect->noPush = 1;
                effect->position[0] = position.x;
                effect->position[1] = position.y;
                effect->position[2] = position.z;
                // Normalises a copy, so the flight velocity keeps its length.
                Vector3 d = velocity;
                Vector3::Normalise(d);
                // The trail points against the motion: flying straight along +y gives cosine -1
                // and sine 0.
                effect->cosine = -d.y;
                effect->sine = -d.x;
            }
        }
    }

    if (age >= 0.0f)
    {
        // Position moves before velocity changes, which makes the step exact under constant
        // gravity: velocity 10, gravity -20 and dt 0.1 move it (-1 + 10) * 0.1 = 0.9, and velocity
        // then drops to 8.
        position.x += (0.5f * gravity.x * dt + velocity.x) * dt;
        position.y += (0.5f * gravity.y * dt + velocity.y) * dt;
        position.z += (0.5f * gravity.z * dt + velocity.z) * dt;
        velocity.x += gravity.x * dt;
        velocity.y += gravity.y * dt;
        velocity.z += gravity.z * dt;

        const Quaternion q = FruitInternal::Multiply(
            FruitInternal::Multiply(Tumble(1.0f, 0.0f, 0.0f, spin.x * dt), Tumble(0.0f, 1.0f, 0.0f, spin.y * dt)),
            Tumble(0.0f, 0.0f, 1.0f, spin.z * dt));
        Matrix4 r = Matrix4::Identity();
        Matrix4::SetRotationFromQuaternion(r, q);
        Matrix4::Multiply(rotation, r, rotation);

        dripTimer -= dt;
        // A long step can owe several drips: at rate 20 the interval is 0.05, so a timer of 0.01
        // less a dt of 0.1 is -0.09 and two drips bring it back to 0.01. The rate test keeps a
        // jiblet without drips from dividing by zero below.
        while (dripTimer < 0.0f && dripRate > 0.0f)
        {
            const uint32_t a = RandomAngle();
            const float speed = kDripSpeedMin + kDripSpeedRange * FruitInternal::GameFraction();
            FruitSplatThrow drip;
            drip.position = position;
            drip.velocity = Vector3{speed * Pelvane::AngleSin(a), speed * Pelvane::AngleCos(a), 0.0f};
            drip.juiceType = juiceType;
            drip.silent = true;
            GetFruitEffects().ThrowSplat(drip);
            dripTimer += 1.0f / dripRate;
        }
    }

    // Runs after the move, so the trail sits at this update's position and not the previous one.
    if (effect != nullptr)
    {
        effect->position[0] = position.x;
        effect->position[1] = position.y;
        effect->position[2] = position.z;
    }

    // With a screen 1000 wide the limit is 600 either side of the middle, 100 past the edge.
    if (std::fabs(position.x) > kPlayfieldReach * GetVirtualScreenWidth() ||
        std::fabs(position.y) > kPlayfieldReach * GetVirtualScreenHeight())
    {
        Remove();
    }
}

void Jiblet::Draw()
{
    // Remove drops the model, so a removed jiblet draws nothing.
    if (!model)
        return;
    // Scales a copy; scaling rotation itself would compound the size with every draw.
    Matrix4 m = rotation;
    Matrix4::ScaleXYZ(m, scale.x, scale.y, scale.z);
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    model->Render(m);
}

// Ends the flight without deleting the object: it lets go of the trail and the model and sets the
// flag for the pass that collects removed objects.
void Jiblet::Remove()
{
    if (effect != nullptr)
    {
        ParticleManager::GetInstance().KillEffect(effect);
        // Cleared so that the destructor or a later Init does not kill the same effect again.
        effect = nullptr;
    }
    model = Pelvane::SmartPtr<Pelvane::Model>();
    flags |= kFlagRemove;
}
