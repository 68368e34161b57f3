#include "Text/BidiShaper.h"

#include <gtest/gtest.h>
#include <string>
#include <unicode/ubidi.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>
#include <vector>

using namespace Pelvane;

namespace
{

std::string Shape(const std::string& text)
{
    char* out = nullptr;
    EXPECT_TRUE(BidiShaper::GetInstance().Shape(text.c_str(), &out)) << text;
    std::string result = out != nullptr ? out : "";
    delete[] out;
    return result;
}

std::u32string Utf32(const std::string& utf8)
{
    std::vector<UChar> utf16(utf8.size() * 2 + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &length, utf8.c_str(),
                  static_cast<int32_t>(utf8.size()), &status);
    std::u32string out;
    for (int32_t i = 0; i < length;)
    {
        UChar32 c;
        U16_NEXT(utf16.data(), i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

// ICU's own answer, computed here without the shaper: the visual order of a
// right-to-left paragraph with mirroring, then the same letter shaping.
std::u32string IcuReference(const std::string& utf8)
{
    std::vector<UChar> logical(utf8.size() * 2 + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(logical.data(), static_cast<int32_t>(logical.size()), &length, utf8.c_str(),
                  static_cast<int32_t>(utf8.size()), &status);
    UBiDi* bidi = ubidi_open();
    ubidi_setPara(bidi, logical.data(), length, UBIDI_RTL, nullptr, &status);
    std::vector<UChar> visual(static_cast<size_t>(length) * 2 + 1);
    const int32_t visualLength =
        ubidi_writeReordered(bidi, visual.data(), static_cast<int32_t>(visual.size()), UBIDI_DO_MIRRORING, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    ubidi_close(bidi);
    std::vector<UChar> shaped(static_cast<size_t>(visualLength) * 2 + 1);
    const int32_t shapedLength =
        u_shapeArabic(visual.data(), visualLength, shaped.data(), static_cast<int32_t>(shaped.size()),
                      U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::u32string out;
    for (int32_t i = 0; i < shapedLength;)
    {
        UChar32 c;
        U16_NEXT(shaped.data(), i, shapedLength, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool InPresentationForms(char32_t c)
{
    return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The shape of a shaped line: each Arabic presentation form as 'a', ASCII as
// itself, anything else as '?'.
std::string Outline(const std::u32string& text)
{
    std::string outline;
    for (char32_t c : text)
    {
        outline += InPresentationForms(c) ? 'a' : (c < 0x80 ? static_cast<char>(c) : '?');
    }
    return outline;
}

} // namespace

TEST(BidiShaper, ArabicWordThenLatinWord)
{
    // بيت ABC: the Latin word comes first, readable, then the joined word.
    const std::u32string out = Utf32(Shape("\xD8\xA8\xD9\x8A\xD8\xAA ABC"));
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out.substr(0, 4), U"ABC ");
    for (size_t i = 4; i < out.size(); ++i)
    {
        EXPECT_TRUE(InPresentationForms(out[i])) << i;
    }
    EXPECT_EQ(out[4], U'\uFE96'); // teh, final form, now leftmost
    EXPECT_EQ(out[5], U'\uFEF4'); // yeh, medial
    EXPECT_EQ(out[6], U'\uFE91'); // beh, initial form, rightmost
}

TEST(BidiShaper, BracketsStillEncloseTheWord)
{
    const std::u32string out = Utf32(Shape("(\xD9\x85\xD9\x86)")); // (من)
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], U'(');
    EXPECT_EQ(out[3], U')');
    EXPECT_EQ(out[1], U'\uFEE6'); // noon, final
    EXPECT_EQ(out[2], U'\uFEE3'); // meem, initial
}

TEST(BidiShaper, LatinTextComesOutUnchangedButLeadingNeutralsMoveToTheEnd)
{
    EXPECT_EQ(Shape("Hello big world"), "Hello big world");
    EXPECT_EQ(Shape("  Hi there"), "Hi there  ");
}

TEST(BidiShaper, MixedLinesKeepTheirWordsApartAndInOrder)
{
    // اضغط OK للمتابعة: the Latin word sits between the two Arabic words, a
    // space on each side.
    EXPECT_EQ(Outline(Utf32(Shape("\xD8\xA7\xD8\xB6\xD8\xBA\xD8\xB7 OK "
                                  "\xD9\x84\xD9\x84\xD9\x85\xD8\xAA\xD8\xA7\xD8\xA8\xD8\xB9\xD8\xA9"))),
              "aaaaaaaa OK aaaa");
    // الإصدار 2.5 جاهز: the same for a number (lam with alef is one glyph).
    EXPECT_EQ(Outline(Utf32(Shape("\xD8\xA7\xD9\x84\xD8\xA5\xD8\xB5\xD8\xAF\xD8\xA7\xD8\xB1 2.5 "
                                  "\xD8\xAC\xD8\xA7\xD9\x87\xD8\xB2"))),
              "aaaa 2.5 aaaaaa");
    // اضغط (OK) الآن: the brackets enclose the Latin word.
    EXPECT_EQ(Outline(Utf32(Shape("\xD8\xA7\xD8\xB6\xD8\xBA\xD8\xB7 (OK) \xD8\xA7\xD9\x84\xD8\xA2\xD9\x86"))),
              "aaa (OK) aaaa");
    // A number first is read first, at the right.
    EXPECT_EQ(Shape("12 apples"), "apples 12");
    // The right-to-left mark makes the space after it right to left, so the
    // two Latin words are laid out right to left; the mark stays.
    EXPECT_EQ(Utf32(Shape("A\xE2\x80\x8F B")), U"B \u200FA");
    // Hebrew reads right to left: שלום comes out reversed.
    EXPECT_EQ(Utf32(Shape("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D")), U"\u05DD\u05D5\u05DC\u05E9");
    // Lines come out in reverse order; the right-to-left layout stacks them
    // back.
    EXPECT_EQ(Shape("first\nsecond"), "second\nfirst");
}

TEST(BidiShaper, LamAlefBecomesOneLigature)
{
    const std::u32string out = Utf32(Shape("\xD9\x84\xD8\xA7")); // لا
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], U'\uFEFB');
}

TEST(BidiShaper, SentencesMatchIcuVisualOrderAndShaping)
{
    const char* sentences[] = {
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83",                         // مرحبا بك
        "\xD8\xA7\xD9\x84\xD9\x81\xD8\xA7\xD9\x83\xD9\x87\xD8\xA9 \xD9\x84\xD8\xB0\xD9\x8A\xD8\xB0\xD8\xA9 "
        "\xD8\xAC\xD8\xAF\xD8\xA7",                                                         // الفاكهة لذيذة جدا
        "\xD9\x82\xD8\xB7\xD8\xB9 \xD8\xAB\xD9\x84\xD8\xA7\xD8\xAB \xD9\x81\xD9\x88\xD8\xA7\xD9\x83\xD9\x87 "
        "\xD9\x85\xD8\xB9\xD8\xA7",                                                         // قطع ثلاث فواكه معا
        "\xD8\xA3\xD9\x86\xD8\xAA \xD8\xA8\xD8\xB7\xD9\x84",                                 // أنت بطل
        // اضغط OK للمتابعة
        "\xD8\xA7\xD8\xB6\xD8\xBA\xD8\xB7 OK \xD9\x84\xD9\x84\xD9\x85\xD8\xAA\xD8\xA7\xD8\xA8\xD8\xB9\xD8\xA9",
        // الإصدار 2.5 جاهز
        "\xD8\xA7\xD9\x84\xD8\xA5\xD8\xB5\xD8\xAF\xD8\xA7\xD8\xB1 2.5 \xD8\xAC\xD8\xA7\xD9\x87\xD8\xB2",
        // النتيجة: 1500 نقطة!
        "\xD8\xA7\xD9\x84\xD9\x86\xD8\xAA\xD9\x8A\xD8\xAC\xD8\xA9: 1500 \xD9\x86\xD9\x82\xD8\xB7\xD8\xA9!",
        // قطع 3 فواكه في Zen
        "\xD9\x82\xD8\xB7\xD8\xB9 3 \xD9\x81\xD9\x88\xD8\xA7\xD9\x83\xD9\x87 \xD9\x81\xD9\x8A Zen",
        "(OK)",
        // اضغط (OK) الآن, لعبة [جديدة], الحزمة {0}
        "\xD8\xA7\xD8\xB6\xD8\xBA\xD8\xB7 (OK) \xD8\xA7\xD9\x84\xD8\xA2\xD9\x86",
        "\xD9\x84\xD8\xB9\xD8\xA8\xD8\xA9 [\xD8\xAC\xD8\xAF\xD9\x8A\xD8\xAF\xD8\xA9]",
        "\xD8\xA7\xD9\x84\xD8\xAD\xD8\xB2\xD9\x85\xD8\xA9 {0}",
        // Marks: RLM before and inside Latin text, LRM around a Latin word
        // with its punctuation inside Arabic (مرحبا OK! بك).
        "\xE2\x80\x8FOK",
        "OK\xE2\x80\x8F!",
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xE2\x80\x8EOK!\xE2\x80\x8E \xD8\xA8\xD9\x83",
        // שלום עולם, שלום (OK) עולם
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D (OK) \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
        "Slice three fruit at once!",
        "12 apples",
        // سطر أول / سطر ثان on two lines
        "\xD8\xB3\xD8\xB7\xD8\xB1 \xD8\xA3\xD9\x88\xD9\x84\n\xD8\xB3\xD8\xB7\xD8\xB1 \xD8\xAB\xD8\xA7\xD9\x86",
    };
    for (const char* sentence : sentences)
    {
        EXPECT_EQ(Utf32(Shape(sentence)), IcuReference(sentence)) << sentence;
    }
    // ICU has no text for an empty line, and the shaper none either.
    EXPECT_TRUE(IcuReference("").empty());
    char* out = nullptr;
    EXPECT_FALSE(BidiShaper::GetInstance().Shape("", &out));
    EXPECT_EQ(out, nullptr);
}

TEST(BidiShaper, CodePointsAboveTheBasicPlaneAreKeptWhole)
{
    EXPECT_EQ(Shape("\xF0\x9F\x8D\x8E"), "\xF0\x9F\x8D\x8E"); // U+1F34E
    EXPECT_EQ(Shape("\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8E"),
              "\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8E");
}

TEST(BidiShaper, MalformedInputBecomesReplacementAndAnEarlierResultIsReplaced)
{
    char* out = new char[4]{'o', 'l', 'd', '\0'};
    ASSERT_TRUE(BidiShaper::GetInstance().Shape("a\xFF" "b", &out));
    EXPECT_STREQ(out, "a\xEF\xBF\xBD" "b");
    delete[] out;
}
