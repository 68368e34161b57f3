// The fruit ray: attaching, following and fading, drawing, and the
// installation of jiblets and rays.
#include "Game/Session/Objects/FruitRay.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInternal.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/Jiblet.h"
#include "Game/Session/Objects/ObjectManager.h"

#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/MeshVertex.h"

#include <algorithm>

using Pelvane::Matrix4;
using Pelvane::MeshVertex;
using Pelvane::Vector3;

namespace
{

// The ray's full length: from kLengthMin to kLengthMin + kLengthRange.
constexpr float kLengthMin = 70.0f;
constexpr float kLengthRange = 50.0f;

// Shared by every ray: GetFruitRayTexture hands out a reference to it, so filling or clearing it
// there changes what the next DrawAll binds.
Pelvane::SmartPtr<Pelvane::Texture> g_rayTexture;

} // namespace

FruitRay::FruitRay() = default;
FruitRay::~FruitRay() = default;

Pelvane::SmartPtr<Pelvane::Texture>& FruitRay::GetFruitRayTexture()
{
    return g_rayTexture;
}

// Restarts the ray in its growing phase, whatever state it was left in. With a null fruit,
// position and fruitOrientation keep their old values.
void FruitRay::Attach(Fruit* attachTo, const Pelvane::Quaternion& rayTurn)
{
    flags &= ~(kFlagInactive | kFlagRemove);
    ending = 0;
    fruit = attachTo;
    // One length serves all three axes; a fraction of 0.5 gives 70 + 50 * 0.5 = 95.
    const float length = kLengthMin + kLengthRange * FruitInternal::GameFraction();
    targetScale = Vector3{length, length, length};
    startScale = Vector3{kStartLength, kStartLength, kStartLength};
    scale = startScale;
    age = 0.0f;
    fade = 1.0f;
    Matrix4::FromQuaternion(turn, rayTurn);
    if (fruit != nullptr)
    {
        position = fruit->position;
        Matrix4::FromQuaternion(fruitOrientation, fruit->orientation[0]);
    }
}

void FruitRay::Update(float dt)
{
    if (ending != 0)
    {
        fade -= kFadeRate * dt;
        // Once the pointer is dropped, a fading ray stays where it was and no longer reads the
        // fruit.
        fruit = nullptr;
        if (fade <= 0.0f)
            flags |= kFlagRemove;
        return;
    }
    // Growth runs on the game's frame time, whereas the fade above uses dt.
    age += game_work.frameTime;
    if (fruit != nullptr)
    {
        position = Vector3{fruit->position.x, fruit->position.y, fruit->position.z + fruit->depth};
        Matrix4::FromQuaternion(fruitOrientation, fruit->orientation[0]);
    }
    // The clamp holds the ray at full length once grown. With a target of 95, an age of 0.075
    // gives t = 0.5 and a length of 40 + 55 * 0.5 = 67.5.
    const float t = std::clamp(age / kGrowTime, 0.0f, 1.0f);
    scale = Vector3{startScale.x + (targetScale.x - startScale.x) * t,
                    startScale.y + (targetScale.y - startScale.y) * t,
                    startScale.z + (targetScale.z - startScale.z) * t};
}

void FruitRay::DrawRay()
{
    // The last fade step can take fade below zero, hence the clamp.
    const float alpha = static_cast<float>(std::clamp(static_cast<int32_t>(fade * 255.0f), 0, 255));
    // A unit shape with its tip at the origin and its base at z = 1: a scale of 95 makes it 95
    // long and 47.5 wide at the end.
    const MeshVertex vertices[3] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {255.0f, 255.0f, 255.0f, alpha}, {0.5f, 1.0f}},
        {{-0.25f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {255.0f, 255.0f, 255.0f, alpha}, {0.0f, 0.05f}},
        {{0.25f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {255.0f, 255.0f, 255.0f, alpha}, {1.0f, 0.05f}},
    };

    // Once ending the ray widens and lengthens up to three times.
    const float m = 3.0f - 2.0f * fade;
    Matrix4 s = Matrix4::Identity();
    s.m[0] = scale.x * m;
    s.m[5] = scale.y * m;
    s.m[10] = scale.z * m;
    Matrix4 world;
    // Scale comes first, then the ray's own turn, then the fruit's. The translation is written
    // last so that no rotation moves it.
    Matrix4::Multiply(s, turn, world);
    Matrix4::Multiply(world, fruitOrientation, world);
    world.m[12] = position.x;
    world.m[13] = position.y;
    world.m[14] = position.z;

    // Without a texture the slot is cleared, or the ray would be drawn with whatever was bound
    // before.
    if (g_rayTexture)
        g_rayTexture->Bind();
    else
        Pelvane::Texture::Unbind(0);
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    transforms.SetMatrix(Pelvane::RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    Pelvane::DrawHelpers::DrawTriangleStrip(vertices, 3, 1, nullptr, g_rayTexture);
    Pelvane::Texture::Unbind(0);
}

void FruitRay::DrawAll()
{
    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor at;
    for (GameObject* object = objects.GetFirstObject(kObjectFruitRay, at); object != nullptr;
         object = objects.GetNextObject(kObjectFruitRay, at))
    {
        // The cast relies on kObjectFruitRay being registered for FruitRay, as
        // InstallJibletsAndRays does.
        static_cast<FruitRay*>(object)->DrawRay();
    }
}

void InstallJibletsAndRays()
{
    RegisterGameObjectKind<Jiblet>(kObjectJiblet);
    RegisterGameObjectKind<FruitRay>(kObjectFruitRay);
    GetGameHooks().drawFruitRays = FruitRay::DrawAll;
}
