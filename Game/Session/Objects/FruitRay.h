// A fruit ray (object type 6): a thin glowing spike that sticks out of the
// super fruit while it is being hit. It follows its fruit and grows from
// 40 units to its length L (70 to 120) within 0.15 s; once the super fruit
// ends it, it lets go of the fruit, widens and lengthens up to three times
// while it fades out over 0.625 s, and is removed.
//
// The object manager updates rays; the scene draws them all at once in its
// ray pass (DrawAll), so the object manager's draw pass draws nothing.
#pragma once

#include "Game/Session/Objects/GameObject.h"

#include "Core/Math/Matrix4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

#include <cstdint>

class Fruit;

class FruitRay : public GameObject
{
public:
    static constexpr float kStartLength = 40.0f;
    static constexpr float kGrowTime = 0.15f;
    // Fade lost per second once ending.
    static constexpr float kFadeRate = 1.6f;

    FruitRay();
    ~FruitRay() override;

    // Called right after the object manager makes the ray: sticks it to
    // fruit, turned by turn relative to the fruit.
    void Attach(Fruit* fruit, const Pelvane::Quaternion& turn);
    void Update(float dt) override;
    // Rays are drawn by DrawAll.
    void Draw() override {}
    void PostUpdate(float) override {}
    // Draws this ray: a triangle from the fruit's centre along the ray's z.
    void DrawRay();

    // Draws every ray of the object manager in list order.
    static void DrawAll();
    // The rays' texture (empty until the super fruit loads it); without one
    // rays are drawn untextured.
    static Pelvane::SmartPtr<Pelvane::Texture>& GetFruitRayTexture();

    // The rotation of the fruit's half 0, refreshed while attached.
    Pelvane::Matrix4 fruitOrientation = Pelvane::Matrix4::Identity();
    Pelvane::Matrix4 turn = Pelvane::Matrix4::Identity();
    Fruit* fruit = nullptr;
    // Seconds since Attach, in frame time.
    float age = 0.0f;
    float fade = 1.0f;
    Pelvane::Vector3 startScale{};
    Pelvane::Vector3 targetScale{};
    // Set by the super fruit: the ray fades out.
    uint8_t ending = 0;
};

// Registers jiblets and fruit rays as object kinds 5 and 6 and installs the
// scene's ray pass.
void InstallJibletsAndRays();
