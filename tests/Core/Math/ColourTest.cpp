/*
 * Checks the byte layout of a packed colour, the named constants, and how blending and darkening
 * round and limit their channels.
 */
#include "Core/Math/Colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Pelvane;

TEST(Colour, MemoryOrderIsBlueGreenRedAlpha)
{
    Colour c;
    c.Set(0x80112233);
    uint8_t bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x33); // blue
    EXPECT_EQ(bytes[1], 0x22); // green
    EXPECT_EQ(bytes[2], 0x11); // red
    EXPECT_EQ(bytes[3], 0x80); // alpha
    EXPECT_EQ(c.r, 0x11);
    EXPECT_EQ(c.GetPacked(), 0x80112233u);

    struct Named
    {
        const Colour& colour;
        uint32_t packed;
    };
    for (Named n : {Named{Colour::Black, 0xFF000000}, Named{Colour::White, 0xFFFFFFFF}, Named{Colour::Red, 0xFFFF0000},
                    Named{Colour::Green, 0xFF00FF00}, Named{Colour::Blue, 0xFF0000FF}, Named{Colour::Yellow, 0xFFFFFF00},
                    Named{Colour::Magenta, 0xFFFF00FF}, Named{Colour::Cyan, 0xFF00FFFF}})
        EXPECT_EQ(n.colour.GetPacked(), n.packed);
    EXPECT_EQ(Colour::Red.r, 255);
    EXPECT_EQ(Colour::Red.b, 0);
}

TEST(Colour, LerpRunsFromBToATruncating)
{
    Colour out;
    // The factor weights the first colour, so 0.25 takes a quarter of black and three quarters of
    // white. 191.25 truncates to 191, which is 0xBF.
    Colour::Lerp(out, Colour::Black, Colour::White, 0.25f);
    EXPECT_EQ(out.GetPacked(), 0xFFBFBFBFu); // 255 - 255 * 0.25 = 191.25

    const Colour a = Colour::FromPacked(0x10204080), b = Colour::FromPacked(0xF0E0C0A0);
    Colour::Lerp(out, a, b, 0.0f);
    EXPECT_EQ(out, b);
    Colour::Lerp(out, a, b, 1.0f);
    EXPECT_EQ(out, a);
    Colour::Lerp(out, a, b, 0.5f);
    EXPECT_EQ(out.GetPacked(), 0x80808090u); // alpha too

    // Beyond the ends the bytes are held to 0..255 instead of wrapping.
    Colour::Lerp(out, Colour::Black, Colour::White, 2.0f);
    // White less twice the difference gives 255 - 510 = -255, held to 0; a factor of -1 gives 510,
    // held to 255. Alpha is 255 in both colours and so stays put.
    EXPECT_EQ(out.GetPacked(), 0xFF000000u);
    Colour::Lerp(out, Colour::Black, Colour::White, -1.0f);
    EXPECT_EQ(out.GetPacked(), 0xFFFFFFFFu);
    Colour::Lerp(out, Colour::Black, Colour::White, NAN);
    // A factor that is not a number clears the four bytes, alpha included.
    EXPECT_EQ(out.GetPacked(), 0x00000000u);
}

TEST(Colour, DarkenScalesColourChannelsAndKeepsAlpha)
{
    Colour out;
    Colour::Darken(out, Colour::FromPacked(0x7FFF0100));
    EXPECT_EQ(out.a, 0x7F);
    EXPECT_EQ(out.r, 191);
    // Fits three quarters rounded to nearest: 0.75 becomes 1 and 191.25 becomes 191. Truncating as
    // Lerp does would turn this 1 into 0.
    EXPECT_EQ(out.g, 1);
    EXPECT_EQ(out.b, 0);
}
