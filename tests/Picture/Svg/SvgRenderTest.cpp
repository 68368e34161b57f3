// Rendering vector images on the CPU: placement, shapes, strokes, paints,
// gradients, the blend, and the guards around sizes, bounds and cycles.
#include "SvgTestSupport.h"

#include "Picture/Svg/SvgRenderTarget.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;
using SvgTest::Render;

namespace
{

using Pixel = std::array<int, 4>; // B, G, R, A

std::string Svg(const char* viewBox, const std::string& body)
{
    return std::string("<svg viewBox=\"") + viewBox + "\">" + body + "</svg>";
}

} // namespace

TEST(SvgRender, PlacementMapsBoundsOntoTheImage)
{
    const std::string doc = Svg("0 0 100 50", R"svg(<rect x="24.5" y="24.5" width="1" height="1" fill="red"/>)svg");
    auto plain = Render(doc.c_str(), 200, 100);
    EXPECT_EQ(plain->At(50, 50), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(plain->At(49, 49), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(plain->At(52, 50)[3], 0);

    auto mirrored = Render(doc.c_str(), 200, 100, {-1, 0, 0, 1, 0, 0});
    EXPECT_EQ(mirrored->At(50, 50)[3], 0);
    EXPECT_EQ(mirrored->At(150, 50), (Pixel{0, 0, 255, 255}));
}

// A 16-unit icon drawn at 256 pixels keeps its curves round: circles from a
// path's arcs and cubics, and from `circle`, stay within about a pixel of the
// true circle everywhere.
TEST(SvgRender, CurvesAreFlattenedInPixels)
{
    for (const char* shape : {R"svg(<path d="M1 8A7 7 0 0 1 15 8A7 7 0 0 1 1 8Z"/>)svg",
                              R"svg(<path d="M1 8C1 4.134 4.134 1 8 1S15 4.134 15 8 11.866 15 8 15 1 11.866 1 8Z"/>)svg",
                              R"svg(<circle cx="8" cy="8" r="7"/>)svg"})
    {
        auto picture = Render(Svg("0 0 16 16", shape).c_str(), 256, 256);
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
        {
            for (int x = 0; x < 256; ++x)
            {
                const double distance = std::hypot(x + 0.5 - 128.0, y + 0.5 - 128.0);
                const int alpha = picture->At(x, y)[3];
                if ((distance < 112.0 - 1.5 && alpha != 255) || (distance > 112.0 + 1.5 && alpha != 0))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << shape;
    }
}

TEST(SvgRender, RoundedRectCorners)
{
    auto square = Render(Svg("0 0 20 20", R"svg(<rect width="20" height="20" rx="5"/>)svg").c_str(), 20, 20);
    EXPECT_EQ(square->At(0, 0)[3], 255); // rx without ry: square corners

    // rx 50 on a 20-wide rect is cut to 10; ry stays 5.
    auto rounded = Render(Svg("0 0 20 20", R"svg(<rect width="20" height="20" rx="50" ry="5"/>)svg").c_str(), 20, 20);
    EXPECT_EQ(rounded->At(0, 0)[3], 0);
    EXPECT_LT(rounded->At(3, 0)[3], 40);  // inside a 5 x 5 corner, outside a 10 x 5 one
    EXPECT_GT(rounded->At(9, 0)[3], 200); // inside both
    EXPECT_GT(rounded->At(0, 9)[3], 200); // ry 5: the side is straight from y 5
    EXPECT_LT(rounded->At(0, 1)[3], 40);
}

TEST(SvgRender, StrokesLinesAndHairlines)
{
    // Width 0 under scale(10): a 0.6-pixel hairline on row 50.
    auto hairline = Render(Svg("0 0 100 100", R"svg(<g transform="scale(10)">
        <path d="M1 5.05 L9 5.05" stroke="red" stroke-width="0" fill="none"/></g>)svg").c_str(), 100, 100);
    EXPECT_NEAR(hairline->At(50, 50)[3], 153, 8);
    EXPECT_EQ(hairline->At(50, 49)[3], 0);
    EXPECT_EQ(hairline->At(50, 51)[3], 0);

    // A bare line: black, width 1 (covering row 10); "none" inherited from a
    // group still draws it black, "none" on the line hides it.
    auto lines = Render(Svg("0 0 100 100", R"svg(<line x1="0" y1="10.5" x2="100" y2="10.5"/>
        <g stroke="none"><line x1="0" y1="30.5" x2="100" y2="30.5"/></g>
        <line x1="0" y1="50.5" x2="100" y2="50.5" stroke="none"/>)svg").c_str(), 100, 100);
    EXPECT_EQ(lines->At(50, 10), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(lines->At(50, 9)[3], 0);
    EXPECT_EQ(lines->At(50, 11)[3], 0);
    EXPECT_EQ(lines->At(50, 30), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(lines->At(50, 50)[3], 0);

    // A polyline of one point draws nothing; even-odd leaves the inner square empty.
    auto rules = Render(Svg("0 0 30 30", R"svg(<polyline points="5,5" stroke="red" stroke-width="4"/>
        <path fill-rule="evenodd" d="M0 0 H30 V30 H0 Z M10 10 H20 V20 H10 Z"/>)svg").c_str(), 30, 30);
    EXPECT_EQ(rules->At(5, 5)[2], 0);
    EXPECT_EQ(rules->At(15, 15)[3], 0);
    EXPECT_EQ(rules->At(2, 2)[3], 255);
}

TEST(SvgRender, LinearGradientSpreads)
{
    // Red to blue from x 20 to 120 in user space, over a 200-pixel rect.
    auto render = [](const char* spread, int stops = 2) {
        const std::string second = stops == 2 ? R"svg(<stop offset="1" stop-color="blue"/>)svg" : "";
        const std::string body = std::string(R"svg(<linearGradient id="g" gradientUnits="userSpaceOnUse"
            x1="20" x2="120" spreadMethod=")svg") + spread + R"svg("><stop offset="0" stop-color="red"/>)svg" + second +
            R"svg(</linearGradient><rect width="200" height="10" fill="url(#g)" fill-opacity="0.5"/>)svg";
        return Render(Svg("0 0 200 10", body).c_str(), 200, 10);
    };
    auto pad = render("pad");
    const Pixel middle = pad->At(69, 5); // centre 69.5: t = 0.495, entry 126 or 127
    EXPECT_NEAR(middle[2], 128, 3);
    EXPECT_NEAR(middle[0], 127, 3);
    EXPECT_EQ(middle[3], 255); // the fill opacity does not apply to gradients
    EXPECT_EQ(pad->At(5, 5), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pad->At(150, 5), (Pixel{255, 0, 0, 255}));

    auto repeat = render("repeat");
    EXPECT_GT(repeat->At(125, 5)[2], 200); // starts again at red right of 120
    EXPECT_NEAR(repeat->At(169, 5)[2], 128, 3);

    auto reflect = render("reflect");
    EXPECT_GT(reflect->At(125, 5)[0], 200); // runs back from blue...
    EXPECT_GT(reflect->At(195, 5)[2], 185); // ...towards red (t = 1.755 folds to 0.245)
    EXPECT_NEAR(reflect->At(169, 5)[2], 128, 3);

    auto single = render("pad", 1);
    EXPECT_EQ(single->At(69, 5)[3], 0); // one stop draws nothing
}

// Offsets are held to 0..1 and a stop without one stands at 0: each of
// these draws as red at 0 to blue at 1.
TEST(SvgRender, StopOffsetsOutsideTheRangeAreHeldToIt)
{
    auto render = [](const char* first, const char* second) {
        const std::string body = std::string(R"svg(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="20" x2="120">
            <stop )svg") + first + R"svg( stop-color="red"/><stop )svg" + second +
                                 R"svg( stop-color="blue"/></linearGradient><rect width="200" height="10" fill="url(#g)"/>)svg";
        return Render(Svg("0 0 200 10", body).c_str(), 200, 10);
    };
    auto plain = render(R"svg(offset="0")svg", R"svg(offset="1")svg");
    for (const auto& [first, second] : std::vector<std::pair<const char*, const char*>>{
             {"", R"svg(offset="1")svg"},
             {R"svg(offset="-3")svg", R"svg(offset="5")svg"},
             {R"svg(offset="-1e39")svg", R"svg(offset="1e39")svg"}})
    {
        auto held = render(first, second);
        EXPECT_TRUE(held->SameAs(*plain)) << "'" << first << "' '" << second << "'";
    }
}

TEST(SvgRender, BoundingBoxAndFocalGradients)
{
    auto box = Render(Svg("0 0 100 100", R"svg(<linearGradient id="g"><stop offset="0" stop-color="red"/>
        <stop offset="1" stop-color="blue"/></linearGradient>
        <circle cx="50" cy="50" r="40" fill="url(#g)"/>)svg").c_str(), 100, 100);
    EXPECT_GT(box->At(11, 50)[2], 240);           // the circle's own left edge is red
    EXPECT_GT(box->At(88, 50)[0], 240);           // its right edge blue
    EXPECT_NEAR(box->At(49, 50)[2], 130, 5);      // the middle half and half

    const char* radial = R"svg(<radialGradient id="g" gradientUnits="userSpaceOnUse" cx="50" cy="50" r="50" fx="%s">
        <stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></radialGradient>
        <rect width="100" height="100" fill="url(#g)"/>)svg";
    char text[512];
    std::snprintf(text, sizeof text, radial, "50");
    auto rings = Render(Svg("0 0 100 100", text).c_str(), 100, 100);
    EXPECT_GT(rings->At(50, 50)[2], 240);
    EXPECT_EQ(rings->At(25, 50), rings->At(74, 50)); // concentric
    std::snprintf(text, sizeof text, radial, "90");
    auto focal = Render(Svg("0 0 100 100", text).c_str(), 100, 100);
    EXPECT_GT(focal->At(89, 50)[2], 240);        // colour 0 moves to the focus
    EXPECT_GT(focal->At(50, 1)[0], 200);         // colour 1 stays on the circle
    EXPECT_GT(focal->At(50, 50)[0], rings->At(50, 50)[0]);

    // A focus outside the circle stands where the line to it leaves the
    // circle.
    std::snprintf(text, sizeof text, radial, "100");
    auto onCircle = Render(Svg("0 0 100 100", text).c_str(), 100, 100);
    for (const char* outside : {"130", "1e30"})
    {
        std::snprintf(text, sizeof text, radial, outside);
        auto moved = Render(Svg("0 0 100 100", text).c_str(), 100, 100);
        EXPECT_TRUE(moved->SameAs(*onCircle)) << outside;
    }
    // So too off the axes, where the focus on the circle is not a whole
    // number of the filler's sub-pixels.
    const char* diagonal = R"svg(<radialGradient id="g" gradientUnits="userSpaceOnUse" cx="50" cy="50" r="50" fx="%s" fy="%s">
        <stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></radialGradient>
        <rect width="100" height="100" fill="url(#g)"/>)svg";
    std::snprintf(text, sizeof text, diagonal, "90", "80");
    auto onTheSlant = Render(Svg("0 0 100 100", text).c_str(), 100, 100);
    EXPECT_GT(onTheSlant->At(89, 79)[2], 230);
    std::snprintf(text, sizeof text, diagonal, "130", "110");
    auto movedOnTheSlant = Render(Svg("0 0 100 100", text).c_str(), 100, 100);
    EXPECT_TRUE(movedOnTheSlant->SameAs(*onTheSlant));
}

TEST(SvgRender, SolidOpacityAndTheIntegerBlend)
{
    // Red at half opacity, then blue at half opacity over it, fully covered:
    // alpha 127 each; red 255*127/256 = 126, then (0-126)*127/256 + 126 = 63
    // (floor), blue 126, alpha 127 + 127 - (127*127 + 255)/256 = 190.
    auto picture = Render(Svg("0 0 4 4", R"svg(<rect width="4" height="4" fill="red" fill-opacity="0.5"/>
        <rect width="4" height="4" fill="blue" fill-opacity="0.5"/>)svg").c_str(), 4, 4);
    EXPECT_EQ(picture->At(1, 1), (Pixel{126, 0, 63, 190}));

    auto over = Render(Svg("0 0 4 4", R"svg(<rect width="4" height="4" fill="red" fill-opacity="7"/>)svg").c_str(), 4, 4);
    EXPECT_EQ(over->At(1, 1), (Pixel{0, 0, 255, 255})); // above 1 counts as 1

    const struct
    {
        Pixel before;
        agg::rgba8 colour;
        unsigned cover;
        Pixel after;
    } cases[] = {
        {{10, 20, 30, 40}, agg::rgba8(200, 100, 50, 255), 255, {50, 100, 200, 255}},  // replaced outright
        {{10, 20, 30, 40}, agg::rgba8(200, 100, 50, 255), 127, {29, 59, 114, 147}},
        {{250, 250, 250, 250}, agg::rgba8(0, 0, 0, 100), 255, {152, 152, 152, 252}},
        {{10, 20, 30, 40}, agg::rgba8(200, 100, 50, 0), 255, {10, 20, 30, 40}},       // no alpha, no change
    };
    for (const auto& c : cases)
    {
        uint8_t pixel[4] = {uint8_t(c.before[0]), uint8_t(c.before[1]), uint8_t(c.before[2]), uint8_t(c.before[3])};
        BlendSvgPixel(pixel, c.colour, c.cover);
        EXPECT_EQ((Pixel{pixel[0], pixel[1], pixel[2], pixel[3]}), c.after) << c.cover;
    }
}

TEST(SvgRender, SameRenderTwiceIsIdentical)
{
    const std::string doc = Svg("0 0 64 64", R"svg(<radialGradient id="g" fx="0.2"><stop offset="0" stop-color="gold"/>
        <stop offset="1" stop-color="teal"/></radialGradient>
        <path d="M4 4 C 60 0 0 60 60 60 A 20 30 15 1 1 4 40 Z" fill="url(#g)" stroke="navy" stroke-width="3"/>)svg");
    auto a = Render(doc.c_str(), 97, 61);
    auto b = Render(doc.c_str(), 97, 61);
    ASSERT_TRUE(a->SameAs(*b));
    int drawn = 0;
    for (uint32_t i = 3; i < a->image->GetByteSize(); i += 4)
        drawn += a->image->GetPixels()[i] != 0;
    EXPECT_GT(drawn, 1000);
}

TEST(SvgRender, UseCyclesAreCut)
{
    // A self-reference, a `use` of its own ancestor and a two-step cycle: the
    // cyclic links draw nothing, everything else is drawn once.
    auto picture = Render(Svg("0 0 30 10", R"svg(<use id="self" xlink:href="#self"/>
        <g id="a"><use xlink:href="#a"/><rect width="10" height="10" fill="red" fill-opacity="0.5"/></g>
        <g id="p"><use xlink:href="#q"/></g>
        <g id="q"><use xlink:href="#p"/><rect x="20" width="10" height="10" fill="blue"/></g>)svg").c_str(), 30, 10);
    EXPECT_EQ(picture->At(5, 5), (Pixel{0, 0, 126, 127})); // drawn once, not twice
    EXPECT_EQ(picture->At(25, 5), (Pixel{255, 0, 0, 255}));
    SvgBox bounds;
    picture->document->GetRoot()->SvgGroup::GetBounds(bounds);
    EXPECT_EQ(bounds.x1, 30.0f);
}

TEST(SvgRender, SizesOutsideTheCapGiveNoImage)
{
    auto document = SvgTest::Document(Svg("0 0 10 10", R"svg(<rect width="10" height="10"/>)svg").c_str());
    PelvaneTest::LogCapture log;
    for (auto [w, h] : {std::pair{70000, 10}, {0, 10}, {10, -1}, {SvgMaxImageSide + 1, 1}, {65535, 65535}})
    {
        SvgRenderOptions options;
        options.width = w;
        options.height = h;
        EXPECT_EQ(document->Render(options), nullptr) << w << " x " << h;
    }
    EXPECT_EQ(log.Count(), 5);

    SvgRenderOptions largest;
    largest.width = SvgMaxImageSide;
    largest.height = 1;
    SvgImage* image = document->Render(largest);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, SvgMaxImageSide);
    document->ReleaseImage(image);
}

TEST(SvgRender, DegenerateBoundsGiveATransparentImage)
{
    for (const char* text : {R"svg(<svg viewBox="0 0 0 10"><rect width="5" height="5"/></svg>)svg",
                             R"svg(<svg width="10" height="0"><rect width="5" height="5"/></svg>)svg", "<svg/>"})
    {
        auto picture = Render(text, 8, 8);
        ASSERT_NE(picture->image, nullptr);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(picture->At(i % 8, i / 8)[3], 0) << text;
    }
    SvgDocument empty; // no root: an empty image
    SvgRenderOptions options;
    options.width = options.height = 2;
    SvgImage* image = empty.Render(options);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PixelFormatBGRA8);
    empty.ReleaseImage(image);
}

TEST(SvgRender, ColourTablesFromAwkwardStops)
{
    auto stop = [](float offset, uint8_t b, uint8_t g, uint8_t r) {
        SvgGradientStop s;
        s.offset = offset;
        s.colour[0] = b;
        s.colour[1] = g;
        s.colour[2] = r;
        return s;
    };
    SvgGradient plain;
    plain.stops = {stop(0, 0, 0, 255), stop(1, 255, 0, 0)};
    SvgColourTable table;
    BuildSvgColourTable(plain, table);
    EXPECT_EQ(table.entries[0].r, 255);
    EXPECT_EQ(table.entries[255].b, 255);
    EXPECT_NEAR(table.entries[128].r, 127, 1);

    // Stops within one entry of each other, at one position and out of order.
    SvgGradient awkward;
    awkward.stops = {stop(0, 0, 0, 255),       stop(0.3f, 0, 255, 0), stop(0.301f, 255, 0, 0),
                     stop(0.301f, 0, 0, 0),     stop(0.2f, 255, 255, 255), stop(0.6f, 0, 255, 0),
                     stop(1e-30f, 255, 0, 255), stop(1, 0, 0, 255)};
    BuildSvgColourTable(awkward, table);
    EXPECT_EQ(table.entries[0].r, 255);
    EXPECT_EQ(table.entries[255].r, 255);
    EXPECT_EQ(table.entries[255].b, 0);
    for (int k = 0; k < 256; ++k)
    {
        // Each entry lies between two neighbouring stops, channel by channel
        // (the single-precision mix of two equal channels may lose one).
        const agg::rgba8& e = table.entries[k];
        bool between = false;
        for (size_t i = 0; i + 1 < awkward.stops.size() && !between; ++i)
        {
            const uint8_t* a = awkward.stops[i].colour;
            const uint8_t* b = awkward.stops[i + 1].colour;
            auto in = [](int v, int x, int y) { return v >= std::min(x, y) - 1 && v <= std::max(x, y); };
            between = in(e.b, a[0], b[0]) && in(e.g, a[1], b[1]) && in(e.r, a[2], b[2]) && e.a >= 254;
        }
        EXPECT_TRUE(between) << "entry " << k;
    }
}

TEST(SvgRender, HugeAndEndlessCoordinatesEnd)
{
    // Curves and strokes far larger than any picture, and a coordinate that
    // overflows to infinity: the render ends and the rest is drawn.
    auto picture = Render(Svg("0 0 10 10", R"svg(<rect width="10" height="10" fill="red"/>
        <path d="M0 0 C 1e30 0 -1e30 10 5 5 Z" fill="blue" stroke="green" stroke-width="1e20"/>
        <path d="M0 0 L 140e86 5 L 5 5 Q 1e38 1e38 0 9" fill="blue"/>
        <circle cx="5" cy="5" r="1e25" fill="none" stroke="black" stroke-width="3e30"/>
        <rect x="4" y="4" width="2" height="2" fill="white"/>)svg").c_str(), 10, 10);
    EXPECT_EQ(picture->At(5, 5), (Pixel{255, 255, 255, 255}));

    // Gradients that cannot be evaluated (a vector of no length, rings far
    // thinner than a pixel) draw nothing over the red below them.
    auto gradients = Render(Svg("0 0 10 10", R"svg(<rect width="10" height="10" fill="red"/>
        <radialGradient id="tiny" gradientUnits="userSpaceOnUse" r="0.0000001" fx="0.4"
            spreadMethod="repeat"><stop offset="0" stop-color="blue"/><stop offset="1"/></radialGradient>
        <linearGradient id="flat" gradientUnits="userSpaceOnUse" x1="3" x2="3"><stop offset="0"/><stop offset="1"/></linearGradient>
        <rect width="10" height="5" fill="url(#tiny)"/>
        <rect y="5" width="10" height="5" fill="url(#flat)"/>)svg").c_str(), 10, 10);
    EXPECT_EQ(gradients->At(5, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(gradients->At(5, 8), (Pixel{0, 0, 255, 255}));
}
