// The least bomb: set-up, the wait before the throw, the flight under its
// gravity with its two turns, leaving the playfield, and the functions over
// every bomb.
#include "Game/Session/Bomb.h"

#include "Game/Session/GameHooks.h"
#include "Game/Session/GameObjectFactory.h"
#include "Game/Session/GameWork.h"
#include "Game/Session/ObjectManager.h"
#include "Game/Session/ScreenLayout.h"
#include "Game/Session/SessionServices.h"

using Pelvane::Vector3;

namespace
{

// The bomb's size when the fruit list gives none (the list's usual value).
constexpr float kDefaultSize = 25.0f;
// The flight's gravity when the bomb's own is zero: the fruit's.
constexpr float kDefaultGravity = -12.0f;
// A bomb beyond this share of the screen size from the centre has left the
// playfield.
constexpr float kLeaveFactor = 0.75f;
// Flag bit of a bomb in flight (as the fruit's).
constexpr uint32_t kFlagFlying = 0x02;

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

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

void Bomb::Init(uint32_t, int32_t, const Vector3* v)
{
    const float s = v != nullptr ? v->x : 1.0f;
    const float size = game_work.bombSize > 0.0f ? game_work.bombSize : kDefaultSize;
    const float r = size * 0.01f * s;
    scale = Vector3{r, r, r};
    flags &= ~(kFlagRemove | kFlagFlying);
    flags |= kFlagFlying;
    launchDelay = 0.0f;
    kind = 0;
    disarmed = 0;
    deflected = 0;
    acceleration = Vector3{0.0f, 0.0f, 0.0f};
    // Turn speed and start angle of each axis, in this order.
    Pelvane::RandomGenerator& random = GetWaveService().GetGenerator();
    for (int axis = 0; axis < 2; ++axis)
    {
        spinSpeed[axis] = static_cast<uint16_t>(random.Below(7) + 1);
        spinAngle[axis] = static_cast<uint16_t>(random.Below(359));
    }
}

void Bomb::Update(float dt)
{
    if (kind == 1 || kind == 2)
        dt *= GetWaveService().GetSpeedScale(kind);
    if (launchDelay > 0.0f)
    {
        if (game_work.paused == 0 && game_work.explosionTimer <= 0.0f)
            launchDelay -= game_work.frameTime;
        if (launchDelay > 0.0f)
            return;
    }

    const Vector3 g = IsZero(acceleration) ? Vector3{0.0f, kDefaultGravity, 0.0f} : acceleration;
    const Vector3 u = velocity;
    position.x += (0.5f * g.x * dt * dt + u.x * dt) * 60.0f;
    position.y += (0.5f * g.y * dt * dt + u.y * dt) * 60.0f;
    position.z += (0.5f * g.z * dt * dt + u.z * dt) * 60.0f;
    velocity.x += g.x * dt;
    velocity.y += g.y * dt;
    velocity.z += g.z * dt;
    if (dt > 0.0f)
    {
        spinAngle[0] = static_cast<uint16_t>(spinAngle[0] + spinSpeed[0]);
        spinAngle[1] = static_cast<uint16_t>(spinAngle[1] + spinSpeed[1]);
    }
    if (IsOffscreen())
        Defuse();
}

Bomb::Bomb() = default;

Bomb::~Bomb() = default;

void Bomb::ReleaseCollider()
{
    onReleased.Fire(this);
    // The bomb's own sphere is not freed; one set from outside is.
    if (collider != &sphere)
        GameObject::ReleaseCollider();
    collider = nullptr;
}

void Bomb::Draw() {}

void Bomb::PostUpdate(float) {}

int Bomb::OnSlice(GameObject*, uint32_t, uint32_t, const Vector3*)
{
    return 0;
}

bool Bomb::CollidesWith(uint32_t unused, Pelvane::CollisionShape* other, uint32_t unused2, Vector3* separation)
{
    return collidable != 0 && GameObject::CollidesWith(unused, other, unused2, separation);
}

void Bomb::LaunchPlayerBomb(bool) {}

void Bomb::MakeMenuBomb() {}

void Bomb::Deflect(const Vector3*) {}

void Bomb::DisarmAll()
{
    ForEachBomb([](Bomb& bomb) { bomb.disarmed = 1; });
}

float Bomb::GetFuseHeight()
{
    return kNoFuse;
}

void Bomb::LoadAssets() {}

void Bomb::ReleaseAssets() {}

bool Bomb::IsBlastTextureLoaded()
{
    return false;
}

bool Bomb::BindBlastTexture()
{
    return false;
}

void Bomb::UnbindBlastTexture() {}

void Bomb::ResetSharedState() {}

void Bomb::SetLaunchDelay(float seconds)
{
    launchDelay = seconds <= 0.0f ? 0.2f : seconds;
    deflected = 0;
}

void Bomb::MakeSideBomb()
{
    scale = Vector3{scale.x * kSideScale, scale.y * kSideScale, scale.z * kSideScale};
}

void Bomb::Defuse()
{
    flags |= kFlagRemove;
}

bool Bomb::IsOffscreen() const
{
    const float w = kLeaveFactor * GetVirtualScreenWidth();
    const float h = kLeaveFactor * GetVirtualScreenHeight();
    return position.y <= -h || position.y >= h || position.x <= -w || position.x >= w;
}

int32_t Bomb::Count(int32_t whose, bool byKind)
{
    int32_t count = 0;
    ForEachBomb([&](Bomb& bomb) {
        if (!byKind)
            count += bomb.launchDelay > 0.0f ? 1 : 0;
        else if (whose == -1)
            count += bomb.kind >= 0 && bomb.kind <= 2 ? 1 : 0;
        else
            count += bomb.kind == whose ? 1 : 0;
    });
    return count;
}

void Bomb::CancelPendingBombs()
{
    ForEachBomb([](Bomb& bomb) {
        if (bomb.launchDelay > 0.0f)
            bomb.Defuse();
    });
}

namespace
{

void ClearBombs(int32_t)
{
    ForEachBomb([](Bomb& bomb) { bomb.Defuse(); });
}

} // namespace

void InstallBomb()
{
    RegisterGameObjectKind<Bomb>(kObjectBomb);
    GetGameHooks().clearBombs = ClearBombs;
}
