// A jiblet (object type 5): a chunk of fruit flung out when the super fruit
// bursts. It stays still for its first 0.04 s, then flies under its
// gravity, tumbles, trails a particle effect, drips juice splats and is
// removed once it leaves the playfield.
//
// The trail effect is started with the jiblet's own `effect` as its handle:
// the particle system clears it when the effect ends by itself, so the
// jiblet never moves or kills an effect that is over. It starts the effect
// once; an effect the particle system does not know is looked for again
// every update.
#pragma once

#include "Game/Session/Objects/GameObject.h"

#include "Core/Math/Matrix4.h"
#include "Core/Memory/SmartPtr.h"
#include "Render/Models/Model.h"

#include <cstdint>

struct ParticleEffectInstance;

class Jiblet : public GameObject
{
public:
    // Seconds a jiblet stays still after Init; its age starts there below 0.
    static constexpr float kStillTime = 0.04f;
    // The trail effect starts once the jiblet is this old.
    static constexpr float kEffectAge = 0.05f;
    // The drip timer of a jiblet that does not drip.
    static constexpr float kNoDrip = 100.0f;

    Jiblet();
    ~Jiblet() override;

    using GameObject::Init;
    // Called right after the object manager makes the jiblet. scale is the
    // same along every axis; dripRate splats a second (0 or less: none) of
    // juiceType; gravity in units per second squared.
    void Init(int32_t juiceType, const Pelvane::Vector3& position, float scale, const Pelvane::Vector3& velocity,
              const Pelvane::SmartPtr<Pelvane::Model>& model, uint32_t effectHash, float dripRate,
              const Pelvane::Vector3& gravity);
    void Update(float dt) override;
    // Nothing without a model.
    void Draw() override;
    void PostUpdate(float) override {}
    // Ends the trail effect, lets the model go and marks the jiblet for
    // removal.
    void Remove();

    float dripTimer = kNoDrip;
    Pelvane::SmartPtr<Pelvane::Model> model;
    uint32_t effectHash = 0;
    // The running trail effect; cleared by the particle system when it ends.
    ParticleEffectInstance* effect = nullptr;
    // Orientation (row vectors).
    Pelvane::Matrix4 rotation = Pelvane::Matrix4::Identity();
    float dripRate = 0.0f;
    int32_t juiceType = 0;
    Pelvane::Vector3 gravity{};
    // Degrees a second about x, y and z.
    Pelvane::Vector3 spin{};
    float age = 0.0f;
    // The trail effect was started (it may have ended since).
    uint8_t effectStarted = 0;
};
