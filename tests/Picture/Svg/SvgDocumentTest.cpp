// The element tree and its reader: bounds, ids, styles, `use`, gradients.
#include "SvgTestSupport.h"

#include "Picture/Svg/SvgValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Pelvane;

namespace
{

void ExpectBox(const SvgBox& box, float x0, float y0, float x1, float y1, float tolerance = 1e-4f)
{
    EXPECT_NEAR(box.x0, x0, tolerance);
    EXPECT_NEAR(box.y0, y0, tolerance);
    EXPECT_NEAR(box.x1, x1, tolerance);
    EXPECT_NEAR(box.y1, y1, tolerance);
}

template <typename T>
T* Child(const SvgGroup& group, size_t index)
{
    EXPECT_LT(index, group.children.size());
    if (index >= group.children.size())
        return nullptr;
    return static_cast<T*>(group.children[index].Get());
}

} // namespace

TEST(SvgDocument, SegmentBounds)
{
    SvgPathSink quad;
    quad.MoveTo({0, 0});
    quad.QuadTo({5, 10}, {10, 0});
    ExpectBox(quad.bounds, 0, 0, 10, 5);

    SvgPathSink cubic;
    cubic.CubicTo({0, 10}, {10, 10}, {10, 0}); // starts at (0, 0): nothing appended yet
    ExpectBox(cubic.bounds, 0, 0, 10, 7.5f);

    // Arcs from (0, 0) to (10, 0): radii 5 sweep, radii 5 no sweep, radii 1
    // (scaled up to 5), a zero radius, and an arc back to its start.
    const struct
    {
        float r;
        bool sweep;
        Vector2 end;
        SvgBox expected;
    } arcs[] = {
        {5, true, {10, 0}, {0, -5, 10, 0}},
        {5, false, {10, 0}, {0, 0, 10, 5}},
        {1, true, {10, 0}, {0, -5, 10, 0}},
        {1, false, {10, 0}, {0, 0, 10, 5}},
        {0, true, {10, 0}, {0, 0, 10, 0}},
        {5, true, {0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& a : arcs)
    {
        const SvgBox box = SvgArcBounds({0, 0}, a.end, a.r, a.r, 0.0f, false, a.sweep);
        ExpectBox(box, a.expected.x0, a.expected.y0, a.expected.x1, a.expected.y1);
    }
    // A rotated ellipse takes the general branch: a half turn of an ellipse
    // with radii 10 and 5 at 45 degrees.
    const float quarter = 3.14159265f / 4;
    const Vector2 end{20 * std::cos(quarter), 20 * std::sin(quarter)};
    // The whole ellipse reaches 7.0711 -/+ sqrt(10^2/2 + 5^2/2) = -0.8346 and
    // 14.9768 in both axes; each half reaches out on one side.
    const SvgBox one = SvgArcBounds({0, 0}, end, 10, 5, quarter, false, true);
    const SvgBox other = SvgArcBounds({0, 0}, end, 10, 5, quarter, false, false);
    ExpectBox(one, 0, -0.8346f, 14.9768f, 14.1421f, 1e-3f);
    ExpectBox(other, -0.8346f, 0, 14.1421f, 14.9768f, 1e-3f);
}

TEST(SvgDocument, ContentBounds)
{
    auto content = SvgTest::Read(R"svg(<svg><rect x="-10" y="5" width="20" height="5"/>
        <g transform="translate(40,50)"><circle r="10"/></g></svg>)svg");
    SvgBox box;
    content->GetBounds(box);
    ExpectBox(box, -10, 5, 50, 60);

    auto empty = SvgTest::Read(R"svg(<svg><g/><g><g/></g></svg>)svg");
    empty->GetBounds(box);
    EXPECT_TRUE(box.IsEmpty());
}

// The user-space rectangle stretched over a picture of 8 x 6: the viewport
// from `width` and `height` (else the viewBox's size, else the picture), the
// viewBox fitted into it by `preserveAspectRatio`.
TEST(SvgDocument, Viewports)
{
    const struct
    {
        const char* attributes;
        SvgBox expected;
    } cases[] = {
        {R"(viewBox="10 20 100 50")", {10, 20, 110, 70}},
        {R"(viewBox="10,20,100,50" width="100%" height="50%")", {10, 20, 110, 70}},
        {R"(width="20" height="10")", {0, 0, 20, 10}},
        {R"(width="20px" height=" 10 ")", {0, 0, 20, 10}},
        {R"(width="1in" height="2.54cm")", {0, 0, 96, 96}},
        {R"(width="3pt" height="1pc")", {0, 0, 4, 16}},
        {R"(width="2em" height="2ex")", {0, 0, 24, 12}},
        {"", {0, 0, 8, 6}},
        {R"(width="50%")", {0, 0, 4, 6}},
        {R"(width="-5" height="10 px")", {0, 0, 8, 6}}, // errors: left out
        {R"(width="bogus" height="5furlongs")", {0, 0, 8, 6}},
        // A square viewBox in a 20 x 10 viewport.
        {R"(viewBox="0 0 10 10" width="20" height="10")", {-5, 0, 15, 10}},
        {R"(viewBox="0 0 10 10" width="20" height="10" preserveAspectRatio="xMinYMid")", {0, 0, 20, 10}},
        {R"(viewBox="0 0 10 10" width="20" height="10" preserveAspectRatio="xMaxYMax meet")", {-10, 0, 10, 10}},
        {R"(viewBox="0 0 10 10" width="20" height="10" preserveAspectRatio="defer xMidYMid slice")", {0, 2.5f, 10, 7.5f}},
        {R"(viewBox="0 0 10 10" width="20" height="10" preserveAspectRatio="xMidYMin slice")", {0, 0, 10, 5}},
        {R"(viewBox="0 0 10 10" width="20" height="10" preserveAspectRatio="none")", {0, 0, 10, 10}},
        {R"(viewBox="0 0 10 10" width="20" height="10" preserveAspectRatio="xMidYMid bogus")", {-5, 0, 15, 10}},
        {R"(viewBox="0 0 10 10" width="20" height="10" preserveAspectRatio="xMaxYMa")", {-5, 0, 15, 10}},
        // Nothing to show: an empty viewBox or viewport.
        {R"(viewBox="0 0 0 10")", {0, 0, 0, 0}},
        {R"(width="0" height="10")", {0, 0, 0, 0}},
        {R"(viewBox="0 0 -10 10" width="20" height="10")", {0, 0, 20, 10}}, // a negative size is an error
    };
    for (const auto& c : cases)
    {
        auto root = SvgTest::Read((std::string("<svg ") + c.attributes + "/>").c_str());
        ASSERT_TRUE(root);
        SCOPED_TRACE(c.attributes);
        const SvgBox box = root->GetViewport(8, 6);
        ExpectBox(box, c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1);
    }
}

TEST(SvgDocument, ShapesAndDegenerateShapes)
{
    auto root = SvgTest::Read(R"svg(<svg>
        <rect id="kept" x="1" y="2" width="3" height="4"/>
        <rect id="flat" width="10" height="0"/>
        <circle id="dot" r="0"/>
        <circle id="bare"/>
        <ellipse rx="2" ry="0"/>
        <path d=""/>
        <polygon points="1,1"/>
        <line x1="5px" y1="junk" x2="1" y2="2"/>
        <title>ignored</title><symbol><rect width="1" height="1"/></symbol>
    </svg>)svg");
    ASSERT_EQ(root->children.size(), 3u); // rect, polygon, line
    const SvgRect* rect = Child<SvgRect>(*root, 0);
    ASSERT_TRUE(rect->IsKind(SvgKindRect));
    SvgBox box;
    rect->GetBounds(box);
    ExpectBox(box, 1, 2, 4, 6);
    EXPECT_EQ(root->elementIds.count(AsciiString("flat")), 0u);
    EXPECT_EQ(root->elementIds.count(AsciiString("dot")), 0u);
    EXPECT_NE(root->GetElementLink(AsciiString("kept"))->Get(), nullptr);

    const SvgLine* line = Child<SvgLine>(*root, 2);
    ASSERT_TRUE(line->IsKind(SvgKindLine));
    EXPECT_EQ(line->x1, 5.0f);
    EXPECT_EQ(line->y1, 0.0f);
    EXPECT_TRUE(Child<SvgPolygon>(*root, 1)->IsKind(SvgKindPolyline));
}

TEST(SvgDocument, StyleAndPresentationPrecedence)
{
    auto root = SvgTest::Read(R"svg(<svg>
        <path d="M0 0 L1 1" fill="red" style="fill: blue"/>
        <g fill="red" style="fill:blue"/>
        <path d="M0 0 L1 1" style="fill:red ;stroke:#00f;stroke-width:2;transform:scale(9)"/>
        <path d="M0 0 L1 1" style="bogus;fill-rule:EVENODD;fill-opacity:50%"/>
    </svg>)svg");
    ASSERT_EQ(root->children.size(), 4u);
    auto fillRed = [](const SvgElement* e) { return e->GetStyle()->fill.colour[2]; };
    EXPECT_EQ(fillRed(Child<SvgElement>(*root, 0)), 0);   // style wins on a shape: blue
    EXPECT_EQ(fillRed(Child<SvgElement>(*root, 1)), 255); // the attribute wins on a group

    const SvgStyle* third = Child<SvgElement>(*root, 2)->GetStyle();
    EXPECT_TRUE(third->hasFill);
    EXPECT_EQ(third->fill.colour[2], 0); // "red " names no colour: black
    EXPECT_EQ(third->stroke.colour[0], 255);
    EXPECT_EQ(third->strokeWidth, 2.0f);
    EXPECT_FALSE(third->hasTransform); // no transform from `style`

    const SvgStyle* fourth = Child<SvgElement>(*root, 3)->GetStyle();
    EXPECT_EQ(fourth->fillRule, 1u);
    EXPECT_FLOAT_EQ(fourth->fillOpacity, 0.5f);

    // Names of 32 characters and values of 256 are dropped; 31 and 255 are read.
    for (const auto& [style, read] : std::vector<std::pair<std::string, bool>>{
             {"fill:red" + std::string(252, ' '), true}, // a value of 255 characters
             {"fill:red" + std::string(253, ' '), false},
         })
    {
        auto doc = SvgTest::Read(("<svg><path d=\"M0 0 L1 1\" style=\"" + style + "\"/></svg>").c_str());
        EXPECT_EQ(Child<SvgElement>(*doc, 0)->GetStyle()->hasFill, read) << style.size();
    }
}

TEST(SvgDocument, UseResolvesLaterIdsAndFirstIdWins)
{
    auto root = SvgTest::Read(R"svg(<svg>
        <use xlink:href="#later" x="5"/>
        <use xlink:href="nohash"/>
        <rect id="later" width="2" height="2"/>
        <rect id="later" x="50" width="2" height="2"/>
    </svg>)svg");
    ASSERT_EQ(root->children.size(), 3u);
    const SvgGroup* use = Child<SvgGroup>(*root, 0);
    ASSERT_TRUE(use->style.hasTransform);
    EXPECT_EQ(use->style.transform.m[4], 5.0f);
    const SvgRect* target = Child<SvgRect>(*use, 0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->x0, 0.0f); // the first element with the id
    SvgBox box;
    use->GetTransformedBounds(box);
    ExpectBox(box, 5, 0, 7, 2);
}

TEST(SvgDocument, DefsAreReachableOnlyThroughUse)
{
    auto root = SvgTest::Read(R"svg(<svg>
        <defs><circle id="c" cx="5" cy="5" r="5" fill="url(#g)"/></defs>
        <linearGradient id="g"><stop offset="0"/><stop offset="1"/></linearGradient>
        <use xlink:href="#c"/>
    </svg>)svg");
    ASSERT_EQ(root->children.size(), 1u);
    const SvgEllipse* circle = Child<SvgEllipse>(*Child<SvgGroup>(*root, 0), 0);
    ASSERT_NE(circle, nullptr);
    // Bound through the `use`, with the gradient's defaults resolved.
    ASSERT_NE(circle->style.fill.gradient, nullptr);
    EXPECT_EQ(circle->style.fill.gradient->units, 1u);
    EXPECT_EQ(circle->style.fill.gradient->spread, 1u);
}

TEST(SvgDocument, GradientsAndStops)
{
    auto root = SvgTest::Read(R"svg(<svg>
        <linearGradient id="a" x2="50%" gradientUnits="USERSPACEONUSE" spreadMethod="Reflect">
            <stop stop-opacity="0.5" stop-color="red"/>
            <stop stop-color="red" stop-opacity="0.5" offset="50%"/>
            <stop style="stop-color: #0000ff; offset: 1"/>
        </linearGradient>
        <radialGradient id="b" cx="0.3" xlink:href="#a"/>
        <radialGradient cx="0.9"/>
        <rect width="1" height="1" fill="url(#b)" stroke="url(#missing)"/>
    </svg>)svg");
    ASSERT_EQ(root->gradients.size(), 2u); // the gradient without an id is not kept
    const SvgGradient& a = *root->gradients.at(AsciiString("a"));
    EXPECT_FLOAT_EQ(a.geometry[2], 0.5f);
    EXPECT_EQ(a.units, 2u);
    EXPECT_EQ(a.spread, 2u);
    ASSERT_EQ(a.stops.size(), 3u);
    EXPECT_EQ(a.stops[0].colour[3], 255); // the later colour sets alpha 255
    EXPECT_EQ(a.stops[0].offset, -1e38f);
    EXPECT_EQ(a.stops[1].colour[3], 127);
    EXPECT_FLOAT_EQ(a.stops[1].offset, 0.5f);
    EXPECT_EQ(a.stops[2].colour[0], 255);
    EXPECT_FLOAT_EQ(a.stops[2].offset, 1.0f);

    const SvgGradient& b = *root->gradients.at(AsciiString("b"));
    EXPECT_FLOAT_EQ(b.geometry[3], 0.3f); // fx from cx
    EXPECT_FLOAT_EQ(b.geometry[4], 0.5f);
    // Inherited through the href by the paint binding: stops, units, spread.
    EXPECT_EQ(b.stops.size(), 3u);
    EXPECT_EQ(b.units, 2u);
    EXPECT_EQ(b.spread, 2u);
    const SvgRect* rect = Child<SvgRect>(*root, 0);
    EXPECT_EQ(rect->style.fill.gradient, &b);
    EXPECT_EQ(rect->style.stroke.gradient, nullptr);
}

TEST(SvgDocument, GradientReferenceCyclesEnd)
{
    auto root = SvgTest::Read(R"svg(<svg>
        <linearGradient id="a" xlink:href="#b"/>
        <linearGradient id="b" xlink:href="#a" spreadMethod="repeat"><stop/><stop/></linearGradient>
        <linearGradient id="own" xlink:href="#b"><stop/></linearGradient>
        <rect width="1" height="1" fill="url(#a)"/>
    </svg>)svg");
    SvgGradient& a = *root->gradients.at(AsciiString("a"));
    EXPECT_EQ(a.stops.size(), 2u); // inherited once from b
    EXPECT_EQ(root->gradients.at(AsciiString("b"))->spread, 3u);
    EXPECT_TRUE(a.href.IsEmpty());
    SvgGradient& own = *root->gradients.at(AsciiString("own"));
    ResolveSvgGradientHref(own, *root);
    EXPECT_EQ(own.stops.size(), 1u); // its own stops stay
    EXPECT_EQ(own.spread, 3u);
}

TEST(SvgDocument, ReaderRejectsOtherRoots)
{
    TiXmlDocument xml;
    xml.Parse("<SVG/>");
    EXPECT_EQ(ReadSvgDocument(*xml.RootElement()), nullptr);
}
