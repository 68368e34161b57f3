/*
 * Builds one styled line from up to six text blocks over the same text and passes each change on
 * to them. The constructor creates the layers the style asks for and leaves the others null, so
 * the methods walk the pointers and skip the null ones. Layers are drawn from back to front,
 * shadow first, and are aligned by the bounds of the fill, which is therefore built before
 * anything is drawn. Clips live in the blocks' meshes, so they have to be applied again whenever
 * BuildLayers returns true.
 */
#include "Text/StyledTextLine.h"

namespace Pelvane
{

StyledTextLine::StyledTextLine(FontFace* face, const char* text, float size, const StyledTextStyle& style,
                               ColourMarkup* lineMarkup, uint32_t firstIndex, const VertexModifier& modifier)
    : markup(lineMarkup), firstCharacterIndex(firstIndex)
{
    auto layer = [&](const Colour& colour, uint32_t type, float effectSize, float depth = 0.0f, float angle = 0.0f,
                     float elevation = 0.0f, ColourMarkup* layerMarkup = nullptr) {
        return new TextBlock(face, text, size, colour, style.letterSpacing, type, effectSize, depth, angle,
                             elevation, layerMarkup, firstIndex, modifier);
    };
    // A soft shadow needs a size above 0; a hard one is created at size 0 as well.
    if (style.shadowSize > 0.0f && style.shadowMode == 0)
    {
        shadow = layer(style.shadowColour, GlyphEffect::Blur, style.shadowSize);
        shadowColour = style.shadowColour;
    }
    else if (style.shadowSize >= 0.0f && style.shadowMode == 1)
    {
        shadow = layer(style.shadowColour, GlyphEffect::Outline, style.shadowSize);
    }
    if (style.strokeSize > 0.0f)
    {
        stroke = layer(style.strokeColour, GlyphEffect::Outline, style.strokeSize);
        strokeColour = style.strokeColour;
    }
    // The fill alone gets the markup, so the other layers keep their own colour behind and over
    // marked-up text.
    fill = layer(style.fillColour, GlyphEffect::None, 0.0f, 0.0f, 0.0f, 0.0f, markup);
    if (style.innerGlowSize > 0.0f)
    {
        innerGlow = layer(style.innerGlowColour, GlyphEffect::InnerGlow, style.innerGlowSize);
    }
    if (style.bevelSize > 0.0f)
    {
        // SetBevel brings the angles into range, which TextBlock does not do itself. The shade
        // lies half a turn from the light: a bevelAngle of 4 gives 7.14159, stored as about
        // 0.8584.
        GlyphEffect light, shade;
        light.SetBevel(style.bevelSize, style.bevelDepth, style.bevelAngle, style.bevelElevation);
        shade.SetBevel(style.bevelSize, style.bevelDepth, style.bevelAngle + 3.14159f, style.bevelElevation);
        bevelLight = layer(style.bevelLight, GlyphEffect::Bevel, light.size, light.depth, light.angle, light.elevation);
        bevelShade = layer(style.bevelShade, GlyphEffect::Bevel, shade.size, shade.depth, shade.angle, shade.elevation);
    }
    if (style.curveRadius != 0.0f)
    {
        for (TextBlock* block : {shadow, stroke, fill, bevelLight, bevelShade})
        {
            if (block != nullptr)
            {
                block->SetCurveRadius(style.curveRadius);
            }
        }
    }
}

StyledTextLine::~StyledTextLine()
{
    for (TextBlock* block : {shadow, stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        delete block;
    }
}

// TextBlock::SetText just swaps the string, so each layer is built right away. Build puts
// gradient, curve and alpha back on the new meshes, but not the clips.
void StyledTextLine::SetText(const char* text)
{
    for (TextBlock* block : {shadow, stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->SetText(text);
            block->Build();
        }
    }
}

void StyledTextLine::SetFillColour(const Colour& c)
{
    // Equal ends recolour the existing meshes without a rebuild. Colour stops added earlier are
    // dropped.
    SetFillGradient(c, c);
}

void StyledTextLine::SetFillGradient(const Colour& top, const Colour& bottom)
{
    if (fill != nullptr)
    {
        fill->SetGradient(top, bottom);
    }
}

void StyledTextLine::SetFillGradient3(const Colour& top, const Colour& middle, const Colour& bottom)
{
    if (fill != nullptr)
    {
        // SetGradient replaces the whole list of stops, so it has to come before AddColourStop.
        fill->SetGradient(top, bottom);
        fill->AddColourStop(middle, 0.5f);
    }
}

void StyledTextLine::SetMetallicGradient(const Colour& c1, const Colour& c2, const Colour& c3, const Colour& c4)
{
    if (fill != nullptr)
    {
        // The two stops next to the middle make a sharp edge: c1 runs down into c2 just above it,
        // and c3 runs into c4 from just below it.
        fill->SetGradient(c1, c4);
        fill->AddColourStop(c2, 0.51f);
        fill->AddColourStop(c3, 0.49f);
    }
}

void StyledTextLine::SetStrokeGradient(const Colour& top, const Colour& bottom)
{
    if (stroke != nullptr)
    {
        stroke->SetGradient(top, bottom);
    }
}

void StyledTextLine::SetStrokeGradient3(const Colour& top, const Colour& middle, const Colour& bottom)
{
    if (stroke != nullptr)
    {
        stroke->SetGradient(top, bottom);
        stroke->AddColourStop(middle, 0.5f);
    }
}

// A block's alpha replaces that of its vertices, so shadow and stroke are first scaled by their
// colour's own alpha to stay translucent: a colour alpha of 128 with alpha 128 gives 64.25, cut to
// 64.
void StyledTextLine::SetAlpha(uint8_t alpha)
{
    auto scaled = [alpha](const Colour& c) {
        return static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(c.a) / 255.0f *
                                                         static_cast<float>(alpha) / 255.0f * 255.0f));
    };
    if (shadow != nullptr)
    {
        shadow->SetAlpha(scaled(shadowColour));
    }
    if (stroke != nullptr)
    {
        stroke->SetAlpha(scaled(strokeColour));
    }
    for (TextBlock* block : {fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->SetAlpha(alpha);
        }
    }
}

void StyledTextLine::SetVertexModifier(const VertexModifier& modifier)
{
    for (TextBlock* block : {shadow, stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->SetVertexModifier(modifier);
        }
    }
}

// Goes back to the unclipped vertices; nothing is rebuilt.
void StyledTextLine::InvalidateMeshes()
{
    for (TextBlock* block : {shadow, stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->ResetClip();
        }
    }
}

bool StyledTextLine::BuildLayers()
{
    uint32_t builds = 0;
    for (TextBlock* block : {shadow, stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->EnsureBuilt();
            builds += block->GetMeshBuilds();
        }
    }
    // The counts only grow, so a different sum means that some layer was built since the last
    // call, here or in SetText. The first call returns true because the constructor has built the
    // layers.
    const bool rebuilt = builds != seenMeshBuilds;
    seenMeshBuilds = builds;
    return rebuilt;
}

void StyledTextLine::ClipToPlanes(const float* planes, uint32_t count)
{
    for (TextBlock* block : {shadow, stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->ClipToPlanes(planes, count);
        }
    }
}

void StyledTextLine::ClipToPolygon(const TextClipPolygon* polygon)
{
    // The fill's left edge serves all layers, so the wider bounds of a stroke do not shift its cut
    // against the fill's.
    const float offset[2] = {-static_cast<float>(fill->GetLeft()) - x, y};
    for (TextBlock* block : {stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->ClipToPolygon(polygon, offset);
        }
    }
}

void StyledTextLine::ClipShadowToPolygon(const TextClipPolygon* polygon)
{
    const float offset[2] = {-static_cast<float>(fill->GetLeft()) - x, y};
    if (shadow != nullptr)
    {
        shadow->ClipToPolygon(polygon, offset);
    }
}

void StyledTextLine::Draw(const float position[3], const float scale[2], float angleDegrees, uint32_t flags)
{
    if (fill == nullptr)
    {
        return;
    }
    // The fill is the alignment reference. Centred, a fill from 0 to 100 moves by -50; a stroke
    // from -3 to 103 placed by its own bounds would move by -53 and sit 3 units too far left.
    fill->EnsureBuilt();
    if (shadow != nullptr)
    {
        const float shifted[3] = {position[0] + shadowOffset[0], position[1] + shadowOffset[1],
                                  position[2] + shadowOffset[2]};
        shadow->Draw(shifted, scale, angleDegrees, flags, fill);
    }
    for (TextBlock* block : {stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->Draw(position, scale, angleDegrees, flags, fill);
        }
    }
}

void StyledTextLine::DrawWithMatrix(const Matrix4& matrix, uint32_t flags)
{
    if (fill == nullptr)
    {
        return;
    }
    fill->EnsureBuilt();
    if (shadow != nullptr)
    {
        Matrix4 shifted = matrix;
        // Added to the translation alone, so the scale and rotation in the matrix do not act on
        // the offset.
        shifted.m[12] += shadowOffset[0];
        shifted.m[13] += shadowOffset[1];
        shifted.m[14] += shadowOffset[2];
        shadow->DrawWithMatrix(shifted, flags, fill);
    }
    for (TextBlock* block : {stroke, fill, innerGlow, bevelLight, bevelShade})
    {
        if (block != nullptr)
        {
            block->DrawWithMatrix(matrix, flags, fill);
        }
    }
}

} // namespace Pelvane
