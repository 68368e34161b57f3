/*
 * Works out the camera's view from a blend, a followed point and a shake, and loads the matching
 * matrices into the render transforms. Update advances these once per step and derives zoom, roll
 * and view position from them; Apply then rebuilds the matrices of the requested mode if they are
 * out of date and sets them. The dirty flag links the two, and TransformPoint uses the same
 * derived values, so its answers belong to the last Update.
 */
#include "Game/Session/Core/GameCamera.h"

#include "Game/Session/Core/ScreenLayout.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Render/Drawing/RenderTransforms.h"

#include <algorithm>
#include <cmath>

using Pelvane::AngleCos;
using Pelvane::AngleSin;
using Pelvane::Matrix4;
using Pelvane::RenderTransforms;
using Pelvane::Vector3;

namespace
{

// Degrees to binary angle units, as the game converts them throughout.
constexpr float kDegreesToAngle = 182.0f;
// A new shake target turns by 25480 to 40040 units (about 140 to 220
// degrees) from the last.
constexpr uint32_t kShakeTurnBase = 25480;
constexpr uint32_t kShakeTurnRange = 14560;
// A new target is drawn once the offset is within this squared distance.
constexpr float kShakeNearSquared = 16.0f;

// The look-at point lies one unit in front of the eye at the same x and y, so the view direction
// stays -z and only the up vector can turn the picture.
Matrix4 LookAlongMinusZ(const Vector3& eye, const float up[3])
{
    const float from[3] = {eye.x, eye.y, eye.z};
    const float to[3] = {eye.x, eye.y, eye.z - 1.0f};
    Pelvane::Matrix34 view;
    Pelvane::BuildLookAt(from, up, to, view);
    Matrix4 expanded;
    Matrix4::FromMatrix34(view, expanded);
    return expanded;
}

} // namespace

GameCamera::GameCamera() = default;

void GameCamera::SetVirtualScreenSize(float width, float height)
{
    // The matrices depend on the size, but they are only marked here; the next Apply discards
    // them.
    if (width != virtualWidth || height != virtualHeight)
    {
        virtualWidth = width;
        virtualHeight = height;
        dirty = 1;
    }
}

// Starts a shake towards the given direction. The strength scales this first target only, as
// ShakeStep draws the later ones from the time left. The present offset is kept, so a new shake
// carries on from where the last one stood.
void GameCamera::Shake(const Pelvane::Vector2* direction, float duration, float strength)
{
    const Pelvane::Vector2 d = direction != nullptr ? *direction : Pelvane::Vector2{};
    // The usual angle from +x, counter-clockwise.
    shakeAngle = static_cast<uint16_t>(Pelvane::VectorToAngle(d.y, d.x));
    shakeTarget = {kShakeRadius * AngleCos(shakeAngle) * strength, kShakeRadius * AngleSin(shakeAngle) * strength};
    shakeTime = duration;
    shakeDuration = duration;
}

// Pulls the offset towards a target and draws a new target whenever it gets near. The turn of
// about half a circle puts the next target roughly across the centre, which gives the back and
// forth motion.
void GameCamera::ShakeStep(float dt)
{
    if (shakeTime > 0.0f)
    {
        shakeTime = std::max(0.0f, shakeTime - dt);
        const float dx = shakeOffset.x - shakeTarget.x;
        const float dy = shakeOffset.y - shakeTarget.y;
        if (dx * dx + dy * dy < kShakeNearSquared)
        {
            const uint64_t draw = Pelvane::RandomGenerator::Global().Next();
            // The multiply and shift map a 32-bit draw onto 0 to 14559. A draw of 2147483648 gives
            // 7280, so the turn is 32760 units, or 180 degrees.
            const uint32_t turn = static_cast<uint32_t>((draw * kShakeTurnRange) >> 32) + kShakeTurnBase;
            shakeAngle = static_cast<uint16_t>((shakeAngle + turn) & 0xFFFFu);
            // The radius shrinks with the time left: at half the duration the targets lie at half
            // of kShakeRadius.
            const float radius = shakeTime / shakeDuration * kShakeRadius;
            shakeTarget = {radius * AngleCos(shakeAngle), radius * AngleSin(shakeAngle)};
        }
        // The share of the distance covered in one call, falling from about 0.4 at the start to
        // 0.2 at the end.
        const float pull = 0.2f * (1.0f + shakeTime / shakeDuration);
        shakeOffset.x += (shakeTarget.x - shakeOffset.x) * pull;
        shakeOffset.y += (shakeTarget.y - shakeOffset.y) * pull;
        dirty = 1;
        return;
    }
    shakeTarget = {0.0f, 0.0f};
    // After the shake each component loses a fifth per call, as in 1, 0.8, 0.64, and becomes
    // exactly 0 once it is within 0.01.
    for (float* component : {&shakeOffset.x, &shakeOffset.y})
    {
        *component = std::abs(*component) > 0.01f ? *component * 0.8f : 0.0f;
    }
}

void GameCamera::Follow()
{
    if (followTarget == nullptr)
    {
        state = StateStill;
        return;
    }
    // The eye moves with the target, keeping their offset.
    const Vector3 to = *followTarget;
    // This must be worked out before SetTarget replaces the old target. With the eye at 10, the
    // old target at 4 and the new one at 6, the eye goes to 12.
    const float eye[3] = {position[0] + to.x - target[0], position[1] + to.y - target[1],
                          position[2] + to.z - target[2]};
    const float look[3] = {to.x, to.y, to.z};
    SetPosition(eye);
    SetTarget(look);
}

void GameCamera::Update(float dt)
{
    ShakeStep(dt);
    viewPosition = {0.0f, 0.0f, 0.0f};
    if (state == StateBlendOut)
    {
        // Stopping at exactly 0 makes this test fail on later updates, so onBlendDone is called
        // once for a finished blend. The blend-in does the same at 1.
        if (blend > 0.0f)
        {
            blend -= kBlendOutRate * dt;
            if (blend <= 0.0f)
            {
                blend = 0.0f;
                // The handler runs before the view is derived below, so a blend value it changes
                // already counts in this update.
                onBlendDone.Call();
            }
        }
    }
    else if (state == StateBlendIn)
    {
        if (blend < 1.0f)
        {
            blend += kBlendInRate * dt;
            if (blend >= 1.0f)
            {
                blend = 1.0f;
                onBlendDone.Call();
            }
        }
    }
    else if (state == StateFollow)
    {
        Follow();
    }

    // Needed on each update because the fading offset after a shake moves the view without setting
    // the flag itself.
    dirty = 1;
    // Fast at first, then slowing: a blend of 0.5 gives 0.75, so a blendZoom of 0.5 gives a zoom
    // of 0.625. The position follows a curve of its own, f.
    const float e = 1.0f - (1.0f - blend) * (1.0f - blend);
    const float f = SinEase(blend, 90.0f);
    zoom = 1.0f + (blendZoom - 1.0f) * e;
    viewPosition = {blendPosition.x * f, blendPosition.y * f, blendPosition.z * f};
    // The detour through a signed integer is needed because converting a negative float straight
    // to an unsigned type is undefined. -10 degrees at full blend is -1820, stored as 63716.
    roll = static_cast<uint16_t>(static_cast<int32_t>(blendRoll * e * kDegreesToAngle));
    // Added after the blend so that the blend does not scale the shake, and so that TransformPoint
    // can subtract it again.
    viewPosition.x += shakeOffset.x;
    viewPosition.y += shakeOffset.y;
}

void GameCamera::BuildMode(int32_t mode, ModeMatrices& out) const
{
    // The halves of the virtual screen, taken as integers.
    const float halfWidth = static_cast<float>(static_cast<int32_t>(virtualWidth / 2.0f));
    const float halfHeight = static_cast<float>(static_cast<int32_t>(virtualHeight / 2.0f));
    float left = -halfWidth;
    float right = halfWidth;
    float top = halfHeight;
    float bottom = -halfHeight;
    Vector3 eye{0.0f, 0.0f, 0.0f};
    float up[3] = {0.0f, 1.0f, 0.0f};

    if (mode == ModeLeftHalf || mode == ModeRightHalf)
    {
        // The playfield turned a quarter turn and scaled by s, so that its
        // height fills the width of its half, centred on that half.
        const float s = (virtualWidth / 2.0f) / virtualHeight;
        const float sign = mode == ModeLeftHalf ? 1.0f : -1.0f;
        up[0] = sign;
        up[1] = 0.0f;
        eye = {-sign * viewPosition.y / s, sign * viewPosition.x / s, viewPosition.z};
        const float centre = -sign * halfWidth / 2.0f;
        // For a virtual screen of 480 by 320, s is 0.75 and the left half's centre is -120. The
        // range then runs from -160 to 480, and the playfield's height, -160 to 160, covers
        // exactly its left half.
        left = (-halfWidth - centre) / s;
        right = (halfWidth - centre) / s;
        top = halfHeight / s;
        bottom = -halfHeight / s;
    }
    else if (mode != ModeScreen)
    {
        eye = viewPosition;
        up[0] = AngleSin(roll);
        up[1] = AngleCos(roll);
        // Zoom scales the visible range, so a zoom of 0.5 shows half the width and makes things
        // look twice as large.
        left *= zoom;
        right *= zoom;
        top *= zoom;
        bottom *= zoom;
    }
    out.view = LookAlongMinusZ(eye, up);
    // If the projection cannot be built the mode stays invalid, and the next Apply tries again.
    out.valid = RenderTransforms::BuildOrtho(top, bottom, left, right, kDepthNear, kDepthFar, out.projection);
}

void GameCamera::Apply(int32_t mode, bool force)
{
    // The mode indexes the modes array below, so an unknown one falls back to the playfield.
    if (mode < 0 || mode >= ModeCount)
    {
        mode = ModePlayfield;
    }
    if (dirty != 0)
    {
        // All modes are marked invalid, but only the requested one is rebuilt now; the others wait
        // until they are asked for.
        for (ModeMatrices& matrices : modes)
        {
            matrices.valid = false;
        }
        dirty = 0;
    }
    ModeMatrices& matrices = modes[mode];
    if (force || !matrices.valid)
    {
        BuildMode(mode, matrices);
    }
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    transforms.SetMatrix(RenderTransforms::ViewSlot, matrices.view);
    transforms.SetMatrix(RenderTransforms::ProjectionSlot, matrices.projection);
    transforms.LoadIdentity(RenderTransforms::WorldSlot);
    transforms.Apply(false);
}

// Direction 1 goes from the camera's picture to the playfield, and other values go back. With no
// roll, a zoom of 0.5 and an offset of 10, 100 becomes 60, and 60 becomes 100 again. The result is
// written to both pointers, so the caller's input changes too. At blend 0 the point passes
// unchanged, even during a shake.
void GameCamera::TransformPoint(Vector3* out, Vector3* in, int32_t direction, bool ignoreShake) const
{
    Vector3 point = *in;
    if (blend > 0.0f)
    {
        const float offsetX = ignoreShake ? viewPosition.x - shakeOffset.x : viewPosition.x;
        const float offsetY = ignoreShake ? viewPosition.y - shakeOffset.y : viewPosition.y;
        const float sine = AngleSin(roll);
        const float cosine = AngleCos(roll);
        if (direction == 1)
        {
            const float x = point.x * cosine + point.y * sine;
            const float y = -point.x * sine + point.y * cosine;
            point.x = x * zoom + offsetX;
            point.y = y * zoom + offsetY;
        }
        else
        {
            // The reverse undoes the steps in opposite order: offset, zoom, then rotation. It
            // divides by zoom, which therefore must not be 0.
            const float x = (point.x - offsetX) / zoom;
            const float y = (point.y - offsetY) / zoom;
            point.x = x * cosine - y * sine;
            point.y = x * sine + y * cosine;
        }
    }
    *out = point;
    *in = point;
}
