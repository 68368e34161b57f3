// One line of text drawn as a stack of text blocks of the same text, face
// and size, one per layer: drop shadow, stroke, fill, inner glow, and a bevel
// of a light and a shade layer. Only the fill layer is always there.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"
#include "Text/TextBlock.h"

#include <cstdint>

namespace Pelvane
{

class ColourMarkup;
class FontFace;
class TextClipPolygon;

// The looks of a styled line.
struct StyledTextStyle
{
    Colour fillColour = Colour::White;
    int32_t letterSpacing = 0;
    float curveRadius = 0.0f;
    float strokeSize = 0.0f;
    Colour strokeColour = Colour::Black;
    float shadowSize = 0.0f;
    Colour shadowColour = Colour::Black;
    float innerGlowSize = 0.0f;
    Colour innerGlowColour = Colour::White;
    // 0 soft (blurred), 1 hard (outlined).
    uint32_t shadowMode = 0;
    float bevelSize = 0.0f;
    float bevelDepth = 0.0f;
    float bevelAngle = 0.0f;
    float bevelElevation = 0.0f;
    Colour bevelLight = Colour::White;
    Colour bevelShade = Colour::Black;
};

class StyledTextLine
{
public:
    StyledTextLine(FontFace* face, const char* text, float size, const StyledTextStyle& style,
                   ColourMarkup* markup = nullptr, uint32_t firstCharacterIndex = 0,
                   const VertexModifier& vertexModifier = VertexModifier());
    ~StyledTextLine();

    StyledTextLine(const StyledTextLine&) = delete;
    StyledTextLine& operator=(const StyledTextLine&) = delete;

    void SetText(const char* text);
    void SetFillColour(const Colour& c);
    void SetFillGradient(const Colour& top, const Colour& bottom);
    void SetFillGradient3(const Colour& top, const Colour& middle, const Colour& bottom);
    void SetMetallicGradient(const Colour& c1, const Colour& c2, const Colour& c3, const Colour& c4);
    void SetStrokeGradient(const Colour& top, const Colour& bottom);
    void SetStrokeGradient3(const Colour& top, const Colour& middle, const Colour& bottom);
    void SetAlpha(uint8_t alpha);
    void SetVertexModifier(const VertexModifier& modifier);
    void InvalidateMeshes();
    // Builds every layer whose meshes are not built (a font refresh drops
    // them). True when any layer's meshes were built since the last call:
    // the clips applied before are gone from them.
    bool BuildLayers();
    void ClipToPlanes(const float* planes, uint32_t count);
    void ClipToPolygon(const TextClipPolygon* polygon);
    void ClipShadowToPolygon(const TextClipPolygon* polygon);

    void Draw(const float position[3], const float scale[2], float angleDegrees, uint32_t flags);
    void DrawWithMatrix(const Matrix4& matrix, uint32_t flags);

    TextBlock* GetShadow() const { return shadow; }
    TextBlock* GetStroke() const { return stroke; }
    TextBlock* GetFill() const { return fill; }
    TextBlock* GetInnerGlow() const { return innerGlow; }
    TextBlock* GetBevelLight() const { return bevelLight; }
    TextBlock* GetBevelShade() const { return bevelShade; }
    ColourMarkup* GetMarkup() const { return markup; }
    uint32_t GetFirstCharacterIndex() const { return firstCharacterIndex; }

    float shadowOffset[3] = {0.0f, 0.0f, 0.0f};
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

private:
    TextBlock* shadow = nullptr;
    TextBlock* stroke = nullptr;
    TextBlock* fill = nullptr;
    TextBlock* innerGlow = nullptr;
    TextBlock* bevelLight = nullptr;
    TextBlock* bevelShade = nullptr;
    Colour shadowColour = Colour::Black;
    Colour strokeColour = Colour::Black;
    ColourMarkup* markup;
    uint32_t firstCharacterIndex;
    // The layers' mesh builds the last BuildLayers saw.
    uint32_t seenMeshBuilds = 0;
};

} // namespace Pelvane
