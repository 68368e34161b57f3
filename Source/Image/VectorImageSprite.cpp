#include "Image/VectorImageSprite.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix4.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

#include <algorithm>
#include <cmath>

namespace Pelvane
{

float WrapAngle(float angle)
{
    if (!std::isfinite(angle))
        return angle;
    const float upper = 3.14159f;
    const float turn = 6.28318f;
    // A huge angle would never change under float subtraction: take the
    // remainder first. Angles within a few turns are left to the loops, so
    // that their results stay those of repeated subtraction.
    if (std::fabs(angle) > 64.0f)
        angle = std::fmod(angle, turn);
    while (angle > upper)
        angle -= turn;
    while (angle < -upper)
        angle += turn;
    return angle;
}

namespace
{

// Radians to the engine's 16-bit binary angle, by the factor 182.0.
BinaryAngle ToBinaryAngle(float radians, float sign)
{
    const float units = radians * (sign * 180.0f) / 3.14159f * 182.0f;
    if (!std::isfinite(units) || std::fabs(units) > 2.0e9f)
        return 0;
    return BinaryAngle(int32_t(units));
}

} // namespace

void VectorImageSprite::Reset()
{
    x = y = z = 0.0f;
    scaleX = scaleY = 1.0f;
    angle = 0.0f;
    snapX = snapY = snapZ = 0.0f;
    layoutScaleX = layoutScaleY = 1.0f;
    layoutAngle = 0.0f;
    source = nullptr;
    texture = nullptr;
    owner = nullptr;
    hasArea = false;
    for (MeshVertex& v : vertices)
        v = MeshVertex{{0, 0, 0}, {0, 0, 1}, {255, 255, 255, 255}, {0, 0}};
}

void VectorImageSprite::Create(const SmartPtr<SvgDocument>& document, const float position[3], const float scale[2],
                               float newAngle, const UITransformRecord* newOwner)
{
    x = position[0];
    y = position[1];
    z = position[2];
    scaleX = scale[0];
    scaleY = scale[1];
    angle = WrapAngle(newAngle);
    owner = newOwner;
    source = new VectorImageTextureSource(document, SvgRenderOptions{});
    Layout();
    // A sprite that covers no pixel has no picture to upload.
    texture = hasArea ? Texture2D::CreateFromSource(source.Get(), Texture2D::ModeScaled) : SmartPtr<Texture2D>();
}

void VectorImageSprite::Layout()
{
    if (!source)
        return;
    snapX = x - std::trunc(x);
    snapY = y - std::trunc(y);
    snapZ = 0.0f;
    layoutScaleX = scaleX;
    layoutScaleY = scaleY;
    layoutAngle = angle;

    // L: scale, then the turn, then the sub-pixel translation.
    Matrix4 local = Matrix4::Identity();
    Matrix4::ScaleXYZ(local, scaleX, scaleY, 1.0f);
    Matrix4::RotateZ(local, std::sin(angle), std::cos(angle));
    local.m[12] = snapX;
    local.m[13] = snapY;
    Matrix4 combined = local;
    bool flipped = false;
    if (owner)
    {
        Matrix4 world;
        Matrix4::FromMatrix34(owner->world, world);
        Matrix4::Multiply(combined, world, combined);
        Matrix4::Multiply(combined, owner->viewProjection, combined);
        flipped = owner->world.At(1, 1) < 0.0f;
    }

    // The unit square's corners on screen, in pixels from the sprite's origin.
    RenderDevice& device = RenderDevice::GetInstance();
    const float halfWidth = float(device.GetViewWidth()) * 0.5f;
    const float halfHeight = float(device.GetViewHeight()) * 0.5f;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}}; // A B C D
    float sx[4], sy[4];
    for (int i = 0; i < 4; ++i)
    {
        const float cx = corners[i][0];
        const float cy = corners[i][1];
        sx[i] = (cx * combined.m[0] + cy * combined.m[4]) * halfWidth;
        sy[i] = (cx * combined.m[1] + cy * combined.m[5]) * halfHeight;
    }
    const float minX = *std::min_element(sx, sx + 4), maxX = *std::max_element(sx, sx + 4);
    const float minY = *std::min_element(sy, sy + 4), maxY = *std::max_element(sy, sy + 4);
    const float left = std::trunc(minX - 0.5f), right = std::trunc(maxX + 0.5f);
    const float bottom = std::trunc(minY - 0.5f), top = std::trunc(maxY + 0.5f);
    const float width = right - left;
    const float height = top - bottom;
    hasArea = width >= 1.0f && height >= 1.0f && width <= float(SvgMaxImageSide) && height <= float(SvgMaxImageSide);
    if (!hasArea)
        return; // nothing to place the image in

    // Corner roles: the document's x axis runs from C to D, its y axis from C
    // to A. Under a y-flipped world the mirrored corners keep it upright.
    const int A = flipped ? 2 : 0, B = flipped ? 3 : 1, C = flipped ? 0 : 2, D = flipped ? 1 : 3;
    SvgRenderOptions options;
    options.width = int32_t(width);
    options.height = int32_t(height);
    options.placement[0] = (sx[D] - sx[C]) / width;
    options.placement[1] = (sy[D] - sy[C]) / height;
    options.placement[2] = (sx[A] - sx[C]) / width;
    options.placement[3] = (sy[A] - sy[C]) / height;
    options.placement[4] = -0.5f - left / width;
    options.placement[5] = -0.5f - bottom / height;
    source->SetOptions(options);

    // The quad in strip order C, D, A, B (A, B, C, D mirrored), each corner
    // through L's scale and turn, textured by its place in the rectangle.
    const int order[4] = {C, D, A, B};
    for (int i = 0; i < 4; ++i)
    {
        const int k = order[i];
        const float cx = corners[k][0];
        const float cy = corners[k][1];
        MeshVertex& v = vertices[i];
        v.position[0] = cx * local.m[0] + cy * local.m[4];
        v.position[1] = cx * local.m[1] + cy * local.m[5];
        v.position[2] = 0.0f;
        v.normal[0] = 0.0f;
        v.normal[1] = 0.0f;
        v.normal[2] = 1.0f;
        std::fill(v.colour, v.colour + 4, 255.0f);
        v.uv[0] = sx[k] / width + 0.5f;
        v.uv[1] = sy[k] / height + 0.5f;
    }
}

void VectorImageSprite::Draw()
{
    if (!source || !hasArea || !texture)
        return;
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    transforms.LoadIdentity(RenderTransforms::WorldSlot);
    transforms.LoadIdentity(RenderTransforms::TextureSlot);

    Matrix4 world = Matrix4::Identity();
    const BinaryAngle back = ToBinaryAngle(layoutAngle, -1.0f);
    Matrix4::RotateZ(world, AngleSin(back), AngleCos(back));
    Matrix4::ScaleXYZ(world, scaleX / layoutScaleX, scaleY / layoutScaleY, 1.0f);
    const BinaryAngle turn = ToBinaryAngle(angle, 1.0f);
    Matrix4::RotateZ(world, AngleSin(turn), AngleCos(turn));
    world.m[12] += x - snapX;
    world.m[13] += y - snapY;
    world.m[14] += z - snapZ;
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    transforms.Apply(false);

    SmartPtr<Texture> drawn(texture.Get());
    DrawHelpers::DrawTriangleStrip(vertices, 4, 1, nullptr, drawn);
}

} // namespace Pelvane
