/*
 * Feeds textual font descriptions to BitmapFont and checks what it keeps, scales and refuses. Each
 * case goes through a real file: WriteFile stores the text, Load parses it, and glyphs, pages and
 * kernings are read back through the getters. The first test uses one well-formed description, the
 * second a table of damaged ones, with a fresh font for every row so that nothing carries over
 * from the row before.
 */
#include "TextFixture.h"

#include "Text/BitmapFont.h"

using namespace Pelvane;

namespace
{

// Over the line height of 40, the advances 20, 10 and 30 become 0.5, 0.25 and 0.75. Id 300 does
// not fit in a byte and stands before 66, so the ids are not in ascending order either.
const char* const Description = "info face=\"Test\" size=32 bold=0 padding=0,0,0,0\n"
                                "common lineHeight=40 base=30 scaleW=256 scaleH=128 pages=1\n"
                                "page id=0 file=\"font_0.png\"\n"
                                "chars count=3\n"
                                "char id=65 x=10 y=20 width=16 height=24 xoffset=1 yoffset=2 xadvance=20 page=0\n"
                                "char id=300 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n"
                                "char id=66 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=30 page=0\n"
                                "kernings count=1\n"
                                "kerning first=65 second=66 amount=-2\n";

} // namespace

TEST_F(TextTest, BitmapFontNormalisesByTheLineHeight)
{
    WriteFile("fonts/test.fnt", Description);
    BitmapFont font;
    ASSERT_TRUE(font.Load("fonts/test.fnt"));
    const BitmapGlyph* a = font.FindGlyph(65);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->xadvance, 0.5f);
    // Texture coordinates are divided by the page size, scaleW and scaleH, whereas sizes, advances
    // and the base are divided by the line height.
    EXPECT_FLOAT_EQ(a->u, 10.0f / 256.0f);
    EXPECT_FLOAT_EQ(a->v, 20.0f / 128.0f);
    EXPECT_FLOAT_EQ(a->height, 24.0f / 40.0f);
    EXPECT_FLOAT_EQ(font.GetBase(), 30.0f / 40.0f);
    EXPECT_EQ(font.GetPageCount(), 1);
    EXPECT_EQ(font.GetPage(0).fileName, "font_0.tex");
    EXPECT_EQ(font.GetKerningCount(), 1);
    EXPECT_EQ(font.GetKernings()[0].amount, -2.0f);
    const BitmapGlyph* high = font.FindGlyph(300);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->id, 300);
    EXPECT_EQ(font.FindGlyph(67), nullptr);
    // A negative id can stand for the glyph 256 higher: -191 finds glyph 65. For -257 the result
    // would still be negative, so it has to give null.
    EXPECT_EQ(font.FindGlyph(65 - 256), a);
    EXPECT_EQ(font.FindGlyph(-257), nullptr);
    EXPECT_EQ(font.FindGlyph(-100000), nullptr);

    Utf8Text text("AB\nAAAA");
    // The kerning of -2 between A and B does not enter the sum, and the line break ends the
    // measurement before the four As.
    EXPECT_FLOAT_EQ(font.MeasureText(text.Begin()), 0.5f + 0.75f);
    Utf8Text unknown("A?A");
    // The description has no glyph for '?', which adds no width, so two As make 1.0.
    EXPECT_FLOAT_EQ(font.MeasureText(unknown.Begin()), 1.0f);
}

TEST_F(TextTest, BitmapFontRefusesOrCutsHostileDescriptions)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool loads;
        int glyphs;
        int pages;
    };
    const std::string common = "common lineHeight=40 base=30 scaleW=64 scaleH=64 pages=1\n";
    const std::string page = "page id=0 file=\"a.b.png\"\n";
    const std::string glyph = "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=20 page=0\n";
    // The counts in a description are upper bounds, not promises: two billion announced chars with
    // one char line give one glyph, and a count of 1 followed by two char lines also gives one. A
    // count that is negative, or a line height that is absent or 0, fails the whole load and
    // leaves no glyphs or pages.
    const Case cases[] = {
        {"no line height", "common base=30 pages=1\n" + page + "chars count=1\n" + glyph, false, 0, 0},
        {"line height 0", "common lineHeight=0 pages=1\n" + page + "chars count=1\n" + glyph, false, 0, 0},
        {"negative chars", common + page + "chars count=-5\n" + glyph, false, 0, 0},
        {"negative pages", "common lineHeight=40 pages=-1\nchars count=1\n" + glyph, false, 0, 0},
        {"huge count", common + page + "chars count=2000000000\n" + glyph, true, 1, 1},
        {"huge pages", "common lineHeight=40 pages=2000000000\n" + page + "chars count=1\n" + glyph, true, 1, 1},
        {"char before chars", common + page + glyph + "chars count=1\n", true, 0, 1},
        {"more chars than count", common + page + "chars count=1\n" + glyph + glyph, true, 1, 1},
        {"glyph on a missing page",
         common + page + "chars count=1\nchar id=66 x=0 y=0 width=8 height=8 xadvance=20 page=7\n", true, 0, 1},
        {"page lines beyond pages", common + page + page + page + "chars count=1\n" + glyph, true, 1, 1},
        {"bad number kept out", common + page + "chars count=1\nchar id=6x5 xadvance=20 page=0\n", true, 1, 1},
        {"empty", "", false, 0, 0},
    };
    for (const Case& test : cases)
    {
        WriteFile("case.fnt", test.text);
        BitmapFont font;
        EXPECT_EQ(font.Load("case.fnt"), test.loads) << test.name;
        EXPECT_EQ(font.GetGlyphCount(), test.glyphs) << test.name;
        EXPECT_EQ(font.GetPageCount(), test.pages) << test.name;
        if (test.pages > 0)
        {
            // Only the last extension gives way to ".tex".
            EXPECT_EQ(font.GetPage(0).fileName, "a.b.tex") << test.name;
        }
    }
    BitmapFont missing;
    EXPECT_FALSE(missing.Load("nothing.fnt"));
}
