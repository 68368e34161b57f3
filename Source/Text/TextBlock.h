// One run of text in one face, size, glyph effect and colour scheme, turned
// into textured triangles: one mesh per atlas page, six vertices per glyph.
// Colours, alpha and clips edit the built vertices; Build rebuilds them.
#pragma once

#include "Core/Delegate.h"
#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"
#include "Render/Models/MeshVertex.h"
#include "Text/Glyph.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class AtlasPage;
class ColourMarkup;
class FontFace;
class TextClipPolygon;

// Alignment flags: bits 0-1 horizontal, bits 2-3 vertical.
enum : uint32_t
{
    AlignLeft = 1,
    AlignRight = 2,
    AlignHorizontalCentre = 3,
    AlignTop = 4,
    AlignBottom = 8,
    AlignVerticalCentre = 12,
};

// What a vertex modifier sees of each glyph before its vertices are written.
struct GlyphQuad
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float padX = 0.0f;
    float padY = 0.0f;
    Colour colour = Colour::White;
    float rotation = 0.0f;
    Glyph* glyph = nullptr;
    // The owning block's alpha and whether it is forced.
    struct BlockAlpha
    {
        uint8_t alpha = 255;
        bool alphaSet = false;
    }* blockAlpha = nullptr;
};

using VertexModifier = Delegate1<void, GlyphQuad*>;

struct GlyphMesh
{
    AtlasPage* page = nullptr;
    ColourMarkup* markup = nullptr;
    std::vector<MeshVertex> vertices;
    std::vector<MeshVertex> clipBuffers[2];
    int32_t activeClipBuffer = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    Colour colour = Colour::White;
    uint8_t alpha = 255;
    std::vector<Glyph*> glyphs;

    const std::vector<MeshVertex>& GetDrawnVertices() const
    {
        return activeClipBuffer < 0 ? vertices : clipBuffers[activeClipBuffer];
    }
};

struct ColourStop
{
    Colour colour;
    float position;
};

class TextBlock
{
public:
    TextBlock(FontFace* face, const char* text, float size, const Colour& colour, int32_t letterSpacing,
              uint32_t effectType = 0, float effectSize = 0.0f, float depth = 0.0f, float angle = 0.0f,
              float elevation = 0.0f, ColourMarkup* markup = nullptr, uint32_t firstCharacterIndex = 0,
              const VertexModifier& vertexModifier = VertexModifier());
    ~TextBlock();

    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    void Build();
    // Builds unless the meshes are built.
    void EnsureBuilt()
    {
        if (!meshesBuilt)
        {
            Build();
        }
    }
    void BuildGlyphs();
    void Layout();
    void BuildMeshes();
    void PostBuild();
    void Invalidate();

    void SetText(const char* value);
    void SetGradient(const Colour& top, const Colour& bottom);
    void AddColourStop(const Colour& colour, float position);
    void SetAlpha(uint8_t value);
    void SetCurveRadius(float radius);
    void SetVertexModifier(const VertexModifier& modifier) { vertexModifier = modifier; }

    // Each plane is nx, ny, nz, d; a point is kept where n . p + d >= 0.
    void ClipToPlanes(const float* planes, uint32_t count);
    void ClipToPolygon(const TextClipPolygon* polygon, const float offset[2]);
    void ResetClip();

    // False when there is nothing to draw.
    bool Draw(const float position[3], const float scale[2], float angleDegrees, uint32_t flags,
              const TextBlock* reference);
    bool DrawWithMatrix(const Matrix4& matrix, uint32_t flags, const TextBlock* reference);

    int32_t GetLeft() const { return left; }
    int32_t GetTop() const { return top; }
    int32_t GetRight() const { return right; }
    int32_t GetBottom() const { return bottom; }
    float GetWidth() const { return width; }
    const std::vector<Glyph*>& GetGlyphs() const { return glyphs; }
    const std::vector<GlyphMesh*>& GetMeshes() const { return meshes; }
    const std::vector<ColourStop>& GetColourStops() const { return colourStops; }
    const GlyphEffect& GetEffect() const { return effect; }
    float GetSize() const { return size; }
    FontFace* GetFace() const { return face; }
    bool IsCurved() const { return curved; }
    const char* GetText() const { return text; }
    // How many times the meshes were built: a clip or colour edit made
    // before a later build is gone from the vertices.
    uint32_t GetMeshBuilds() const { return meshBuilds; }

private:
    void FreeGlyphs();
    void FreeMeshes();
    void BuildMeshVertices(GlyphMesh& mesh);
    void ComputeBounds();
    void ApplyGradient(const Colour& top, const Colour& bottom);
    void ApplyColourBand(const Colour& colour, float position);
    void ForceAlpha();
    void Bend();
    // Step 1 to 3 of a draw: builds, flushes the atlas and sets the world
    // matrix to the alignment offset. False when there is nothing to draw.
    bool PrepareDraw(uint32_t flags, const TextBlock* reference);
    void DrawMeshes();

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    GlyphQuad::BlockAlpha blockAlpha;
    std::vector<ColourStop> colourStops;
    float curveRadius = 0.0f;
    float letterSpacing = 0.0f;
    GlyphEffect effect;
    float size = 12.0f;
    FontFace* face;
    std::vector<Glyph*> glyphs;
    std::vector<GlyphMesh*> meshes;
    char* text = nullptr;
    bool glyphsBuilt = false;
    bool meshesBuilt = false;
    bool curved = false;
    uint32_t meshBuilds = 0;
    float width = 0.0f;
    ColourMarkup* markup;
    uint32_t firstCharacterIndex;
    VertexModifier vertexModifier;
};

} // namespace Pelvane
