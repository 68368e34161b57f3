/*
 * Turns a string into textured triangles and draws them, with one mesh for each atlas page its
 * glyphs lie on. Build runs the stages in order: BuildGlyphs gets glyph records from the face,
 * Layout places them along a pen, BuildMeshes makes vertices and bounds, and PostBuild adds curve,
 * gradient, colour bands and alpha. Setters for colour, alpha and curve store their value for
 * later builds and also update meshes that exist. Clipping works on copies beside the vertices,
 * which a rebuild throws away. Drawing first rebuilds a block whose meshes were dropped, then
 * aligns it and submits its triangles.
 */
#include "Text/TextBlock.h"

#include "Core/Math/BinaryAngle.h"
#include "Image/GpuTextureAtlas.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Text/ColourMarkup.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"
#include "Text/TextClipPolygon.h"
#include "Text/TextClipping.h"
#include "Text/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pelvane
{

namespace
{

// Null gives an empty string. The copy comes from new[], so its owner frees it with delete[].
char* CopyText(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char* copy = new char[length + 1];
    if (length > 0)
    {
        std::memcpy(copy, text, length);
    }
    copy[length] = '\0';
    return copy;
}

// Visits the clip buffers too, so that a new colour shows on a clipped mesh without clipping it
// again.
template <typename F>
void ForEachVertex(GlyphMesh& mesh, F&& f)
{
    for (MeshVertex& v : mesh.vertices)
    {
        f(v);
    }
    for (auto& buffer : mesh.clipBuffers)
    {
        for (MeshVertex& v : buffer)
        {
            f(v);
        }
    }
}

// An active but empty buffer draws nothing, whereas -1 would select the unclipped vertices, which
// stay untouched here.
void EmptyMesh(GlyphMesh& mesh)
{
    mesh.clipBuffers[0].clear();
    mesh.clipBuffers[1].clear();
    mesh.activeClipBuffer = 0;
}

} // namespace

TextBlock::TextBlock(FontFace* blockFace, const char* value, float blockSize, const Colour& colour,
                     int32_t spacing, uint32_t effectType, float effectSize, float depth, float angle,
                     float elevation, ColourMarkup* blockMarkup, uint32_t firstIndex,
                     const VertexModifier& modifier)
    : face(blockFace), markup(blockMarkup), firstCharacterIndex(firstIndex), vertexModifier(modifier)
{
    FontManager& manager = FontManager::GetInstance();
    size = blockSize * manager.languageSizeFactor;
    const float inverseScale = face != nullptr ? face->GetInverseScale() : 1.0f;
    const float faceScale = face != nullptr ? face->GetScale() : 1.0f;
    // Spacing comes in raster pixels: 3 pixels on a face of scale 1.5 are 2 layout units.
    letterSpacing = static_cast<float>(spacing + manager.languageLetterSpacing) * inverseScale;
    colourStops.push_back({colour, 0.0f});
    effect.type = effectType;
    effect.size = effectSize;
    effect.depth = depth;
    effect.angle = angle;
    effect.elevation = elevation;
    // Outline, blur and inner glow sizes go the other way, to raster pixels rounded up: 1.5 at
    // scale 1.5 gives 2.25 and so 3. A bevel keeps its size as given.
    if (effectType >= GlyphEffect::Outline && effectType <= GlyphEffect::InnerGlow)
    {
        effect.size = std::ceil(effectSize * faceScale);
    }
    text = CopyText(value);
    // Needs size, spacing, effect, text and the first colour stop, all set above; BuildMeshes
    // reads colourStops[0] without a check.
    Build();
    manager.RegisterTextBlock(this);
}

TextBlock::~TextBlock()
{
    FreeGlyphs();
    FreeMeshes();
    delete[] text;
    FontManager::GetInstance().UnregisterTextBlock(this);
}

// The meshes point to these glyphs, so they have to be dropped or rebuilt before their next use.
// After BuildGlyphs, the Layout that follows sees to that.
void TextBlock::FreeGlyphs()
{
    for (Glyph* glyph : glyphs)
    {
        delete glyph;
    }
    glyphs.clear();
    glyphsBuilt = false;
}

void TextBlock::FreeMeshes()
{
    for (GlyphMesh* mesh : meshes)
    {
        delete mesh;
    }
    meshes.clear();
    // Makes the next PrepareDraw build the block again.
    meshesBuilt = false;
}

void TextBlock::Build()
{
    BuildGlyphs();
    Layout();
    BuildMeshes();
    PostBuild();
}

// Rebuilds nothing; the next draw does. The glyphs go as well, because they point into atlas
// pages.
void TextBlock::Invalidate()
{
    FreeGlyphs();
    FreeMeshes();
    if (face != nullptr)
    {
        face->InvalidateSize();
    }
}

// Copies before it frees, so value may point into the current text. The old glyphs and meshes
// stay, and count as built, until Build is called.
void TextBlock::SetText(const char* value)
{
    char* copy = CopyText(value);
    delete[] text;
    text = copy;
}

void TextBlock::BuildGlyphs()
{
    FreeGlyphs();
    Utf8Text utf8(text);
    uint32_t index = 0;
    for (Utf8Text::Cursor cursor = utf8.Begin(); cursor.codePoint != 0; cursor.Advance(), ++index)
    {
        // A face that gives no glyph (not loaded, atlas full) leaves the
        // character out: no quad and no advance.
        Glyph* glyph = face != nullptr ? face->GetGlyph(cursor.codePoint, size, &effect) : nullptr;
        if (glyph == nullptr)
        {
            continue;
        }
        // index also counts characters that were left out, so markup positions stay right: with
        // firstCharacterIndex 10 the third character is 12 even if the second has no glyph.
        glyph->characterIndex = firstCharacterIndex + index;
        glyphs.push_back(glyph);
    }
    glyphsBuilt = true;
}

void TextBlock::Layout()
{
    // The old vertices would not match the new positions.
    FreeMeshes();
    curved = false;
    float pen = 0.0f;
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        Glyph* glyph = glyphs[i];
        glyph->x = pen + glyph->leftBearing;
        glyph->y = glyph->baselineOffset;
        glyph->rotation = 0.0f;
        const float kern = glyph->GetKerning(i + 1 < glyphs.size() ? glyphs[i + 1] : nullptr);
        // Take two glyphs of width 8 with bearings of 1, a kerning of -1 and a letterSpacing of 1:
        // the first sits at x 1 and moves the pen to 10, the second sits at 11 and moves it to 21.
        // The block's width thus includes the spacing after the last glyph.
        pen = letterSpacing + (pen + glyph->leftBearing + kern) + (glyph->width + glyph->rightBearing);
    }
    width = pen;
}

// Colours the vertices from the first stop and the markup only; gradient, bands and forced alpha
// have to be put on afterwards, as PostBuild does.
void TextBlock::BuildMeshes()
{
    if (!glyphsBuilt)
    {
        BuildGlyphs();
        Layout();
    }
    FreeMeshes();
    meshesBuilt = true;
    // StyledTextLine::BuildLayers watches this count to learn that the clips are gone.
    ++meshBuilds;
    for (Glyph* glyph : glyphs)
    {
        GlyphMesh* target = nullptr;
        // A draw call takes one atlas page, so the glyphs are grouped by page, in order of first
        // use.
        for (GlyphMesh* mesh : meshes)
        {
            if (mesh->page == glyph->page)
            {
                target = mesh;
                break;
            }
        }
        if (target == nullptr)
        {
            target = new GlyphMesh;
            target->page = glyph->page;
            target->markup = markup;
            meshes.push_back(target);
        }
        target->glyphs.push_back(glyph);
    }
    for (GlyphMesh* mesh : meshes)
    {
        mesh->colour = colourStops[0].colour;
        mesh->alpha = colourStops[0].colour.a;
        BuildMeshVertices(*mesh);
    }
    ComputeBounds();
}

void TextBlock::BuildMeshVertices(GlyphMesh& mesh)
{
    mesh.vertices.clear();
    for (Glyph* glyph : mesh.glyphs)
    {
        // Line feeds and glyphs without a visible quad get no vertices; Layout has already counted
        // their advance.
        if (glyph->quadWidth < 1.0f || glyph->quadHeight < 1.0f || glyph->codePoint == 10)
        {
            continue;
        }
        GlyphQuad quad;
        quad.x = glyph->x;
        quad.y = glyph->y;
        quad.width = glyph->quadWidth;
        quad.height = glyph->quadHeight;
        quad.padX = glyph->padX;
        quad.padY = glyph->padY;
        quad.rotation = glyph->rotation;
        quad.colour = mesh.colour;
        quad.glyph = glyph;
        quad.blockAlpha = &blockAlpha;
        Colour marked;
        if (mesh.markup != nullptr && mesh.markup->GetColourAt(static_cast<int32_t>(glyph->characterIndex), marked))
        {
            // Markup sets the colour but not the alpha, which stays that of the first stop.
            quad.colour = marked;
            quad.colour.a = mesh.alpha;
        }
        // Called after the markup and before the corners are made, so its changes to position,
        // rotation and colour end up in the vertices.
        if (!vertexModifier.IsEmpty())
        {
            vertexModifier.Call(&quad);
        }
        const float cosR = std::cos(quad.rotation);
        const float sinR = std::sin(quad.rotation);
        // Turns each corner about the quad's x and y. Unturned, a quad at x 10 with width 20 and
        // padX 2 spans 8 to 28.
        auto corner = [&](float px, float py, float u, float v) {
            MeshVertex vertex{};
            vertex.position[0] = quad.x + px * cosR - py * sinR;
            vertex.position[1] = quad.y + px * sinR + py * cosR;
            vertex.normal[2] = 1.0f;
            vertex.colour[0] = quad.colour.r;
            vertex.colour[1] = quad.colour.g;
            vertex.colour[2] = quad.colour.b;
            vertex.colour[3] = quad.colour.a;
            vertex.uv[0] = u;
            vertex.uv[1] = v;
            return vertex;
        };
        // y points up here, so the lower corners take v1. The corners run from lower left to lower
        // right, upper right and upper left, and the two triangles share the edge from b to d.
        const MeshVertex a = corner(-quad.padX, -quad.padY, glyph->u0, glyph->v1);
        const MeshVertex b = corner(quad.width - quad.padX, -quad.padY, glyph->u1, glyph->v1);
        const MeshVertex c = corner(quad.width - quad.padX, quad.height - quad.padY, glyph->u1, glyph->v0);
        const MeshVertex d = corner(-quad.padX, quad.height - quad.padY, glyph->u0, glyph->v0);
        mesh.vertices.insert(mesh.vertices.end(), {b, d, a, c, d, b});
    }
}

void TextBlock::ComputeBounds()
{
    if (meshes.empty())
    {
        left = top = right = bottom = 0;
        return;
    }
    // top is the greatest y and bottom the least. The extremes start reversed so that the first
    // vertex replaces them.
    left = 999999;
    top = -999999;
    right = -999999;
    bottom = 999999;
    for (GlyphMesh* mesh : meshes)
    {
        mesh->left = 999999;
        mesh->top = -999999;
        mesh->right = -999999;
        mesh->bottom = 999999;
        for (const MeshVertex& v : mesh->vertices)
        {
            mesh->left = std::min(mesh->left, static_cast<int32_t>(std::floor(v.position[0])));
            mesh->right = std::max(mesh->right, static_cast<int32_t>(std::ceil(v.position[0])));
            mesh->bottom = std::min(mesh->bottom, static_cast<int32_t>(std::floor(v.position[1])));
            mesh->top = std::max(mesh->top, static_cast<int32_t>(std::ceil(v.position[1])));
        }
        left = std::min(left, mesh->left);
        right = std::max(right, mesh->right);
        bottom = std::min(bottom, mesh->bottom);
        top = std::max(top, mesh->top);
    }
    // A trailing space has an advance but no quad. With left 0, drawn right 40 and width 52.3,
    // right becomes 52. The meshes' own bounds keep the drawn extent, which the clip tests use.
    if (static_cast<float>(right) < static_cast<float>(left) + width)
    {
        right = static_cast<int32_t>(static_cast<float>(left) + width + 0.5f);
    }
}

// The order matters: Bend rebuilds the meshes and would lose the colours, the gradient overwrites
// each vertex colour and would lose the bands, and the forced alpha comes last because gradient
// and bands carry an alpha of their own.
void TextBlock::PostBuild()
{
    if (curveRadius != 0.0f)
    {
        Bend();
    }
    // The first two stops are the ends of the gradient; later ones are bands.
    if (colourStops.size() >= 2)
    {
        ApplyGradient(colourStops[0].colour, colourStops[1].colour);
    }
    for (size_t i = 2; i < colourStops.size(); ++i)
    {
        ApplyColourBand(colourStops[i].colour, colourStops[i].position);
    }
    if (blockAlpha.alphaSet)
    {
        ForceAlpha();
    }
}

// Measures against the block's bounds, not each mesh's, so that glyphs on different pages blend
// alike. With bottom -10 and top 30, a vertex at y 10 gets t 0.5, an even mix. Overwrites all four
// channels, colours from markup included.
void TextBlock::ApplyGradient(const Colour& topColour, const Colour& bottomColour)
{
    // At least 1, so that a block without height does not divide by zero.
    const float span = static_cast<float>(std::max(top - bottom, 1));
    const float c0[4] = {static_cast<float>(topColour.r), static_cast<float>(topColour.g),
                         static_cast<float>(topColour.b), static_cast<float>(topColour.a)};
    const float c1[4] = {static_cast<float>(bottomColour.r), static_cast<float>(bottomColour.g),
                         static_cast<float>(bottomColour.b), static_cast<float>(bottomColour.a)};
    for (GlyphMesh* mesh : meshes)
    {
        ForEachVertex(*mesh, [&](MeshVertex& v) {
            const float t = (v.position[1] - static_cast<float>(bottom)) / span;
            for (int i = 0; i < 4; ++i)
            {
                const int32_t value = static_cast<int32_t>(((1.0f - t) * c1[i] / 255.0f + t * c0[i] / 255.0f) * 255.0f);
                v.colour[i] = static_cast<float>(std::clamp(value, 0, 255));
            }
        });
    }
}

// Splits the triangles at a horizontal line, because a colour can change its course only at a
// vertex. Position 0.5 is the middle: with bottom -10 and top 30 the line lies at y 10. Clip
// buffers made earlier keep their old triangles, so clip after adding stops.
void TextBlock::ApplyColourBand(const Colour& colour, float position)
{
    const float line = static_cast<float>(top + bottom) * position;
    const float band[4] = {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b),
                           static_cast<float>(colour.a)};
    for (GlyphMesh* mesh : meshes)
    {
        std::vector<MeshVertex> split;
        split.reserve(mesh->vertices.size() + mesh->vertices.size() / 2);
        for (size_t i = 0; i + 2 < mesh->vertices.size(); i += 3)
        {
            const MeshVertex* t = &mesh->vertices[i];
            ClipTriangle(t[0], t[1], t[2], t[0].position[1] - line, t[1].position[1] - line,
                         t[2].position[1] - line, true, band, split);
        }
        mesh->vertices.swap(split);
    }
}

void TextBlock::ForceAlpha()
{
    const float alpha = static_cast<float>(blockAlpha.alpha);
    for (GlyphMesh* mesh : meshes)
    {
        ForEachVertex(*mesh, [&](MeshVertex& v) { v.colour[3] = alpha; });
    }
}

void TextBlock::SetGradient(const Colour& topColour, const Colour& bottomColour)
{
    colourStops = {{topColour, 0.0f}, {bottomColour, 1.0f}};
    if (!meshes.empty())
    {
        ApplyGradient(topColour, bottomColour);
    }
}

void TextBlock::AddColourStop(const Colour& colour, float position)
{
    colourStops.push_back({colour, position});
    if (!meshes.empty())
    {
        ApplyColourBand(colour, position);
    }
}

void TextBlock::SetAlpha(uint8_t value)
{
    blockAlpha.alpha = value;
    // Has PostBuild put the alpha back after each Build.
    blockAlpha.alphaSet = true;
    if (!meshes.empty())
    {
        ForceAlpha();
    }
}

void TextBlock::SetCurveRadius(float radius)
{
    curveRadius = radius;
    if (glyphs.empty())
    {
        return;
    }
    // Radius 0 means straight text and must stay out of Bend, which divides by the radius.
    if (radius != 0.0f)
    {
        Bend();
    }
    else if (curved)
    {
        // Straight again.
        Layout();
        BuildMeshes();
    }
}

// Lays the text along a circle about the origin, with its middle at the top. With radius 100 and
// width 200, a glyph on the baseline at x 100 goes to (0, 100) and one at x 0 to about (-84, 54).
// A negative radius gives the lower arc, with the middle at (0, -100) and the text still running
// left to right.
void TextBlock::Bend()
{
    // The loop below overwrites x and y, so they are laid out afresh; a second call would
    // otherwise bend positions that are already bent.
    Layout();
    const float k = 360.0f / (curveRadius * 6.28318f);
    const float half = width / 2.0f;
    constexpr float toRadians = 3.14159265f / 180.0f;
    for (Glyph* glyph : glyphs)
    {
        const float a = (k * glyph->x - k * half) * -toRadians + 3.14159265f / 2.0f;
        const float distance = glyph->y + curveRadius;
        const float x = glyph->x;
        glyph->x = std::cos(a) * distance;
        glyph->y = std::sin(a) * distance;
        // Uses the angle at the middle of the quad rather than at its origin, so that a wide glyph
        // leans evenly on the arc.
        glyph->rotation = (k * (x + glyph->quadWidth / 2.0f - glyph->padX) - k * half) * -toRadians;
    }
    BuildMeshes();
    // Set after Layout, which clears it.
    curved = true;
}

void TextBlock::ResetClip()
{
    for (GlyphMesh* mesh : meshes)
    {
        // Selects the unclipped vertices again; clearing the buffers keeps their memory for the
        // next clip.
        mesh->activeClipBuffer = -1;
        mesh->clipBuffers[0].clear();
        mesh->clipBuffers[1].clear();
    }
}

// A plane is four floats, and the side where the distance is not negative is kept: 1, 0, 0, -10
// keeps x from 10 up. Clips add up over calls until ResetClip or a rebuild.
void TextBlock::ClipToPlanes(const float* planes, uint32_t count)
{
    for (GlyphMesh* mesh : meshes)
    {
        for (uint32_t p = 0; p < count; ++p)
        {
            const float* plane = planes + 4 * p;
            auto distance = [plane](float x, float y, float z) {
                return plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
            };
            const float l = static_cast<float>(mesh->left), r = static_cast<float>(mesh->right);
            const float b = static_cast<float>(mesh->bottom), t = static_cast<float>(mesh->top);
            // A box wholly on the kept side needs no cut, so a mesh that no plane crosses goes on
            // drawing its vertices without a copy. The small tolerance lets a box through that
            // just touches the plane.
            if (distance(l, b, 0) + 0.000001f >= 0 && distance(l, t, 0) + 0.000001f >= 0 &&
                distance(r, b, 0) + 0.000001f >= 0 && distance(r, t, 0) + 0.000001f >= 0)
            {
                continue;
            }
            if (mesh->activeClipBuffer < 0)
            {
                mesh->clipBuffers[0] = mesh->vertices;
                mesh->activeClipBuffer = 0;
            }
            // The two buffers take turns as source and target, swapping after each cut.
            std::vector<MeshVertex>& from = mesh->clipBuffers[mesh->activeClipBuffer];
            std::vector<MeshVertex>& to = mesh->clipBuffers[1 - mesh->activeClipBuffer];
            to.clear();
            // A side cuts each triangle into two at most: room for that at
            // once, so that a text moving across its clip does not grow the
            // buffer a step every frame.
            to.reserve(2 * from.size());
            for (size_t i = 0; i + 2 < from.size(); i += 3)
            {
                const MeshVertex* v = &from[i];
                ClipTriangle(v[0], v[1], v[2], distance(v[0].position[0], v[0].position[1], v[0].position[2]),
                             distance(v[1].position[0], v[1].position[1], v[1].position[2]),
                             distance(v[2].position[0], v[2].position[1], v[2].position[2]), false, nullptr, to);
            }
            mesh->activeClipBuffer = 1 - mesh->activeClipBuffer;
        }
    }
}

// Keeps what lies on the inner side of every edge, which is the inside of a convex polygon. offset
// moves the polygon into the block's space. The polygon's y points down and the mesh's up, hence
// the negated y values.
void TextBlock::ClipToPolygon(const TextClipPolygon* polygon, const float offset[2])
{
    if (polygon == nullptr)
    {
        return;
    }
    float minX, minY, maxX, maxY;
    polygon->GetBoundingBox(minX, minY, maxX, maxY);
    minX += offset[0];
    maxX += offset[0];
    minY += offset[1];
    maxY += offset[1];
    const uint32_t edges = polygon->GetEdgeCount();
    auto distance = [&](uint32_t edge, float x, float y) {
        return polygon->SignedDistance(edge, x - offset[0], y - offset[1]);
    };
    for (GlyphMesh* mesh : meshes)
    {
        const float l = static_cast<float>(mesh->left), r = static_cast<float>(mesh->right);
        // Negated, top 30 and bottom -10 become -30 and 10, so yTop is the smaller of the two.
        const float yTop = static_cast<float>(-mesh->top), yBottom = static_cast<float>(-mesh->bottom);
        if (maxX < l || minX > r || maxY < yTop || minY > yBottom)
        {
            EmptyMesh(*mesh);
            continue;
        }
        // The four corners can settle a mesh without touching its triangles: all outside one edge
        // empties it, all inside every edge leaves it whole. Mixed cases go on to the cutting.
        if (l >= minX && r <= maxX && yTop >= minY && yBottom <= maxY)
        {
            bool allInside = true;
            bool emptied = false;
            for (uint32_t e = 0; e < edges && !emptied; ++e)
            {
                const float d[4] = {distance(e, l, yTop), distance(e, r, yTop), distance(e, l, yBottom),
                                    distance(e, r, yBottom)};
                const int inside = (d[0] >= 0) + (d[1] >= 0) + (d[2] >= 0) + (d[3] >= 0);
                if (inside == 0)
                {
                    emptied = true;
                }
                else if (inside < 4)
                {
                    allInside = false;
                }
            }
            if (emptied)
            {
                EmptyMesh(*mesh);
                continue;
            }
            if (allInside)
            {
                mesh->activeClipBuffer = -1;
                continue;
            }
        }
        if (mesh->activeClipBuffer < 0)
        {
            mesh->clipBuffers[0] = mesh->vertices;
            for (MeshVertex& v : mesh->clipBuffers[0])
            {
                v.position[1] = -v.position[1];
            }
            mesh->activeClipBuffer = 0;
        }
        // Triangles wholly off the polygon's box go first, compacted in place
        // so that a relaid line reuses its buffers.
        std::vector<MeshVertex>& start = mesh->clipBuffers[mesh->activeClipBuffer];
        size_t keptCount = 0;
        for (size_t i = 0; i + 2 < start.size(); i += 3)
        {
            float tx0 = start[i].position[0], tx1 = tx0, ty0 = start[i].position[1], ty1 = ty0;
            for (size_t j = 1; j < 3; ++j)
            {
                tx0 = std::min(tx0, start[i + j].position[0]);
                tx1 = std::max(tx1, start[i + j].position[0]);
                ty0 = std::min(ty0, start[i + j].position[1]);
                ty1 = std::max(ty1, start[i + j].position[1]);
            }
            if (tx1 < minX || tx0 > maxX || ty1 < minY || ty0 > maxY)
            {
                continue;
            }
            // With the second of three triangles dropped, vertices 6 to 8 move to 3 to 5 and the
            // buffer shrinks to 6. The target lies before the source, so no unread triangle is
            // overwritten.
            if (keptCount != i)
            {
                std::copy_n(start.begin() + static_cast<ptrdiff_t>(i), 3,
                            start.begin() + static_cast<ptrdiff_t>(keptCount));
            }
            keptCount += 3;
        }
        start.resize(keptCount);
        for (uint32_t e = 0; e < edges && !mesh->clipBuffers[mesh->activeClipBuffer].empty(); ++e)
        {
            std::vector<MeshVertex>& from = mesh->clipBuffers[mesh->activeClipBuffer];
            std::vector<MeshVertex>& to = mesh->clipBuffers[1 - mesh->activeClipBuffer];
            to.clear();
            // A side cuts each triangle into two at most: room for that at
            // once, so that a text moving across its clip does not grow the
            // buffer a step every frame.
            to.reserve(2 * from.size());
            for (size_t i = 0; i + 2 < from.size(); i += 3)
            {
                const MeshVertex* v = &from[i];
                ClipTriangle(v[0], v[1], v[2], distance(e, v[0].position[0], v[0].position[1]),
                             distance(e, v[1].position[0], v[1].position[1]),
                             distance(e, v[2].position[0], v[2].position[1]), false, nullptr, to);
            }
            mesh->activeClipBuffer = 1 - mesh->activeClipBuffer;
        }
        if (mesh->clipBuffers[mesh->activeClipBuffer].empty())
        {
            EmptyMesh(*mesh);
            continue;
        }
        // Back to y up, the direction in which drawing and ApplyGradient read these buffers.
        for (MeshVertex& v : mesh->clipBuffers[mesh->activeClipBuffer])
        {
            v.position[1] = -v.position[1];
        }
    }
}

bool TextBlock::PrepareDraw(uint32_t flags, const TextBlock* reference)
{
    if (!meshesBuilt)
    {
        Build();
    }
    if (glyphs.empty())
    {
        return false;
    }
    // Comes after Build, which may have added glyphs to the atlas, and before the draw that
    // samples it.
    FontManager::GetInstance().FlushGlyphAtlas();
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    Matrix4 world = Matrix4::Identity();
    // Alignment goes in before scale and rotation, so both act about the aligned point. With top
    // 30 and bottom -10, centring gives dy -10 and a span from -20 to 20, and top alignment gives
    // dy -30 and a span from -40 to 0. A curved block is placed by the centre of its circle
    // instead.
    if (!curved)
    {
        const TextBlock* b = reference != nullptr ? reference : this;
        int32_t dx = 0, dy = 0;
        if ((flags & 3) == AlignHorizontalCentre)
        {
            dx = -(b->right - b->left) / 2;
        }
        else if ((flags & 3) == AlignRight)
        {
            dx = -(b->right - b->left);
        }
        if ((flags & 12) == AlignVerticalCentre)
        {
            dy = (b->bottom - b->top) / 2 - b->bottom;
        }
        else if ((flags & 12) == AlignTop)
        {
            dy = -b->top;
        }
        world.m[12] = static_cast<float>(dx);
        world.m[13] = static_cast<float>(dy);
    }
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    return true;
}

void TextBlock::DrawMeshes()
{
    for (GlyphMesh* mesh : meshes)
    {
        const std::vector<MeshVertex>& drawn = mesh->GetDrawnVertices();
        if (drawn.empty() || mesh->page == nullptr)
        {
            continue;
        }
        DrawHelpers::DrawPagedTriangles(drawn.data(), static_cast<uint32_t>(drawn.size()),
                                        GpuTextureAtlas::GetGpuPage(mesh->page), 1, nullptr);
    }
}

bool TextBlock::Draw(const float position[3], const float scale[2], float angleDegrees, uint32_t flags,
                     const TextBlock* reference)
{
    if (!PrepareDraw(flags, reference))
    {
        return false;
    }
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    // Picks up the alignment that PrepareDraw left in the world slot and adds scale, rotation,
    // position and Y direction in that order. The slot still holds the result after the call.
    Matrix4 world = transforms.GetMatrix(RenderTransforms::WorldSlot);
    Matrix4::ScaleXYZ(world, scale[0], scale[1], 1.0f);
    // 182 units a degree make about 65536 a turn. The cast through int32 lets negative angles
    // wrap: -90 gives -16380, which is 49156 in 16 bits.
    const BinaryAngle angle = static_cast<uint16_t>(static_cast<int32_t>(angleDegrees * 182.0f));
    Matrix4::RotateZ(world, AngleSin(angle), AngleCos(angle));
    world.m[12] += position[0];
    world.m[13] += position[1];
    world.m[14] += position[2];
    Matrix4::ScaleXYZ(world, 1.0f, FontManager::GetInstance().yDirection, 1.0f);
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    DrawMeshes();
    return true;
}

bool TextBlock::DrawWithMatrix(const Matrix4& matrix, uint32_t flags, const TextBlock* reference)
{
    if (!PrepareDraw(flags, reference))
    {
        return false;
    }
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    Matrix4 world;
    // The caller's matrix takes the place of Draw's scale, angle and position; the Y direction
    // again comes last.
    Matrix4::Multiply(transforms.GetMatrix(RenderTransforms::WorldSlot), matrix, world);
    Matrix4::ScaleXYZ(world, 1.0f, FontManager::GetInstance().yDirection, 1.0f);
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    DrawMeshes();
    return true;
}

} // namespace Pelvane
