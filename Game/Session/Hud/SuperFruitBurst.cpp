// The end of the super-fruit sequence: everything freezes and is nudged away
// from the fruit, the fruit bursts into juice, pieces and jiblets, and two
// shock rings sweep out from it: the first cuts every whole fruit it passes,
// the second pushes halves, bombs and pieces off while the game speeds back
// up.
#include "Game/Session/Hud/SuperFruitControl.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix4.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"
#include "Game/Session/Objects/FruitRay.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/Jiblet.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using FruitInternal::GameFraction;
using Pelvane::Vector3;

namespace
{


// A random binary angle of the burst.
uint32_t RandomAngle()
{
    // Multiplying a 32-bit draw and keeping the upper half scales it to 0..0xFFEF without a
    // modulo: 0x80000000 gives 0x7FF8.
    return static_cast<uint32_t>((static_cast<uint64_t>(Pelvane::RandomGenerator::Global().Next()) * 0xFFF0u) >> 32);
}

// The distance from `from` to `to`, and u the unit vector along it (zero,
// never NaN, when the two meet).
float Away(const float from[3], const Vector3& to, Vector3& u)
{
    u = Vector3{to.x - from[0], to.y - from[1], to.z - from[2]};
    return Vector3::Normalise(u);
}

// Objects that are flagged for removal or inactive can still be in the manager's list, so they are
// stepped over here and no body has to test for them. Before the manager is set up there is
// nothing to walk.
template <typename Body>
void ForEachLive(uint32_t type, Body body)
{
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor cursor;
    for (GameObject* object = objects.GetFirstObject(type, cursor); object != nullptr;
         object = objects.GetNextObject(type, cursor))
    {
        if ((object->flags & (GameObject::kFlagRemove | GameObject::kFlagInactive)) == 0)
            body(*object);
    }
}

// Answers 0 when the text does not fit its 96 bytes, since the hash of a shortened name would
// stand for some other effect. BurstEffects reads 0 as no explosion.
uint32_t NamedHash(const char* format, const char* name)
{
    char text[96];
    const int length = std::snprintf(text, sizeof(text), format, name);
    if (length <= 0 || length >= static_cast<int>(sizeof(text)))
        return 0;
    return Pelvane::HashString(text, static_cast<unsigned>(length));
}

} // namespace

// Stops fruit and bombs by setting their time scale to 0; AfterBurst sets it back to 1 once the
// first ring has a radius. The velocities changed here therefore take effect only then.
void SuperFruitControl::Freeze()
{
    Fruit::RemoveAllFruit(false);
    Bomb::CancelPendingBombs();
    ForEachLive(kObjectFruit, [&](GameObject& object) {
        auto& f = static_cast<Fruit&>(object);
        f.timeScale = 0.0f;
        f.gravity = Vector3{};
        f.inFlight = 0;
        // A fruit counts as cut when sliced is set or its split timer is above -1. Only cut fruit
        // are nudged; whole ones keep their velocity and wait for the first ring.
        if (f.sliced != 0 || f.splitTimer > -1.0f)
        {
            Vector3 u;
            Away(burstPos, f.position, u);
            // The mean of the old velocity and a push of 5 directly away from the burst: moving
            // outwards at 3 becomes (3 + 5) / 2 = 4, moving inwards at 3 becomes 1.
            f.velocity = Vector3{(f.velocity.x + 5.0f * u.x) / 2.0f, (f.velocity.y + 5.0f * u.y) / 2.0f,
                                 (f.velocity.z + 5.0f * u.z) / 2.0f};
            // The other half has its own position, so its direction is worked out anew.
            Away(burstPos, f.half1Position, u);
            f.half1Velocity =
                Vector3{(f.half1Velocity.x + 5.0f * u.x) / 2.0f, (f.half1Velocity.y + 5.0f * u.y) / 2.0f,
                        (f.half1Velocity.z + 5.0f * u.z) / 2.0f};
        }
    });
    ForEachLive(kObjectBomb, [&](GameObject& object) {
        auto& bomb = static_cast<Bomb&>(object);
        Vector3 u;
        Away(burstPos, bomb.position, u);
        bomb.velocity = Vector3{(bomb.velocity.x + 5.0f * u.x) / 2.0f, (bomb.velocity.y + 5.0f * u.y) / 2.0f,
                                (bomb.velocity.z + 5.0f * u.z) / 2.0f};
        bomb.acceleration = Vector3{};
        bomb.accelerating = 0;
        bomb.timeScale = 0.0f;
    });
}

// Reads the fruit's position, orientation, cut strength and scale, so the fruit must still be
// intact when this is called. It is only shrunk to nothing at the end and stays alive as an
// object.
void SuperFruitControl::Burst()
{
    if (fruit == nullptr)
        return;
    const int32_t juice = fruit->typeIndex;
    for (int32_t i = 0; i < 25; ++i)
    {
        const uint32_t g = RandomAngle();
        const float r = GameFraction();
        // Later splats are thrown harder: with r = 0.5 and a cut strength of 1, i = 0 gives 5 *
        // 1.25 = 6.25 and i = 24 gives 9.8 * 1.25 = 12.25.
        const float d = (5.0f + 0.2f * static_cast<float>(i)) * fruit->cutStrength * (1.0f + 0.5f * r);
        // With every record busy the pool would restart a splat still in
        // flight: this one is left out instead.
        Splat* splat = Splat::Acquire();
        if (splat == nullptr || splat->active != 0)
            continue;
        splat->Spawn(fruit->position, Vector3{Pelvane::AngleSin(g) * d, Pelvane::AngleCos(g) * d, 0.0f}, false, true,
                     juice);
        // Later splats also move less in depth. The factor is held at 1 up to i = 2, is 0.6 at i =
        // 12, and stays at 0.3 from i = 20 on, where the formula would give 0.28 or less.
        splat->velocity.z *= std::clamp(1.0f - static_cast<float>(i - 2) / 25.0f, 0.3f, 1.0f);
    }
    StartFlash(fruit->position, Pelvane::Colour{255, 255, 255, 255});
    TraceSession("pome-burst", 0);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play("pome-burst", 0.125f, 1.0f);

    Pelvane::Matrix4 turn = Pelvane::Matrix4::Identity();
    Pelvane::Matrix4::FromQuaternion(turn, fruit->orientation[0]);
    const FruitInfo* info = fruit->GetInfo();
    const char* modelName = info != nullptr ? info->modelName.CStr() : "";
    ObjectManager& objects = ObjectManager::GetInstance();
    for (int32_t n = 1; n <= 8; ++n)
    {
        const int32_t i = n - 1;
        // The signs run through the eight corners of a cube, each once: piece 1 is (1, -1, 1),
        // piece 8 is (-1, 1, -1). The number also picks the model file, so the order of corners
        // and the numbering of the files belong together.
        const float c[3] = {(i == 0 || i == 1 || i == 4 || i == 5) ? 1.0f : -1.0f, (i % 2 == 0) ? -1.0f : 1.0f,
                            i < 4 ? 1.0f : -1.0f};
        // Turns the corner by the fruit's orientation, as a row vector times the matrix, and drops
        // z so that the piece flies in the screen plane. With no rotation piece 1 heads along
        // (0.71, -0.71).
        Vector3 u{c[0] * turn.At(0, 0) + c[1] * turn.At(1, 0) + c[2] * turn.At(2, 0),
                  c[0] * turn.At(0, 1) + c[1] * turn.At(1, 1) + c[2] * turn.At(2, 1), 0.0f};
        Vector3::Normalise(u);
        const float speed = 600.0f + 400.0f * GameFraction();
        // A full object heap leaves this piece out.
        GameObject* object = objects.CreateObject(kObjectJiblet);
        if (object == nullptr)
            continue;
        char path[160];
        // The path repeats the first letter of the model name: "apple" and n = 1 give
        // models/Fruit/apple_a_piece_1.mmd. An empty name uses an underscore, because a null
        // character printed by %c would end the path early.
        std::snprintf(path, sizeof(path), "models/Fruit/%s_%c_piece_%d.mmd", modelName,
                      modelName[0] != '\0' ? modelName[0] : '_', static_cast<int>(n));
        Pelvane::SmartPtr<Pelvane::Model> model;
        Pelvane::Model::Load(model, Pelvane::ModelCache::GetInstance(), path);
        auto* piece = static_cast<Jiblet*>(object);
        piece->Init(juice, Vector3{burstPos[0], burstPos[1], burstPos[2]}, 1.0f,
                    Vector3{u.x * speed, u.y * speed, u.z * speed}, model, 0, 0.0f,
                    Vector3{u.x * 700.0f, u.y * 700.0f, u.z * 700.0f});
        // Set after Init, to which a scale of 1 was passed: with the fruit's own scale and
        // rotation the pieces start out as the fruit last stood.
        piece->scale = fruit->scale;
        piece->age = 0.0f;
        piece->rotation = turn;
    }
    // Hides the fruit without removing it, as AfterBurst still looks for it among the live fruit.
    // It has to follow the loop, where each piece copies this scale.
    fruit->scale = Vector3{};
}

void SuperFruitControl::BurstEffects()
{
    if (fruit == nullptr)
        return;
    const FruitInfo* info = fruit->GetInfo();
    const char* name = info != nullptr ? info->name.CStr() : "";
    ParticleManager& particles = ParticleManager::GetInstance();
    const uint32_t explode = NamedHash("%s_explode", name);
    // An effect that is not loaded is left out, and the jiblets below still fly.
    if (explode != 0 && particles.HasEffect(explode))
    {
        if (ParticleEffectInstance* effect = particles.SpawnEffect(explode, nullptr, false))
        {
            effect->noPush = 1;
            std::copy(burstPos, burstPos + 3, effect->position);
            // The effect is turned to the angle of the cut, given as a cosine and sine pair.
            effect->cosine = Pelvane::AngleCos(fruit->cutAngle);
            effect->sine = Pelvane::AngleSin(fruit->cutAngle);
        }
    }

    const uint32_t trail = NamedHash("%s_jiblet", name);
    const float base = 45.0f * GameFraction();
    ObjectManager& objects = ObjectManager::GetInstance();
    for (int32_t i = 0; i < 8; ++i)
    {
        // Each jiblet gets its own 45 degree sector and stays within its middle part, from 0.2 to
        // 0.8 for fractions between 0 and 1, so neighbours are at least 18 degrees apart. With
        // base 0, i = 1 and a fraction of 0.5 the angle is 45 * 1.5 = 67.5 degrees.
        const float degrees = base + 45.0f * (static_cast<float>(i) + 0.2f + 0.6f * GameFraction());
        const float speed = 500.0f + 400.0f * GameFraction();
        const float scale = 0.8f + 0.45f * GameFraction();
        GameObject* object = objects.CreateObject(kObjectJiblet);
        if (object == nullptr)
            continue;
        const uint32_t angle = FruitInternal::DegreesToAngle(degrees);
        const float cosine = Pelvane::AngleCos(angle);
        const float sine = Pelvane::AngleSin(angle);
        static_cast<Jiblet*>(object)->Init(fruit->typeIndex, Vector3{burstPos[0], burstPos[1], burstPos[2]}, scale,
                                           Vector3{cosine * speed, sine * speed, 0.0f}, SuperFruit::GetJibletModel(),
                                           trail, 50.0f, Vector3{cosine * 45.0f, sine * 45.0f, 0.0f});
    }
}

// Marks every live ray as ending, whichever fruit it belongs to, and does so even when this
// control has no fruit left.
void SuperFruitControl::EndRays()
{
    ForEachLive(kObjectFruitRay, [](GameObject& object) { static_cast<FruitRay&>(object).ending = 1; });
    if (fruit != nullptr)
    {
        fruit->spin[0] = Vector3{};
        fruit->spin[1] = Vector3{};
    }
}

// The radii, time scale and push strength are worked out from the elapsed time at each call, not
// accumulated, so an uneven dt does not shift the timeline. Only the velocities given to objects
// add up from call to call.
void SuperFruitControl::AfterBurst(float dt)
{
    WaveService& waves = GetWaveService();
    const float e = elapsed;
    const float w = window;
    const float t = EndHold();
    const float ws = GetVirtualScreenWidth();
    const float hs = GetVirtualScreenHeight();
    // Ws x (Ws + Hs) under the root: the ring reaches past every corner.
    const float full = 1.2f * std::sqrt(ws * (ws + hs));

    drawMask |= 512;
    // The first ring grows from w + 0.5 to w + 0.85, the second from w + 1.4 to w + 2.05. At w +
    // 0.675 the first is at half its full radius.
    ringRadius[0] = full * std::clamp((e - w - 0.5f) / 0.35f, 0.0f, 1.0f);
    ringRadius[1] = full * std::clamp((e - w - 1.4f) / 0.65f, 0.0f, 1.0f);
    // The game runs at a tenth of its speed until w + 1.25 and is back to normal at w + 1.45;
    // halfway, at w + 1.35, the scale is 0.55.
    waves.SetTimeScale(0.1f + 0.9f * std::clamp((e - w - 1.25f) / 0.2f, 0.0f, 1.0f));
    ParticleManager& particles = ParticleManager::GetInstance();
    std::copy(burstPos, burstPos + 3, particles.pushCentre);
    particles.pushRadius = 1.6f * ringRadius[0];
    // Stays at 1 until w + 2.05 whatever t is, then falls to 0 at w + 2.3 + t: a longer hold only
    // stretches the fade.
    particles.pushStrength = std::clamp((w + 2.3f + t - e) / (0.25f + t), 0.0f, 1.0f);
    // From here on objects are left alone, while the settings above are still refreshed at each
    // call.
    if (e > w + 2.55f)
        return;

    // Scaled by the game speed as well as dt, so that the shoves weaken along with slowed motion.
    const float step = waves.GetSpeedScale(0) * dt;
    const float inner = ringRadius[0];
    const float outer = ringRadius[1];
    ForEachLive(kObjectFruit, [&](GameObject& object) {
        auto& f = static_cast<Fruit&>(object);
        Vector3 u;
        const float d = Away(burstPos, f.position, u);
        // The burst fruit is held in place: its timer is wound back at each call so that the
        // halves do not part, and neither half may drift.
        if (&f == fruit)
        {
            f.splitTimer = 0.5f;
            f.velocity = Vector3{};
            f.half1Velocity = Vector3{};
            return;
        }
        if (inner > 0.0f)
            f.timeScale = 1.0f;
        if (f.sliced == 0 && !(f.splitTimer > -1.0f))
        {
            // A fruit still waiting for its launch is passed over. Once the ring has reached its
            // full radius, at w + 0.85, it cuts nothing more, so fruit arriving later stay whole.
            if (f.launchDelay <= 0.0f && d < inner && inner < full && e < w + 1.1f)
            {
                // There is no blade, so the cut is given a direction of its own: away from the
                // burst, with length 2.
                const Vector3 cut{2.0f * u.x, 2.0f * u.y, 2.0f * u.z};
                f.OnSlice(nullptr, 0, 0, &cut);
                TraceSession("cut", f.typeIndex);
                GetGameAppServices().AddScore(1, 0, 1, 0, false);
                // Replaces the timer OnSlice left. The value is above -1, so the fruit counts as
                // cut and is not cut and scored again at the next call.
                f.splitTimer = 0.00001f;
            }
            return;
        }
        Vector3 u1;
        const float d1 = Away(burstPos, f.half1Position, u1);
        if (d1 < outer && e > w + 1.1f)
        {
            // The shove grows with the distance the ring has passed beyond the half: step 0.016,
            // radius 300 and distance 200 give 4 * 0.016 * 100 = 6.4.
            const float k = 4.0f * step * (outer - d1);
            f.half1Velocity = Vector3{f.half1Velocity.x + k * u1.x, f.half1Velocity.y + k * u1.y,
                                      f.half1Velocity.z + k * u1.z};
        }
        if (d < outer)
        {
            // Lets the halves part almost at once when the second ring has reached them; timers
            // already at or below this are not raised.
            if (f.splitTimer > 0.0001f)
                f.splitTimer = 0.0001f;
            if (e > w + 1.1f)
            {
                const float k = 4.0f * step * (outer - d);
                f.velocity = Vector3{f.velocity.x + k * u.x, f.velocity.y + k * u.y, f.velocity.z + k * u.z};
            }
        }
        else if (f.splitTimer > 0.0f && e < w + 2.05f)
        {
            // The halves part only once the second ring reaches them.
            f.splitTimer = 0.5f;
        }
    });
    ForEachLive(kObjectBomb, [&](GameObject& object) {
        auto& bomb = static_cast<Bomb&>(object);
        if (inner > 0.0f)
            bomb.timeScale = 1.0f;
        Vector3 u;
        const float d = Away(burstPos, bomb.position, u);
        // No time test is needed: the second radius is 0 until w + 1.4, and a distance is never
        // below 0. The same holds for the jiblets.
        if (d < outer)
        {
            const float k = 5.0f * step * (outer - d);
            bomb.velocity = Vector3{bomb.velocity.x + k * u.x, bomb.velocity.y + k * u.y, bomb.velocity.z + k * u.z};
        }
    });
    ForEachLive(kObjectJiblet, [&](GameObject& object) {
        Vector3 u;
        const float d = Away(burstPos, object.position, u);
        if (d < outer)
        {
            const float k = 5.0f * step * (outer - d);
            object.velocity =
                Vector3{object.velocity.x + k * u.x, object.velocity.y + k * u.y, object.velocity.z + k * u.z};
        }
    });
}

void SuperFruitControl::DrawRings()
{
    const Pelvane::SmartPtr<Pelvane::Texture>& texture = SuperFruit::GetRingTexture();
    if (!texture)
        return;
    const float e = elapsed;
    const float w = window;
    // Each ring starts to fade just as it reaches its full radius, at w + 0.85 and w + 2.05, and
    // is gone 0.25 later; at w + 0.975 the first is at 0.5.
    const float fades[2] = {std::clamp((w + 1.1f - e) / 0.25f, 0.0f, 1.0f),
                            std::clamp((w + 2.3f - e) / 0.25f, 0.0f, 1.0f)};
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    for (int j = 0; j < 2; ++j)
    {
        const float f = fades[j];
        const float radius = ringRadius[j];
        // Written as negated comparisons, so that a NaN is skipped too.
        if (!(f > 0.0f) || !(radius > 0.0f))
            continue;
        // The ring's diameter divided by the constant, so that the drawn ring matches the radius
        // used for cutting and pushing. The constant has to change with the picture.
        const float side = 2.0f * radius / kRingTextureRadius;
        Pelvane::Matrix4 world = Pelvane::Matrix4::Identity();
        world.At(0, 0) = side;
        world.At(1, 1) = side;
        world.At(2, 2) = side;
        world.At(3, 0) = burstPos[0];
        world.At(3, 1) = burstPos[1];
        world.At(3, 2) = burstPos[2];
        // Clears any texture transform left by earlier drawing; the matrices must be set before
        // Apply, and Apply must come before the quad is drawn.
        transforms.LoadIdentity(Pelvane::RenderTransforms::TextureSlot);
        transforms.SetMatrix(Pelvane::RenderTransforms::WorldSlot, world);
        transforms.Apply(true);
        texture->Bind();
        // At most 128 of 255, so even a fresh ring is about half transparent; a fade of 0.5 gives
        // 64. The colour below lists blue first, then green, red and alpha.
        const int alpha = static_cast<int>(f * 128.0f);
        // Red 255, green 150, blue 175.
        Pelvane::DrawHelpers::DrawQuad(Pelvane::Colour{175, 150, 255, static_cast<uint8_t>(std::max(alpha, 0))}, nullptr);
        Pelvane::Texture::Unbind(0);
    }
}
