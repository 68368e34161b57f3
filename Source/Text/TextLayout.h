// A box of multi-line text: wraps its text into lines, shrinks the font size
// until the lines fit, makes a styled line of each with the layout's colours
// and effects, places the lines by the alignment flags, clips them and draws
// them with a matrix. Layout y grows upwards; the box spans 0 down to
// -height.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"
#include "Text/StyledTextLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class ColourMarkup;
class FontFace;
class TextClipPolygon;

enum : uint32_t
{
    // Keep line ends visible: a single line longer than the box ends at its
    // right edge.
    LayoutKeepLineEndsVisible = 32,
    // The first baseline one font size below the top.
    LayoutFirstBaselineBelowTop = 64,
};

class TextLayout
{
public:
    TextLayout(FontFace* face, float fontSize, int32_t width, int32_t height, uint32_t flags, int32_t maxLines,
               int32_t lineSpacing, const std::vector<float>* sizeList = nullptr);
    ~TextLayout();

    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    void SetText(const char* value);
    void SetFontSize(float size);
    void SetLetterSpacing(int32_t pixels);
    void SetShadow(float size, const Colour& colour, const float offset[3], uint32_t mode);
    void SetStroke(float size, const Colour& colour);
    void SetInnerGlow(float size, const Colour& colour);
    void SetFillColour(const Colour& colour);
    void SetFillGradient(const Colour& top, const Colour& bottom);
    void SetMetallicGradient(const Colour& c1, const Colour& c2, const Colour& c3, const Colour& c4);
    void SetBevel(float size, float depth, float angle, float elevation, const Colour& light, const Colour& shade);
    // Non-zero makes an empty markup when there is none; 0 deletes it.
    void SetColourMarkup(uint32_t mode);
    void SetSingleLine(bool value) { singleLine = value; }
    void SetClipPolygons(const TextClipPolygon* polygon, const TextClipPolygon* shadowPolygon);
    void SetVertexModifier(const VertexModifier& modifier);
    void SetAlpha(uint8_t alpha);

    void Rebuild();
    void Split();
    void Position();
    void Update();
    void Draw(const Matrix4& matrix);
    void ShrinkToFitHeight();

    void GetBounds(float& left, float& top, float& right, float& bottom) const;
    void GetShadowBounds(float& left, float& top, float& right, float& bottom) const;
    void GetLineBounds(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    int32_t GetLineHeight() const;
    int32_t GetEffectiveFontSize() const { return static_cast<int32_t>(effectiveFontSize); }
    float GetEffectiveFontSizeExact() const { return effectiveFontSize; }

    const std::vector<StyledTextLine*>& GetLines() const { return lines; }
    const std::vector<std::string>& GetLineStrings() const { return lineStrings; }
    const std::vector<uint32_t>& GetLineStarts() const { return lineStarts; }
    const char* GetText() const { return text; }
    ColourMarkup* GetMarkup() const { return markup; }
    // The sizes the last split tried, in order.
    const std::vector<float>& GetTriedSizes() const { return triedSizes; }

    // Filled by the owner (the UI text component).
    float offset[2] = {0.0f, 0.0f};
    float drawOffset[3] = {0.0f, 0.0f, 0.0f};
    int32_t clipRect[4] = {0, 0, 0, 0};
    bool clipToRect = false;
    bool clipToBox = false;
    bool firstLineTop = false;

private:
    void DeleteLines();
    // The union of one layer's bounds over the lines, moved by the line
    // positions: the fill layers, or the shadow layers.
    void UnionLayerBounds(bool shadowLayer, float& left, float& top, float& right, float& bottom) const;
    void ClipLineToRect(StyledTextLine& line, float rx, float ry, float rw, float rh) const;

    bool dirty = true;
    bool positionDirty = true;
    std::vector<StyledTextLine*> lines;
    float shadowOffset[3] = {0.0f, 0.0f, 0.0f};
    int32_t width;
    int32_t height;
    int32_t maxLines;
    bool singleLine = false;
    uint32_t flags;
    char* text = nullptr;
    int32_t letterSpacing;
    int32_t lineSpacing;
    float fontSize;
    FontFace* face;
    float strokeSize = 0.0f;
    uint32_t strokeMode = 0;
    Colour strokeColours[3] = {Colour::White, Colour::White, Colour::White};
    float innerGlowSize = 0.0f;
    Colour innerGlowColour = Colour::White;
    float shadowSize = 0.0f;
    Colour shadowColour = Colour::White;
    uint32_t shadowMode = 0;
    Colour fillColours[4] = {Colour::White, Colour::White, Colour::White, Colour::White};
    uint32_t fillMode = 1;
    bool metallic = false;
    bool clipToPolygon = false;
    const TextClipPolygon* clipPolygon = nullptr;
    const TextClipPolygon* shadowClipPolygon = nullptr;
    float bevelSize = 0.0f;
    float bevelDepth = 0.0f;
    float bevelAngle = 0.0f;
    float bevelElevation = 0.0f;
    Colour bevelLight = Colour::White;
    Colour bevelShade = Colour::White;
    std::vector<std::string> lineStrings;
    float effectiveFontSize;
    const std::vector<float>* sizeList;
    ColourMarkup* markup = nullptr;
    std::vector<uint32_t> lineStarts;
    VertexModifier vertexModifier;
    std::vector<float> triedSizes;
    // Position's scratch: each line's top before the reading order is applied.
    std::vector<int32_t> lineTops;
};

} // namespace Pelvane
