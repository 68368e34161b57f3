/*
 * Draws a HUD control as one tinted, rotated quad. RenderFront gathers the control's position,
 * colour and angle and hands them to DrawHudQuad, which sets the matrices and binds the texture
 * around a single draw. The world and texture matrices stay set in the shared RenderTransforms
 * afterwards, so a later draw must load its own.
 */
#include "Game/Session/HudControl.h"

#include "Core/BinaryAngle.h"
#include "Core/Matrix4.h"
#include "Image/Texture2D.h"
#include "Render/DrawHelpers.h"
#include "Render/RenderTransforms.h"

using Pelvane::RenderTransforms;

HudControl::HudControl()
{
    rotation = 0.0f;
}

HudControl::~HudControl()
{
    texture = nullptr;
}

void HudControl::RenderFront(const float tint[3], uint32_t)
{
    if (!texture || colour.a == 0)
    {
        return;
    }
    float position[3];
    GetScreenPosition(position);
    Pelvane::Colour tinted = colour;
    // Products are cut to whole numbers, 255 * 0.5 giving 127. Tints must stay within 0 to 1, as a
    // larger product may not fit the byte.
    tinted.r = static_cast<uint8_t>(static_cast<int>(colour.r * tint[0]));
    tinted.g = static_cast<uint8_t>(static_cast<int>(colour.g * tint[1]));
    tinted.b = static_cast<uint8_t>(static_cast<int>(colour.b * tint[2]));
    const uint32_t angle = rotation != 0.0f ? HudDegreesToAngle(rotation) : 0u;
    // uvRect holds left, top, right, bottom, hence the order 0, 2, 1, 3.
    DrawHudQuad(texture, tinted, size, angle, position, uvRect[0], uvRect[2], uvRect[1], uvRect[3]);
}

uint32_t HudDegreesToAngle(float degrees)
{
    // At 182 units a degree, 90 gives 16380. The cast goes through int so that negative angles
    // wrap: -90 becomes 49156.
    return static_cast<uint32_t>(static_cast<int>(degrees * 182.0f)) & 0xFFFFu;
}

void DrawHudQuad(const Pelvane::SmartPtr<Pelvane::Texture>& texture, const Pelvane::Colour& colour,
                 const float scale[3], uint32_t angle, const float position[3], float uLeft, float uRight,
                 float vTop, float vBottom)
{
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    transforms.LoadIdentity(RenderTransforms::TextureSlot);
    Pelvane::Matrix4 world = Pelvane::Matrix4::Identity();
    Pelvane::Matrix4::ScaleXYZ(world, scale[0], scale[1], scale[2]);
    if (angle != 0)
    {
        Pelvane::Matrix4::RotateZ(world, Pelvane::AngleSin(angle), Pelvane::AngleCos(angle));
    }
    // Added after scale and rotation, so neither of them moves the quad's centre.
    world.m[12] += position[0];
    world.m[13] += position[1];
    world.m[14] += position[2];
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    if (texture)
    {
        texture->Bind();
    }
    Pelvane::DrawHelpers::DrawQuadUV(colour, uLeft, uRight, vTop, vBottom, nullptr);
    Pelvane::Texture::Unbind(1);
}

void GetHudTextureSize(const Pelvane::SmartPtr<Pelvane::Texture>& texture, float& width, float& height)
{
    width = 0.0f;
    height = 0.0f;
    if (!texture)
    {
        return;
    }
    // The texture cache makes only 2-D textures.
    const auto* picture = static_cast<const Pelvane::Texture2D*>(texture.Get());
    width = static_cast<float>(picture->apparentWidth);
    height = static_cast<float>(picture->apparentHeight);
}
