// The clipper: its clip polygon from the bounds' rectangle or ellipse hull
// (placed, turned, hidden, replaced), the vertex count kept in range, the
// editor's set-up, and the drawn child cut to the ellipse.
#include "UI/Components/Buttons/ButtonTestSupport.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/UIFramebufferTest.h"

#include "UI/Components/Visual/ComponentClipper.h"
#include "UI/Components/Visual/ComponentClippingBounds.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/PropertyValueMap.h"
#include "UI/Definitions/SkuPropertyValue.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

// Builds a clipper under the screen and bounds under the clipper, then checks the resulting
// polygons as numbers, without drawing. Sizes are square, so an ellipse hull is a circle and can
// be checked by one radius.
class ComponentClipperTest : public ButtonFixture
{
protected:
    ComponentClipper* Clipper(float x, float y, float size)
    {
        auto* clipper =
            static_cast<ComponentClipper*>(manager->CreateComponent(screen, ComponentTypes::ComponentClipper, "clipper"));
        EXPECT_NE(clipper, nullptr);
        clipper->SetPosition(Vector3{x, y, 0});
        clipper->SetSize(size, size);
        return clipper;
    }

    // The position is relative to the clipper: bounds at (0, 0) in a clipper at (200, 100) start
    // at (200, 100) on screen.
    ComponentClippingBounds* Bounds(Component* clipper, float x, float y, float size, const char* shape)
    {
        auto* bounds = static_cast<ComponentClippingBounds*>(
            manager->CreateComponent(clipper, ComponentTypes::ComponentClippingBounds, "clippingBounds"));
        EXPECT_NE(bounds, nullptr);
        bounds->SetPosition(Vector3{x, y, 0});
        bounds->SetSize(size, size);
        Set(bounds, "clippingHullShape", shape);
        return bounds;
    }

    // Returns void so that ASSERT_NE can be used; a missing property ends this helper, but the
    // calling test goes on.
    static void Set(Component* component, const char* name, const char* value)
    {
        ComponentProperty* property = component->FindProperty(AsciiString(name));
        ASSERT_NE(property, nullptr) << name;
        property->FromString(value);
    }

    static std::vector<Vector2> Vertices(const UIPolygon& polygon)
    {
        std::vector<Vector2> points;
        for (size_t i = 0; i < polygon.GetVertexCount(); ++i)
            points.push_back({polygon.GetVertices()[i].position[0], polygon.GetVertices()[i].position[1]});
        return points;
    }

    // Every vertex at the distance from the centre, within tolerance.
    static void ExpectOnCircle(const UIPolygon& polygon, Vector2 centre, float radius)
    {
        // An empty polygon would pass, so callers check the vertex count first.
        for (const Vector2& p : Vertices(polygon))
            EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), radius, 1e-3f) << p.x << ", " << p.y;
    }
};

} // namespace

TEST_F(ComponentClipperTest, TheFactoryMakesClippersAndBoundsAsTheirDefinitionsDeclare)
{
    for (const ComponentType* type : {&ComponentTypes::ComponentClipper, &ComponentTypes::ComponentClippingBounds})
    {
        Component* made = manager->CreateByType(type->GetName().CStr());
        ASSERT_NE(made, nullptr) << type->GetName().CStr();
        EXPECT_EQ(made->GetComponentType(), type);
        delete made;
        PelvaneTest::ExpectDefinitionMatchesConstructor(type->GetName().CStr());
    }
}

// The polygon is read after Settle, which must follow each change to the bounds. The counts tell
// the hulls apart: 4 is a rectangle or the clipper's own square, 32 the ellipse's default and 8
// the count set here.
TEST_F(ComponentClipperTest, TheClipFollowsTheBoundsShapeCountPlacementAndVisibility)
{
    ComponentClipper* clipper = Clipper(200, 100, 100);
    // Without bounds: the own square.
    Settle();
    EXPECT_EQ(clipper->GetOwnClipPolygon().GetVertexCount(), 4u);

    ComponentClippingBounds* bounds = Bounds(clipper, 0, 0, 100, "ellipse");
    EXPECT_EQ(clipper->GetClippingBounds(), bounds);
    Settle();
    EXPECT_EQ(clipper->GetOwnClipPolygon().GetVertexCount(), 32u);
    // The clipper's corner (200, 100) plus half of its size gives the centre (250, 150).
    ExpectOnCircle(clipper->GetOwnClipPolygon(), {250, 150}, 50);

    Set(bounds, "clippingHullVertexCount", "8");
    Settle();
    EXPECT_EQ(clipper->GetOwnClipPolygon().GetVertexCount(), 8u);

    // A smaller square turned by 45 degrees about its centre: a diamond.
    Set(bounds, "clippingHullShape", "Rectangle");
    // The position now names the centre, so (50, 50) inside the clipper is again (250, 150) on
    // screen, and the turn leaves it there.
    Set(bounds, "originFromCenter", "true");
    bounds->SetPosition(Vector3{50, 50, 0});
    bounds->SetSize(60, 60);
    bounds->SetRotation(45);
    Settle();
    ASSERT_EQ(clipper->GetOwnClipPolygon().GetVertexCount(), 4u);
    // Half a side is 30, so the corners lie 30 times the root of 2, about 42.4, from the centre.
    ExpectOnCircle(clipper->GetOwnClipPolygon(), {250, 150}, 30 * std::numbers::sqrt2_v<float>);

    // An unknown shape is a rectangle; hidden or disabled bounds give the
    // clipper's own square back, as does losing them.
    bounds->SetRotation(0);
    bounds->SetSize(100, 100);
    Set(bounds, "clippingHullShape", "hexagon");
    Settle();
    EXPECT_EQ(bounds->GetHullShape(), ComponentClippingBounds::HullShape::Rectangle);
    // Shape names are matched without regard to case. The count of 8 set earlier outlives the
    // changes of shape, as the check after showing the bounds again proves.
    Set(bounds, "clippingHullShape", "ELLIPSE");
    bounds->SetVisible(false);
    Settle();
    EXPECT_EQ(clipper->GetOwnClipPolygon().GetVertexCount(), 4u);
    bounds->SetVisible(true);
    Settle();
    EXPECT_EQ(clipper->GetOwnClipPolygon().GetVertexCount(), 8u);
    bounds->SetEnabled(false);
    Settle();
    EXPECT_EQ(clipper->GetOwnClipPolygon().GetVertexCount(), 4u);
    bounds->SetEnabled(true);
    delete bounds;
    // Checked before Settle: the clipper must let go of the bounds as they are deleted, or the
    // next update would use a dangling pointer.
    EXPECT_EQ(clipper->GetClippingBounds(), nullptr);
    Settle();
    EXPECT_EQ(clipper->GetOwnClipPolygon().GetVertexCount(), 4u);
}

TEST_F(ComponentClipperTest, TheVertexCountIsKeptWithinThreeAndSixtyFour)
{
    ComponentClipper* clipper = Clipper(0, 0, 100);
    ComponentClippingBounds* bounds = Bounds(clipper, 0, 0, 100, "Ellipse");
    // The first element spells out std::pair to fix the type of the list; the plain braces after
    // it could not be deduced by themselves.
    for (const auto& [written, read] : {std::pair{"2", 3}, {"-7", 3}, {"3", 3}, {"64", 64}, {"65", 64}, {"100", 64}})
    {
        Set(bounds, "clippingHullVertexCount", written);
        EXPECT_EQ(bounds->GetVertexCount(), read) << written;
        // The hull itself is asked here, without a Settle in between, so it must already have the
        // new count.
        EXPECT_EQ(bounds->GetHull().GetVertexCount(), static_cast<size_t>(read)) << written;
    }
}

TEST_F(ComponentClipperTest, OnlyTheFirstBoundsChildIsUsedAndAfterItGoesOnlyANewOne)
{
    ComponentClipper* clipper = Clipper(0, 0, 100);
    ComponentClippingBounds* first = Bounds(clipper, 0, 0, 100, "ellipse");
    ComponentClippingBounds* second = Bounds(clipper, 0, 0, 50, "rectangle");
    EXPECT_EQ(clipper->GetClippingBounds(), first);
    delete first;
    // The second bounds are still a child of the clipper, but they do not move up when the first
    // ones go.
    EXPECT_EQ(clipper->GetClippingBounds(), nullptr);
    ComponentClippingBounds* third = Bounds(clipper, 0, 0, 50, "rectangle");
    EXPECT_EQ(clipper->GetClippingBounds(), third);
    EXPECT_NE(clipper->GetClippingBounds(), second);
}

TEST_F(ComponentClipperTest, TheEditorSetUpFindsOrMakesTheBoundsAndTurnsClippingOn)
{
    ComponentClipper* clipper = Clipper(0, 0, 100);
    // Turned off first, so that the later check shows Hook43 turning it on.
    Set(clipper, "clipsChildren", "false");
    // Gives Hook43 a description to store the value in, which is looked up below.
    clipper->SetDescription(new ComponentDescription);
    clipper->Hook43();
    ComponentClippingBounds* made = clipper->GetClippingBounds();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName().CStr(), "clippingBounds");
    EXPECT_TRUE(clipper->GetClipsChildren());
    // The description keeps it for the current device.
    const SkuPropertyValue* stored = clipper->GetDescription()->GetPropertyValues().Find("clipsChildren");
    ASSERT_NE(stored, nullptr);
    AsciiString text;
    stored->FormatForSku(text, manager->GetCurrentSku());
    EXPECT_STREQ(text.CStr(), "True");

    // A second call takes the same child.
    clipper->Hook43();
    EXPECT_EQ(clipper->GetClippingBounds(), made);
    // One child after two calls means the second call made no further bounds.
    EXPECT_EQ(clipper->GetChildren().size(), 1u);
}

namespace
{

// Draws through the real render path, unlike the fixture above. The base SetUp can fail by
// assertion and return here, so the UI is started only if it did not.
class ClipperDrawTest : public UITestSupport::UIFramebufferTest
{
protected:
    void SetUp() override
    {
        UIFramebufferTest::SetUp();
        if (HasFatalFailure())
            return;
        StartBatchedUI();
    }
};

// Signed distance from a point to a convex polygon's boundary, positive
// inside.
float InsideDistance(const std::vector<Vector2>& polygon, Vector2 p)
{
    // Starts far above any distance on screen, so the first edge replaces it; the smallest value
    // over the edges is the result.
    float nearest = 1e9f;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Vector2 a = polygon[i];
        const Vector2 b = polygon[(i + 1) % polygon.size()];
        // Dividing the cross product by the edge length turns it into pixels. For an edge from (0,
        // 0) to (10, 0) and the point (5, 3) it is 30 / 10 = 3, below the edge and so inside. Two
        // equal neighbouring vertices would divide by zero.
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        // Vertices run clockwise on screen (y down): inside is to the right.
        const float side = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
        nearest = std::min(nearest, side);
    }
    return nearest;
}

} // namespace

TEST_F(ClipperDrawTest, AFullSizeChildShowsOnlyInsideTheThirtyTwoSidedEllipse)
{
    UIManager& manager = UIManager::GetInstance();
    Component* holder = Holder(1);
    auto* backdrop = static_cast<ComponentQuad*>(manager.CreateByType("ComponentQuad"));
    // Larger than the clipper on its right and bottom, so red shows wherever the green child is
    // cut away.
    backdrop->SetSize(400, 400);
    backdrop->SetColour(Pelvane::Colour::Red);
    holder->AddChild(backdrop);
    auto* clipper = static_cast<ComponentClipper*>(manager.CreateByType("ComponentClipper"));
    clipper->SetPosition(Vector3{100, 100, 0});
    clipper->SetSize(128, 128);
    holder->AddChild(clipper);
    auto* bounds = static_cast<ComponentClippingBounds*>(manager.CreateByType("ComponentClippingBounds"));
    bounds->SetSize(128, 128);
    bounds->FindProperty(AsciiString("clippingHullShape"))->FromString("ellipse");
    clipper->AddChild(bounds);
    auto* child = static_cast<ComponentQuad*>(manager.CreateByType("ComponentQuad"));
    child->SetSize(128, 128);
    child->SetColour(Pelvane::Colour::Green);
    clipper->AddChild(child);
    holder->FinishLoading();

    Clear();
    manager.Update(1.0f / 60.0f);
    manager.Update(1.0f / 60.0f);
    manager.DrawLayer(1, 0, true, false);
    ReadBack();

    // The expected outline is worked out apart from the clipper: centre 100 + 64 = 164, radius 64,
    // starting at (228, 164). With y down, a growing angle runs clockwise, as InsideDistance
    // requires.
    std::vector<Vector2> ellipse;
    for (int i = 0; i < 32; ++i)
    {
        const double angle = i * 2.0 * std::numbers::pi / 32.0;
        ellipse.push_back({static_cast<float>(164 + 64 * std::cos(angle)), static_cast<float>(164 + 64 * std::sin(angle))});
    }
    int inside = 0, outside = 0;
    // Covers the clipper's square from 100 to 228 with a margin of 4 pixels on each side.
    for (int y = 96; y < 232; ++y)
        for (int x = 96; x < 232; ++x)
        {
            // Half a pixel is added to measure from the pixel's centre. Pixels within 1 of the
            // outline are left out, since rounding may colour them either way.
            const float d = InsideDistance(ellipse, {x + 0.5f, y + 0.5f});
            if (d > 1.0f)
            {
                ++inside;
                EXPECT_EQ(At(x, y), UITestSupport::kGreen) << x << ", " << y;
            }
            else if (d < -1.0f)
            {
                ++outside;
                EXPECT_EQ(At(x, y), UITestSupport::kRed) << x << ", " << y;
            }
        }
    // The corners of the clipper's square are among the background.
    EXPECT_EQ(At(101, 101), UITestSupport::kRed);
    // Still within the square, which ends at 228, so a child cut to the square alone would be
    // green here.
    EXPECT_EQ(At(226, 226), UITestSupport::kRed);
    // Keeps the loop from passing with hardly a pixel checked. The 32-sided outline covers about
    // 12785 of the 18496 pixels scanned, and the skipped band takes roughly 400 from each side.
    EXPECT_GT(inside, 12000);
    EXPECT_GT(outside, 3000);
}
