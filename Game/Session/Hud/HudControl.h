// The HUD control that draws: a texture as one quad of `size`, turned by
// `rotation` degrees, at the control's screen position, in its colour times
// the tint. Every concrete HUD control derives from it.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Memory/SmartPtr.h"
#include "Game/Session/Hud/HudControlBase.h"
#include "Render/Device/Texture.h"

#include <cstdint>

class HudControl : public HudControlBase
{
public:
    HudControl();
    ~HudControl() override;

    // Nothing unless a texture is set and the colour is not transparent.
    void RenderFront(const float tint[3], uint32_t mask) override;
    int GetKind() override { return KindPlain; }

    Pelvane::SmartPtr<Pelvane::Texture> texture;
};

// Draws the unit quad with the texture (bound for the draw): world = scale
// by scale, then a turn about z by degrees (as the binary angle (int)(degrees
// x 182), 16 bits), then a move to position. Texture coordinates u from
// uLeft to uRight, v from vTop to vBottom; the texture matrix is the
// identity.
void DrawHudQuad(const Pelvane::SmartPtr<Pelvane::Texture>& texture, const Pelvane::Colour& colour,
                 const float scale[3], float degrees, const float position[3], float uLeft, float uRight,
                 float vTop, float vBottom);

// A texture's picture size in pixels (its own size before the power-of-two
// stretch); 0 x 0 without a texture. Textures from the texture cache only.
void GetHudTextureSize(const Pelvane::SmartPtr<Pelvane::Texture>& texture, float& width, float& height);
