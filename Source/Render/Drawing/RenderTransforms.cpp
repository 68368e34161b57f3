/*
 * Holds the current projection, view, world and texture matrices in one shared instance and passes
 * them on to ShaderManager. Writing a slot has no effect on the shaders until Apply runs: the
 * perspective and orthographic setters do both, while the look-at setter stops at the slot. Each
 * replacement made through these methods also raises the slot's change count, so a reader can
 * notice a new matrix without comparing values. The static builders compute a matrix without
 * touching the slots, which is how Simple2D prepares a projection of its own.
 */
#include "Render/Drawing/RenderTransforms.h"

#include "Core/Log.h"
#include "Core/Math/Vector3.h"
#include "Render/Device/ShaderManager.h"

namespace Pelvane
{

MatrixStack::MatrixStack() : current(Matrix4::Identity())
{
    saved[0] = Matrix4::Identity();
}

void MatrixStack::Reset()
{
    depth = 0;
    saved[0] = Matrix4::Identity();
    current = Matrix4::Identity();
    // Counted up rather than set back to 1, so that code remembering an older count still notices
    // the reset.
    ++changeCount;
}

RenderTransforms& RenderTransforms::GetInstance()
{
    static RenderTransforms instance;
    return instance;
}

void RenderTransforms::ResetAll()
{
    for (MatrixStack& slot : slots)
        slot.Reset();
}

void RenderTransforms::SetMatrix(int slot, const Matrix4& matrix)
{
    // slot indexes the array unchecked, so it must be 0 to 3.
    slots[slot].current = matrix;
    ++slots[slot].changeCount;
}

void RenderTransforms::LoadIdentity(int slot)
{
    slots[slot].Reset();
}

void RenderTransforms::Apply(bool worldAndTextureOnly)
{
    ShaderManager& shaders = ShaderManager::GetInstance();
    if (!worldAndTextureOnly)
    {
        shaders.SetViewMatrix(slots[ViewSlot].current);
        shaders.SetProjectionMatrix(slots[ProjectionSlot].current);
    }
    shaders.SetWorldMatrix(slots[WorldSlot].current);
    shaders.SetTextureMatrix(slots[TextureSlot].current);
}

bool RenderTransforms::BuildPerspective(float sinHalf, float cosHalf, float aspect, float zNear, float zFar,
                                        Matrix4& out)
{
    if (sinHalf == 0.0f || aspect == 0.0f || zNear == zFar)
    {
        PELVANE_LOG_ERROR("Perspective refused: sine %g, aspect %g, near %g, far %g", static_cast<double>(sinHalf),
                          static_cast<double>(aspect), static_cast<double>(zNear), static_cast<double>(zFar));
        return false;
    }
    // The cotangent of the half angle: 1 for 45 degrees, where an aspect of 1.5 then scales x by
    // 0.667 and y by 1.
    const float c = cosHalf / sinHalf;
    out = Matrix4{};
    out.At(0, 0) = c / aspect;
    out.At(1, 1) = c;
    // With w = -z, a point at z = -zNear ends at depth -1 after the divide and one at z = -zFar at
    // 1.
    out.At(2, 2) = (zNear + zFar) / (zNear - zFar);
    out.At(2, 3) = -1.0f;
    out.At(3, 2) = 2.0f * zNear * zFar / (zNear - zFar);
    return true;
}

bool RenderTransforms::BuildOrtho(float top, float bottom, float left, float right, float zNear, float zFar,
                                  Matrix4& out)
{
    if (top == bottom || left == right || zNear == zFar)
    {
        PELVANE_LOG_ERROR("Orthographic projection refused: an empty extent (%g..%g, %g..%g, %g..%g)",
                          static_cast<double>(left), static_cast<double>(right), static_cast<double>(bottom),
                          static_cast<double>(top), static_cast<double>(zNear), static_cast<double>(zFar));
        return false;
    }
    out = Matrix4{};
    out.At(0, 0) = 2.0f / (right - left);
    out.At(1, 1) = 2.0f / (top - bottom);
    // Depth becomes (z - zNear) / (zFar - zNear): zNear gives 0 and zFar gives 1, unlike the -1 to
    // 1 of BuildPerspective.
    out.At(2, 2) = 1.0f / (zFar - zNear);
    out.At(3, 0) = -(right + left) / (right - left);
    out.At(3, 1) = -(top + bottom) / (top - bottom);
    out.At(3, 2) = zNear / (zNear - zFar);
    out.At(3, 3) = 1.0f;
    return true;
}

bool RenderTransforms::SetPerspective(float sinHalf, float cosHalf, float aspect, float zNear, float zFar,
                                      Matrix4* out)
{
    Matrix4 matrix;
    // Built in a local first, so that a refusal leaves *out untouched as well.
    if (!BuildPerspective(sinHalf, cosHalf, aspect, zNear, zFar, matrix))
        return false;
    if (out != nullptr)
        *out = matrix;
    SetMatrix(ProjectionSlot, matrix);
    Apply(false);
    return true;
}

bool RenderTransforms::SetOrtho(float top, float bottom, float left, float right, float zNear, float zFar,
                                Matrix4* out)
{
    Matrix4 matrix;
    if (!BuildOrtho(top, bottom, left, right, zNear, zFar, matrix))
        return false;
    if (out != nullptr)
        *out = matrix;
    SetMatrix(ProjectionSlot, matrix);
    Apply(false);
    return true;
}

void RenderTransforms::SetLookAt(const float eye[3], const float up[3], const float target[3], Matrix34* out)
{
    Matrix34 view;
    BuildLookAt(eye, up, target, view);
    if (out != nullptr)
        *out = view;
    Matrix4 expanded;
    Matrix4::FromMatrix34(view, expanded);
    SetMatrix(ViewSlot, expanded);
}

// z points from the target back to the eye, x is up cross z, and y is z cross x, so up needs
// neither unit length nor a right angle to the view. Up parallel to the view, or eye equal to
// target, makes the cross product zero and leaves no axis to normalise.
void BuildLookAt(const float eye[3], const float up[3], const float target[3], Matrix34& out)
{
    Vector3 z{eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    Vector3::Normalise(z);
    Vector3 x{up[1] * z.z - up[2] * z.y, up[2] * z.x - up[0] * z.z, up[0] * z.y - up[1] * z.x};
    Vector3::Normalise(x);
    const Vector3 y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};

    out.m[0] = x.x;
    out.m[1] = y.x;
    out.m[2] = z.x;
    out.m[3] = x.y;
    out.m[4] = y.y;
    out.m[5] = z.y;
    out.m[6] = x.z;
    out.m[7] = y.z;
    out.m[8] = z.z;
    // The translation is minus the eye measured along the three axes: an eye at (0, 0, 1) looking
    // at the origin with up (0, 1, 0) gives (0, 0, -1).
    out.m[9] = -(eye[0] * x.x + eye[1] * x.y + eye[2] * x.z);
    out.m[10] = -(eye[0] * y.x + eye[1] * y.y + eye[2] * y.z);
    out.m[11] = -(eye[0] * z.x + eye[1] * z.y + eye[2] * z.z);
}

} // namespace Pelvane
