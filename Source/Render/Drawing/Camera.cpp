/*
 * Builds the view and projection matrices for drawing. The setters store values and mark the
 * camera dirty; Apply picks the update for the mode, which either builds both matrices in the
 * shared RenderTransforms and copies them back, or installs the cached copies again. zoom and
 * offset are public, and a direct write to them shows only once dirty is set too. The projection
 * setters reset both, so they are assigned afterwards.
 */
#include "Render/Drawing/Camera.h"

#include "Core/Log.h"
#include "Core/Math/BinaryAngle.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Drawing/RenderTransforms.h"

#include <cstring>

namespace Pelvane
{

Camera::Camera()
{
    const Matrix34 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
    view = identity;
}

void Camera::SetProjection(float zNear, float zFar, float angleX, float angleY, uint32_t projectionMode)
{
    if (projectionMode == ModeOrtho)
    {
        // SetOrtho leaves the angles alone, so they are stored here. The viewport is read once, at
        // this call; a later change of its size needs another call.
        viewAngleX = angleX;
        viewAngleY = angleY;
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        RenderDevice::GetInstance().GetViewportRect(x0, y0, x1, y1);
        const float rect[4] = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                               static_cast<float>(y1)};
        SetOrtho(zNear, zFar, rect);
    }
    else if (projectionMode == ModePerspective)
    {
        SetPerspective(zNear, zFar, angleX, angleY);
    }
}

void Camera::SetPerspective(float zNear, float zFar, float angleX, float angleY)
{
    nearDistance = zNear;
    farDistance = zFar;
    viewAngleX = angleX;
    viewAngleY = angleY;
    dirty = 1;
    std::memset(orthoRect, 0, sizeof(orthoRect));
    zoom = 1.0f;
    std::memset(offset, 0, sizeof(offset));
    mode = ModePerspective;
}

void Camera::SetOrtho(float zNear, float zFar, const float rect[4])
{
    std::memset(offset, 0, sizeof(offset));
    dirty = 1;
    mode = ModeOrtho;
    zoom = 1.0f;
    std::memcpy(orthoRect, rect, sizeof(orthoRect));
    nearDistance = zNear;
    farDistance = zFar;
}

void Camera::Update(float)
{
}

void Camera::Apply()
{
    if (mode == ModeOrtho)
        UpdateOrtho();
    else if (mode == ModePerspective)
        UpdatePerspective();
}

void Camera::SetTarget(const float v[3])
{
    std::memcpy(target, v, sizeof(target));
    dirty = 1;
}

void Camera::SetPosition(const float v[3])
{
    std::memcpy(position, v, sizeof(position));
    dirty = 1;
}

void Camera::SetUp(const float v[3])
{
    std::memcpy(up, v, sizeof(up));
    dirty = 1;
}

void Camera::BuildView()
{
    // The offset moves both points, so the viewing direction stays: position (0, 0, 1), target (0,
    // 0, 0) and offset (2, 0, 0) give eye (2, 0, 1) and look (2, 0, 0).
    const float eye[3] = {position[0] + offset[0], position[1] + offset[1], position[2] + offset[2]};
    const float look[3] = {target[0] + offset[0], target[1] + offset[1], target[2] + offset[2]};
    RenderTransforms::GetInstance().SetLookAt(eye, up, look, nullptr);
}

void Camera::TakeMatrices()
{
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    const Matrix4& current = transforms.GetMatrix(RenderTransforms::ViewSlot);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
            view.At(row, column) = current.At(row, column);
    }
    projection = transforms.GetMatrix(RenderTransforms::ProjectionSlot);

    Matrix4 rotation;
    Matrix4::FromMatrix34(view, rotation);
    // With the translation row cleared, the inverse covers the rotation alone and turns view-space
    // directions into world space.
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    // A failure is only logged; the view and projection taken above stay in use.
    if (!Matrix4::Inverse(rotation, inverseViewRotation))
        PELVANE_LOG_ERROR("Camera: the view has no inverse (position equals target or up is along the view)");
}

// Needed even for an unchanged camera, because the transforms are shared and may hold other
// matrices by now.
void Camera::Reinstall()
{
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    Matrix4 expanded;
    Matrix4::FromMatrix34(view, expanded);
    transforms.SetMatrix(RenderTransforms::ViewSlot, expanded);
    transforms.SetMatrix(RenderTransforms::ProjectionSlot, projection);
    transforms.Apply(false);
}

void Camera::UpdatePerspective()
{
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    if (dirty != 0)
    {
        BuildView();
        // Zoom narrows the angle: 30 degrees at zoom 2 become 15, or 15 * 182 = 2730 angle units.
        // zoom and viewAngleY must not be 0, as both are divisors.
        const float angleY = viewAngleY / zoom;
        const BinaryAngle angle = static_cast<BinaryAngle>(static_cast<int32_t>(angleY * DegreesToAngle)) & 0xFFFFu;
        // Zoom cancels out here: angles 40 and 30 give 4 / 3 at any zoom.
        const float aspect = (viewAngleX / zoom) / angleY;
        transforms.SetPerspective(AngleSin(angle), AngleCos(angle), aspect, nearDistance, farDistance, nullptr);
        TakeMatrices();
        dirty = 0;
    }
    else
    {
        Reinstall();
    }
    transforms.LoadIdentity(RenderTransforms::WorldSlot);
}

void Camera::UpdateOrtho()
{
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    const float width = orthoRect[2] - orthoRect[0];
    const float height = orthoRect[3] - orthoRect[1];
    // orthoRect can be written without setting dirty, so its size is compared as well. A rectangle
    // that only moved does not cause a rebuild.
    if (dirty != 0 || width != lastOrthoRect[2] - lastOrthoRect[0] || height != lastOrthoRect[3] - lastOrthoRect[1])
    {
        BuildView();
        // A rectangle of 800 by 600 at zoom 2 gives w = 400 and h = 300, so the extents passed are
        // 150, -150, -200 and 200.
        const float w = width / zoom;
        const float h = height / zoom;
        transforms.SetOrtho(h / 2.0f, -h / 2.0f, -w / 2.0f, w / 2.0f, -nearDistance, -farDistance, nullptr);
        TakeMatrices();
        dirty = 0;
        // Recorded only on a rebuild, so it is the size the cached projection was made for.
        std::memcpy(lastOrthoRect, orthoRect, sizeof(lastOrthoRect));
    }
    else
    {
        Reinstall();
    }
    transforms.LoadIdentity(RenderTransforms::WorldSlot);
}

} // namespace Pelvane
