#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Visual/VisualTreeFixture.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using KestUI::Component;
using KestUI::ComponentQuad;
using KestUI::ComponentVisual;
using KestUI::UIManager;
using KestUI::UIPolygon;
using KestUI::UIRect;
using Pelvane::Colour;
using Pelvane::Vector2;
using Pelvane::Vector3;

using PelvaneTest::VisualTree;

TEST_F(VisualTree, PlacesItselfByPositionAndOrigin)
{
    auto* visual = Add<ComponentVisual>(root.get(), {10, 20, 0}, 100, 100);
    UpdateAll();
    const Vector3 corner = visual->GetAbsolutePosition();
    EXPECT_EQ(corner.x, 10.0f);
    EXPECT_EQ(corner.y, 20.0f);
    UIRect rect;
    visual->GetLocalRect(rect);
    ExpectRect(rect, {0, 0, 100, 100});
    visual->GetAbsoluteBounds(rect);
    ExpectRect(rect, {10, 20, 110, 120});

    // Centred origin: the position places the centre, and a rotation turns
    // the component about it.
    auto* centred = Add<ComponentVisual>(root.get(), {50, 50, 0}, 100, 100);
    centred->GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("originFromCenter", false)->SetValue(true);
    UpdateAll();
    centred->GetAbsoluteBounds(rect);
    ExpectRect(rect, {0, 0, 100, 100});
    centred->GetPropertyList(KestUI::UIPT_rotation)
        .GetOrAdd<KestUI::UIRotation>("rotation", {0, 0, 0})
        ->SetValue({0, 0, 45});
    UpdateAll();
    centred->GetAbsoluteBounds(rect);
    const float half = 50.0f * 1.41421356f;
    ExpectRect(rect, {50 - half, 50 - half, 50 + half, 50 + half});
}

TEST_F(VisualTree, ChildrenFollowTheirParentWhenItMovesOrScales)
{
    auto* parent = Add<ComponentVisual>(root.get(), {100, 50, 0}, 400, 300);
    auto* child = Add<ComponentVisual>(parent, {10, 10, 0}, 20, 20);
    UpdateAll();
    EXPECT_EQ(child->GetAbsolutePosition().x, 110.0f);

    parent->SetPosition({200, 50, 0});
    parent->GetPropertyList(KestUI::UIPT_vector3).GetOrAdd<Vector3>("scale", {1, 1, 1})->SetValue({2, 2, 1});
    UpdateAll();
    const Vector3 corner = child->GetAbsolutePosition();
    EXPECT_NEAR(corner.x, 220.0f, 1e-4f);
    EXPECT_NEAR(corner.y, 70.0f, 1e-4f);
    EXPECT_NEAR(child->GetScaleVector().x, 2.0f, 1e-5f);
    UIRect bounds;
    child->GetAbsoluteBounds(bounds);
    ExpectRect(bounds, {220, 70, 260, 110});

    // The inverse maps the screen back into the child's own space.
    const Vector3 local =
        KestUI::UITransform::TransformPoint(child->GetInverseAbsoluteTransform(), Vector3{240, 90, 0});
    EXPECT_NEAR(local.x, 10.0f, 1e-4f);
    EXPECT_NEAR(local.y, 10.0f, 1e-4f);
    EXPECT_TRUE(child->IsAbsoluteTransformInvertible());
}

TEST_F(VisualTree, ColourIsMultipliedDownTheTree)
{
    const struct
    {
        Colour parent;
        Colour expected;
    } cases[] = {
        {{255, 255, 255, 128}, {128, 128, 128, 128}},
        {{128, 128, 128, 128}, {64, 64, 64, 128}},
    };
    for (const auto& c : cases)
    {
        auto* parent = Add<ComponentVisual>(root.get(), {0, 0, 0}, 10, 10);
        auto* child = Add<ComponentVisual>(parent, {0, 0, 0}, 10, 10);
        parent->SetColour(c.parent);
        child->SetColour(Colour{128, 128, 128, 255});
        UpdateAll();
        EXPECT_EQ(child->GetInheritedColour(), c.expected);
    }
}

TEST_F(VisualTree, OnScreenNeedsAWholeUnitInsideTheViewport)
{
    const struct
    {
        Vector3 position;
        float width;
        bool onScreen;
    } cases[] = {
        {{10, 10, 0}, 0.5f, false},   // too thin
        {{1024, 10, 0}, 50, false},   // starts at the right edge
        {{-49, 10, 0}, 50, true},     // one unit in from the left
        {{-50, 10, 0}, 50, false},    // ends at the left edge
        {{1000, 10, 0}, 50, true},
    };
    for (const auto& c : cases)
    {
        auto* visual = Add<ComponentVisual>(root.get(), c.position, c.width, 50);
        UpdateAll();
        EXPECT_EQ(visual->IsOnScreen(), c.onScreen) << c.position.x << " width " << c.width;
    }
}

TEST_F(VisualTree, ChildrenAreClippedToTheirParent)
{
    auto* panel = Add<ComponentVisual>(root.get(), {100, 100, 0}, 200, 100);
    auto* quad = Add<ComponentQuad>(panel, {150, 50, 0}, 100, 100); // sticks out right and below
    quad->SetColour(Colour::Red);
    UpdateAll();

    // The quad's own rectangle cut by the panel's, in absolute space, drawn
    // with its vertices in reverse order and its colour.
    const std::vector<Vector2> points = Points(quad->GetQuadVertices());
    ASSERT_EQ(points.size(), 4u);
    UIPolygon drawn(4);
    for (size_t i = 0; i < 4; ++i)
    {
        drawn.GetMutableVertices()[i].position[0] = points[3 - i].x;
        drawn.GetMutableVertices()[i].position[1] = points[3 - i].y;
    }
    ExpectRect(drawn.GetBoundingRect(), {250, 150, 300, 200});
    EXPECT_TRUE(drawn.ContainsPoint({275, 175})); // reversed back, it winds the right way
    for (const Pelvane::MeshVertex& v : quad->GetQuadVertices())
    {
        EXPECT_NEAR(v.uv[0], (v.position[0] - 250.0f) / 100.0f, 1e-5f); // cut along with the edges
        EXPECT_EQ(v.colour[0], 255.0f);
        EXPECT_EQ(v.colour[1], 0.0f);
        EXPECT_EQ(v.colour[3], 255.0f);
    }

    // Without "clipsChildren" the panel hands its parent's region down.
    panel->GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("clipsChildren", true)->SetValue(false);
    UpdateAll();
    EXPECT_EQ(&panel->GetClipPolygon(), &root->GetClipPolygon());
    EXPECT_TRUE(panel->GetOwnClipPolygon().IsEmpty());
    EXPECT_EQ(quad->GetQuadVertices().size(), 4u);
    ExpectRect(BoundsOf(quad->GetQuadVertices()), {250, 150, 350, 250}); // the whole quad now
}

TEST_F(VisualTree, QuadFollowsItsColourAndDrawsNothingOffScreen)
{
    auto* parent = Add<ComponentVisual>(root.get(), {0, 0, 0}, 1024, 768);
    auto* quad = Add<ComponentQuad>(parent, {1000, 700, 0}, 100, 100); // the viewport cuts it
    UpdateAll();
    ASSERT_FALSE(quad->GetQuadVertices().empty());
    for (const Vector2& p : Points(quad->GetQuadVertices()))
    {
        EXPECT_LE(p.x, 1024.0f);
        EXPECT_LE(p.y, 768.0f);
    }

    parent->SetColour(Colour{255, 255, 255, 128});
    UpdateAll();
    EXPECT_EQ(quad->GetQuadVertices()[0].colour[3], 128.0f);

    quad->SetPosition({2000, 100, 0});
    UpdateAll();
    EXPECT_FALSE(quad->IsOnScreen());
    EXPECT_TRUE(quad->GetQuadVertices().empty());

    quad->SetPosition({10, 10, 0});
    UpdateAll();
    EXPECT_EQ(quad->GetQuadVertices().size(), 4u);
}

TEST_F(VisualTree, WithoutAClippingAncestorTheViewportClips)
{
    // A quad straight under the root: nothing above it hands down a region,
    // so the viewport does.
    auto* quad = Add<ComponentQuad>(root.get(), {-50, 700, 0}, 100, 100);
    UpdateAll();
    ExpectRect(BoundsOf(quad->GetQuadVertices()), {0, 700, 50, 768});
}

TEST(ComponentCreatorsTest, FactoryMakesTheVisualClasses)
{
    UIManager& manager = UIManager::GetInstance();
    KestUI::RegisterComponentCreators(manager);
    KestUI::RegisterComponentCreators(manager); // a second call changes nothing

    std::unique_ptr<Component> quad(manager.CreateByType("ComponentQuad"));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetComponentType()->GetId(), 16u);
    EXPECT_TRUE(KestUI::IsOfType(quad->GetComponentType(), KestUI::ComponentTypeIdVisual));
    EXPECT_NE(quad->FindProperty("colour"), nullptr);

    std::unique_ptr<Component> visual(manager.CreateByType("ComponentVisual"));
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetComponentType()->GetId(), 2u);
    for (const char* name : {"position", "width", "height", "colour", "holdsInput", "blocksinputfromgame",
                             "clipsChildren"})
        EXPECT_NE(visual->FindProperty(name), nullptr) << name;
}

TEST(ComponentDefinitionFileTest, VisualDefinitionMatchesItsConstructor)
{
    // The screens keep their components' shapes unless a component asks to be
    // stretched; a visual made in code stretches with its parent.
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentVisual", {"allowStretchX", "allowStretchY"});
}

TEST_F(VisualTree, AChildThatMayNotStretchKeepsItsOwnProportions)
{
    // Neither screen flag applies here: the smaller parent axis is the base.
    const struct
    {
        Vector3 parentScale;
        bool allowX, allowY;
        Vector3 childScale;
        Vector3 expected;
    } cases[] = {
        {{2, 1, 1}, false, true, {1, 1, 1}, {1, 1, 1}},
        {{2, 1, 1}, false, false, {1, 1, 1}, {1, 1, 1}},
        {{2, 1, 1}, false, true, {3, 0.5f, 1}, {3, 0.5f, 1}},
        {{1, 2, 1}, true, false, {1, 1, 1}, {1, 1, 1}},
        {{2, 1, 1}, true, false, {1, 1, 1}, {2, 1, 1}}, // x may stretch: it does
        {{2, 1, 1}, true, true, {1, 1, 1}, {2, 1, 1}},
    };
    for (const auto& c : cases)
    {
        auto* parent = Add<ComponentVisual>(root.get(), {100, 100, 0}, 200, 200);
        parent->SetScale(c.parentScale);
        auto* child = Add<ComponentVisual>(parent, {10, 0, 0}, 20, 20);
        child->SetScale(c.childScale);
        child->FindProperty("allowStretchX")->FromString(c.allowX ? "True" : "False");
        child->FindProperty("allowStretchY")->FromString(c.allowY ? "True" : "False");
        UpdateAll();
        const Vector3 scale = KestUI::UITransform::GetScale(child->GetAbsoluteTransform());
        EXPECT_NEAR(scale.x, c.expected.x, 1e-4f) << c.parentScale.x << "," << c.parentScale.y << " " << c.allowX;
        EXPECT_NEAR(scale.y, c.expected.y, 1e-4f) << c.parentScale.x << "," << c.parentScale.y << " " << c.allowY;
        // The correction touches the scale only: the child still sits where
        // the parent's scale puts its position.
        EXPECT_NEAR(child->GetAbsoluteTransform().matrix.m[12], 100.0f + 10.0f * c.parentScale.x, 1e-4f);
    }
}

TEST_F(VisualTree, AScreenThatKeepsTheViewportHeightSetsTheStretchBase)
{
    // The screen scales by (sx, sy), a parent below it by (1, 2): the parent
    // stands at (sx, 2 sy). With x not allowed to stretch the child takes
    // the base on x: without screen flags the smaller axis, sx; with the
    // viewport height kept, the y axis, 2 sy. Its y stretches as it may.
    for (const bool keepHeight : {false, true})
    {
        auto* screen = new KestUI::ComponentScreen();
        root->AddChild(screen);
        screen->FindProperty("maintainViewportHeight")->FromString(keepHeight ? "True" : "False");
        float sx = 0.0f, sy = 0.0f;
        screen->GetViewportScale(sx, sy);
        ASSERT_LT(sx, 2.0f * sy);
        auto* parent = Add<ComponentVisual>(screen, {0, 0, 0}, 100, 100);
        parent->SetScale({1, 2, 1});
        auto* child = Add<ComponentVisual>(parent, {0, 0, 0}, 10, 10);
        child->FindProperty("allowStretchX")->FromString("False");
        const Vector3 scale = KestUI::UITransform::GetScale(child->GetAbsoluteTransform()); // fresh: not loaded
        EXPECT_NEAR(scale.x, keepHeight ? 2.0f * sy : sx, 1e-4f) << keepHeight;
        EXPECT_NEAR(scale.y, 2.0f * sy, 1e-4f) << keepHeight;
    }

    // A parent squashed flat in y under a screen keeping the height: no
    // ratio exists, and the child's transform stays finite rather than NaN.
    auto* screen = new KestUI::ComponentScreen();
    root->AddChild(screen);
    screen->FindProperty("maintainViewportHeight")->FromString("True");
    auto* flat = Add<ComponentVisual>(screen, {0, 0, 0}, 100, 100);
    flat->SetScale({1, 0, 1});
    auto* child = Add<ComponentVisual>(flat, {5, 5, 0}, 10, 10);
    child->FindProperty("allowStretchY")->FromString("False");
    const KestUI::UITransform& absolute = child->GetAbsoluteTransform();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(absolute.matrix.m[i])) << i;
}

namespace
{

// Moves itself once when told that its placement moved.
struct Nudger : ComponentVisual
{
    bool nudge = false;
    int placementNotices = 0;

    void OnPropertyChanged(KestUI::ComponentProperty* property) override
    {
        ComponentVisual::OnPropertyChanged(property);
        if (property != FindProperty("position"))
            return;
        ++placementNotices;
        if (nudge)
        {
            nudge = false;
            SetPosition({GetPosition().x + 5, GetPosition().y, 0});
        }
    }
};

} // namespace

TEST_F(VisualTree, AMovingParentTellsItsChildrenWithoutReLayingThemOut)
{
    auto* parent = Add<ComponentVisual>(root.get(), {100, 0, 0}, 400, 300);
    auto* child = Add<Nudger>(parent, {10, 0, 0}, 20, 20);
    UpdateAll();
    ASSERT_TRUE(parent->IsLayoutDone());

    const int before = child->placementNotices;
    parent->SetPosition({200, 0, 0});
    UpdateAll();
    EXPECT_GT(child->placementNotices, before); // told of its new place
    EXPECT_TRUE(parent->IsLayoutDone());         // the child's own values did not change
    EXPECT_EQ(child->GetAbsolutePosition().x, 210.0f);

    // A listener that moves the component while being told still moves it.
    child->nudge = true;
    parent->SetPosition({300, 0, 0});
    UpdateAll();
    UpdateAll();
    EXPECT_EQ(child->GetPosition().x, 15.0f);
    EXPECT_EQ(child->GetAbsolutePosition().x, 315.0f);
}

TEST_F(VisualTree, AStillTreeDoesNoMatrixWorkAfterItsFirstFrame)
{
    // 1 + 9 groups x 110 children + ... : 1,000 visuals in all.
    auto* top = Add<ComponentVisual>(root.get(), {5, 5, 0}, 1000, 700);
    int count = 1;
    std::vector<ComponentVisual*> groups;
    for (int g = 0; g < 9; ++g, ++count)
        groups.push_back(Add<ComponentVisual>(top, {float(g) * 100, 0, 0}, 100, 700));
    for (int i = 0; count < 1000; ++i, ++count)
        Add<ComponentVisual>(groups[i % 9], {0, float(i / 9) * 6, 0}, 90, 5);
    UpdateAll();

    KestUI::UITransform::ResetCallCounts();
    for (int frame = 0; frame < 3; ++frame)
        UpdateAll();
    const auto& calls = KestUI::UITransform::GetCallCounts();
    EXPECT_EQ(calls.build, 0u);
    EXPECT_EQ(calls.multiply, 0u);
    EXPECT_EQ(calls.invert, 0u);

    // Moving the top rebuilds its own local transform once and every
    // absolute transform below it once.
    top->SetPosition({6, 5, 0});
    UpdateAll();
    EXPECT_EQ(calls.build, 1u);
    EXPECT_EQ(calls.multiply, 1000u);
    EXPECT_EQ(calls.invert, 0u);
    UpdateAll();
    EXPECT_EQ(calls.multiply, 1000u);
}

TEST_F(VisualTree, ThePlainVisualTellsItsChildrensBoundsAndDumpsItsPosition)
{
    UIManager& manager = UIManager::GetInstance();
    KestUI::RegisterComponentCreators(manager);
    std::unique_ptr<Component> made(manager.CreateByType("ComponentVisual"));
    auto* plain = dynamic_cast<KestUI::PlainVisual*>(made.get());
    ASSERT_NE(plain, nullptr);
    UIRect bounds{1, 1, 1, 1};
    plain->GetChildrenBounds(bounds);
    EXPECT_EQ(bounds, (UIRect{0, 0, 0, 0}));

    auto add = [&](float x, float width, float height, bool centred) {
        auto* child = Add<ComponentVisual>(plain, {x, 0, 0}, width, height);
        child->FindProperty("originFromCenter")->FromString(centred ? "True" : "False");
    };
    add(500, 0, 40, false); // no width: skipped, even though it comes first
    add(0, 20, 10, true);   // (-10, -5, 10, 5): positions do not count
    add(300, 30, 8, false); // (0, 0, 30, 8)
    plain->GetChildrenBounds(bounds);
    EXPECT_EQ(bounds, (UIRect{-10, -5, 30, 8}));

    plain->SetName("panel");
    plain->SetPosition({12, 34, 0});
    Pelvane::AsciiString dump;
    plain->DebugDump(dump);
    EXPECT_NE(std::string(dump.CStr()).find("  id: \"panel\",\n  AbsolutePosition: 12,34,0,\n  Properties:"),
              std::string::npos)
        << dump.CStr();
}
