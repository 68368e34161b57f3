/*
 * Runs the filters behind the glyph effects on small hand-made pictures and checks the alpha they
 * leave. An Image is drawn by the test, its buffer is passed to a filter of the fixture's face,
 * which works in place, and alpha is read back from the same pixels. Blur and inner glow with a
 * radius of 0 or less change nothing, and a radius past FontFace::MaxEffectSize is refused with a
 * log line. The last tests take whole glyphs from GetGlyph and copy raw coverage rows, the latter
 * without any font.
 */
#include "TextFixture.h"

#include "support/LogCapture.h"

#include <memory>
#include <numeric>
#include <vector>

using namespace Pelvane;

namespace
{

// A picture with 16 bits a pixel: alpha in the high byte, 0xFF in the low one. Pixels start as
// 0x00FF, fully transparent, and Set with alpha 255 makes 0xFFFF. Coordinates must lie inside the
// picture.
struct Image
{
    Image(int32_t width, int32_t height) : w(width), h(height), pixels(static_cast<size_t>(width * height), 0x00FF) {}

    void Set(int32_t x, int32_t y, uint8_t alpha) { pixels[static_cast<size_t>(y * w + x)] = static_cast<uint16_t>(alpha << 8 | 0xFF); }
    int32_t Alpha(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * w + x)] >> 8; }
    // x1 and y1 are exclusive: (2, 2, 7, 7) fills 5 by 5 pixels.
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                Set(x, y, 255);
    }

    int32_t w, h;
    std::vector<uint16_t> pixels;
};

} // namespace

TEST_F(TextTest, OutlineOfAThinLineIsABandAboutFiveWide)
{
    Image image(21, 21);
    for (int32_t y = 5; y < 16; ++y)
    {
        image.Set(10, y, 255);
    }
    latin->ApplyOutline(image.pixels.data(), image.w, image.h, 2);
    int32_t solid = 0;
    for (int32_t x = 0; x < image.w; ++x)
    {
        solid += image.Alpha(x, 10) >= 128;
    }
    // A radius of 2 on both sides of a line one pixel wide makes 2 + 1 + 2 = 5; one more or less
    // is allowed for the soft rim.
    EXPECT_GE(solid, 4);
    EXPECT_LE(solid, 6);
    EXPECT_EQ(image.Alpha(10, 10), 255);
    EXPECT_EQ(image.Alpha(4, 10), 0);
    // Soft ends: the rim fades rather than stopping.
    int32_t partial = 0;
    for (int32_t y = 0; y < image.h; ++y)
        for (int32_t x = 0; x < image.w; ++x)
            partial += image.Alpha(x, y) > 0 && image.Alpha(x, y) < 255;
    EXPECT_GT(partial, 4);
    // The filter may change alpha alone, so the low byte of every pixel has to stay 0xFF.
    for (uint16_t p : image.pixels)
    {
        EXPECT_EQ(p & 0xFF, 0xFF);
    }
}

TEST_F(TextTest, BlurOfOnePixelSpreadsOverThreeByThreeSummingTo255)
{
    Image image(7, 7);
    image.Set(3, 3, 255);
    latin->ApplyBlur(image.pixels.data(), image.w, image.h, 1);
    int32_t sum = 0;
    for (int32_t y = 0; y < 7; ++y)
    {
        for (int32_t x = 0; x < 7; ++x)
        {
            const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            if (!inside)
            {
                EXPECT_EQ(image.Alpha(x, y), 0) << x << "," << y;
            }
            sum += image.Alpha(x, y);
        }
    }
    // Alpha is stored in whole numbers, so the nine values need not add up to exactly 255.
    EXPECT_NEAR(sum, 255, 8);
    EXPECT_GT(image.Alpha(2, 3), 0);
    EXPECT_GT(image.Alpha(3, 3), image.Alpha(2, 3));
}

TEST_F(TextTest, BlurAndInnerGlowBelowOneLeaveTheImage)
{
    Image image(9, 9);
    image.FillRect(2, 2, 7, 7);
    const std::vector<uint16_t> before = image.pixels;
    latin->ApplyBlur(image.pixels.data(), image.w, image.h, 0);
    EXPECT_EQ(image.pixels, before);
    latin->ApplyInnerGlow(image.pixels.data(), image.w, image.h, 0);
    EXPECT_EQ(image.pixels, before);
    latin->ApplyBlur(image.pixels.data(), image.w, image.h, -3);
    EXPECT_EQ(image.pixels, before);
}

TEST_F(TextTest, FilterRadiiPastTheLimitAreRefusedAndLeaveTheImage)
{
    PelvaneTest::LogCapture log;
    Image image(9, 9);
    image.FillRect(2, 2, 7, 7);
    const std::vector<uint16_t> before = image.pixels;
    // 100000 would ask for a 204 MB kernel table; 2^30 overflows its taps.
    EXPECT_FALSE(latin->ApplyInnerGlow(image.pixels.data(), image.w, image.h, 100000));
    EXPECT_FALSE(latin->ApplyInnerGlow(image.pixels.data(), image.w, image.h, 1 << 30));
    EXPECT_FALSE(latin->ApplyBlur(image.pixels.data(), image.w, image.h, INT32_MAX));
    EXPECT_FALSE(latin->ApplyOutline(image.pixels.data(), image.w, image.h, FontFace::MaxEffectSize + 1));
    EXPECT_EQ(image.pixels, before);
    EXPECT_EQ(log.Count(), 4);
    EXPECT_TRUE(log.Contains("inner glow radius 100000 refused"));
    EXPECT_TRUE(log.Contains("outline radius 128 refused"));

    // The limit itself is accepted, even though the radius is far larger than this 9 by 9 picture.
    EXPECT_TRUE(latin->ApplyInnerGlow(image.pixels.data(), image.w, image.h, FontFace::MaxEffectSize));
    EXPECT_NE(image.pixels, before);
}

TEST_F(TextTest, InnerGlowLeavesTheCentreClearAndARimInside)
{
    Image image(24, 24);
    image.FillRect(2, 2, 22, 22);
    latin->ApplyInnerGlow(image.pixels.data(), image.w, image.h, 3);
    // The square covers 2 to 21 both ways. Its centre lies at least 9 pixels from any edge, beyond
    // the radius of 3, and ends up clear; the edge pixel at x 2 keeps part of its alpha, and x 1
    // is outside the square, where nothing may glow.
    EXPECT_EQ(image.Alpha(12, 12), 0);
    EXPECT_GT(image.Alpha(2, 12), 0);
    EXPECT_LT(image.Alpha(2, 12), 255);
    EXPECT_GT(image.Alpha(12, 3), 0);
    EXPECT_EQ(image.Alpha(1, 12), 0);
}

TEST_F(TextTest, BevelAtZeroAndPiLightsOppositeSides)
{
    // Bevels a 20 by 20 square lit from the given angle and sums alpha over the five columns
    // inside its left and right edges. Rows 8 to 21 leave out the corners, where the top and
    // bottom edges would mix in their own light.
    auto run = [&](float angle) {
        Image image(30, 30);
        image.FillRect(5, 5, 25, 25);
        GlyphEffect effect;
        effect.SetBevel(3.0f, 5.0f, angle, 0.5f);
        latin->ApplyBevel(image.pixels.data(), image.w, image.h, effect);
        int32_t leftSum = 0, rightSum = 0;
        for (int32_t y = 8; y < 22; ++y)
        {
            for (int32_t x = 5; x < 10; ++x)
                leftSum += image.Alpha(x, y);
            for (int32_t x = 20; x < 25; ++x)
                rightSum += image.Alpha(x, y);
        }
        EXPECT_EQ(image.Alpha(15, 15), 0); // the flat middle is not lit
        return std::make_pair(leftSum, rightSum);
    };
    const auto [left0, right0] = run(0.0f);
    const auto [leftPi, rightPi] = run(3.14159f);
    // Angle 0 lights the right side and pi the left. The factor of 4 asks for a clear difference,
    // not one that rounding could produce.
    EXPECT_GT(right0, 4 * left0);
    EXPECT_GT(leftPi, 4 * rightPi);
}

TEST_F(TextTest, EffectGlyphsComeOutOfTheRasteriser)
{
    GlyphEffect blur;
    blur.SetBlur(4.0f);
    GlyphEffect glow;
    glow.SetInnerGlow(2.0f);
    GlyphEffect bevel;
    bevel.SetBevel(2.0f, 3.0f, 1.0f, 0.7f);
    GlyphEffect tiny;
    tiny.SetBlur(0.4f); // raster radius 0: plain coverage, never a division by zero
    std::unique_ptr<Glyph> plain(latin->GetGlyph('O', 24.0f, nullptr));
    ASSERT_TRUE(plain);
    for (const GlyphEffect* effect : {&blur, &glow, &bevel, &tiny})
    {
        std::unique_ptr<Glyph> glyph(latin->GetGlyph('O', 24.0f, effect));
        ASSERT_TRUE(glyph);
        // The effect is part of the key, so even the tiny blur, which leaves plain coverage, gets
        // a node of its own.
        EXPECT_NE(glyph->node, plain->node);
        EXPECT_GE(glyph->quadWidth, plain->quadWidth);
    }
}

TEST(GlyphCoverage, RowsFollowThePitchNotTheWidth)
{
    // Three rows of 5 pixels, each padded to 8 bytes; then the same rows
    // stored bottom row first (negative pitch), and as 1-bit mono rows.
    const uint8_t padded[24] = {1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 6, 7, 8, 9, 10, 0xEE, 0xEE, 0xEE,
                                11, 12, 13, 14, 15, 0xEE, 0xEE, 0xEE};
    // The bytes 0xEE fill the padding, so a copy that stepped by the width or ran past the end of
    // a row would bring them into the result.
    const uint8_t bottomFirst[24] = {11, 12, 13, 14, 15, 0xEE, 0xEE, 0xEE, 6, 7, 8, 9, 10, 0xEE, 0xEE, 0xEE,
                                     1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE};
    // With a negative pitch the pointer still marks the start of the memory, and the top row is
    // stored last, 16 bytes in.
    for (const auto& [buffer, pitch] : {std::make_pair(padded, 8), std::make_pair(bottomFirst, -8)})
    {
        std::vector<uint16_t> image(7 * 5, 0x00FF);
        // Puts the 5 by 3 coverage at (1, 1) of a 7 by 5 picture, which leaves a border of one
        // pixel that must stay 0x00FF.
        CopyGlyphCoverage(buffer, 5, 3, pitch, false, image.data(), 7, 1, 1);
        for (int y = 0; y < 3; ++y)
        {
            for (int x = 0; x < 5; ++x)
            {
                EXPECT_EQ(image[static_cast<size_t>((y + 1) * 7 + x + 1)], (1 + y * 5 + x) << 8 | 0xFF) << pitch;
            }
        }
        EXPECT_EQ(image[0], 0x00FF);
        EXPECT_EQ(image[static_cast<size_t>(1 * 7 + 6)], 0x00FF);
    }
    // Mono rows hold one bit a pixel, highest bit first: 0xA0 starts with 101 and gives 255, 0,
    // 255. In the last row the bits after the third lie beyond the width and are not copied.
    const uint8_t mono[6] = {0xA0, 0x00, 0x40, 0x00, 0xFF, 0x00}; // 3 pixels a row, pitch 2
    std::vector<uint16_t> image(3 * 3, 0x00FF);
    CopyGlyphCoverage(mono, 3, 3, 2, true, image.data(), 3, 0, 0);
    const int expected[9] = {255, 0, 255, 0, 255, 0, 255, 255, 255};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(image[static_cast<size_t>(i)] >> 8, expected[i]) << i;
    }
}
