// The game's camera: the engine camera with a shake, a zoom-and-roll blend
// towards a point, an optional position to follow, and the fixed view modes
// the scene drawing switches between within one frame.
//
// Update computes `viewPosition`, `zoom` and `roll` from the blend and the
// shake once per game update; Apply(mode) installs the view and projection
// of one mode in the render transforms. Everything is laid out in the
// virtual screen (origin at its centre, y up), whose size the owner keeps
// up to date through SetVirtualScreenSize (480 x 320 until then).
// Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Math/Matrix4.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Render/Drawing/Camera.h"

#include <cstdint>

class GameCamera : public Pelvane::Camera
{
public:
    // The view modes of Apply.
    enum ViewMode : int32_t
    {
        ModePlayfield = 0,  // objects, particles, HUD front layers
        ModeBackground = 1, // as the playfield
        ModeLeftHalf = 2,   // local versus, player 1: the playfield turned a quarter turn
        ModeRightHalf = 3,  // local versus, player 2: turned the other way
        ModeScreen = 4,     // plain screen (blades, HUD): no zoom, roll, shake or position
        ModeCount = 5,
    };

    // Values of `state`.
    enum State : int32_t
    {
        StateStill = 0,
        StateFollow = 1,
        StateBlendIn = 2,
        StateBlendOut = 3,
    };

    // The blend's rates per second, and the reach of a shake at strength 1.
    static constexpr float kBlendInRate = 3.0f;
    static constexpr float kBlendOutRate = 10.0f;
    static constexpr float kShakeRadius = 9.0f;
    // The depth range of every mode, in view z.
    static constexpr float kDepthNear = 2000.0f;
    static constexpr float kDepthFar = -6000.0f;

    GameCamera();

    void Update(float dt) override;
    // Makes the render transforms' view and projection those of mode (an
    // unknown mode counts as the playfield), rebuilding them when the camera
    // has changed since they were last built or force is set; then the world
    // matrix becomes the identity.
    void Apply(int32_t mode, bool force);
    using Pelvane::Camera::Apply;

    // Starts a shake towards direction (its angle only counts) for duration
    // seconds; strength scales the first swing. A duration of 0 shakes
    // nothing.
    void Shake(const Pelvane::Vector2* direction, float duration, float strength);

    // Maps a point through the blend's zoom and roll (only while blended; x
    // and y, z is kept). Direction 1 takes a point of the plain screen to the
    // playfield point the zoomed view shows there (rotate by -roll, times
    // zoom, plus the view position); any other direction is the inverse.
    // The view position includes the shake unless ignoreShake is set. Both
    // in and out receive the result.
    void TransformPoint(Pelvane::Vector3* out, Pelvane::Vector3* in, int32_t direction, bool ignoreShake) const;

    void SetVirtualScreenSize(float width, float height);

    // The position followed in state 1 (a game object's position).
    const Pelvane::Vector3* followTarget = nullptr;
    int32_t state = StateStill;
    Pelvane::Vector2 shakeTarget{};
    // Direction of the current shake target, 65536 units a turn.
    uint16_t shakeAngle = 0;
    Pelvane::Vector2 shakeOffset{};
    // The blended position plus the shake offset (computed by Update).
    Pelvane::Vector3 viewPosition{};
    // Computed by Update: 1.0 at rest. (The engine camera's own zoom stays
    // 1; the modes' projections are built here.)
    float zoom = 1.0f;
    // Computed by Update, 65536 units a turn.
    uint16_t roll = 0;
    // 0 at rest, 1 fully blended.
    float blend = 0.0f;
    Pelvane::Vector3 blendPosition{};
    float blendZoom = 1.0f;
    // Degrees.
    float blendRoll = 0.0f;
    float shakeTime = 0.0f;
    float shakeDuration = 0.0f;
    // Called when a blend in or out completes.
    Pelvane::Delegate0<void> onBlendDone;

private:
    struct ModeMatrices
    {
        Pelvane::Matrix4 view = Pelvane::Matrix4::Identity();
        Pelvane::Matrix4 projection = Pelvane::Matrix4::Identity();
        bool valid = false;
    };

    void ShakeStep(float dt);
    void Follow();
    void BuildMode(int32_t mode, ModeMatrices& out) const;

    float virtualWidth = 480.0f;
    float virtualHeight = 320.0f;
    ModeMatrices modes[ModeCount];
};
