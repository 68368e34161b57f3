#include "TextFixture.h"

#include "Text/LineBreak.h"

using namespace Pelvane;

namespace
{

// Whether a line may end before each code point of text, as a string of
// '|' (may) and '.' (may not).
std::string Breaks(const char* text)
{
    std::string out;
    Utf8Text utf8(text);
    for (Utf8Text::Cursor cursor = utf8.Begin(); cursor.codePoint != 0; cursor.Advance())
    {
        out += CanBreakBefore(cursor, text) ? '|' : '.';
    }
    return out;
}

float Measure(FontFace* face, const char* text, float size)
{
    std::string line, rest;
    float width = 0;
    FitLine(face, text, line, rest, size, 0, -1, &width, nullptr, nullptr);
    return width;
}

} // namespace

TEST_F(TextTest, HelloWorldBreaksAtTheSpace)
{
    const int32_t width = static_cast<int32_t>(Measure(latin, "Hello wo", 20.0f));
    std::string line, rest;
    float lineWidth = 0;
    bool forced = true;
    uint32_t consumed = 0;
    FitLine(latin, "Hello world", line, rest, 20.0f, 0, width, &lineWidth, &forced, &consumed);
    EXPECT_EQ(line, "Hello");
    EXPECT_EQ(rest, "world");
    EXPECT_EQ(consumed, 6u);
    EXPECT_FALSE(forced);
    EXPECT_NEAR(lineWidth, Measure(latin, "Hello", 20.0f), 0.01f);

    // Two spaces: the line keeps one of them.
    const int32_t narrow = static_cast<int32_t>(Measure(latin, "a  ", 20.0f)) + 1;
    FitLine(latin, "a  b", line, rest, 20.0f, 0, narrow, nullptr, nullptr, &consumed);
    EXPECT_EQ(line, "a ");
    EXPECT_EQ(rest, "b");
    EXPECT_EQ(consumed, 3u);
}

TEST_F(TextTest, BreakRulesForChineseHyphensAndQuotes)
{
    // 我们喜欢水果。你好，「西瓜」很甜a
    const char* chinese = "\xE6\x88\x91\xE4\xBB\xAC\xE5\x96\x9C\xE6\xAC\xA2\xE6\xB0\xB4\xE6\x9E\x9C\xE3\x80\x82"
                          "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE3\x80\x8C\xE8\xA5\xBF\xE7\x93\x9C\xE3\x80\x8D"
                          "\xE5\xBE\x88\xE7\x94\x9C" "a";
    //  我 们 喜 欢 水 果 。 你 好 ， 「 西 瓜 」 很 甜 a
    EXPECT_EQ(Breaks(chinese), ".|||||.||.|.|.|||");
    EXPECT_EQ(Breaks("well-known fact"), ".....|....|....");
    // No break after an opening quote or before a closing one, even next to
    // an ideograph.
    EXPECT_EQ(Breaks("x \"\xE4\xB8\xAD\" y"), ".|...|.");
    EXPECT_EQ(Breaks("(a) $5"), "...|..");

    SetLineBreakOptions(0);
    // Without the table only spaces, hyphens and CJK neighbours decide.
    EXPECT_EQ(Breaks(chinese), ".||||||||||||||||");
    EXPECT_EQ(Breaks("(a) $5"), "...|..");
    SetLineBreakOptions(LineBreakKorean | LineBreakPunctuationTable);
    EXPECT_EQ(Breaks("\xED\x95\x9C\xEA\xB8\x80 \xEB\xA7\x90"), "..|."); // Hangul breaks at spaces only
    SetLineBreakOptions(LineBreakPunctuationTable);
    EXPECT_EQ(Breaks("\xED\x95\x9C\xEA\xB8\x80 \xEB\xA7\x90"), ".|||");
}

TEST_F(TextTest, WrapTextCasesOfLineFeedsAndForcedBreaks)
{
    std::vector<std::string> lines;
    std::vector<uint32_t> starts;
    EXPECT_FALSE(WrapText(latin, 20.0f, "\nabc", 0, 500, &lines, &starts));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\n");
    EXPECT_EQ(lines[1], "abc");
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 1}));

    EXPECT_FALSE(WrapText(latin, 20.0f, "one\ntwo", 0, 500, &lines, &starts));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 4}));

    const int32_t width = static_cast<int32_t>(Measure(latin, "Unbre", 20.0f)) + 1;
    EXPECT_TRUE(WrapText(latin, 20.0f, "Unbreakable", 0, width, &lines, &starts));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Unbre");
    std::string joined;
    for (const std::string& line : lines)
    {
        joined += line;
    }
    EXPECT_EQ(joined, "Unbreakable");

    // A character wider than the box takes the rest with it: no endless loop.
    EXPECT_TRUE(WrapText(latin, 20.0f, "WWW", 0, 3, &lines, &starts));
    EXPECT_EQ(lines, (std::vector<std::string>{"WWW"}));

    // Chinese wraps between ideographs but keeps 。 with its character.
    FontFace* fallback = manager.GetFont(TextTestFonts::Fallback);
    latin->AddFallback(fallback);
    const char* sentence = "\xE6\xB0\xB4\xE6\x9E\x9C\xE3\x80\x82\xE4\xBD\xA0"; // 水果。你
    const int32_t two = static_cast<int32_t>(Measure(latin, "\xE6\xB0\xB4\xE6\x9E\x9C", 20.0f)) + 1;
    EXPECT_FALSE(WrapText(latin, 20.0f, sentence, 0, two, &lines, &starts));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\xE6\xB0\xB4"); // 水 alone: 果 may not be parted from 。
}
