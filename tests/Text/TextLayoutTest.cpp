/*
 * Checks how TextLayout places lines, picks a font size and carries colour, alpha and clipping
 * into its meshes. A test builds a layout from a font, a size, a box width and height, flags and a
 * line limit, sets the text, calls Rebuild and then reads the lines or the tried sizes.
 * Coordinates start at the box's top left with y upwards, so a box 100 high runs from 0 down to
 * -100. A line's position and its fill's bounds are added to get a place in the box.
 */
#include "TextFixture.h"

#include "Text/ColourMarkup.h"
#include "Text/TextLayout.h"

#include <algorithm>
#include <cmath>

using namespace Pelvane;

namespace
{

// Halfway between the top and bottom of the fill, moved by the line's own y. A line at y -30 whose
// fill runs from 16 down to 0 has its middle at -22.
float InkMiddleY(const StyledTextLine& line)
{
    return line.y + static_cast<float>(line.GetFill()->GetTop() + line.GetFill()->GetBottom()) / 2.0f;
}

// Largest alpha, on the 0 to 255 scale, over the vertices that would be drawn. A block with no
// vertices also answers 0.
float MaxAlpha(const TextBlock* block)
{
    float alpha = 0.0f;
    for (const GlyphMesh* mesh : block->GetMeshes())
    {
        for (const MeshVertex& v : mesh->GetDrawnVertices())
        {
            alpha = std::max(alpha, v.colour[3]);
        }
    }
    return alpha;
}

} // namespace

TEST_F(TextTest, CentredTwoLinesAreSymmetricAboutTheMiddleOfTheBox)
{
    TextLayout layout(latin, 20.0f, 200, 100, AlignHorizontalCentre | AlignVerticalCentre, 0, 0);
    layout.SetText("HHHH HHHH\nHHHH HHHH");
    layout.Rebuild();
    ASSERT_EQ(layout.GetLines().size(), 2u);
    const StyledTextLine& first = *layout.GetLines()[0];
    const StyledTextLine& second = *layout.GetLines()[1];
    // With y upwards the first line has the larger y, and the two lie exactly one line height
    // apart.
    EXPECT_EQ(first.y - second.y, static_cast<float>(layout.GetLineHeight()));
    // The box is 100 high, so its middle is at -50. The ink of an H need not fill its line evenly,
    // hence the leeway of 2.
    EXPECT_NEAR((InkMiddleY(first) + InkMiddleY(second)) / 2.0f, -50.0f, 2.0f);
    const float inkMiddleX =
        first.x + static_cast<float>(first.GetFill()->GetLeft() + first.GetFill()->GetRight()) / 2.0f;
    EXPECT_NEAR(inkMiddleX, 100.0f, 2.0f);
}

TEST_F(TextTest, MaxLinesOneShrinksUntilTheTextFitsOrFive)
{
    // The sixth argument limits the text to one line. An end size strictly between 5 and 20 shows
    // that the text fitted before the lower limit was reached.
    TextLayout fitting(latin, 20.0f, 120, 100, 0, 1, 0);
    fitting.SetText("Hello world");
    fitting.Rebuild();
    ASSERT_EQ(fitting.GetLines().size(), 1u);
    EXPECT_LT(fitting.GetEffectiveFontSizeExact(), 20.0f);
    EXPECT_GT(fitting.GetEffectiveFontSizeExact(), 5.0f);

    // The line break in the text survives at any size, so no amount of shrinking gives one line
    // and the search runs down to its floor.
    TextLayout never(latin, 20.0f, 500, 100, 0, 1, 0);
    never.SetText("one\ntwo");
    never.Rebuild();
    EXPECT_EQ(never.GetEffectiveFontSizeExact(), 5.0f);
    EXPECT_EQ(never.GetLines().size(), 2u); // still does not fit: kept as it is
    // 20, 19 and so on down to 5 makes 16 sizes, both ends counted.
    EXPECT_EQ(never.GetTriedSizes().size(), 16u);
}

TEST_F(TextTest, SizeListIsTriedDownwardsFromTheRequestedSize)
{
    // The list is in rising order but is tried from its large end, after the requested 20, which
    // is not in it. Nothing fits, so the last one tried, 10, stays.
    const std::vector<float> sizes = {10.0f, 14.0f, 18.0f};
    TextLayout layout(latin, 20.0f, 500, 100, 0, 1, 0, &sizes);
    layout.SetText("one\ntwo");
    layout.Rebuild();
    EXPECT_EQ(layout.GetTriedSizes(), (std::vector<float>{20.0f, 18.0f, 14.0f, 10.0f}));
    EXPECT_EQ(layout.GetEffectiveFontSize(), 10);
}

TEST_F(TextTest, BottomAlignmentPutsTheFirstLineLowest)
{
    TextLayout layout(latin, 20.0f, 200, 100, AlignBottom, 0, 0);
    layout.SetText("first\nsecond");
    layout.Rebuild();
    ASSERT_EQ(layout.GetLines().size(), 2u);
    const StyledTextLine& first = *layout.GetLines()[0];
    EXPECT_LT(first.y, layout.GetLines()[1]->y);
    // The lower edge of the first line's fill rests exactly on the bottom of the box, at -100.
    EXPECT_EQ(first.y + static_cast<float>(first.GetFill()->GetBottom()), -100.0f);
}

TEST_F(TextTest, KeepLineEndsVisibleAlignsLongSingleLinesRight)
{
    TextLayout shortLine(latin, 20.0f, 300, 40, LayoutKeepLineEndsVisible, 0, 0);
    shortLine.SetSingleLine(true);
    shortLine.SetText("Short");
    shortLine.Rebuild();
    EXPECT_EQ(shortLine.GetLines()[0]->x, 0.0f);

    // Text wider than the box is pushed left until its right edge meets the box's edge at 100. A
    // fill 260 wide would start at x -160.
    TextLayout longLine(latin, 20.0f, 100, 40, LayoutKeepLineEndsVisible, 0, 0);
    longLine.SetSingleLine(true);
    longLine.SetText("A line much longer than its box");
    longLine.Rebuild();
    ASSERT_EQ(longLine.GetLines().size(), 1u);
    EXPECT_EQ(longLine.GetEffectiveFontSizeExact(), 20.0f); // single lines never shrink
    const StyledTextLine& line = *longLine.GetLines()[0];
    EXPECT_LT(line.x, 0.0f);
    EXPECT_EQ(line.x + static_cast<float>(line.GetFill()->GetRight() - line.GetFill()->GetLeft()), 100.0f);
}

TEST_F(TextTest, RightToLeftModeShowsTheSecondLineAbove)
{
    // Set before the layout is built, so that the placing of the lines sees it.
    manager.rightToLeft = true;
    TextLayout layout(latin, 20.0f, 200, 100, 0, 0, 0);
    layout.SetText("first\nsecond");
    layout.Rebuild();
    ASSERT_EQ(layout.GetLines().size(), 2u);
    EXPECT_GT(layout.GetLines()[1]->y, layout.GetLines()[0]->y);
}

TEST_F(TextTest, AlphaZeroHidesAndASplitKeepsOnlyFillAndStrokeHidden)
{
    TextLayout layout(latin, 20.0f, 200, 100, 0, 0, 0);
    const float offset[3] = {2.0f, -2.0f, 0.0f};
    layout.SetShadow(2.0f, Colour::Black, offset, 0);
    layout.SetStroke(2.0f, Colour::Black);
    layout.SetText("Hidden");
    layout.Rebuild();
    const StyledTextLine* line = layout.GetLines()[0];
    // MaxAlpha goes straight through the pointer it is given, so both extra layers have to exist
    // before they are measured.
    ASSERT_TRUE(line->GetShadow() && line->GetStroke());
    // Takes effect on the meshes already built, with no Rebuild in between.
    layout.SetAlpha(0);
    EXPECT_EQ(MaxAlpha(line->GetFill()), 0.0f);
    EXPECT_EQ(MaxAlpha(line->GetShadow()), 0.0f);
    EXPECT_EQ(MaxAlpha(line->GetStroke()), 0.0f);

    layout.SetFontSize(21.0f);
    layout.Rebuild();
    // The line is fetched again after the Rebuild instead of trusting the old pointer. The new
    // fill and stroke take over alpha 0, while the new shadow starts at full alpha.
    line = layout.GetLines()[0];
    EXPECT_EQ(MaxAlpha(line->GetFill()), 0.0f);
    EXPECT_EQ(MaxAlpha(line->GetStroke()), 0.0f);
    EXPECT_EQ(MaxAlpha(line->GetShadow()), 255.0f);
}

TEST_F(TextTest, MarkupIndicesFollowTheLinesOfALayout)
{
    TextLayout layout(latin, 20.0f, 60, 100, 0, 0, 0);
    layout.SetColourMarkup(TextColourisationColourise);
    layout.GetMarkup()->DefineColour("red", Colour::Red);
    // The tags are taken out before indices are counted. In "ab cd" the c is character 3, which is
    // where the second line starts once the width of 60 has forced a wrap.
    layout.SetText("ab <red>cd</red>");
    EXPECT_STREQ(layout.GetText(), "ab cd");
    layout.Rebuild();
    ASSERT_EQ(layout.GetLines().size(), 2u);
    EXPECT_EQ(layout.GetLineStarts(), (std::vector<uint32_t>{0, 3}));
    // Vertex 0 of this mesh belongs to character 3 of the whole text, so its red shows that the
    // line's start was added before the markup was looked up.
    const GlyphMesh& second = *layout.GetLines()[1]->GetFill()->GetMeshes()[0];
    EXPECT_EQ(second.vertices[0].colour[0], 255.0f);
    EXPECT_EQ(second.vertices[0].colour[1], 0.0f);
    const GlyphMesh& first = *layout.GetLines()[0]->GetFill()->GetMeshes()[0];
    EXPECT_EQ(first.vertices[0].colour[1], 255.0f);
}

TEST_F(TextTest, ShrinkToFitHeightStopsAtSixWithoutAList)
{
    // Four lines in a height of 20 leave 5 units a line, too little even at size 6, where the
    // shrinking ends.
    TextLayout layout(latin, 30.0f, 500, 20, 0, 0, 0);
    layout.SetText("a\nb\nc\nd");
    layout.ShrinkToFitHeight();
    layout.Rebuild();
    EXPECT_EQ(layout.GetEffectiveFontSizeExact(), 6.0f);

    TextLayout roomy(latin, 30.0f, 500, 200, 0, 0, 0);
    roomy.SetText("a\nb");
    roomy.ShrinkToFitHeight();
    roomy.Rebuild();
    EXPECT_EQ(roomy.GetEffectiveFontSizeExact(), 30.0f);
}

TEST_F(TextTest, LongParagraphShrinksToFitTheBoxHeight)
{
    // Whole sentences of 74 characters are added until the size reaches 2048, which gives 28 of
    // them, 2072 characters.
    std::string text;
    while (text.size() < 2048)
    {
        text += "Slice three fruit at once to score a combo, and keep away from the bombs. ";
    }
    TextLayout layout(latin, 20.0f, 300, 200, 0, 0, 0);
    layout.SetText(text.c_str());
    layout.ShrinkToFitHeight();
    layout.Rebuild();
    EXPECT_GE(layout.GetEffectiveFontSizeExact(), 6.0f);
    EXPECT_LT(layout.GetEffectiveFontSizeExact(), 20.0f);
}

TEST_F(TextTest, BoundsFollowTheYDirectionAndTheBoxClipsItsLines)
{
    TextLayout empty(latin, 20.0f, 100, 50, 0, 0, 0);
    // Starting from 1 shows that GetBounds writes zeros for an empty layout and does not leave its
    // arguments alone.
    float l = 1, t = 1, r = 1, b = 1;
    empty.Rebuild();
    empty.GetBounds(l, t, r, b);
    EXPECT_EQ(l + t + r + b, 0.0f);

    TextLayout layout(latin, 20.0f, 60, 50, 0, 0, 0);
    layout.SetSingleLine(true);
    layout.SetText("Much wider than sixty");
    layout.Rebuild();
    layout.GetBounds(l, t, r, b);
    EXPECT_GT(r - l, 60.0f);
    EXPECT_GT(t, b);
    // Changed after the Rebuild: the bounds take the direction when they are asked for, so top and
    // bottom change sign and left stays.
    manager.yDirection = -1.0f;
    float l2, t2, r2, b2;
    layout.GetBounds(l2, t2, r2, b2);
    EXPECT_EQ(t2, -t);
    EXPECT_EQ(b2, -b);
    EXPECT_EQ(l2, l);
    layout.GetShadowBounds(l2, t2, r2, b2);
    EXPECT_EQ(l2 + t2 + r2 + b2, 0.0f); // no shadow layers

    layout.clipToBox = true;
    layout.Update();
    const StyledTextLine& line = *layout.GetLines()[0];
    // An ASSERT that fails in here leaves the lambda, not the test. The leeway of 0.01 is for
    // rounding in the cut vertices.
    auto expectInsideTheBox = [&line] {
        ASSERT_FALSE(line.GetFill()->GetMeshes().empty());
        const std::vector<MeshVertex>& drawn = line.GetFill()->GetMeshes()[0]->GetDrawnVertices();
        ASSERT_FALSE(drawn.empty());
        float widest = 0.0f;
        for (const MeshVertex& v : drawn)
        {
            EXPECT_LE(v.position[0] + line.x, 60.01f);
            EXPECT_GE(v.position[0] + line.x, -0.01f);
            widest = std::max(widest, v.position[0] + line.x);
        }
        EXPECT_GT(widest, 55.0f) << "clipped at the box's edge, not emptied";
    };
    expectInsideTheBox();

    // A font refresh drops every block's glyphs and meshes; the next update
    // (a draw's, before the draw builds them) clips the rebuilt ones again.
    manager.Refresh();
    layout.Update();
    // Nothing is drawn in this test, so it builds the fill itself at the point where a draw would.
    line.GetFill()->EnsureBuilt();
    expectInsideTheBox();
}
