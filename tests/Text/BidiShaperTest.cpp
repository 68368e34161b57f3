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

// ICU's own answer: the visual order of a right-to-left paragraph, then the
// same letter shaping.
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
    EXPECT_EQ(Shape("12 apples"), "12 apples");
}

TEST(BidiShaper, LamAlefBecomesOneLigature)
{
    const std::u32string out = Utf32(Shape("\xD9\x84\xD8\xA7")); // لا
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], U'\uFEFB');
}

TEST(BidiShaper, ArabicSentencesMatchIcuVisualOrderAndShaping)
{
    const char* sentences[] = {
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83",                         // مرحبا بك
        "\xD8\xA7\xD9\x84\xD9\x81\xD8\xA7\xD9\x83\xD9\x87\xD8\xA9 \xD9\x84\xD8\xB0\xD9\x8A\xD8\xB0\xD8\xA9 "
        "\xD8\xAC\xD8\xAF\xD8\xA7",                                                         // الفاكهة لذيذة جدا
        "\xD9\x82\xD8\xB7\xD8\xB9 \xD8\xAB\xD9\x84\xD8\xA7\xD8\xAB \xD9\x81\xD9\x88\xD8\xA7\xD9\x83\xD9\x87 "
        "\xD9\x85\xD8\xB9\xD8\xA7",                                                         // قطع ثلاث فواكه معا
        "\xD9\x84\xD8\xB9\xD8\xA8\xD8\xA9 \xD8\xAC\xD8\xAF\xD9\x8A\xD8\xAF\xD8\xA9",             // لعبة جديدة
        "\xD8\xA3\xD9\x86\xD8\xAA \xD8\xA8\xD8\xB7\xD9\x84",                                 // أنت بطل
    };
    for (const char* sentence : sentences)
    {
        EXPECT_EQ(Utf32(Shape(sentence)), IcuReference(sentence)) << sentence;
    }
}

TEST(BidiShaper, CodePointsAboveTheBasicPlaneAreKeptWhole)
{
    EXPECT_EQ(Shape("\xF0\x9F\x8D\x8E"), "\xF0\x9F\x8D\x8E"); // U+1F34E
    EXPECT_EQ(Shape("\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8E"),
              "\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8E\xF0\x9F\x8D\x8E");
}

TEST(BidiShaper, MalformedInputBecomesReplacementAndEmptyInputFails)
{
    EXPECT_EQ(Shape("a\xFF"), "a\xEF\xBF\xBD");
    char* out = nullptr;
    EXPECT_FALSE(BidiShaper::GetInstance().Shape("", &out));
    EXPECT_EQ(out, nullptr);
}
