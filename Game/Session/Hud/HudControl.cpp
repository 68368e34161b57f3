/*
 * Draws a HUD control as one tinted, rotated quad, and offers the quad drawing and the texture
 * size query as free functions.
 */
#include "Game/Session/Hud/HudControl.h"

#include "Image/Texture2D.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/Mesh.h"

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
    // Products are cut to whole numbers, so 255 at tint 0.5 gives 127, and must stay within 0-255
    // to fit the byte. Alpha is not tinted.
    tinted.r = static_cast<uint8_t>(static_cast<int>(colour.r * tint[0]));
    tinted.g = static_cast<uint8_t>(static_cast<int>(colour.g * tint[1]));
    tinted.b = static_cast<uint8_t>(static_cast<int>(colour.b * tint[2]));
    // uvRect is stored as left, top, right, bottom, while the call takes both u values first.
    DrawHudQuad(texture, tinted, size, rotation, position, uvRect[0], uvRect[2], uvRect[1], uvRect[3]);
}

void DrawHudQuad(const Pelvane::SmartPtr<Pelvane::Texture>& texture, const Pelvane::Colour& colour,
                 const float scale[3], float degrees, const float position[3], float uLeft, float uRight,
                 float vTop, float vBottom)
{
    // A texture matrix left by an earlier draw would otherwise shift the coordinates.
    RenderTransforms::GetInstance().LoadIdentity(RenderTransforms::TextureSlot);
    Pelvane::DrawSpriteQuad(colour, texture, position, scale, degrees, uLeft, uRight, vTop, vBottom, nullptr);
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
    // The cast is unchecked, so another kind of texture must not be passed in.
    width = static_cast<float>(picture->apparentWidth);
    height = static_cast<float>(picture->apparentHeight);
}
