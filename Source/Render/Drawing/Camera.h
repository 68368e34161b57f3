// The engine's camera: a position, a target, an up vector and an offset that
// moves both, projected in perspective or orthographically.
//
// Update builds the view and projection through the render transforms,
// keeps copies, hands them to the shader manager and resets the world
// transform to the identity. An unchanged camera re-installs its cached
// matrices instead of rebuilding. Until a projection setter runs the camera
// is in ModeNone, in which Apply does nothing. Main thread only.
#pragma once

#include "Core/Math/Matrix34.h"
#include "Core/Math/Matrix4.h"

#include <cstdint>

namespace Pelvane
{

class Camera
{
public:
    static constexpr uint32_t ModePerspective = 0;
    static constexpr uint32_t ModeOrtho = 1;
    static constexpr uint32_t ModeNone = 2;

    // The factor from degrees to binary angle units used for the field of
    // view (a little under 65536 / 360).
    static constexpr float DegreesToAngle = 182.0f;

    Camera();
    virtual ~Camera() = default;

    virtual void UpdatePerspective();
    virtual void UpdateOrtho();

    // Mode 1 takes the rectangle from the render device's viewport but still
    // stores the two angles; mode 0 is SetPerspective; other modes nothing.
    virtual void SetProjection(float zNear, float zFar, float viewAngleX, float viewAngleY, uint32_t mode);
    // View angles in degrees; view angle y is the half angle and x / y the
    // aspect ratio.
    virtual void SetPerspective(float zNear, float zFar, float viewAngleX, float viewAngleY);
    // rect is x0, y0, x1, y1; only its size counts, the view is centred.
    virtual void SetOrtho(float zNear, float zFar, const float rect[4]);
    virtual void Update(float frameTime);
    virtual void Apply();

    virtual float GetAspect() const { return viewAngleX / viewAngleY; }
    virtual float GetViewAngleX() const { return viewAngleX; }
    virtual float GetViewAngleY() const { return viewAngleY; }
    virtual void SetTarget(const float v[3]);
    virtual const float* GetTarget() const { return target; }
    virtual void SetPosition(const float v[3]);
    virtual const float* GetPosition() const { return position; }
    virtual void SetUp(const float v[3]);
    virtual const float* GetUp() const { return up; }

    Matrix34 view;
    Matrix4 projection = Matrix4::Identity();
    Matrix4 inverseViewRotation = Matrix4::Identity();
    float position[3] = {0.0f, 0.0f, 1.0f};
    float target[3] = {0.0f, 0.0f, 0.0f};
    float up[3] = {0.0f, 1.0f, 0.0f};
    float offset[3] = {0.0f, 0.0f, 0.0f};
    uint8_t dirty = 1;
    float lastOrthoRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float viewAngleX = 0.0f;
    float viewAngleY = 0.0f;
    float orthoRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float nearDistance = 1.0f;
    float farDistance = 1000.0f;
    float zoom = 1.0f;
    uint32_t mode = ModeNone;

protected:
    // Sets the render transforms' view from position, target and offset.
    void BuildView();
    // Copies view and projection back from the transforms and derives the
    // inverse view rotation.
    void TakeMatrices();
    // Makes the cached view and projection current and applies them.
    void Reinstall();
};

} // namespace Pelvane
