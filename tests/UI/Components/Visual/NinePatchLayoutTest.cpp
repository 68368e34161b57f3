/*
 * Checks how a nine-patch table of pixel rectangles is turned into piece rectangles on a window
 * and in a texture, and how such tables are read from XML. Place first derives the two axis scales
 * and then feeds them to the rectangle computation, while Read parses a text into a pixel table
 * and a coordinate table. The built-in table is the common reference: it supplies the layout for
 * the placement tests, the values for pieces a document leaves out, and the result when a document
 * is refused.
 */
#include "UI/Components/Visual/NinePatchLayout.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

using KestUI::NinePatchRect;
using KestUI::NinePatchSegmentation;
using KestUI::UIRect;
using namespace KestUI; // the piece names

namespace
{

// The tolerance absorbs float rounding in scaled sides; the label tells which table row or piece
// failed.
void ExpectRect(const UIRect& actual, const UIRect& expected, const std::string& what)
{
    EXPECT_NEAR(actual.left, expected.left, 1e-4f) << what;
    EXPECT_NEAR(actual.top, expected.top, 1e-4f) << what;
    EXPECT_NEAR(actual.right, expected.right, 1e-4f) << what;
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-4f) << what;
}

// The pieces are indexed by the NinePatch constants, with the whole rectangle among them. The
// scales are kept so that a test can check them apart from the rectangles.
struct Layout
{
    UIRect pieces[NinePatchTableSize];
    float xs = 0, ys = 0;
};

// The scales must be computed first because the rectangles are built from them. With
// scaleIfTooSmall they may come out below the requested scale, separately for x and y.
Layout Place(float width, float height, float scale, bool scaleIfTooSmall, float ox = 0, float oy = 0)
{
    const NinePatchSegmentation& builtIn = NinePatchSegmentation::GetBuiltIn();
    Layout layout;
    GetNinePatchScales(builtIn, width, height, scale, scaleIfTooSmall, layout.xs, layout.ys);
    ComputeNinePatchRects(builtIn, width, height, ox, oy, layout.xs, layout.ys, layout.pieces);
    return layout;
}

// Parses a metadata document named like a file, so warnings can name it.
bool Read(const char* text, NinePatchSegmentation& pixels, NinePatchSegmentation& uv)
{
    TiXmlDocument document;
    // The tests search the log for this name, so it has to match the one they pass to Contains.
    document.SetValue("panel.smeta.xml");
    document.Parse(text);
    // This is an EXPECT because the function returns a value, and a gtest ASSERT can be used only
    // in functions returning void.
    EXPECT_FALSE(document.Error()) << text;
    return ReadNinePatchSegmentation(document, pixels, uv);
}

} // namespace

TEST(NinePatchLayoutTest, PiecesOfTheBuiltInLayoutOnAWindow)
{
    struct Case
    {
        const char* what;
        float width, height, scale;
        bool scaleIfTooSmall;
        NinePatchPiece piece;
        UIRect expected;
    };
    // The built-in table is 32 x 32 with cuts at 15 and 16, so the left and top parts are 15 thick
    // and the right and bottom parts 16. On a 100 x 50 window the right column starts at 100 - 16
    // = 84 and the bottom row at 50 - 16 = 34. At scale 2 the corners are 30 and 32 wide, so the
    // right one starts at 68.
    const Case cases[] = {
        {"100x50 tl", 100, 50, 1, false, NinePatchTopLeft, {0, 0, 15, 15}},
        {"100x50 t", 100, 50, 1, false, NinePatchTop, {15, 0, 84, 15}},
        {"100x50 tr", 100, 50, 1, false, NinePatchTopRight, {84, 0, 100, 15}},
        {"100x50 l", 100, 50, 1, false, NinePatchLeft, {0, 15, 15, 34}},
        {"100x50 m", 100, 50, 1, false, NinePatchMiddle, {15, 15, 84, 34}},
        {"100x50 r", 100, 50, 1, false, NinePatchRight, {84, 15, 100, 34}},
        {"100x50 bl", 100, 50, 1, false, NinePatchBottomLeft, {0, 34, 15, 50}},
        {"100x50 b", 100, 50, 1, false, NinePatchBottom, {15, 34, 84, 50}},
        {"100x50 br", 100, 50, 1, false, NinePatchBottomRight, {84, 34, 100, 50}},
        {"scale 2 tl", 100, 50, 2, false, NinePatchTopLeft, {0, 0, 30, 30}},
        {"scale 2 tr", 100, 50, 2, false, NinePatchTopRight, {68, 0, 100, 30}},
        // Too narrow: the top edge collapses onto its left end, the corners overlap.
        {"20 wide t", 20, 50, 1, false, NinePatchTop, {15, 0, 15, 15}},
        {"20 wide tr", 20, 50, 1, false, NinePatchTopRight, {4, 0, 20, 15}},
        // Shrunk to fit: 20 / 32 = 0.625 across, nothing overlaps.
        {"fit tl", 20, 50, 1, true, NinePatchTopLeft, {0, 0, 9.375f, 15}},
        {"fit t", 20, 50, 1, true, NinePatchTop, {9.375f, 0, 10, 15}},
        {"fit tr", 20, 50, 1, true, NinePatchTopRight, {10, 0, 20, 15}},
    };
    for (const Case& c : cases)
    {
        const Layout layout = Place(c.width, c.height, c.scale, c.scaleIfTooSmall);
        ExpectRect(layout.pieces[c.piece], c.expected, c.what);
    }
    // Only the axis that does not fit shrinks.
    const Layout fit = Place(20, 50, 1, true);
    // Across, 20 is less than 32 and gives 20 / 32 = 0.625; down, 50 is more than 32, so the
    // requested scale of 1 stays.
    EXPECT_FLOAT_EQ(fit.xs, 0.625f);
    EXPECT_FLOAT_EQ(fit.ys, 1.0f);
}

TEST(NinePatchLayoutTest, OriginShiftsEveryPiece)
{
    // The origin is subtracted from all sides. With (50, 25), the middle of the window, the bottom
    // right piece {84, 34, 100, 50} becomes {34, 9, 50, 25}.
    const Layout layout = Place(100, 50, 1, false, 50, 25);
    ExpectRect(layout.pieces[NinePatchTopLeft], {-50, -25, -35, -10}, "tl");
    ExpectRect(layout.pieces[NinePatchBottomRight], {34, 9, 50, 25}, "br");
    ExpectRect(layout.pieces[NinePatchWhole], {-50, -25, 50, 25}, "w");
}

TEST(NinePatchLayoutTest, TextureRectanglesDivideTheCoordinateRange)
{
    UIRect uv[NinePatchTableSize];
    // The four numbers are the start (0.5, 0.25) and the size (0.5, 0.5) of the texture range, so
    // the whole ends at (1.0, 0.75). The cut at 15 of 32 pixels lands at u = 0.5 + 0.5 * 15 / 32 =
    // 0.734375.
    ComputeNinePatchTextureRects(NinePatchSegmentation::GetBuiltIn(), 0.5f, 0.25f, 0.5f, 0.5f, uv);
    ExpectRect(uv[NinePatchWhole], {0.5f, 0.25f, 1.0f, 0.75f}, "w");
    ExpectRect(uv[NinePatchTopLeft], {0.5f, 0.25f, 0.5f + 0.5f * 15 / 32, 0.25f + 0.5f * 15 / 32}, "tl");
    ExpectRect(uv[NinePatchMiddle], {0.5f + 0.5f * 15 / 32, 0.25f + 0.5f * 15 / 32, 0.5f + 0.5f * 16 / 32,
                                     0.25f + 0.5f * 16 / 32},
               "m");
}

TEST(NinePatchLayoutTest, MetadataNamesPiecesAndKeepsTheRestBuiltIn)
{
    const NinePatchSegmentation& builtIn = NinePatchSegmentation::GetBuiltIn();
    // The same two tables go through all three reads below, so each read must also replace what
    // the one before left in them.
    NinePatchSegmentation pixels, uv;

    // Only "tl" named, in capitals, twice (the later wins), beside an
    // unknown element; "segmentationuv" starts from the pixels just read.
    ASSERT_TRUE(Read("<segmentationmeta><segmentation>"
                     "<TL l='1' t='1' r='9' b='9'/><tl l='0' t='0' r='12' b='10'/><corner l='5'/>"
                     "</segmentation><segmentationuv><m l='14' t='14' r='18' b='18'/></segmentationuv>"
                     "</segmentationmeta>",
                     pixels, uv));
    EXPECT_EQ(pixels[NinePatchTopLeft], (NinePatchRect{0, 0, 12, 10}));
    // The unknown "corner" element must leave no trace in the other pieces, the whole rectangle
    // included.
    for (uint32_t piece = 0; piece < NinePatchTableSize; ++piece)
    {
        if (piece != NinePatchTopLeft)
        {
            EXPECT_EQ(pixels[piece], builtIn[piece]) << GetNinePatchPieceName(piece);
        }
    }
    // The coordinate document names just "m", so this corner can have come only from the pixel
    // table.
    EXPECT_EQ(uv[NinePatchTopLeft], (NinePatchRect{0, 0, 12, 10}));
    EXPECT_EQ(uv[NinePatchMiddle], (NinePatchRect{14, 14, 18, 18}));

    // Without "segmentation" the coordinate table is not read.
    ASSERT_TRUE(Read("<segmentationmeta><segmentationuv><m l='1' t='1' r='2' b='2'/></segmentationuv>"
                     "</segmentationmeta>",
                     pixels, uv));
    // The corner set by the first read is gone, and the "m" given under "segmentationuv" has no
    // effect.
    EXPECT_EQ(pixels, builtIn);
    EXPECT_EQ(uv, builtIn);

    // The root's name is matched exactly.
    PelvaneTest::LogCapture log;
    // The capital M is enough for a refusal, although piece names are matched in any case.
    EXPECT_FALSE(Read("<segmentationMeta><segmentation><tl l='0' t='0' r='3' b='3'/></segmentation>"
                      "</segmentationMeta>",
                      pixels, uv));
    EXPECT_EQ(pixels, builtIn);
    EXPECT_EQ(uv, builtIn);
}

TEST(NinePatchLayoutTest, BrokenPiecesFallBackWithAWarningNamingTheFile)
{
    const NinePatchSegmentation& builtIn = NinePatchSegmentation::GetBuiltIn();
    NinePatchSegmentation pixels, uv;
    PelvaneTest::LogCapture log;

    // A piece without an attribute (or with a non-number) keeps that side.
    EXPECT_TRUE(Read("<segmentationmeta><segmentation><tr l='18' b='x'/></segmentation></segmentationmeta>",
                     pixels, uv));
    // The left side moves from 16 to 18. The bottom stays 15 because "x" is no number, and top and
    // right stay 0 and 32 because they are missing. The read still succeeds and only warns.
    EXPECT_EQ(pixels[NinePatchTopRight], (NinePatchRect{18, 0, 32, 15}));
    EXPECT_TRUE(log.Contains("panel.smeta.xml", Pelvane::LogLevel::Warning));

    // A whole-image rectangle without area in either table would divide by
    // zero: the file is refused and the built-in layout stays in force.
    const char* const degenerate[] = {
        "<segmentationmeta><segmentation><w l='0' t='0' r='32' b='32'/><tl l='0' t='0' r='4' b='4'/>"
        "</segmentation><segmentationuv><w l='5' t='0' r='5' b='32'/></segmentationuv></segmentationmeta>",
        "<segmentationmeta><segmentation><w l='0' t='7' r='32' b='7'/></segmentation></segmentationmeta>",
    };
    // In the first text the pixel table is valid and just the coordinate table has no width (5 to
    // 5), yet both must return to the built-in layout. The second has no height (7 to 7) in its
    // pixel table.
    for (const char* text : degenerate)
    {
        // Without this, the warning from an earlier read would satisfy the check below.
        log.Clear();
        EXPECT_FALSE(Read(text, pixels, uv)) << text;
        EXPECT_EQ(pixels, builtIn) << text;
        EXPECT_EQ(uv, builtIn) << text;
        EXPECT_TRUE(log.Contains("panel.smeta.xml", Pelvane::LogLevel::Warning)) << text;
        UIRect coordinates[NinePatchTableSize];
        // Computing with the table left after the refusal shows that the division works: the right
        // edge is 0 + 1 * 32 / 32 = 1.
        ComputeNinePatchTextureRects(uv, 0, 0, 1, 1, coordinates);
        EXPECT_FLOAT_EQ(coordinates[NinePatchBottomRight].right, 1.0f) << text;
    }
}
