// A glyph effect (what filter a glyph's bitmap went through) and the glyph
// record a font face hands out for one character of a laid-out text.
#pragma once

#include <cstdint>

namespace Pelvane
{

class AtlasPage;
class FontFace;
struct AtlasNode;

struct GlyphEffect
{
    enum : uint32_t
    {
        None = 0,
        Outline = 1,
        Blur = 2,
        InnerGlow = 3,
        Bevel = 4,
    };

    void SetOutline(float value);
    void SetBlur(float value);
    void SetInnerGlow(float value);
    // Both angles are brought into [0, 2 pi).
    void SetBevel(float value, float bevelDepth, float bevelAngle, float bevelElevation);

    uint32_t type = None;
    float size = 0.0f;
    float depth = 0.0f;
    float angle = 0.0f;
    float elevation = 0.0f;
};

// Allocated by a face, owned and deleted by the caller. Lengths are layout
// units (raster pixels over the face's scale).
struct Glyph
{
    // 0 for a null next glyph, glyphs of other sizes or of other faces.
    float GetKerning(const Glyph* next) const;

    uint32_t codePoint = 0;
    float size = 0.0f;
    float width = 0.0f;
    float baselineOffset = 0.0f;
    float leftBearing = 0.0f;
    float rightBearing = 0.0f;
    AtlasPage* page = nullptr;
    AtlasNode* node = nullptr;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
    float padX = 0.0f;
    float padY = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float quadWidth = 0.0f;
    float quadHeight = 0.0f;
    float rotation = 0.0f;
    uint32_t characterIndex = 0;
    FontFace* face = nullptr;
};

} // namespace Pelvane
