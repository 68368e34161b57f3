/*
 * Builds blocks of text and checks the geometry they hold: glyph positions, bounds, and the
 * positions, texture coordinates and colours of the mesh vertices. The faces come from the font
 * manager that the fixture has started. Vertices reads the first mesh as it would be drawn, after
 * clipping, so its result follows the clip and colour calls made before it. Block coordinates have
 * y growing upwards, while the clip polygons have it growing downwards, so the polygon test
 * negates the block's top and bottom.
 */
#include "TextFixture.h"

#include "Text/ColourMarkup.h"
#include "Text/TextBlock.h"
#include "Text/TextClipPolygon.h"

#include <cmath>

using namespace Pelvane;

namespace
{

// The reference points into the mesh, so fetch it again after a call that clips or rebuilds the
// block. With no mesh, at(0) throws and the test fails instead of reading past the end.
const std::vector<MeshVertex>& Vertices(const TextBlock& block)
{
    return block.GetMeshes().at(0)->GetDrawnVertices();
}

// A vertex stores red, green, blue, alpha as floats from 0 to 255, while Colour is initialised as
// blue, green, red, alpha, hence the swapped indices 2 and 0. The cast drops fractions.
Colour ColourOf(const MeshVertex& v)
{
    return Colour{static_cast<uint8_t>(v.colour[2]), static_cast<uint8_t>(v.colour[1]),
                  static_cast<uint8_t>(v.colour[0]), static_cast<uint8_t>(v.colour[3])};
}

// An axis-aligned rectangle as a clip polygon, in y-down coordinates.
class RectPolygon : public TextClipPolygon
{
public:
    RectPolygon(float x0, float y0, float x1, float y1) : minX(x0), minY(y0), maxX(x1), maxY(y1) {}

    void GetBoundingBox(float& x0, float& y0, float& x1, float& y1) const override
    {
        x0 = minX;
        y0 = minY;
        x1 = maxX;
        y1 = maxY;
    }
    uint32_t GetEdgeCount() const override { return 4; }
    // Each line satisfies nx * x + ny * y = d with its normal pointing into the rectangle. The
    // edge must be below 4, as the table is indexed unchecked.
    void GetEdgeLine(uint32_t edge, float& nx, float& ny, float& d) const override
    {
        const float lines[4][3] = {{1, 0, minX}, {-1, 0, -maxX}, {0, 1, minY}, {0, -1, -maxY}};
        nx = lines[edge][0];
        ny = lines[edge][1];
        d = lines[edge][2];
    }
    // Positive inside, negative outside; the normals have length 1, so the value is a true
    // distance. With minX 10 and maxX 50, x = 60 gives 60 - 10 = 50 for edge 0 but -60 + 50 = -10
    // for edge 1, so the point is outside.
    float SignedDistance(uint32_t edge, float x, float y) const override
    {
        float nx, ny, d;
        GetEdgeLine(edge, nx, ny, d);
        return nx * x + ny * y - d;
    }

private:
    float minX, minY, maxX, maxY;
};

} // namespace

TEST_F(TextTest, KerningDrawsAVCloserThanItsAdvances)
{
    TextBlock av(latin, "AV", 30.0f, Colour::White, 0);
    TextBlock a(latin, "A", 30.0f, Colour::White, 0);
    TextBlock v(latin, "V", 30.0f, Colour::White, 0);
    EXPECT_LT(av.GetWidth(), a.GetWidth() + v.GetWidth() - 0.5f);
    // Taking the left bearing off the x of V gives the pen position where V starts. Without
    // kerning that would be the full advance of A.
    EXPECT_LT(av.GetGlyphs()[1]->x - av.GetGlyphs()[1]->leftBearing, a.GetWidth());
}

TEST_F(TextTest, QuadVerticesComeInTheOrderBDACDB)
{
    TextBlock block(latin, "H", 20.0f, Colour::White, 0);
    ASSERT_EQ(block.GetMeshes().size(), 1u);
    const Glyph& g = *block.GetGlyphs()[0];
    const std::vector<MeshVertex>& v = Vertices(block);
    ASSERT_EQ(v.size(), 6u);
    struct Corner
    {
        float x, y, u, vv;
    };
    // The quad is larger than the glyph by its padding, so its corners start padX and padY before
    // the glyph. With y upwards, a is bottom left, b bottom right, c top right and d top left.
    const Corner a{g.x - g.padX, g.y - g.padY, g.u0, g.v1};
    const Corner b{g.x + g.quadWidth - g.padX, g.y - g.padY, g.u1, g.v1};
    const Corner c{g.x + g.quadWidth - g.padX, g.y + g.quadHeight - g.padY, g.u1, g.v0};
    const Corner d{g.x - g.padX, g.y + g.quadHeight - g.padY, g.u0, g.v0};
    // Two triangles, b d a and c d b, share the diagonal from b to d, and both run anticlockwise
    // with y upwards.
    const Corner order[6] = {b, d, a, c, d, b};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].position[0], order[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].position[1], order[i].y) << i;
        EXPECT_FLOAT_EQ(v[i].uv[0], order[i].u) << i;
        EXPECT_FLOAT_EQ(v[i].uv[1], order[i].vv) << i;
    }
    EXPECT_LT(g.v0, g.v1); // v0 is the bitmap's top row
}

TEST_F(TextTest, GradientRunsFromTheTopColourToTheBottomColour)
{
    TextBlock block(latin, "Ep", 30.0f, Colour::White, 0);
    block.SetGradient(Colour::Red, Colour::Blue);
    // The largest y is the top edge. The exact comparisons below are sound because top and bottom
    // are copies of vertex values, not computed ones.
    float top = -1e9f, bottom = 1e9f;
    for (const MeshVertex& v : Vertices(block))
    {
        top = std::max(top, v.position[1]);
        bottom = std::min(bottom, v.position[1]);
    }
    int topRows = 0, bottomRows = 0;
    for (const MeshVertex& v : Vertices(block))
    {
        if (v.position[1] == top)
        {
            ++topRows;
            // A channel may be up to 55 of 255, about a fifth, away from the pure end colour, so
            // the outermost vertices need not sit exactly at the ends of the ramp.
            EXPECT_GT(v.colour[0], 200.0f);
            EXPECT_LT(v.colour[2], 55.0f);
        }
        if (v.position[1] == bottom)
        {
            ++bottomRows;
            EXPECT_LT(v.colour[0], 55.0f);
            EXPECT_GT(v.colour[2], 200.0f);
        }
    }
    EXPECT_GT(topRows, 0);
    EXPECT_GT(bottomRows, 0);
}

TEST_F(TextTest, MetallicStopsAddVerticesOnTwoLines)
{
    TextBlock block(latin, "HH", 40.0f, Colour::White, 0);
    block.SetGradient(Colour::Red, Colour::Blue);
    const size_t before = Vertices(block).size();
    block.AddColourStop(Colour::Green, 0.51f);
    block.AddColourStop(Colour::Yellow, 0.49f);
    const std::vector<MeshVertex>& v = Vertices(block);
    EXPECT_GT(v.size(), before);
    // Cutting triangles at the stop lines must still leave whole triangles, three vertices each.
    EXPECT_EQ(v.size() % 3, 0u);
    // A stop lies at its fraction of top plus bottom. With top 30 and bottom 0, the stops at 0.51
    // and 0.49 lie at 15.3 and 14.7.
    const float upper = static_cast<float>(block.GetTop() + block.GetBottom()) * 0.51f;
    const float lower = static_cast<float>(block.GetTop() + block.GetBottom()) * 0.49f;
    int onUpper = 0, onLower = 0;
    for (const MeshVertex& vertex : v)
    {
        if (std::fabs(vertex.position[1] - upper) < 1e-3f)
        {
            ++onUpper;
            EXPECT_EQ(ColourOf(vertex), Colour::Green);
        }
        if (std::fabs(vertex.position[1] - lower) < 1e-3f)
        {
            ++onLower;
            EXPECT_EQ(ColourOf(vertex), Colour::Yellow);
        }
    }
    // Each of the two quads meets the line at its left and right edges, which gives at least 2 * 2
    // = 4 vertices. Those carry the exact stop colour, not a blend.
    EXPECT_GE(onUpper, 4);
    EXPECT_GE(onLower, 4);
}

TEST_F(TextTest, ClipPolygonEmptiesKeepsOrCutsAMesh)
{
    TextBlock block(latin, "Clip", 30.0f, Colour::White, 0);
    const float offset[2] = {0.0f, 0.0f};
    const int32_t l = block.GetLeft(), r = block.GetRight(), t = block.GetTop(), b = block.GetBottom();

    RectPolygon outside(static_cast<float>(r + 10), 0.0f, static_cast<float>(r + 50), 50.0f);
    block.ClipToPolygon(&outside, offset);
    EXPECT_TRUE(Vertices(block).empty());

    // Clearing the clip before each new case lets its result be judged from the whole mesh.
    block.ResetClip();
    // The block's top becomes the smaller y here. With top 25 and bottom 0, the rectangle runs
    // from -30 to 5 and so surrounds the text by 5 units.
    RectPolygon around(static_cast<float>(l - 5), static_cast<float>(-t - 5), static_cast<float>(r + 5),
                       static_cast<float>(-b + 5));
    block.ClipToPolygon(&around, offset);
    // -1 means that no clip buffer is in use: a mesh wholly inside the polygon is drawn from its
    // own vertices, not from a cut copy.
    EXPECT_EQ(block.GetMeshes()[0]->activeClipBuffer, -1);
    EXPECT_EQ(Vertices(block).size(), block.GetMeshes()[0]->vertices.size());

    block.ResetClip();
    const float middle = static_cast<float>(l + r) / 2.0f;
    RectPolygon leftHalf(static_cast<float>(l - 5), static_cast<float>(-t - 5), middle, static_cast<float>(-b + 5));
    block.ClipToPolygon(&leftHalf, offset);
    ASSERT_FALSE(Vertices(block).empty());
    for (const MeshVertex& v : Vertices(block))
    {
        EXPECT_LE(v.position[0], middle + 0.01f);
    }

    // Planes: keep x >= middle.
    block.ResetClip();
    // A plane a, b, c, d keeps the points where a * x + b * y + c * z + d is not negative. With
    // middle at 20, x = 25 gives 5 and stays, while x = 15 gives -5 and goes.
    const float plane[4] = {1.0f, 0.0f, 0.0f, -middle};
    block.ClipToPlanes(plane, 1);
    ASSERT_FALSE(Vertices(block).empty());
    for (const MeshVertex& v : Vertices(block))
    {
        EXPECT_GE(v.position[0], middle - 0.01f);
    }
}

TEST_F(TextTest, AlphaSurvivesARebuildAfterAScaleChange)
{
    TextBlock block(latin, "Fade", 20.0f, Colour::White, 0);
    block.SetAlpha(128);
    manager.SetTextScale(3.0f);
    EXPECT_TRUE(block.GetGlyphs().empty()); // invalidated with the atlas
    // The scale change emptied the block, so it must be built again before its meshes can be read.
    // The alpha set earlier has to be applied to the new vertices, and white stays at 255 because
    // colour is not multiplied by alpha.
    block.Build();
    ASSERT_FALSE(block.GetMeshes().empty());
    for (const MeshVertex& v : Vertices(block))
    {
        EXPECT_EQ(v.colour[3], 128.0f);
        EXPECT_EQ(v.colour[0], 255.0f);
    }
}

TEST_F(TextTest, BlockOfAnUnloadedFaceHasNothingToDraw)
{
    FontFace* missing = manager.GetFont("Fonts/missing.ttf");
    TextBlock block(missing, "Nothing", 20.0f, Colour::White, 0);
    EXPECT_TRUE(block.GetGlyphs().empty());
    EXPECT_TRUE(block.GetMeshes().empty());
    EXPECT_EQ(block.GetWidth(), 0.0f);
    EXPECT_EQ(block.GetRight(), 0);
    const float position[3] = {0, 0, 0}, scale[2] = {1, 1};
    // With no mesh to submit, Draw must return false instead of reaching for a first mesh.
    EXPECT_FALSE(block.Draw(position, scale, 0.0f, 0, nullptr));

    TextBlock empty(latin, "", 20.0f, Colour::White, 0);
    EXPECT_TRUE(empty.GetMeshes().empty());
    EXPECT_EQ(empty.GetTop(), 0);
}

TEST_F(TextTest, TrailingSpacesCountInTheBounds)
{
    TextBlock plain(latin, "A", 20.0f, Colour::White, 0);
    TextBlock spaced(latin, "A   ", 20.0f, Colour::White, 0);
    EXPECT_GT(spaced.GetRight(), plain.GetRight() + 10);
    // The right bound is left plus width, rounded by adding a half and truncating: 1 + 28.3 + 0.5
    // = 29.8 becomes 29.
    EXPECT_EQ(spaced.GetRight(), static_cast<int32_t>(static_cast<float>(spaced.GetLeft()) + spaced.GetWidth() + 0.5f));
}

TEST_F(TextTest, MarkupColoursTheGlyphsOfItsRun)
{
    ColourMarkup markup;
    const Colour gold = Colour::FromPacked(0xFFFFD700);
    markup.DefineColour("gold", gold);
    char text[] = "A<gold>BC</gold>D";
    // Apply takes a writable array, and the block is then built from that same array. The 24
    // vertices, six for each of A, B, C and D, show that no character of a tag became a glyph.
    markup.Apply(text);
    TextBlock block(latin, text, 20.0f, Colour::FromPacked(0x80FFFFFF), 0, 0, 0, 0, 0, 0, &markup, 0);
    const std::vector<MeshVertex>& v = Vertices(block);
    ASSERT_EQ(v.size(), 24u);
    // The markup defines gold with alpha 0xFF, yet the run must keep the block's 0x80: a colour
    // tag may not make a faded block opaque.
    const Colour expectedGold = Colour::FromPacked(0x80FFD700);
    for (int glyph = 0; glyph < 4; ++glyph)
    {
        const bool golden = glyph == 1 || glyph == 2;
        // Six vertices a glyph, so glyph 2 begins at vertex 12.
        EXPECT_EQ(ColourOf(v[static_cast<size_t>(glyph * 6)]), golden ? expectedGold : Colour::FromPacked(0x80FFFFFF))
            << glyph;
    }
}

TEST_F(TextTest, CurvedBlockBendsItsEndsDown)
{
    TextBlock block(latin, "Curved text", 20.0f, Colour::White, 0);
    block.SetCurveRadius(100.0f);
    EXPECT_TRUE(block.IsCurved());
    const std::vector<Glyph*>& glyphs = block.GetGlyphs();
    // The text follows an arch: the middle glyph stands highest, the line climbs at the left end,
    // which is a positive rotation, and falls at the right end, a negative one.
    EXPECT_LT(glyphs.front()->y, glyphs[glyphs.size() / 2]->y);
    EXPECT_LT(glyphs.back()->y, glyphs[glyphs.size() / 2]->y);
    EXPECT_GT(glyphs.front()->rotation, 0.0f);
    EXPECT_LT(glyphs.back()->rotation, 0.0f);
}
