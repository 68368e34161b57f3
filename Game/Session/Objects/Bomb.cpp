// The bomb: its shared assets, set-up, the wait before the throw and the
// throw's extra bombs, the flight, the fuse smoke, drawing, the cut in
// arcade and the other modes, the deflection and the burst, the player's
// launched bomb, the menu bomb, and the functions over every bomb.
//
// Sections: 1. shared state; 2. set-up; 3. update; 4. drawing; 5. cut,
// deflection and removal; 6. every bomb; 7. the game task's entries.
#include "Game/Session/Objects/Bomb.h"

#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Effects/ParticleEffect.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Objects/Blast.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ModelReach.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"

#include "Audio/Sounds/SoundManager.h"
#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"
#include "Core/Strings/StringHash.h"
#include "Render/Models/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using Pelvane::SmartPtr;
using Pelvane::Texture;
using Pelvane::Vector3;

// ---------------------------------------------------------------------------
// 1. Shared state
// ---------------------------------------------------------------------------

namespace
{

// The bomb's size and collision when the fruit list gives none (the list's
// usual values).
constexpr float kDefaultSize = 25.0f;
constexpr float kDefaultCollision = 26.0f;
// A bomb beyond this share of the screen size from the centre has left the
// playfield.
constexpr float kLeaveFactor = 0.75f;
// The acceleration grows by this much per 1/60 s while the bomb moves with it.
constexpr float kAccelerationGrowth = 0.4f;
// The launch delay under which the throw sound plays.
constexpr float kThrowSoundDelay = 0.2f;
// The toy versus mode.
constexpr int32_t kToyVersusMode = 7;
constexpr int32_t kArcadeMode = 2;
// A cut bomb's collider is moved out of every blade's way.
constexpr float kParkedCollider = 1000.0f;
constexpr float kParkedRadius = 0.01f;
// The arcade cut: points lost, the camera shake, the popup's draw mask.
constexpr int32_t kArcadePenalty = -10;
constexpr float kArcadeShakeTime = 2.0f;
constexpr float kShakeStrength = 3.0f;
constexpr uint32_t kPenaltyPopupMask = 512;
// The deflection's push and the deflected bomb's burst.
constexpr float kDeflectPush = 24.0f;
constexpr float kBurstShakeTime = 1.5f;
constexpr uint8_t kBurstFlashAlpha = 200;
// A launched player bomb: larger, slower, and its warning ahead of it.
constexpr float kPlayerBombGrowth = 1.33f;
constexpr float kPlayerBombTimeScale = 0.666f;
constexpr float kWarningLead = 7.5f;
constexpr float kPlayerBombDelay = 0.25f;
// The fuse tip, in units of the bomb's scale, and the smoke's lift.
constexpr float kFuseReach = 0.9f * 100.0f;
constexpr float kFuseLift = 5.0f;
// The menu bomb.
constexpr float kMenuBombDepth = 150.0f;

// The bomb's scale at size factor 1: the fruit list's size / 100.
float BombSize()
{
    return (game_work.bombSize > 0.0f ? game_work.bombSize : kDefaultSize) * 0.01f;
}

const char* const kModelPaths[] = {"models/Fruit/Bomb.mmd", "models/Fruit/Bomb_blue.mmd", "models/Fruit/Bomb_red.mmd",
                                   "models/Fruit/Bomb_purple.mmd"};
constexpr int kModelCount = 4;

struct BombShared
{
    SmartPtr<Pelvane::Model> models[kModelCount];
    // Each model's body reach, measured once as it loads.
    float bodyReach[kModelCount] = {};
    uint32_t smokeHash = 0;
    uint32_t purpleSmokeHash = 0;
    SmartPtr<Texture> minus10;
    SmartPtr<Texture> blastTexture;
    bool assetsLoaded = false;
    bool blastTextureLoaded = false;
    bool fuseSoundLoaded = false;
    // At most one throw sound a frame: set by the throw, cleared by drawing.
    bool fuseSoundPlayed = false;
};

BombShared& Shared()
{
    static BombShared shared;
    return shared;
}

uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// The model slot of a kind: 0 for kinds 0 to 2.
int ModelSlot(int32_t kind)
{
    switch (kind)
    {
    case Bomb::kKindBlue:
        return 1;
    case Bomb::kKindRed:
        return 2;
    case Bomb::kKindPurple:
        return 3;
    default:
        return 0;
    }
}

void PlaySound(const char* name)
{
    TraceSession(name, 0);
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, 1.0f, 1.0f);
}

// Starts a named effect at a point; null when the pool is full or the
// effect is unknown (nothing else changes).
ParticleEffectInstance* StartEffect(uint32_t hash, ParticleEffectInstance** handle, bool mirrorable,
                                    const Vector3& at)
{
    ParticleManager& particles = ParticleManager::GetInstance();
    if (!particles.HasEffect(hash))
        return nullptr;
    ParticleEffectInstance* instance = particles.SpawnEffect(hash, handle, mirrorable);
    if (handle != nullptr)
        *handle = instance;
    if (instance != nullptr)
    {
        instance->position[0] = at.x;
        instance->position[1] = at.y;
        instance->position[2] = at.z;
    }
    return instance;
}

void Shake(const Vector3& towards, float duration)
{
    if (game_work.camera == nullptr)
        return;
    const Pelvane::Vector2 direction{towards.x, towards.y};
    game_work.camera->Shake(&direction, duration, kShakeStrength);
}

// The unit vector of v, or v itself when it has no length.
Vector3 Unit(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f))
        return v;
    return Vector3{v.x / length, v.y / length, v.z / length};
}

Pelvane::BinaryAngle DegreesToAngle(float degrees)
{
    return static_cast<Pelvane::BinaryAngle>(static_cast<int32_t>(degrees * 182.0f)) & 0xFFFFu;
}

template <typename Visit>
void ForEachBomb(Visit visit)
{
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectBomb, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectBomb, cursor))
    {
        if ((obj->flags & GameObject::kFlagRemove) == 0)
            visit(*static_cast<Bomb*>(obj));
    }
}

} // namespace

void Bomb::LoadAssets()
{
    BombShared& shared = Shared();
    if (shared.assetsLoaded)
        return;
    shared.assetsLoaded = true;
    for (int i = 0; i < kModelCount; ++i)
    {
        Pelvane::Model::Load(shared.models[i], Pelvane::ModelCache::GetInstance(), kModelPaths[i]);
        shared.bodyReach[i] = ModelBodyReach(shared.models[i].Get());
    }
    shared.smokeHash = Hash("bomb_smoke");
    shared.purpleSmokeHash = Hash("purple_bomb_smoke");
    LoadGameTexture(shared.minus10, "minus_10.tex");
}

void Bomb::ReleaseAssets()
{
    BombShared& shared = Shared();
    for (SmartPtr<Pelvane::Model>& model : shared.models)
        model = nullptr;
    std::fill(std::begin(shared.bodyReach), std::end(shared.bodyReach), 0.0f);
    shared.minus10 = nullptr;
    shared.blastTexture = nullptr;
    shared.assetsLoaded = false;
    shared.blastTextureLoaded = false;
}

bool Bomb::IsBlastTextureLoaded()
{
    return static_cast<bool>(Shared().blastTexture);
}

bool Bomb::BindBlastTexture()
{
    const SmartPtr<Texture>& texture = Shared().blastTexture;
    if (!texture)
        return false;
    texture->Bind();
    return true;
}

void Bomb::UnbindBlastTexture()
{
    Texture::Unbind(0);
}

void Bomb::ResetSharedState()
{
    BombShared& shared = Shared();
    shared.fuseSoundPlayed = false;
    shared.fuseSoundLoaded = false;
}

// ---------------------------------------------------------------------------
// 2. Set-up
// ---------------------------------------------------------------------------

Bomb::Bomb() = default;

Bomb::~Bomb()
{
    ParticleManager::GetInstance().KillEffect(fuseEffect);
    fuseEffect = nullptr;
}

void Bomb::Init(uint32_t, int32_t, const Vector3* v)
{
    const float s = v != nullptr ? v->x : 1.0f;
    BombShared& shared = Shared();
    if (collider == nullptr)
        collider = &sphere;
    collidable = 1;
    if (!shared.blastTextureLoaded)
    {
        shared.blastTextureLoaded = true;
        LoadGameTexture(shared.blastTexture, "bomb_explode.tex");
    }
    kind = kKindOrdinary;
    flags &= ~(kFlagRemove | kFlagFlying);
    flags |= kFlagFlying;
    disarmed = 0;
    hit = 0;
    isMenuBomb = 0;
    deflected = 0;
    released = 0;
    accelerating = 1;
    timeScale = 1.0f;
    blastTimer = kFirstBlastDelay;
    // Spin speed and start angle of each axis, in this order.
    Pelvane::RandomGenerator& random = GetWaveService().GetGenerator();
    for (int axis = 0; axis < 2; ++axis)
    {
        spinSpeed[axis] = static_cast<uint16_t>(random.Below(7) + 1);
        spinAngle[axis] = static_cast<uint16_t>(random.Below(359));
    }
    ParticleManager::GetInstance().KillEffect(fuseEffect);
    fuseEffect = nullptr;
    const float size = BombSize() * s;
    scale = Vector3{size, size, size};
    baseScale = scale;
    FitCollider();
    launchDelay = 0.0f;
    acceleration = Vector3{0.0f, -12.0f, 0.0f};
    depth = NextBombDepth();
}

void Bomb::ReleaseCollider()
{
    ParticleManager::GetInstance().KillEffect(fuseEffect);
    fuseEffect = nullptr;
    onReleased.Fire(this);
    // The bomb's own sphere is not freed (its debug model leaves the scene);
    // one set from outside is.
    sphere.HideDebugModel(sphere.GetDebugScene());
    if (collider != &sphere)
        GameObject::ReleaseCollider();
    collider = nullptr;
}

bool Bomb::CollidesWith(uint32_t unused, Pelvane::CollisionShape* other, uint32_t unused2, Vector3* separation)
{
    return collidable != 0 && GameObject::CollidesWith(unused, other, unused2, separation);
}

void Bomb::SetLaunchDelay(float seconds)
{
    launchDelay = seconds <= 0.0f ? 0.2f : seconds;
    deflected = 0;
}

void Bomb::MakeMenuBomb()
{
    isMenuBomb = 1;
    depth = kMenuBombDepth;
    accelerating = 0;
    spinSpeed[0] = 2;
    spinSpeed[1] = 0;
    spinAngle[0] = 0;
    spinAngle[1] = 45;
}

void Bomb::MakeSideBomb()
{
    if (collider != nullptr && collider != &sphere && collider->GetType() == Pelvane::CollisionShape::TypeSphere)
        static_cast<Pelvane::CollisionSphere*>(collider)->radius *= kSideScale;
    scale = Vector3{scale.x * kSideScale, scale.y * kSideScale, scale.z * kSideScale};
    baseScale = scale;
    FitCollider();
}

float Bomb::CollisionRadius() const
{
    const float collision = game_work.bombCollision > 0.0f ? game_work.bombCollision : kDefaultCollision;
    // The list's collision belongs to the list's bomb size; a bomb drawn
    // larger or smaller (a menu bomb, a side bomb) scales it alike.
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    const float listed = collision * 0.5f * largest / BombSize();
    const float drawn = DrawnRadius(Shared().bodyReach[ModelSlot(kind)], scale.x, scale.y, scale.z);
    return std::max(listed, drawn);
}

void Bomb::FitCollider()
{
    if (collider == nullptr)
        return;
    collider->position = Vector3{position.x, position.y, 0.0f};
    if (collider == &sphere)
        sphere.radius = CollisionRadius();
}

void Bomb::LaunchPlayerBomb(bool silent)
{
    timeScale = kPlayerBombTimeScale;
    scale = Vector3{scale.x * kPlayerBombGrowth, scale.y * kPlayerBombGrowth, scale.z * kPlayerBombGrowth};
    baseScale = scale;
    if (collider != nullptr && collider != &sphere && collider->GetType() == Pelvane::CollisionShape::TypeSphere)
        static_cast<Pelvane::CollisionSphere*>(collider)->radius *= kPlayerBombGrowth;
    FitCollider();
    if (silent)
        return;
    kind += 2;
    const Vector3 ahead{position.x + kWarningLead * velocity.x, position.y + kWarningLead * velocity.y,
                        position.z + kWarningLead * velocity.z};
    const char* warning = kind == kKindRed ? "red_bomb_warning" : "blue_bomb_warning";
    if (ParticleEffectInstance* effect = StartEffect(Hash(warning), nullptr, false, ahead))
    {
        const float half = 0.5f * GetVirtualScreenWidth();
        effect->position[0] = position.x >= 0.0f ? half : -half;
        const Vector3 n = Unit(Vector3{velocity.x, velocity.y, 0.0f});
        effect->cosine = n.y;
        effect->sine = n.x;
    }
    PlaySound("player-bomb-launch");
    launchDelay = kPlayerBombDelay;
    deflected = 0;
}

// ---------------------------------------------------------------------------
// 3. Update
// ---------------------------------------------------------------------------

void Bomb::ParkBelowScreen()
{
    launchDelay = 0.0f;
    position.y = -GetVirtualScreenHeight();
    velocity = Vector3{0.0f, -1.0f, 0.0f};
}

void Bomb::ParkCollider()
{
    if (collider == nullptr)
        return;
    collider->position = Vector3{kParkedCollider, kParkedCollider, 0.0f};
    if (collider->GetType() == Pelvane::CollisionShape::TypeSphere)
        static_cast<Pelvane::CollisionSphere*>(collider)->radius = kParkedRadius;
}

bool Bomb::DecideThrow()
{
    WaveService& waves = GetWaveService();
    const float figure = waves.GetBombFigure();
    int32_t count = static_cast<int32_t>(figure);
    const float chance = figure - static_cast<float>(count);
    if (figure > static_cast<float>(count) + 0.01f &&
        static_cast<float>(waves.GetGenerator().Below(100)) < 100.0f * chance)
        ++count;
    if (count <= 0)
        return false;
    if (count >= 2)
        waves.SpawnBombs(count - 1);
    return true;
}

void Bomb::Fly(float t, float f)
{
    if (accelerating != 0)
    {
        velocity.x += acceleration.x * t;
        velocity.y += acceleration.y * t;
        velocity.z += acceleration.z * t;
        const bool along = (velocity.x < 0.0f && acceleration.x < 0.0f) || (velocity.x > 0.0f && acceleration.x > 0.0f) ||
                           (velocity.y < 0.0f && acceleration.y < 0.0f) || (velocity.y > 0.0f && acceleration.y > 0.0f);
        if (along && game_work.gameMode != kToyVersusMode)
        {
            const float length = std::sqrt(acceleration.x * acceleration.x + acceleration.y * acceleration.y +
                                           acceleration.z * acceleration.z);
            const float grown = (length + kAccelerationGrowth * f) / length;
            acceleration = Vector3{acceleration.x * grown, acceleration.y * grown, acceleration.z * grown};
        }
    }
    position.x += velocity.x * f;
    position.y += velocity.y * f;
    position.z += velocity.z * f;
}

void Bomb::StartFuse()
{
    if (fuseEffect != nullptr)
        return;
    if (game_work.gameMode == kToyVersusMode && (disarmed != 0 || isMenuBomb != 0))
        return;
    if (!(scale.x > 0.0f))
        return;
    const BombShared& shared = Shared();
    const uint32_t hash = kind == kKindPurple ? shared.purpleSmokeHash : shared.smokeHash;
    StartEffect(hash, &fuseEffect, game_work.introTimer == 0.0f, position);
}

void Bomb::Update(float dt)
{
    float t = dt;
    if (kind == 1 || kind == 2)
        t *= GetWaveService().GetSpeedScale(kind);
    t *= timeScale;
    const float f = t * 60.0f;

    // 1-2. A cut bomb throws its blast rays until the game's explosion is
    // over, and then goes (a menu bomb keeps moving).
    if (hit != 0)
    {
        if (isMenuBomb == 0)
        {
            if (game_work.explosionTimer <= 0.0f)
            {
                Defuse();
                return;
            }
            blastTimer -= game_work.frameTime;
            if (blastTimer < 0.0f)
            {
                ThrowBlast();
                blastTimer = kBlastInterval;
            }
        }
        else
        {
            Fly(t, f);
            spinAngle[0] = static_cast<uint16_t>(spinAngle[0] + static_cast<int32_t>(f * spinSpeed[0]));
            spinAngle[1] = static_cast<uint16_t>(spinAngle[1] + static_cast<int32_t>(f * spinSpeed[1]));
        }
        ParkCollider();
        return;
    }

    // 3-4. The wait, the throw sound and the throw's extra bombs.
    if (launchDelay > 0.0f)
    {
        if (game_work.explosionTimer > 0.0f || game_work.gameOver != 0)
        {
            ParkBelowScreen();
        }
        else
        {
            if (game_work.paused == 0)
            {
                const float before = launchDelay;
                launchDelay -= game_work.frameTime;
                BombShared& shared = Shared();
                if (before > kThrowSoundDelay && launchDelay <= kThrowSoundDelay && game_work.gameOver == 0 &&
                    !shared.fuseSoundPlayed)
                {
                    if (!shared.fuseSoundLoaded)
                    {
                        shared.fuseSoundLoaded = true;
                        Pelvane::SoundManager::GetInstance().Preload("Bomb-Fuse");
                    }
                    PlaySound("Throw-bomb");
                    shared.fuseSoundPlayed = true;
                }
            }
            if (launchDelay > 0.0f)
                return;
            if (!DecideThrow())
                ParkBelowScreen();
        }
    }

    // 5. Flight.
    Fly(t, f);
    if (t > 0.0f)
    {
        spinAngle[0] = static_cast<uint16_t>(spinAngle[0] + spinSpeed[0]);
        spinAngle[1] = static_cast<uint16_t>(spinAngle[1] + spinSpeed[1]);
    }
    // The collider follows the bomb and the size it is drawn at.
    FitCollider();

    // 6. Leaving the field.
    if (IsOffscreen())
    {
        Defuse();
        return;
    }

    // 7. The fuse smoke.
    StartFuse();
}

void Bomb::ThrowBlast()
{
    // A full object heap gives no blast this time; the next comes in 0.05 s.
    GameObject* object = ObjectManager::GetInstance().CreateObject(kObjectBlast);
    if (object == nullptr)
        return;
    object->position = position;
    object->Init(0, 0, nullptr);
}

void Bomb::PostUpdate(float)
{
    if (fuseEffect == nullptr)
        return;
    const Pelvane::BinaryAngle a = DegreesToAngle(-static_cast<float>(spinAngle[1]));
    const float sine = Pelvane::AngleSin(a);
    const float cosine = Pelvane::AngleCos(a);
    const float r = scale.x * kFuseReach;
    fuseEffect->position[0] = position.x + r * sine;
    fuseEffect->position[1] = position.y + r * cosine;
    fuseEffect->position[2] = position.z + kFuseLift;
    fuseEffect->cosine = cosine;
    fuseEffect->sine = -sine;
}

bool Bomb::IsOffscreen() const
{
    const float w = kLeaveFactor * GetVirtualScreenWidth();
    const float h = kLeaveFactor * GetVirtualScreenHeight();
    return position.y <= -h || position.y >= h || position.x <= -w || position.x >= w;
}

// ---------------------------------------------------------------------------
// 4. Drawing
// ---------------------------------------------------------------------------

void Bomb::Draw()
{
    Shared().fuseSoundPlayed = false;
    if (launchDelay > 0.0f)
        return;
    Pelvane::Model* model = Shared().models[ModelSlot(kind)].Get();
    if (model == nullptr)
        return;
    Pelvane::Matrix4 m = Pelvane::Matrix4::Identity();
    Pelvane::Matrix4::ScaleXYZ(m, scale.x, scale.y, scale.z);
    const Pelvane::BinaryAngle tilt = DegreesToAngle(-90.0f);
    Pelvane::Matrix4::RotateX(m, Pelvane::AngleSin(tilt), Pelvane::AngleCos(tilt));
    const Pelvane::BinaryAngle aroundY = DegreesToAngle(static_cast<float>(spinAngle[0]));
    Pelvane::Matrix4::RotateY(m, Pelvane::AngleSin(aroundY), Pelvane::AngleCos(aroundY));
    const Pelvane::BinaryAngle aroundZ = DegreesToAngle(static_cast<float>(spinAngle[1]));
    Pelvane::Matrix4::RotateZ(m, Pelvane::AngleSin(aroundZ), Pelvane::AngleCos(aroundZ));
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z + depth;
    model->Render(m);
}

// ---------------------------------------------------------------------------
// 5. Cut, deflection and removal
// ---------------------------------------------------------------------------

int Bomb::OnSlice(GameObject* slicer, uint32_t, uint32_t, const Vector3* bladeVelocity)
{
    if (disarmed != 0 || deflected != 0)
        return 0;
    if (isMenuBomb != 0)
    {
        ReleaseAllObjects();
        onCut.Fire(this);
        PlaySound("menu-bomb");
    }
    else if (slicer != nullptr && slicer->type == kObjectSlash)
    {
        if (GetWaveService().OnBombSliced(this, slicer, bladeVelocity))
            return 0;
        if (game_work.gameMode != kArcadeMode)
        {
            if (game_work.gameOver != 0)
                return 0;
            OnBombHit(position);
        }
        else
        {
            ExplodeInArcade();
        }
    }
    hit = 1;
    return 0;
}

void Bomb::ExplodeInArcade()
{
    // A statistic of this game (the arcade bonuses count a game's bombs),
    // which the achievements hear of at once.
    if (SaveData* save = game_work.saveData)
        save->AddValue("bombs_hit", Pelvane::HashString("bombs_hit", 9), 1, false, true);
    GetWaveService().ResetBlitz(0);
    StartBombExplosion(position, true);
    Shake(position, kArcadeShakeTime);
    GetGameAppServices().AddScore(kArcadePenalty, 0, 0, 0, false);
    GetWaveService().CancelRunningPowerUps();
    // Without its picture the popup would show the miss cross: none then.
    MissControl* popup = Shared().minus10 ? HudPopups::AcquireSlot() : nullptr;
    if (popup != nullptr)
    {
        const float at[3] = {position.x, position.y, position.z};
        popup->ShowTexture(at, 0, &Shared().minus10);
        // A bomb cut at the edge would leave half the penalty off screen.
        popup->KeepOnScreen();
        popup->drawMask = kPenaltyPopupMask;
    }
}

void Bomb::Deflect(const Vector3* direction)
{
    deflected = 1;
    const Vector3 n = direction != nullptr ? Unit(*direction) : Vector3{};
    PlaySound("powerup-deflect");
    velocity.x += kDeflectPush * n.x;
    velocity.y += kDeflectPush * n.y;
    velocity.z += kDeflectPush * n.z;
    PlaySound("bomb_deflect");
    if (ParticleEffectInstance* effect = StartEffect(Hash("bomb_defuse"), nullptr, false, position))
    {
        effect->cosine = -n.y;
        effect->sine = -n.x;
    }
}

void Bomb::Defuse()
{
    if (deflected != 0)
    {
        StartFlash(position, Pelvane::Colour{255, 255, 255, kBurstFlashAlpha});
        Shake(position, kBurstShakeTime);
        if (MissControl* popup = HudPopups::AcquireSlot())
        {
            const float at[2] = {position.x, position.y};
            popup->ShowDeflectExplosion(at);
        }
        PlaySound("powerup-deflect-explode");
    }
    flags |= kFlagRemove;
    ParticleManager::GetInstance().KillEffect(fuseEffect);
    fuseEffect = nullptr;
    onRemoved.Fire(this);
}

// ---------------------------------------------------------------------------
// 6. Every bomb
// ---------------------------------------------------------------------------

int32_t Bomb::Count(int32_t which, bool byKind)
{
    int32_t count = 0;
    ForEachBomb([&](Bomb& bomb) {
        if (!byKind)
            count += bomb.hit == 0 && bomb.launchDelay > 0.0f ? 1 : 0;
        else if (which == -1)
            count += bomb.kind >= 0 && bomb.kind <= 2 ? 1 : 0;
        else
            count += bomb.kind == which ? 1 : 0;
    });
    return count;
}

void Bomb::CancelPendingBombs()
{
    ForEachBomb([](Bomb& bomb) {
        if (bomb.hit == 0 && bomb.launchDelay > 0.0f)
            bomb.Defuse();
    });
}

void Bomb::DisarmAll()
{
    ForEachBomb([](Bomb& bomb) { bomb.disarmed = 1; });
}

float Bomb::GetFuseHeight()
{
    const bool versus = IsVersusMode();
    const float halfWidth = 0.5f * GetVirtualScreenWidth();
    const float halfHeight = 0.5f * GetVirtualScreenHeight();
    float highest = kNoFuse;
    bool any = false;
    ForEachBomb([&](Bomb& bomb) {
        if (bomb.isMenuBomb != 0 || bomb.fuseEffect == nullptr)
            return;
        const float h = versus ? halfWidth - std::fabs(bomb.position.x) : bomb.position.y + halfHeight;
        highest = any ? std::max(highest, h) : h;
        any = true;
    });
    return highest;
}

// ---------------------------------------------------------------------------
// 7. The game task's entries
// ---------------------------------------------------------------------------

// ClearPlayfield: every bomb drops far below the screen and waits again;
// the update parks or removes it. A cut bomb is kept by a quiet clear (its
// explosion goes on) and otherwise removed with its rays.
void ClearBombs(int32_t quiet)
{
    const float low = -1.5f * GetVirtualScreenHeight();
    ForEachBomb([&](Bomb& bomb) {
        if (bomb.hit != 0 && quiet == 1)
            return;
        if (bomb.hit != 0 && bomb.isMenuBomb == 0)
        {
            bomb.Defuse();
            return;
        }
        bomb.position.y = low;
        bomb.velocity.y = -1.5f;
        bomb.SetLaunchDelay(0.0f);
        bomb.Update(0.0f);
    });
}

// ReleaseAllObjects: each bomb not let go yet is thrown off.
void ReleaseBombs()
{
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    ForEachBomb([&](Bomb& bomb) {
        if (bomb.released != 0)
            return;
        const float u = static_cast<float>(random.Below(524287)) / 524287.0f;
        const float v = static_cast<float>(random.Below(524287)) / 524287.0f;
        bomb.velocity = Vector3{10.0f * u - 5.0f, 5.0f * v, 0.0f};
        bomb.released = 1;
    });
}

// The start transition shrinks every bomb to nothing and stops it.
void ShrinkBombs(float s)
{
    ForEachBomb([&](Bomb& bomb) {
        const float k = 1.0f - s;
        bomb.scale = Vector3{bomb.baseScale.x * k, bomb.baseScale.y * k, bomb.baseScale.z * k};
        bomb.velocity = Vector3{};
    });
}

namespace
{

// The fuse loop's loudness: the highest burning fuse, 0 when none burns or
// it is below the bottom of the screen.
float LoudestFuse()
{
    return std::max(0.0f, Bomb::GetFuseHeight());
}

} // namespace

void InstallBomb()
{
    RegisterGameObjectKind<Bomb>(kObjectBomb);
    GameHooks& hooks = GetGameHooks();
    hooks.loudestFuse = LoudestFuse;
}
