/*
 * Draws text into the fixture's framebuffer and checks the pixels read back. Each test builds its
 * block or layout, draws it in a callback given to DrawFrame, and then scans the stored frame with
 * Pixel and IsBackground, where y counts up from the bottom row. Glyph positions are relative to
 * the block, so the tests add the draw origin to find a glyph's pixel columns. Arabic strings pass
 * through BidiShaper first, which puts them in left-to-right drawing order, and the glyph indices
 * below refer to that order.
 */
#include "TextGLFixture.h"

#include "Text/BidiShaper.h"
#include "Text/ColourMarkup.h"
#include "Text/TextBlock.h"
#include "Text/TextLayout.h"

#include <algorithm>
#include <memory>

using namespace Pelvane;

namespace
{

// Packed as alpha, red, green, blue: this is 255, 215, 0 at full alpha.
const Colour Gold = Colour::FromPacked(0xFFFFD700);
const Colour ShadowBlue = Colour::FromPacked(0xFF0000FF);

// The tolerance holds for each channel separately and includes its limit. At 10, gold accepts 250,
// 210, 8 but rejects white, whose blue is 255 away. Small tolerances also leave out the blended
// pixels at glyph edges.
bool Near(const std::array<int, 3>& p, int r, int g, int b, int tolerance = 40)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

} // namespace

TEST_F(TextGLTest, CentredBlockCentresItsInkOnThePosition)
{
    TextBlock block(latin, "Centre", 16.0f, Colour::White, 0);
    DrawFrame([&] {
        const float position[3] = {100.0f, 64.0f, 0.0f}, scale[2] = {1.0f, 1.0f};
        EXPECT_TRUE(block.Draw(position, scale, 0.0f, AlignHorizontalCentre | AlignVerticalCentre, nullptr));
    });
    // The bounds start inside out, so the first ink pixel sets all four. If nothing was drawn,
    // right stays at -1, below left, and the assertion after the loop stops the test.
    int left = Width, right = -1, bottom = Height, top = -1;
    for (int y = 0; y < Height; ++y)
    {
        for (int x = 0; x < Width; ++x)
        {
            if (!IsBackground(x, y))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
        }
    }
    ASSERT_GE(right, left);
    // Two pixels of play allow for antialiased edges and rounding to whole pixels.
    EXPECT_NEAR((left + right) / 2.0, 100.0, 2.0);
    EXPECT_NEAR((bottom + top) / 2.0, 64.0, 2.0);
    EXPECT_GT(right - left, 40);
}

TEST_F(TextGLTest, StyledLayoutDrawsGoldMarkupStrokeShadowAndTwoLines)
{
    TextLayout layout(latin, 14.0f, 200, 100, AlignLeft | AlignVerticalCentre, 2, 0);
    layout.SetColourMarkup(TextColourisationColourise);
    layout.GetMarkup()->DefineColour("gold", Gold);
    layout.SetText("Slice <gold>three</gold> fruit at once");
    layout.SetStroke(3.0f, Colour::Black);
    const float offset[3] = {2.0f, -2.0f, 0.0f};
    layout.SetShadow(3.0f, ShadowBlue, offset, 1);
    // The text, markup, stroke and shadow are all set before this call, and the lines are read
    // only after it.
    layout.Rebuild();
    ASSERT_EQ(layout.GetLines().size(), 2u);
    ASSERT_EQ(layout.GetLineStrings()[0], "Slice three fruit");

    const float originX = 20.0f, originY = 115.0f;
    Matrix4 matrix = Matrix4::Identity();
    // Elements 12 and 13 hold the translation. The lines' x and y are relative to this origin, so
    // adding it gives framebuffer pixels.
    matrix.m[12] = originX;
    matrix.m[13] = originY;
    DrawFrame([&] { layout.Draw(matrix); });

    // Columns of each glyph of the first line, from its fill layer.
    const StyledTextLine& first = *layout.GetLines()[0];
    const std::vector<Glyph*>& glyphs = first.GetFill()->GetGlyphs();
    // Spaces have glyphs too: 5 + 1 + 5 + 1 + 5 = 17, so "three" takes indices 6 to 10.
    ASSERT_EQ(glyphs.size(), 17u);
    const int baseline = static_cast<int>(originY + first.y);
    // Counts the matching pixels from the glyph's left edge to its right edge, in the 12 rows from
    // the baseline up. Anything below the baseline is left out.
    auto countInGlyph = [&](size_t index, auto predicate) {
        const Glyph& g = *glyphs[index];
        int count = 0;
        for (int x = static_cast<int>(originX + first.x + g.x); x < static_cast<int>(originX + first.x + g.x + g.width); ++x)
        {
            for (int y = baseline; y < baseline + 12; ++y)
            {
                count += predicate(Pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    auto white = [](const std::array<int, 3>& p) { return Near(p, 255, 255, 255, 10); };
    auto gold = [](const std::array<int, 3>& p) { return Near(p, 255, 215, 0, 10); };
    for (size_t i : {6u, 7u, 8u, 9u, 10u}) // t h r e e
    {
        EXPECT_GT(countInGlyph(i, gold), 3) << i;
        EXPECT_EQ(countInGlyph(i, white), 0) << i;
    }
    for (size_t i : {0u, 1u, 12u, 13u}) // S l f r
    {
        EXPECT_GT(countInGlyph(i, white), 3) << i;
        EXPECT_EQ(countInGlyph(i, gold), 0) << i;
    }

    // Along a row through the line: from the left, the black ring comes
    // before the white ink and no shadow shows; from the right, the blue
    // shadow (offset right and down) shows first, then the ring, then ink.
    const int row = baseline + 5;
    // Background pixels are skipped, so the indices count drawn pixels along the row, not columns.
    std::vector<std::array<int, 3>> fromLeft, fromRight;
    for (int x = 0; x < Width; ++x)
    {
        if (!IsBackground(x, row))
        {
            fromLeft.push_back(Pixel(x, row));
        }
    }
    ASSERT_GT(fromLeft.size(), 20u);
    fromRight.assign(fromLeft.rbegin(), fromLeft.rend());
    // Returns -1 when no pixel matches, which is why the checks on blue test for a negative index
    // as well.
    auto firstIndex = [](const std::vector<std::array<int, 3>>& run, auto predicate) {
        for (size_t i = 0; i < run.size(); ++i)
        {
            if (predicate(run[i]))
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    auto black = [](const std::array<int, 3>& p) { return Near(p, 0, 0, 0, 20); };
    auto blue = [](const std::array<int, 3>& p) { return Near(p, 0, 0, 255, 20); };
    // One blended edge pixel may come before pure black.
    EXPECT_LE(firstIndex(fromLeft, black), 1);
    // With black at index 0, white may come at index 2 at the earliest, so the ring is more than a
    // single pixel wide.
    EXPECT_GT(firstIndex(fromLeft, white), firstIndex(fromLeft, black) + 1);
    EXPECT_TRUE(firstIndex(fromLeft, blue) < 0 || firstIndex(fromLeft, blue) > firstIndex(fromLeft, white));
    EXPECT_GE(firstIndex(fromRight, blue), 0);
    EXPECT_LE(firstIndex(fromRight, blue), 1);
    EXPECT_GT(firstIndex(fromRight, black), 0);
    EXPECT_GT(firstIndex(fromRight, white), firstIndex(fromRight, black));

    // The rows that hold ink form two bands, the second one line height lower.
    std::vector<int> inkRows;
    // The break lists each row once, in rising order, so the second line's rows come first.
    for (int y = 0; y < Height; ++y)
    {
        for (int x = 0; x < Width; ++x)
        {
            if (!IsBackground(x, y))
            {
                inkRows.push_back(y);
                break;
            }
        }
    }
    ASSERT_FALSE(inkRows.empty());
    // Ends as the index of the first row after the last gap, or -1 if the rows are unbroken. Rows
    // 40, 41, 50, 51 give 2, and 50 - 40 = 10 is then the distance between the bottoms of the two
    // bands.
    int gapAt = -1;
    for (size_t i = 1; i < inkRows.size(); ++i)
    {
        if (inkRows[i] != inkRows[i - 1] + 1)
        {
            gapAt = static_cast<int>(i);
        }
    }
    // Bands may touch at this size; measure from the layout's baselines then.
    const StyledTextLine& second = *layout.GetLines()[1];
    EXPECT_EQ(first.y - second.y, static_cast<float>(layout.GetLineHeight()));
    const int secondBaseline = static_cast<int>(originY + second.y);
    int secondInk = 0;
    for (int x = 0; x < Width; ++x)
    {
        // A row three pixels above the second baseline crosses the letters of that line.
        secondInk += white(Pixel(x, secondBaseline + 3)) ? 1 : 0;
    }
    EXPECT_GT(secondInk, 10);
    if (gapAt > 0)
    {
        EXPECT_NEAR(inkRows[static_cast<size_t>(gapAt)] - inkRows.front(), layout.GetLineHeight(), 2);
    }
}

TEST_F(TextGLTest, ShapedArabicLineDrawsRightAlignedInPresentationForms)
{
    FontFace* arabic = manager.GetFont(TextTestFonts::Arabic);
    ASSERT_TRUE(arabic->IsLoaded());
    char* shaped = nullptr;
    ASSERT_TRUE(BidiShaper::GetInstance().Shape("\xD8\xA8\xD9\x8A\xD8\xAA \xD9\x83\xD8\xA8\xD9\x8A\xD8\xB1", &shaped));
    // Shape hands over a new array, and this frees it with delete[] when the test ends.
    std::unique_ptr<char[]> owned(shaped);
    TextBlock block(arabic, shaped, 24.0f, Colour::White, 0);
    const std::vector<Glyph*>& glyphs = block.GetGlyphs();
    // Three letters, a space and four letters: shaping has replaced the characters without merging
    // any.
    ASSERT_EQ(glyphs.size(), 8u);
    for (const Glyph* g : glyphs)
    {
        // 0xFE70 to 0xFEFF is the Unicode block Arabic Presentation Forms-B. A letter outside it
        // would have been left unshaped.
        EXPECT_TRUE(g->codePoint == ' ' || (g->codePoint >= 0xFE70 && g->codePoint <= 0xFEFF)) << g->codePoint;
    }
    // The first letter of the text, beh in its initial form, ends the line.
    EXPECT_EQ(glyphs.back()->codePoint, 0xFE91u);
    DrawFrame([&] {
        const float position[3] = {240.0f, 40.0f, 0.0f}, scale[2] = {1.0f, 1.0f};
        EXPECT_TRUE(block.Draw(position, scale, 0.0f, AlignRight, nullptr));
    });
    int right = -1, left = Width;
    for (int y = 0; y < Height; ++y)
    {
        for (int x = 0; x < Width; ++x)
        {
            if (!IsBackground(x, y))
            {
                right = std::max(right, x);
                left = std::min(left, x);
            }
        }
    }
    EXPECT_NEAR(right, 240, 3);
    EXPECT_GT(240 - left, 50);
    // The rightmost ink belongs to the last glyph (the first logical letter).
    const Glyph& last = *glyphs.back();
    // Right alignment puts the block's right edge at 240, so its left edge lies one block width
    // before that.
    const float blockLeft = 240.0f - static_cast<float>(block.GetRight() - block.GetLeft());
    EXPECT_GE(static_cast<float>(right), blockLeft + last.x - 1.0f);
}

TEST_F(TextGLTest, MixedArabicLineDrawsTheLatinWordApartBetweenTheArabicWords)
{
    // As the game sets it up: the Arabic face is the fallback of the UI face.
    FontFace* arabic = manager.GetFont(TextTestFonts::Arabic);
    ASSERT_TRUE(arabic->IsLoaded());
    latin->AddFallback(arabic);
    char* shaped = nullptr;
    // اضغط OK للمتابعة
    ASSERT_TRUE(BidiShaper::GetInstance().Shape("\xD8\xA7\xD8\xB6\xD8\xBA\xD8\xB7 OK "
                                                "\xD9\x84\xD9\x84\xD9\x85\xD8\xAA\xD8\xA7\xD8\xA8\xD8\xB9\xD8\xA9",
                                                &shaped));
    std::unique_ptr<char[]> owned(shaped);
    TextBlock block(latin, shaped, 18.0f, Colour::White, 0);
    const std::vector<Glyph*>& glyphs = block.GetGlyphs();
    // In drawing order the second Arabic word comes first: eight letters at 0 to 7, a space at 8,
    // O and K at 9 and 10, a space at 11, and the first word's four letters at 12 to 15.
    ASSERT_EQ(glyphs.size(), 16u);
    ASSERT_EQ(glyphs[9]->codePoint, static_cast<uint32_t>('O'));
    ASSERT_EQ(glyphs[10]->codePoint, static_cast<uint32_t>('K'));
    const float originX = 8.0f;
    DrawFrame([&] {
        const float position[3] = {originX, 60.0f, 0.0f}, scale[2] = {1.0f, 1.0f};
        EXPECT_TRUE(block.Draw(position, scale, 0.0f, AlignLeft, nullptr));
    });
    // Counts every drawn pixel over the full height, which works because the frame holds a single
    // line. The column at to is not included.
    auto inkInColumns = [&](float from, float to) {
        int ink = 0;
        for (int x = static_cast<int>(originX + from); x < static_cast<int>(originX + to); ++x)
        {
            for (int y = 0; y < Height; ++y)
            {
                ink += IsBackground(x, y) ? 0 : 1;
            }
        }
        return ink;
    };
    // Every letter draws, the Arabic ones from the fallback.
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        const Glyph& g = *glyphs[i];
        if (g.codePoint != ' ')
        {
            EXPECT_GT(inkInColumns(g.x, g.x + g.width), 0) << "no ink for glyph " << i;
        }
    }
    // Blank columns part the Latin word from the Arabic words on each side.
    const Glyph& o = *glyphs[9];
    const Glyph& k = *glyphs[10];
    const Glyph& before = *glyphs[7];
    const Glyph& after = *glyphs[12];
    EXPECT_EQ(inkInColumns(before.x + before.width, o.x), 0);
    EXPECT_EQ(inkInColumns(k.x + k.width, after.x), 0);
    // The gaps must also be more than two pixels wide; otherwise the ink counts above could be
    // zero merely because they covered no columns.
    EXPECT_LT(before.x + before.width + 2.0f, o.x);
    EXPECT_LT(k.x + k.width + 2.0f, after.x);
}
