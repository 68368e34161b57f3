/*
 * Docks children inside a 200 x 100 panel and checks where the layout puts them, along with the
 * conversion between dock modes and names. Tests set the dock property as text, run UpdateAll to
 * have the layout done, and compare the bounds in the parent's space. Corners are placed first,
 * then edges in child order, and fill gets what remains, so a child's index matters among edges
 * but does not decide when fill is placed.
 */
#include "UI/ComponentBase/DockLayout.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Components/Visual/VisualTreeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KestUI::Component;
using KestUI::ComponentVisual;
using KestUI::DockMode;
using KestUI::UIRect;
using Pelvane::Vector3;

namespace
{

// A 200 x 100 panel whose docked children are checked in its own space.
class DockLayoutTest : public PelvaneTest::VisualTree
{
protected:
    void SetUp() override
    {
        VisualTree::SetUp();
        // The panel stands away from the origin, so a layout that mixed up parent and absolute
        // space would show as an offset of 40 and 30.
        panel = Add<ComponentVisual>(root.get(), {40, 30, 0}, 200, 100);
    }

    // The size given matters only where the mode leaves it free: a Top child of 10 x 50 keeps its
    // height and is stretched to 200 x 50. Names have to match exactly; a misspelt one leaves the
    // child undocked.
    ComponentVisual* Docked(const char* dock, float width, float height, Component* parent = nullptr)
    {
        auto* child = Add<ComponentVisual>(parent != nullptr ? parent : panel, {0, 0, 0}, width, height);
        child->FindProperty("dock")->FromString(dock);
        return child;
    }

    // Reads the bounds in the parent's space, after the child's own transform. They are up to date
    // only once UpdateAll has run.
    static UIRect Placed(ComponentVisual* child)
    {
        UIRect rect;
        child->GetTransformedBounds(rect);
        return rect;
    }

    // Goes through the properties' text form, so 10 arrives as "10.000000".
    void SetMargins(float left, float top, float right, float bottom)
    {
        panel->FindProperty("layoutMarginsLeft")->FromString(std::to_string(left).c_str());
        panel->FindProperty("layoutMarginsTop")->FromString(std::to_string(top).c_str());
        panel->FindProperty("layoutMarginsRight")->FromString(std::to_string(right).c_str());
        panel->FindProperty("layoutMarginsBottom")->FromString(std::to_string(bottom).c_str());
    }

    ComponentVisual* panel = nullptr;
};

} // namespace

TEST(DockModeTest, NamesMatchExactlyAndOutOfRangeModesAreInvalid)
{
    // Each value from -1 to 9 has to survive the trip to its name and back.
    for (int32_t mode = -1; mode <= 9; ++mode)
    {
        const char* name = KestUI::GetDockModeName(static_cast<DockMode>(mode));
        EXPECT_EQ(KestUI::GetDockModeFromName(name), static_cast<DockMode>(mode)) << name;
    }
    EXPECT_STREQ(KestUI::GetDockModeName(static_cast<DockMode>(10)), "Invalid");
    // Matching is case-sensitive and trims nothing, and a null name is accepted and gives the
    // invalid mode.
    EXPECT_EQ(KestUI::GetDockModeFromName("top"), KestUI::DockModeInvalid);
    EXPECT_EQ(KestUI::GetDockModeFromName("Top "), KestUI::DockModeInvalid);
    EXPECT_EQ(KestUI::GetDockModeFromName(nullptr), KestUI::DockModeInvalid);

    ComponentVisual visual;
    // An out-of-range value is not stored as it is: 12 turns into the invalid mode, and the
    // property then writes that mode's name.
    visual.SetDockMode(static_cast<DockMode>(12));
    EXPECT_EQ(visual.GetDockMode(), KestUI::DockModeInvalid);
    Pelvane::AsciiString text;
    visual.FindProperty("dock")->ToString(text);
    EXPECT_STREQ(text.CStr(), "Invalid");
    visual.SetDockMode(KestUI::DockModeBottomLeft);
    visual.FindProperty("dock")->ToString(text);
    EXPECT_STREQ(text.CStr(), "BottomLeft");
}

TEST_F(DockLayoutTest, EdgesStackInChildOrderAndFillTakesWhatIsLeft)
{
    auto* top = Docked("Top", 10, 50);
    auto* fill = Docked("Fill", 10, 10);
    UpdateAll();
    ExpectRect(Placed(top), {0, 0, 200, 50});
    ExpectRect(Placed(fill), {0, 50, 200, 100});
    // Laid out in the panel's space: the panel's own place does not count.
    UIRect absolute;
    // The panel's position comes in only here: {0, 50, 200, 100} shifted by 40 and 30.
    fill->GetAbsoluteBounds(absolute);
    ExpectRect(absolute, {40, 80, 240, 130});

    // A second Top child (listed after Fill) still stacks under the first.
    auto* second = Docked("Top", 10, 20);
    // The new child takes 20 units from 50 to 70, so fill gives up its top part although it was
    // added earlier.
    UpdateAll();
    ExpectRect(Placed(second), {0, 50, 200, 70});
    ExpectRect(Placed(fill), {0, 70, 200, 100});
}

TEST_F(DockLayoutTest, MarginsInsetTheArea)
{
    SetMargins(10, 5, 10, 5);
    auto* fill = Docked("Fill", 1, 1);
    UpdateAll();
    ExpectRect(Placed(fill), {10, 5, 190, 95});

    // Changing a margin after loading lays the children out again.
    panel->FindProperty("layoutMarginsLeft")->FromString("30");
    // The right edge stays at 190: a margin moves its own side and does not shift the area as a
    // whole.
    UpdateAll();
    ExpectRect(Placed(fill), {30, 5, 190, 95});
}

TEST_F(DockLayoutTest, CornersShortenTheEdgesButNotTheFreeArea)
{
    auto* top = Docked("Top", 10, 10);      // listed first, placed after the corner
    auto* corner = Docked("TopLeft", 30, 20);
    auto* left = Docked("Left", 15, 10);
    auto* fill = Docked("Fill", 1, 1);
    UpdateAll();
    // The corner cuts the edges on both sides: Top starts at its width, 30, and Left at its
    // height, 20.
    ExpectRect(Placed(corner), {0, 0, 30, 20});
    ExpectRect(Placed(top), {30, 0, 200, 10});
    ExpectRect(Placed(left), {0, 20, 15, 100});
    // Fill starts at Left's width and Top's height, 15 and 10, and so overlaps the 30 x 20 corner.
    ExpectRect(Placed(fill), {15, 10, 200, 100}); // the corner does not narrow it

    // Two BottomRight children: the bottom edge ends at R - 50 in either
    // order.
    for (const bool wideFirst : {false, true})
    {
        // A fresh parent for each order, so children from the first pass cannot affect the second.
        auto* parent = Add<ComponentVisual>(root.get(), {0, 0, 0}, 200, 100);
        Docked("BottomRight", wideFirst ? 50.0f : 30.0f, 10, parent);
        Docked("BottomRight", wideFirst ? 30.0f : 50.0f, 10, parent);
        auto* bottom = Docked("Bottom", 10, 5, parent);
        UpdateAll();
        // The wider of the two corners counts, not their sum or the last one: 200 - 50 = 150,
        // where the sum would give 120.
        ExpectRect(Placed(bottom), {0, 95, 150, 100});
    }
}

// Top and Bottom ask for 80 + 60 in a height of 100. Bottom's upper edge would fall at 40, above
// the 80 where Top ends, so the free area is held at zero height.
TEST_F(DockLayoutTest, EdgesTallerThanTheParentLeaveFillNothingNegative)
{
    Docked("Top", 10, 80);
    Docked("Bottom", 10, 60);
    auto* fill = Docked("Fill", 40, 40);
    UpdateAll();
    const UIRect rect = Placed(fill);
    EXPECT_NEAR(rect.top, 80.0f, 1e-4f);
    EXPECT_NEAR(rect.bottom, 80.0f, 1e-4f); // bottom = top, not 40
    EXPECT_NEAR(fill->GetHeight(), 0.0f, 1e-4f);
}

TEST_F(DockLayoutTest, UndockedChildrenStayAndNoneRestoresTheLoadedPlace)
{
    // Two real names without a place of their own, one in the wrong case and one cut short. All
    // four must leave the child at 7, 8 with its size of 20 x 30.
    const char* stays[] = {"None", "Invalid", "top", "Fil"};
    std::vector<ComponentVisual*> children;
    for (const char* dock : stays)
    {
        auto* child = Add<ComponentVisual>(panel, {7, 8, 0}, 20, 30);
        child->FindProperty("dock")->FromString(dock);
        children.push_back(child);
    }
    auto* plain = new Component(); // not a visual: never laid out
    panel->AddChild(plain);
    auto* docked = Add<ComponentVisual>(panel, {7, 8, 0}, 20, 30);
    UpdateAll();
    for (ComponentVisual* child : children)
        ExpectRect(Placed(child), {7, 8, 27, 38});

    // Docked after a first update, so there is a loaded place to go back to. Fill overwrites both
    // position and size, and None has to restore both.
    docked->FindProperty("dock")->FromString("Fill");
    UpdateAll();
    ExpectRect(Placed(docked), {0, 0, 200, 100});
    docked->FindProperty("dock")->FromString("None");
    UpdateAll();
    ExpectRect(Placed(docked), {7, 8, 27, 38});
    // The width is checked on the child itself: it must be 20 again and not the 200 it was
    // stretched to.
    EXPECT_EQ(docked->GetWidth(), 20.0f);
}

TEST_F(DockLayoutTest, ATurnedChildKeepsItsPlaceButTakesUpItsBounds)
{
    auto* turned = Add<ComponentVisual>(panel, {50, 50, 0}, 20, 10);
    turned->SetRotation(30);
    turned->FindProperty("dock")->FromString("Left");
    auto* fill = Docked("Fill", 1, 1);
    UpdateAll();
    // Taken after the layout: position and width are as they were set, yet these bounds are those
    // of the turned shape. The space used up at the left edge is measured from them and not from
    // the width of 20.
    const UIRect before = Placed(turned);
    EXPECT_EQ(turned->GetPosition().x, 50.0f);
    EXPECT_EQ(turned->GetWidth(), 20.0f);
    // The free area still moved right by the turned child's bounding width.
    EXPECT_NEAR(Placed(fill).left, before.right - before.left, 1e-3f);
}

TEST_F(DockLayoutTest, SetLayoutRectToTheCurrentPlaceChangesNothing)
{
    auto* child = Add<ComponentVisual>(panel, {12, 14, 0}, 40, 30);
    UpdateAll();
    // The stamp shows whether the transform was touched, which equal coordinates alone would not
    // prove.
    const uint32_t before = child->GetTransformStamp();
    child->SetLayoutRect(Placed(child));
    // Each edge is off by 0.05. The position has to stay at exactly 12, so small rounding
    // differences from one layout to the next do not disturb the child.
    child->SetLayoutRect(UIRect{12.05f, 14.05f, 52.05f, 44.05f}); // inside the tolerance
    EXPECT_EQ(child->GetPosition().x, 12.0f);
    EXPECT_EQ(child->GetWidth(), 40.0f);
    UpdateAll();
    EXPECT_EQ(child->GetTransformStamp(), before);

    // A scaled child is sized in its own units.
    child->SetScale({2, 1, 1});
    // Brings the new scale into effect before the layout rectangle is converted.
    UpdateAll();
    // The rectangle is in the parent's units: 100 across at a scale of 2 makes a width of 50,
    // while the height, unscaled, stays 50.
    child->SetLayoutRect(UIRect{0, 0, 100, 50});
    EXPECT_NEAR(child->GetWidth(), 50.0f, 1e-4f);
    EXPECT_NEAR(child->GetHeight(), 50.0f, 1e-4f);
    ExpectRect(Placed(child), {0, 0, 100, 50});
}
