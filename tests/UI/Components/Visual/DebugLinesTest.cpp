// The debug line functions and the components' debug lines: what each
// function appends, in which order and colour, and when a component's
// bounds outline and origin cross are asked for.
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Components/Visual/VisualTreeFixture.h"
#include "UI/Debug/DebugLines.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using KestUI::AppendLines;
using KestUI::AppendLineStrip;
using KestUI::AppendRectOutline;
using KestUI::ComponentVisual;
using KestUI::UIManager;
using Pelvane::Colour;
using Pelvane::MeshVertex;

namespace
{

using Point = std::array<float, 2>;

std::vector<Point> Positions(const std::vector<MeshVertex>& list)
{
    std::vector<Point> points;
    for (const MeshVertex& v : list)
        points.push_back({v.position[0], v.position[1]});
    return points;
}

// A vertex whose every field tells it apart.
MeshVertex Marked(float i)
{
    return MeshVertex{{i, i + 0.5f, 2}, {0, 1, 0}, {i, 2, 3, 4}, {i / 10, 0.5f}};
}

bool SameVertex(const MeshVertex& a, const MeshVertex& b)
{
    return std::memcmp(&a, &b, sizeof(MeshVertex)) == 0;
}

TEST(DebugLines, AStripJoinsNeighboursWithWholeCopiesAndAddsToTheList)
{
    const MeshVertex strip[4] = {Marked(1), Marked(2), Marked(3), Marked(4)};
    const struct
    {
        size_t n;
        std::vector<int> expected; // indices into strip
    } cases[] = {
        {4, {0, 1, 1, 2, 2, 3}},
        {2, {0, 1}},
        {1, {}},
        {0, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<MeshVertex> list = {Marked(9)};
        AppendLineStrip(strip, c.n, list);
        ASSERT_EQ(list.size(), 1 + c.expected.size()) << c.n << " vertices";
        EXPECT_TRUE(SameVertex(list[0], Marked(9))) << "what the list held stays first";
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(SameVertex(list[1 + i], strip[c.expected[i]])) << c.n << " vertices, entry " << i;
    }

    std::vector<MeshVertex> lines;
    AppendLines(strip, 4, lines);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(SameVertex(lines[i], strip[i]));
}

TEST(DebugLines, ARectOutlineGoesDownAcrossUpAndBackInItsColour)
{
    std::vector<MeshVertex> list;
    Colour colour{};
    colour.r = 10;
    colour.g = 20;
    colour.b = 30;
    colour.a = 40;
    AppendRectOutline(KestUI::UIRect{0, 0, 10, 20}, colour, list);
    EXPECT_EQ(Positions(list), (std::vector<Point>{{0, 0}, {0, 20}, {0, 20}, {10, 20}, {10, 20}, {10, 0}, {10, 0}, {0, 0}}));
    for (const MeshVertex& v : list)
    {
        EXPECT_EQ((std::array<float, 4>{v.colour[0], v.colour[1], v.colour[2], v.colour[3]}),
                  (std::array<float, 4>{10, 20, 30, 40}));
        // The rest is the default vertex's.
        EXPECT_EQ(v.position[2], 0.0f);
        EXPECT_EQ((std::array<float, 3>{v.normal[0], v.normal[1], v.normal[2]}), (std::array<float, 3>{0, 0, 1}));
        EXPECT_EQ(v.uv[0], 0.0f);
        EXPECT_EQ(v.uv[1], 0.0f);
    }
}

// A visual that asks for a strip of its own.
class StripVisual : public ComponentVisual
{
public:
    void SetStrip(std::vector<MeshVertex> strip) { GetOutlineVertices() = std::move(strip); }
};

class ComponentDebugLines : public PelvaneTest::VisualTree
{
protected:
    void TearDown() override { UIManager::GetInstance().SetOutlinesEnabled(false); }
};

TEST_F(ComponentDebugLines, BoundsAreOutlinedOnlyWhenValidAndAskedForAndTheCrossMarksTheOrigin)
{
    UIManager& manager = UIManager::GetInstance();
    auto* visual = Add<StripVisual>(root.get(), {10, 20, 0}, 100, 50);
    visual->SetOrigin({5, 5, 0});
    UpdateAll();
    std::vector<MeshVertex> lines;

    // Outlines off and no editor watching: nothing, bounds or not.
    visual->SetBounds(KestUI::UIRect{5, 15, 105, 65});
    visual->DrawBounds(Colour::Yellow, lines);
    EXPECT_TRUE(lines.empty());

    // On: the cached bounds, in the colour given; without valid bounds,
    // nothing.
    manager.SetOutlinesEnabled(true);
    visual->DrawBounds(Colour::Yellow, lines);
    EXPECT_EQ(Positions(lines),
              (std::vector<Point>{{5, 15}, {5, 65}, {5, 65}, {105, 65}, {105, 65}, {105, 15}, {105, 15}, {5, 15}}));
    EXPECT_EQ(lines[0].colour[2], 0.0f);
    EXPECT_EQ(lines[0].colour[1], 255.0f);
    lines.clear();
    visual->InvalidateBounds();
    visual->DrawBounds(Colour::Yellow, lines);
    EXPECT_TRUE(lines.empty());

    // A strip of the visual's own follows the outline, recoloured.
    visual->SetBounds(KestUI::UIRect{5, 15, 105, 65});
    visual->SetStrip({Marked(1), Marked(2), Marked(3)});
    visual->DrawBounds(Colour::Blue, lines);
    ASSERT_EQ(lines.size(), 8u + 4u);
    EXPECT_EQ(Positions({lines.begin() + 8, lines.end()}),
              (std::vector<Point>{{1, 1.5f}, {2, 2.5f}, {2, 2.5f}, {3, 3.5f}}));
    for (size_t i = 8; i < lines.size(); ++i)
        EXPECT_EQ((std::array<float, 4>{lines[i].colour[0], lines[i].colour[1], lines[i].colour[2], lines[i].colour[3]}),
                  (std::array<float, 4>{0, 0, 255, 255}));

    // The cross: 5 units each way about the absolute transform's
    // translation, the position of the origin.
    lines.clear();
    visual->DrawOrigin(Colour::Yellow, lines);
    EXPECT_EQ(Positions(lines), (std::vector<Point>{{5, 20}, {15, 20}, {10, 15}, {10, 25}}));
}

} // namespace
