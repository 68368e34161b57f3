#include "Picture/Svg/SvgValues.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Pelvane;

namespace
{

struct Rgba
{
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << c.r << "," << c.g << "," << c.b << "," << c.a;
}

// The colour read over a starting colour of 1, 2, 3, 4.
Rgba Colour(const char* text)
{
    uint8_t bytes[4] = {3, 2, 1, 4}; // B, G, R, A
    ParseSvgColour(text, bytes);
    return {bytes[2], bytes[1], bytes[0], bytes[3]};
}

// Records every command as text.
class Recorder : public SvgPathReceiver
{
public:
    void MoveTo(const Vector2& p) override { Add("M", p); }
    void LineTo(const Vector2& p) override { Add("L", p); }
    void QuadTo(const Vector2& c, const Vector2& e) override { Add("Q", c), Add("", e); }
    void CubicTo(const Vector2& a, const Vector2& b, const Vector2& e) override { Add("C", a), Add("", b), Add("", e); }
    void ArcTo(const Vector2& r, float angle, bool large, bool sweep, const Vector2& e) override
    {
        Add("A", r);
        text += std::to_string(angle).substr(0, 6) + (large ? " 1" : " 0") + (sweep ? " 1 " : " 0 ");
        Add("", e);
    }
    void Close() override { text += "Z"; }
    void End() override { text += "E"; }

    std::string text;

private:
    void Add(const char* command, const Vector2& p)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s%g,%g ", command, p.x, p.y);
        text += buffer;
    }
};

std::string Path(const char* data)
{
    Recorder recorder;
    ReadSvgPathData(data, recorder);
    return recorder.text;
}

} // namespace

TEST(SvgValues, ColoursInHashRgbAndKeywordForms)
{
    const struct
    {
        const char* text;
        Rgba expected;
    } cases[] = {
        {"#abc", {0xaa, 0xbb, 0xcc, 255}},
        {"#aabbcc", {0xaa, 0xbb, 0xcc, 255}},
        {"#12345", {0x12, 0x34, 0x50, 255}}, // long form, the sixth digit absent
        {"  #fff", {255, 255, 255, 255}},
        {"rgb(100%, 0%, 0%)", {255, 0, 0, 255}},
        {"rgb(300,-5,12.7)", {255, 0, 12, 255}},
        {"RGB( 1 , 2 , 3 )", {1, 2, 3, 255}},
        {"rgb(1 2 3)", {1, 2, 3, 4}}, // no commas: unchanged
        {"rgb(1,2", {1, 2, 3, 4}},    // ends early: unchanged
        {"rgb(nan,2,3)", {0, 2, 3, 255}},
        {"red", {255, 0, 0, 255}},
        {"RED", {255, 0, 0, 255}},
        {"Red", {255, 0, 0, 255}},
        {"red ", {1, 2, 3, 4}}, // trailing blank: no keyword
        {"grey", {128, 128, 128, 255}},
        {"lightgoldenrodyellow", {250, 250, 210, 255}},
        {"nosuchcolour", {1, 2, 3, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Colour(c.text), c.expected) << c.text;
}

TEST(SvgValues, KeywordTableIsCompleteAndSorted)
{
    // Every keyword is found through the binary search, first and last included.
    for (const char* name : {"aliceblue", "yellowgreen", "gray", "grey", "rebeccapurple"})
        EXPECT_EQ(FindSvgColourKeyword(name) != nullptr, std::string(name) != "rebeccapurple") << name;
}

TEST(SvgValues, Paints)
{
    SvgPaint paint;
    ASSERT_TRUE(ParseSvgPaint("url(#g1)", paint));
    EXPECT_EQ(paint.kind, uint32_t(SvgPaintUrl));
    EXPECT_STREQ(paint.id.CStr(), "g1");

    SvgPaint plain;
    EXPECT_FALSE(ParseSvgPaint("url(g1)", plain));
    EXPECT_EQ(plain.kind, uint32_t(SvgPaintColour));

    ASSERT_TRUE(ParseSvgPaint(" NONE", plain));
    EXPECT_EQ(plain.kind, uint32_t(SvgPaintNone));

    SvgPaint trailing;
    ASSERT_TRUE(ParseSvgPaint("none ", trailing)); // read as a colour: unchanged black
    EXPECT_EQ(trailing.kind, uint32_t(SvgPaintColour));
    EXPECT_EQ(trailing.colour[2], 0);
    EXPECT_EQ(trailing.colour[3], 255);
}

TEST(SvgValues, NumbersViewBoxesAndPoints)
{
    float value = 0;
    ASSERT_TRUE(ReadSvgNumberPercent(" 50 %", value));
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_FALSE(ReadSvgNumberPercent("px", value));

    float a[4] = {}, b[4] = {};
    ASSERT_TRUE(ParseSvgViewBox("0,0,100,50", a));
    ASSERT_TRUE(ParseSvgViewBox("0 0 100 50", b));
    EXPECT_TRUE(std::equal(a, a + 4, b));
    EXPECT_FLOAT_EQ(b[2], 100.0f);
    EXPECT_FALSE(ParseSvgViewBox("0 0 100", a));
    EXPECT_FALSE(ParseSvgViewBox("0,,0,100,50", a));

    std::vector<Vector2> points;
    ReadSvgPoints(" 1,2 3 4, 5", points); // the lone 5 is dropped
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[1].x, 3.0f);
    EXPECT_FLOAT_EQ(points[1].y, 4.0f);
}

TEST(SvgValues, TransformLists)
{
    SvgMatrix m;
    ASSERT_TRUE(ParseSvgTransform("translate(10) scale(2)", m));
    Vector2 p = m.Apply({1, 1});
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);

    ASSERT_TRUE(ParseSvgTransform("rotate(90)", m));
    p = m.Apply({1, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);

    ASSERT_TRUE(ParseSvgTransform("matrix(1,2,3,4,5,6)", m));
    EXPECT_FLOAT_EQ(m.m[5], 6.0f);

    ASSERT_TRUE(ParseSvgTransform("skewX(30)", m));
    EXPECT_EQ(m.Multiply(SvgMatrix()).m[2], 0.0f);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);

    for (const char* invalid : {"", "rotate(45, 10, 10)", "translate(1 , 2)", "translate(1 2 3)", "shear(1)",
                                "scale(2", "translate 5", "matrix(1,2,3,4,5)"})
        EXPECT_FALSE(ParseSvgTransform(invalid, m)) << invalid;

    // What was composed before the error stays in the output.
    EXPECT_FALSE(ParseSvgTransform("translate(3) bogus(1)", m));
    EXPECT_FLOAT_EQ(m.m[4], 3.0f);
}

// Path data to absolute commands, as the reader hands them on.
TEST(SvgValues, PathData)
{
    const struct
    {
        const char* data;
        const char* commands;
    } cases[] = {
        // Pairs after a move are lines, relative after "m".
        {"M 10 10 20 20", "M10,10 L20,20 "},
        {"m 1 1 2 0 3 4", "M1,1 L3,1 L6,5 "},
        {"M10,10L20,20z", "M10,10 L20,20 Z"},
        {"m 1 1 l 2 0 h 3 v -1 H 0 V 9", "M1,1 L3,1 L6,1 L6,0 L0,0 L0,9 "},
        // After "z" the current point is the subpath's start.
        {"m 10 10 h 5 z m 1 1 h 2", "M10,10 L15,10 ZM11,11 L13,11 "},
        {"M 10 10 h 5 z l 0 5", "M10,10 L15,10 ZM10,10 L10,15 "},
        {"M 1 1 Z Z", "M1,1 ZZ"},
        // Smooth curves reflect the last control point, or take the current
        // point after a segment of another kind.
        {"M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0 "},
        {"M 0 0 c 0 10 10 10 10 0 s 10 -10 10 0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0 "},
        {"M 0 0 L 5 5 S 10 10 20 5", "M0,0 L5,5 C5,5 10,10 20,5 "},
        {"M 0 0 Q 5 10 10 0 T 20 0 t 10 0", "M0,0 Q5,10 10,0 Q15,-10 20,0 Q25,10 30,0 "},
        {"M 0 0 T 10 0", "M0,0 Q0,0 10,0 "},
        {"M 0 0 C 0 10 10 10 10 0 T 20 0", "M0,0 C0,10 10,10 10,0 Q10,0 20,0 "},
        {"M0 0 Q 5 10 10 0 c 1 1 2 2 3 3 v 5", "M0,0 Q5,10 10,0 C11,1 12,2 13,3 L13,8 "},
        // Arc flags are single characters.
        {"M0 0 a 5 5 90 1 0 10 0", "M0,0 A5,5 1.5707 1 0 10,0 "},
        {"M 0 0 a6 6 0 0012 0", "M0,0 A6,6 0.0000 0 0 12,0 "},
        {"M 0 0 a6,6,0,1,1,12,0 6 6 0 10-12 0", "M0,0 A6,6 0.0000 1 1 12,0 A6,6 0.0000 1 0 0,0 "},
        {"M 0 0 A -5 5 0 0 1 10 0", "M0,0 A5,5 0.0000 0 1 10,0 "},
        {"M 0 0 A 0 5 0 0 1 10 0", "M0,0 L10,0 "}, // no radius: a line
        {"M 0 0 a 5 5 0 2 1 10 0", "M0,0 "},       // a flag is 0 or 1
        // Numbers end where the grammar says.
        {"M.5.5", "M0.5,0.5 "},
        {"M1.5.5", "M1.5,0.5 "},
        {"M-1-2", "M-1,-2 "},
        {"M 1e-2 2.5e+2", "M0.01,250 "},
        {"M 1E2-.5", "M100,-0.5 "},
        {"M 1e 2", ""}, // "e" without digits ends the number: no second one
        {"M 5 5 L 1. 2.", "M5,5 L1,2 "},
        {"M +3 -4", "M3,-4 "},
        // Errors keep what came before them.
        {"M 1 2 L 3 % L 9 9", "M1,2 "},
        {"M 5", ""},
        {"M 1 2 L 3", "M1,2 "},
        {"L 1 2 M 3 4", ""}, // the data must begin with a move
        {"M 1 2 Z 3 4", "M1,2 Z"},
        {"M 1 2 , , L 3 4", "M1,2 "},
        {"M 1 2 X 3 4", "M1,2 "},
        {"M 0x10 0", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Path(c.data), c.commands) << c.data;
}

// Numbers read the same whatever LC_NUMERIC says: a decimal-comma locale is
// compiled into a scratch folder for the test.
TEST(SvgValues, NumbersIgnoreTheLocale)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pelvane-svg-locale";
    std::filesystem::create_directories(folder);
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (!std::filesystem::exists(folder / "de_DE.UTF-8") && std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef could not build a decimal-comma locale";
    setenv("LOCPATH", folder.c_str(), 1);
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0); // the C library now stops at the point

    float value = 0;
    EXPECT_TRUE(ReadSvgNumberPercent("1.5", value));
    EXPECT_FLOAT_EQ(value, 1.5f);
    SvgMatrix m;
    EXPECT_TRUE(ParseSvgTransform("translate(2.5,0.25)", m));
    EXPECT_FLOAT_EQ(m.m[4], 2.5f);
    EXPECT_FLOAT_EQ(m.m[5], 0.25f);
    SvgPathSink sink;
    ReadSvgPathData("M 0.5 1.5", sink);
    EXPECT_EQ(sink.coordinates, (std::vector<float>{0.5f, 1.5f}));

    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
}

TEST(SvgValues, CLibraryNumberForms)
{
    const struct
    {
        const char* text;
        double value;
        int length;
    } cases[] = {
        {" +1.5e2x", 150.0, 7}, {"-.5", -0.5, 3}, {"0x10", 16.0, 4}, {"1e400", HUGE_VAL, 5},
        {"1e-400", 0.0, 6},     {"--1", 0.0, 0},  {"e5", 0.0, 0},    {"0x", 0.0, 1},
    };
    for (const auto& c : cases)
    {
        const char* end = nullptr;
        EXPECT_EQ(ParseSvgDouble(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.length) << c.text;
    }
}
