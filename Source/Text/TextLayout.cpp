/*
 * Wraps a text into styled lines, shrinking the size until they are few enough, then places, clips
 * and draws them. Most setters store a value and raise dirty or positionDirty. Draw runs Split,
 * which remakes the lines when dirty and raises positionDirty, then Update, which places and clips
 * them again. That order matters because the clip planes are relative to the line positions. The
 * bounds methods read the lines as last split and placed, so they need Rebuild or Draw beforehand.
 */
#include "Text/TextLayout.h"

#include "Text/ColourMarkup.h"
#include "Text/FontManager.h"
#include "Text/LineBreak.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Pelvane
{

namespace
{

constexpr float SmallestSplitSize = 5.0f;
constexpr float SmallestShrinkSize = 6.0f;

// The largest size of the list below size; false when there is none.
bool NextSmallerSize(const std::vector<float>& list, float size, float& next)
{
    bool found = false;
    for (float s : list)
    {
        // The list may be in any order: {10, 14, 12} with size 14 gives 12. size is a copy, so a
        // caller may pass one variable as both size and next.
        if (s < size && (!found || s > next))
        {
            next = s;
            found = true;
        }
    }
    return found;
}

} // namespace

// The face and the size list are kept as pointers and not freed by the destructor, so they must
// outlive the layout. The spacing argument is the gap between lines; letter spacing comes from the
// font manager.
TextLayout::TextLayout(FontFace* layoutFace, float size, int32_t boxWidth, int32_t boxHeight, uint32_t layoutFlags,
                       int32_t layoutMaxLines, int32_t spacing, const std::vector<float>* sizes)
    : width(boxWidth), height(boxHeight), maxLines(layoutMaxLines), flags(layoutFlags),
      letterSpacing(FontManager::GetInstance().defaultLetterSpacing), lineSpacing(spacing), fontSize(size),
      face(layoutFace), effectiveFontSize(size), sizeList(sizes)
{
}

TextLayout::~TextLayout()
{
    // The lines were given the markup pointer, so they go first.
    DeleteLines();
    delete[] text;
    delete markup;
}

void TextLayout::DeleteLines()
{
    for (StyledTextLine* line : lines)
    {
        delete line;
    }
    lines.clear();
}

void TextLayout::SetText(const char* value)
{
    if (value == nullptr || (text != nullptr && std::strcmp(text, value) == 0))
    {
        return;
    }
    const size_t length = std::strlen(value);
    // Copied before the old text is freed, so value may point into the current text.
    char* copy = new char[length + 1];
    std::memcpy(copy, value, length + 1);
    delete[] text;
    text = copy;
    if (markup != nullptr)
    {
        markup->Apply(text);
    }
    dirty = true;
}

void TextLayout::SetFontSize(float size)
{
    if (size != fontSize)
    {
        fontSize = size;
        dirty = true;
    }
}

void TextLayout::SetLetterSpacing(int32_t pixels)
{
    letterSpacing = pixels;
    dirty = true;
}

void TextLayout::SetShadow(float size, const Colour& colour, const float offsetValue[3], uint32_t mode)
{
    if (size != shadowSize || colour != shadowColour || mode != shadowMode ||
        std::memcmp(offsetValue, shadowOffset, sizeof(shadowOffset)) != 0)
    {
        shadowSize = size;
        shadowColour = colour;
        shadowMode = mode;
        std::memcpy(shadowOffset, offsetValue, sizeof(shadowOffset));
        dirty = true;
    }
}

void TextLayout::SetStroke(float size, const Colour& colour)
{
    // A mode other than 1 counts as a change, so a gradient stroke returns to one colour even when
    // its first colour is the same.
    if (size != strokeSize || colour != strokeColours[0] || strokeMode != 1)
    {
        strokeSize = size;
        strokeColours[0] = colour;
        strokeMode = 1;
        dirty = true;
    }
}

void TextLayout::SetInnerGlow(float size, const Colour& colour)
{
    if (size != innerGlowSize || colour != innerGlowColour)
    {
        innerGlowSize = size;
        innerGlowColour = colour;
        dirty = true;
    }
}

void TextLayout::SetFillColour(const Colour& colour)
{
    if (fillColours[0] == colour)
    {
        return;
    }
    fillColours[0] = colour;
    fillMode = 1;
    metallic = false;
    dirty = true;
}

void TextLayout::SetFillGradient(const Colour& top, const Colour& bottom)
{
    if (fillMode != 2 || fillColours[0] != top || fillColours[1] != bottom)
    {
        fillColours[0] = top;
        fillColours[1] = bottom;
        fillMode = 2;
        metallic = false;
        dirty = true;
    }
}

void TextLayout::SetMetallicGradient(const Colour& c1, const Colour& c2, const Colour& c3, const Colour& c4)
{
    const Colour wanted[4] = {c1, c2, c3, c4};
    if (!metallic || !std::equal(wanted, wanted + 4, fillColours))
    {
        std::copy(wanted, wanted + 4, fillColours);
        // Mode 4 makes a later SetFillGradient count as a change even with the same first two
        // colours.
        fillMode = 4;
        metallic = true;
        dirty = true;
    }
}

void TextLayout::SetBevel(float size, float depth, float angle, float elevation, const Colour& light,
                          const Colour& shade)
{
    if (size != bevelSize || depth != bevelDepth || angle != bevelAngle || elevation != bevelElevation ||
        light != bevelLight || shade != bevelShade)
    {
        bevelSize = size;
        bevelDepth = depth;
        bevelAngle = angle;
        bevelElevation = elevation;
        bevelLight = light;
        bevelShade = shade;
        dirty = true;
    }
}

void TextLayout::SetColourMarkup(uint32_t mode)
{
    // Markup is applied to the text inside SetText, so it has to be turned on before the text is
    // set.
    if (mode != 0)
    {
        if (markup == nullptr)
        {
            markup = new ColourMarkup;
        }
        return;
    }
    delete markup;
    markup = nullptr;
}

// The polygons are borrowed and must stay alive while set. A polygon replaces the box and
// rectangle clips; passing null ends polygon clipping but does not bring those back.
void TextLayout::SetClipPolygons(const TextClipPolygon* polygon, const TextClipPolygon* shadowPolygon)
{
    clipPolygon = polygon;
    shadowClipPolygon = shadowPolygon;
    clipToPolygon = polygon != nullptr;
    if (clipToPolygon)
    {
        clipToBox = false;
        clipToRect = false;
    }
    positionDirty = true;
}

void TextLayout::SetVertexModifier(const VertexModifier& modifier)
{
    vertexModifier = modifier;
    for (StyledTextLine* line : lines)
    {
        line->SetVertexModifier(modifier);
    }
}

void TextLayout::SetAlpha(uint8_t alpha)
{
    for (Colour& c : strokeColours)
    {
        c.a = alpha;
    }
    for (int i = 0; i < 3; ++i)
    {
        fillColours[i].a = alpha;
    }
    for (StyledTextLine* line : lines)
    {
        line->SetAlpha(alpha);
    }
}

// Places the lines without clipping them. After a split positionDirty stays set, so the next
// Update places them again and applies the clips.
void TextLayout::Rebuild()
{
    Split();
    Position();
}

void TextLayout::Split()
{
    if (!dirty)
    {
        return;
    }
    effectiveFontSize = fontSize;
    const size_t lineLimit = maxLines <= 0 ? 999999 : static_cast<size_t>(maxLines);
    const char* source = text != nullptr ? text : "";
    const int32_t wrapWidth = singleLine ? -1 : width;
    triedSizes.clear();
    // A size fits when the line count is within the limit and WrapText returns false. Each trial
    // overwrites lineStrings and lineStarts, so the last size tried must be the one kept.
    auto fits = [&](float size) {
        triedSizes.push_back(size);
        const bool forced = WrapText(face, size, source, letterSpacing, wrapWidth, &lineStrings, &lineStarts);
        return lineStrings.size() <= lineLimit && !forced;
    };
    if (sizeList == nullptr)
    {
        // The trial comes before the test of the lower bound, so the strings match
        // effectiveFontSize on leaving. From 7 with nothing fitting, 7, 6 and 5 are tried and 5 is
        // kept.
        while (!fits(effectiveFontSize) && effectiveFontSize > SmallestSplitSize && !singleLine)
        {
            effectiveFontSize -= 1.0f;
        }
    }
    else
    {
        float size = fontSize;
        for (;;)
        {
            effectiveFontSize = size;
            // NextSmallerSize stands last because it changes size: it runs only when another trial
            // is wanted, and effectiveFontSize catches up at the top of the loop.
            if (fits(size) || size <= SmallestSplitSize || singleLine || !NextSmallerSize(*sizeList, size, size))
            {
                break;
            }
        }
    }

    DeleteLines();
    StyledTextStyle style;
    style.fillColour = fillColours[0];
    style.letterSpacing = letterSpacing;
    style.strokeSize = strokeSize;
    style.strokeColour = strokeColours[0];
    style.shadowSize = shadowSize;
    style.shadowColour = shadowColour;
    style.innerGlowSize = innerGlowSize;
    style.innerGlowColour = innerGlowColour;
    style.shadowMode = shadowMode;
    style.bevelSize = bevelSize;
    style.bevelDepth = bevelDepth;
    style.bevelAngle = bevelAngle;
    style.bevelElevation = bevelElevation;
    style.bevelLight = bevelLight;
    style.bevelShade = bevelShade;
    for (size_t i = 0; i < lineStrings.size(); ++i)
    {
        StyledTextLine* line = new StyledTextLine(face, lineStrings[i].c_str(), effectiveFontSize, style, markup,
                                                  lineStarts[i], vertexModifier);
        if (metallic)
        {
            line->SetMetallicGradient(fillColours[0], fillColours[1], fillColours[2], fillColours[3]);
        }
        else if (fillMode == 2)
        {
            line->SetFillGradient(fillColours[0], fillColours[1]);
        }
        else if (fillMode == 3)
        {
            line->SetFillGradient3(fillColours[0], fillColours[1], fillColours[2]);
        }
        if (strokeMode == 2)
        {
            line->SetStrokeGradient(strokeColours[0], strokeColours[1]);
        }
        else if (strokeMode == 3)
        {
            line->SetStrokeGradient3(strokeColours[0], strokeColours[1], strokeColours[2]);
        }
        std::memcpy(line->shadowOffset, shadowOffset, sizeof(shadowOffset));
        lines.push_back(line);
    }
    dirty = false;
    positionDirty = true;
}

// Half of what the size lost in shrinking is taken off as well. With fontSize 20,
// effectiveFontSize 16 and lineSpacing 4 the result is 16 + 4 - 2 = 18.
int32_t TextLayout::GetLineHeight() const
{
    return static_cast<int32_t>(effectiveFontSize + static_cast<float>(lineSpacing) -
                                (fontSize - effectiveFontSize) * 0.5f);
}

// Here y grows upwards from the box top at 0, so the box bottom is -height.
void TextLayout::Position()
{
    const int32_t s = GetLineHeight();
    const int32_t h = height;
    const int32_t w = width;
    const int32_t n = static_cast<int32_t>(lines.size());
    // Kept between calls: a moving text is placed again every frame.
    std::vector<int32_t>& ys = lineTops;
    ys.resize(lines.size());
    for (int32_t i = 0; i < n; ++i)
    {
        const TextBlock& b = *lines[static_cast<size_t>(i)]->GetFill();
        const TextBlock& b0 = *lines[0]->GetFill();
        int32_t y;
        if ((flags & LayoutFirstBaselineBelowTop) != 0)
        {
            y = -static_cast<int32_t>(effectiveFontSize) - i * s;
        }
        else if ((flags & AlignVerticalCentre) == AlignVerticalCentre || (flags & LayoutKeepLineEndsVisible) != 0)
        {
            // The centre value contains the bottom bit, so it is tested in full and before
            // AlignBottom. One line is placed from its own box: height 40, top 12 and bottom -4
            // give -2 - 12 - 12 = -26.
            if (n == 1)
            {
                y = static_cast<int32_t>(static_cast<float>(b.GetBottom()) * 0.5f) - b.GetTop() -
                    static_cast<int32_t>(static_cast<float>(h - std::abs(b.GetBottom() - b.GetTop())) * 0.5f);
            }
            else
            {
                // The tallest line stands in for all, so the steps stay even whatever glyphs a
                // line has. With n = 3, s = 18, h = 100 and m = 16 the slots are -40, -58 and -76.
                int32_t m = 0;
                for (StyledTextLine* line : lines)
                {
                    m = std::max(m, std::abs(line->GetFill()->GetBottom() - line->GetFill()->GetTop()));
                }
                y = -(m / 2) + (n * s) / 2 - h / 2 - s / 2 - i * s;
            }
        }
        else if ((flags & AlignBottom) != 0)
        {
            y = -h - b0.GetBottom() + i * s;
        }
        else
        {
            y = -(s / 2) - i * s - std::abs(b.GetBottom() - b.GetTop()) / 2 - b.GetBottom();
            if (firstLineTop && i == 0)
            {
                y = -b0.GetTop();
            }
        }
        ys[static_cast<size_t>(i)] = y;
    }
    const bool reversed = FontManager::GetInstance().rightToLeft;
    for (int32_t i = 0; i < n; ++i)
    {
        StyledTextLine& line = *lines[static_cast<size_t>(i)];
        const TextBlock& b = *line.GetFill();
        const int32_t lineWidth = std::abs(b.GetRight() - b.GetLeft());
        int32_t x = 0;
        if ((flags & 3) == AlignRight)
        {
            x = w - lineWidth;
        }
        else if ((flags & 3) == AlignHorizontalCentre)
        {
            x = static_cast<int32_t>(static_cast<float>(w) * 0.5f) - static_cast<int32_t>(static_cast<float>(lineWidth) * 0.5f);
        }
        // A line that fits keeps its alignment; a longer one ends at the
        // right edge.
        if ((flags & LayoutKeepLineEndsVisible) != 0 && !(b.GetRight() - b.GetLeft() < w))
        {
            x = w - lineWidth;
        }
        const int32_t y = ys[static_cast<size_t>(reversed ? n - 1 - i : i)];
        line.x = static_cast<float>(static_cast<int32_t>(static_cast<float>(x) + offset[0]));
        line.y = static_cast<float>(static_cast<int32_t>(static_cast<float>(y) + offset[1]));
    }
}

// The planes are in the line's own coordinates, so Position must have run. ry is the top edge and
// the rectangle extends down by rh: with line.y = -13, ry = 0 and rh = 40, y is kept from -27 to
// 13.
void TextLayout::ClipLineToRect(StyledTextLine& line, float rx, float ry, float rw, float rh) const
{
    const float planes[16] = {
        1.0f, 0.0f, 0.0f, -(rx - line.x),        // x >= rx - x
        0.0f, -1.0f, 0.0f, ry - line.y,          // y <= ry - y
        0.0f, 1.0f, 0.0f, -(ry - rh - line.y),   // y >= ry - rh - y
        -1.0f, 0.0f, 0.0f, rx + rw - line.x,     // x <= rx + rw - x
    };
    line.ClipToPlanes(planes, 4);
}

void TextLayout::Update()
{
    // The clips edit built vertices: a layer rebuilt since they were applied
    // (every block after a font refresh) has lost them, so they are applied
    // again, to the layers as they are built now.
    bool rebuilt = false;
    if (clipToBox || clipToRect || clipToPolygon)
    {
        for (StyledTextLine* line : lines)
        {
            // BuildLayers stands first so that it runs for each line; the other way round, the
            // first true would skip the rest.
            rebuilt = line->BuildLayers() || rebuilt;
        }
    }
    if (!positionDirty && !rebuilt)
    {
        return;
    }
    positionDirty = false;
    Position();
    for (StyledTextLine* line : lines)
    {
        // Drops earlier cuts, so that the clips below start from whole glyphs.
        line->InvalidateMeshes();
        if (clipToBox)
        {
            ClipLineToRect(*line, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
        }
        if (clipToRect)
        {
            // Draw adds drawOffset later, so it is taken off here: an edge at 50 with an offset of
            // 20 is cut at 30.
            ClipLineToRect(*line, static_cast<float>(clipRect[0]) - drawOffset[0],
                           static_cast<float>(clipRect[1]) - drawOffset[1], static_cast<float>(clipRect[2]),
                           static_cast<float>(clipRect[3]));
        }
        if (clipToPolygon)
        {
            line->ClipToPolygon(clipPolygon);
            line->ClipShadowToPolygon(shadowClipPolygon != nullptr ? shadowClipPolygon : clipPolygon);
        }
    }
}

void TextLayout::Draw(const Matrix4& matrix)
{
    Split();
    Update();
    for (StyledTextLine* line : lines)
    {
        Matrix4 m = matrix;
        // drawOffset is added as it is, while the line's position goes through the matrix axes.
        // With an x scale of 2, drawOffset 10 and line x 25, the translation moves by 10 + 50 =
        // 60.
        m.m[12] += drawOffset[0];
        m.m[13] += drawOffset[1];
        m.m[14] += drawOffset[2];
        for (int c = 0; c < 3; ++c)
        {
            m.m[12 + c] += line->x * matrix.m[c] + line->y * matrix.m[4 + c] + line->z * matrix.m[8 + c];
        }
        line->DrawWithMatrix(m, AlignLeft | AlignBottom);
    }
}

// Lowers fontSize itself, so the size does not grow back when the box does. The trials use their
// own vectors, leaving the strings of the current lines alone.
void TextLayout::ShrinkToFitHeight()
{
    float size = fontSize;
    const char* source = text != nullptr ? text : "";
    std::vector<std::string> strings;
    std::vector<uint32_t> starts;
    for (;;)
    {
        WrapText(face, size, source, letterSpacing, singleLine ? -1 : width, &strings, &starts);
        const float n = static_cast<float>(strings.size());
        // The total must be strictly less than the height. Three lines with spacing 4 in a height
        // of 60 need 68 at size 20 and 59 at size 17, which passes.
        if (size * n + (n - 1.0f) * static_cast<float>(lineSpacing) < static_cast<float>(height))
        {
            break;
        }
        if (sizeList != nullptr)
        {
            if (!NextSmallerSize(*sizeList, size, size))
            {
                break;
            }
        }
        else
        {
            size -= 1.0f;
            // This size is taken without being measured, so the text may still be too tall.
            if (size <= SmallestShrinkSize)
            {
                break;
            }
        }
    }
    if (size != fontSize)
    {
        fontSize = size;
        dirty = true;
    }
}

void TextLayout::UnionLayerBounds(bool shadowLayer, float& left, float& top, float& right, float& bottom) const
{
    left = 99999.0f;
    bottom = 99999.0f;
    right = -99999.0f;
    top = -99999.0f;
    bool any = false;
    for (const StyledTextLine* line : lines)
    {
        const TextBlock* b = shadowLayer ? line->GetShadow() : line->GetFill();
        // A line without the wanted layer is skipped; if none has it, zeros are returned instead
        // of the start values.
        if (b == nullptr)
        {
            continue;
        }
        any = true;
        left = std::min(left, static_cast<float>(b->GetLeft()) + line->x);
        right = std::max(right, static_cast<float>(b->GetRight()) + line->x);
        bottom = std::min(bottom, static_cast<float>(b->GetBottom()) + line->y);
        top = std::max(top, static_cast<float>(b->GetTop()) + line->y);
    }
    if (!any)
    {
        left = top = right = bottom = 0.0f;
        return;
    }
    // The signs are turned after the union, because min and max above rely on y growing upwards.
    if (FontManager::GetInstance().yDirection < 0.0f)
    {
        top = -top;
        bottom = -bottom;
    }
}

void TextLayout::GetBounds(float& left, float& top, float& right, float& bottom) const
{
    UnionLayerBounds(false, left, top, right, bottom);
}

void TextLayout::GetShadowBounds(float& left, float& top, float& right, float& bottom) const
{
    UnionLayerBounds(true, left, top, right, bottom);
}

void TextLayout::GetLineBounds(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
    if (lines.empty())
    {
        left = top = right = bottom = 0;
        return;
    }
    left = 99999;
    bottom = 99999;
    right = -99999;
    top = -99999;
    for (const StyledTextLine* line : lines)
    {
        const TextBlock& b = *line->GetFill();
        // Position leaves whole numbers in x and y, so the casts lose nothing. Unlike in
        // GetBounds, yDirection has no effect on the result.
        const int32_t x = static_cast<int32_t>(line->x), y = static_cast<int32_t>(line->y);
        left = std::min(left, b.GetLeft() + x);
        right = std::max(right, b.GetRight() + x);
        bottom = std::min(bottom, b.GetBottom() + y);
        top = std::max(top, b.GetTop() + y);
    }
}

} // namespace Pelvane
