#include "Text/ColourMarkup.h"

#include <gtest/gtest.h>
#include <string>

using namespace Pelvane;

namespace
{

const Colour Gold = Colour::FromPacked(0xFFFFD700);

std::string Apply(ColourMarkup& markup, std::string text)
{
    markup.Apply(text.data());
    return std::string(text.c_str());
}

} // namespace

TEST(ColourMarkup, TagsAreStrippedAndTheirRunColoured)
{
    ColourMarkup markup;
    markup.DefineColour("gold", Gold);
    EXPECT_EQ(Apply(markup, "A<gold>BC</gold>D"), "ABCD");
    Colour c = Colour::White;
    EXPECT_FALSE(markup.GetColourAt(0, c));
    EXPECT_TRUE(markup.GetColourAt(1, c));
    EXPECT_EQ(c, Gold);
    EXPECT_TRUE(markup.GetColourAt(2, c));
    c = Colour::White;
    EXPECT_FALSE(markup.GetColourAt(3, c));
    EXPECT_EQ(c, Colour::White);
}

TEST(ColourMarkup, EdgeCases)
{
    ColourMarkup markup;
    markup.DefineColour("gold", Gold);
    struct Case
    {
        const char* in;
        const char* out;
        int colouredIndex; // -1: nothing coloured
    };
    const Case cases[] = {
        {"a > b", "a > b", -1},                 // a stray '>' is text
        {"x<gold>y</anything>z", "xyz", 1},     // any closing tag ends the run
        {"<unknown>abc</>", "abc", -1},         // unknown names colour nothing
        {"ab<gold", "ab", -1},                  // an unbalanced '<' swallows the rest
        {"<go<x>ld>q", "q", -1},                // inner brackets join the name
        {"<>w", "w", -1},                       // an empty tag does nothing
        {"\xC3\xA9<gold>\xE4\xB8\xAD", "\xC3\xA9\xE4\xB8\xAD", 1}, // indices count code points
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Apply(markup, test.in), test.out) << test.in;
        for (int i = 0; i < 4; ++i)
        {
            Colour c;
            EXPECT_EQ(markup.GetColourAt(i, c), i == test.colouredIndex) << test.in << " at " << i;
        }
    }
}

TEST(ColourMarkup, StripTagsOnlyModeRegistersNoNames)
{
    EXPECT_EQ(ParseTextColourisationMode("Colourise"), 1u);
    EXPECT_EQ(ParseTextColourisationMode("StripTagsOnly"), 2u);
    EXPECT_EQ(ParseTextColourisationMode("colourise"), 0u);
    // In "StripTagsOnly" the text component registers no colours, so tags
    // vanish and nothing is coloured.
    ColourMarkup markup;
    EXPECT_EQ(Apply(markup, "A<gold>BC</gold>D"), "ABCD");
    Colour c;
    EXPECT_FALSE(markup.GetColourAt(1, c));
}

TEST(ColourMarkup, EmptyTextKeepsTheLastColours)
{
    ColourMarkup markup;
    markup.DefineColour("gold", Gold);
    Apply(markup, "<gold>x");
    EXPECT_EQ(Apply(markup, ""), "");
    Colour c;
    EXPECT_TRUE(markup.GetColourAt(0, c));
}
