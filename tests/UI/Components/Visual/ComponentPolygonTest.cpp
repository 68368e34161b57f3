// The triangle list and the polygon: triangles built in local space, moved
// by the absolute transform, batched in one run, rebuilt only when asked; the
// polygon's outline rebuilt every frame while held, with the focus following
// the touch.
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/UIFramebufferTest.h"
#include "VisualTreeFixture.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Drawing/Simple2D.h"
#include "UI/Components/Visual/ComponentPolygon.h"
#include "UI/Components/Visual/ComponentTriangleList.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "support/Graphics/NotchPolygon.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using KestUI::Component;
using KestUI::ComponentPolygon;
using KestUI::ComponentTriangleList;
using KestUI::UIManager;
using Pelvane::MeshVertex;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

using PointList = std::vector<std::pair<float, float>>;

PointList PositionsOf(const std::vector<MeshVertex>& vertices)
{
    PointList points;
    for (const MeshVertex& v : vertices)
        points.emplace_back(v.position[0], v.position[1]);
    return points;
}

double AreaOfTriangles(const std::vector<MeshVertex>& triangles)
{
    double area = 0.0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const float* a = triangles[i].position;
        const float* b = triangles[i + 1].position;
        const float* c = triangles[i + 2].position;
        const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        area += (cross < 0 ? -cross : cross) * 0.5;
    }
    return area;
}

// A polygon with a given outline that counts its outline builds.
class OutlinePolygon : public ComponentPolygon
{
public:
    explicit OutlinePolygon(PointList corners) : corners(std::move(corners)) {}

    void BuildOutline(std::vector<MeshVertex>& outline) override
    {
        ++outlineBuilds;
        for (const auto& [x, y] : corners)
        {
            MeshVertex vertex{};
            vertex.position[0] = x;
            vertex.position[1] = y;
            vertex.colour[1] = 255.0f;
            vertex.colour[3] = 255.0f;
            outline.push_back(vertex);
        }
    }

    PointList corners;
    int outlineBuilds = 0;
};

// A triangle list whose subclass builds nothing, counting the requests.
class EmptyTriangleList : public ComponentTriangleList
{
public:
    void BuildTriangles(std::vector<MeshVertex>&, float) override { ++builds; }
    int builds = 0;
};

// Queues draws into the 2-D batcher without drawing them, to count what a
// component issues; the batcher is left as it was found, not batching.
class RecordedDraws
{
public:
    RecordedDraws() : batcher(Pelvane::Simple2D::GetInstance()), layers(batcher.GetLayerCount())
    {
        if (layers == 0)
            batcher.Initialise(1, nullptr);
        batcher.Begin();
        batcher.SetCurrentLayer(0);
    }
    ~RecordedDraws()
    {
        batcher.Shutdown();
        if (layers != 0)
            batcher.Initialise(layers - 1, nullptr);
    }

    // The vertex counts of the draws queued in layer 0.
    std::vector<uint32_t> Counts()
    {
        std::vector<uint32_t> counts;
        Pelvane::Simple2DLayer* layer = batcher.GetLayer(0);
        for (uint32_t i = 0; i < layer->blendedCount; ++i)
            counts.push_back(batcher.GetTransformRecord(layer->blendedList[i].transform).count);
        for (uint32_t i = 0; i < layer->opaqueCount; ++i)
            counts.push_back(batcher.GetTransformRecord(layer->opaqueList[i].transform).count);
        return counts;
    }

private:
    Pelvane::Simple2D& batcher;
    int32_t layers;
};

class PolygonTest : public PelvaneTest::VisualTree
{
protected:
    void TearDown() override { UIManager::GetInstance().ClearFocus(UIManager::GetInstance().GetFocusedComponent()); }

    // A component made by the test, 100 x 100, under the root.
    template <typename T>
    T* Adopt(T* component, Vector3 position = {0, 0, 0})
    {
        component->SetPosition(position);
        component->SetSize(100, 100);
        root->AddChild(component);
        return component;
    }
};

} // namespace

TEST(ComponentDefinitionFileTest, TriangleListAndPolygonDefinitionsMatchTheirConstructors)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentTriangleList");
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentPolygon");
}

TEST_F(PolygonTest, TypeRecordsTakeCountedIdsUnderTheVisualBase)
{
    const KestUI::ComponentType& list = KestUI::ComponentTypes::ComponentTriangleList;
    const KestUI::ComponentType& polygon = KestUI::ComponentTypes::ComponentPolygon;
    EXPECT_GE(list.GetId(), static_cast<uint32_t>(KestUI::ComponentTypeIdFirstCounted));
    EXPECT_GE(polygon.GetId(), static_cast<uint32_t>(KestUI::ComponentTypeIdFirstCounted));
    EXPECT_EQ(polygon.GetParent(), &list);
    EXPECT_EQ(list.GetParent()->GetId(), static_cast<uint32_t>(KestUI::ComponentTypeIdVisual));
    ComponentPolygon made;
    EXPECT_EQ(made.GetComponentType(), &polygon);
}

TEST_F(PolygonTest, TheDefaultSquareGivesTwoTrianglesMovedByThePosition)
{
    auto* polygon = Adopt(new ComponentPolygon(), {50, 50, 0});
    // Triangles are not tinted by the component's colour.
    polygon->SetColour(Pelvane::Colour{255, 0, 0, 255});
    for (int frame = 0; frame < 3; ++frame)
        UpdateAll();

    EXPECT_EQ(PositionsOf(polygon->GetLocalTriangles()),
              (PointList{{0, 0}, {100, 0}, {100, 100}, {0, 0}, {100, 100}, {0, 100}}));
    EXPECT_EQ(PositionsOf(polygon->GetScreenTriangles()),
              (PointList{{50, 50}, {150, 50}, {150, 150}, {50, 50}, {150, 150}, {50, 150}}));
    for (const MeshVertex& v : polygon->GetScreenTriangles())
    {
        EXPECT_EQ(v.colour[1], 255.0f);
        EXPECT_EQ(v.colour[2], 255.0f);
    }
    // One run of six vertices, with no texture: none was named.
    ASSERT_EQ(polygon->GetBatchList().GetRuns().size(), 1u);
    EXPECT_EQ(polygon->GetBatchList().GetRuns()[0].vertexCount, 6u);
    EXPECT_FALSE(polygon->GetBatchList().GetRuns()[0].texture);

    RecordedDraws draws;
    polygon->Draw(0);
    EXPECT_EQ(draws.Counts(), (std::vector<uint32_t>{6}));
}

TEST_F(PolygonTest, OutlinesInEitherOrderAndWithANotchFillTheirArea)
{
    // The square the other way round: the same triangles by position in the
    // list, from (0, 100).
    auto* reversed = Adopt(new OutlinePolygon({{0, 100}, {100, 100}, {100, 0}, {0, 0}}));
    // The second corner is a notch: three triangles of area 7500 in both
    // windings.
    auto* notch = Adopt(new NotchPolygon());
    auto* notchReversed = Adopt(new OutlinePolygon({{0, 100}, {100, 100}, {100, 0}, {50, 50}, {0, 0}}));
    UpdateAll();
    UpdateAll();

    EXPECT_EQ(PositionsOf(reversed->GetLocalTriangles()),
              (PointList{{0, 100}, {100, 100}, {100, 0}, {0, 100}, {100, 0}, {0, 0}}));
    for (ComponentPolygon* polygon : std::vector<ComponentPolygon*>{notch, notchReversed})
    {
        EXPECT_EQ(polygon->GetLocalTriangles().size(), 9u);
        EXPECT_DOUBLE_EQ(AreaOfTriangles(polygon->GetLocalTriangles()), 7500.0);
        // The vertices are the outline's, copied whole.
        for (const MeshVertex& v : polygon->GetLocalTriangles())
            EXPECT_EQ(v.colour[1], 255.0f);
    }
}

TEST_F(PolygonTest, AHeldPolygonRebuildsEveryFrameAndHoldsTheFocus)
{
    auto* polygon = Adopt(new OutlinePolygon({{0, 0}, {100, 0}, {0, 100}}));
    UpdateAll();
    UpdateAll();
    UpdateAll();
    EXPECT_EQ(polygon->outlineBuilds, 1) << "a polygon nobody holds builds its outline once";

    bool handled = false;
    polygon->OnTouchDown(Vector2{10, 10}, handled);
    EXPECT_TRUE(polygon->IsTouchHeld());
    EXPECT_EQ(UIManager::GetInstance().GetFocusedComponent(), polygon);
    // A subclass moves a corner while it is held: the next frames show it.
    // The first update after the touch marks the outline, every later one
    // rebuilds it.
    polygon->corners[1] = {80, 0};
    UpdateAll();
    UpdateAll();
    UpdateAll();
    EXPECT_EQ(polygon->outlineBuilds, 3);
    EXPECT_EQ(polygon->GetScreenTriangles()[1].position[0], 80.0f);

    polygon->OnTouchUp(Vector2{10, 10}, handled);
    EXPECT_FALSE(polygon->IsTouchHeld());
    EXPECT_EQ(UIManager::GetInstance().GetFocusedComponent(), nullptr);
    UpdateAll();
    UpdateAll();
    UpdateAll();
    // The update after the touch ended still builds the outline marked
    // dirty by the last held frame; then it rests.
    EXPECT_EQ(polygon->outlineBuilds, 4);
}

TEST_F(PolygonTest, ATriangleListBuildsOnceAndOnlyWhenAskedAndDrawsNothingWhenEmpty)
{
    auto* list = Adopt(new EmptyTriangleList());
    UpdateAll();
    UpdateAll();
    EXPECT_EQ(list->builds, 1);
    EXPECT_TRUE(list->GetBatchList().IsEmpty());
    {
        RecordedDraws draws;
        list->Draw(0);
        EXPECT_TRUE(draws.Counts().empty());
    }
    list->MarkTrianglesDirty();
    EXPECT_TRUE(list->AreTrianglesDirty());
    UpdateAll();
    EXPECT_EQ(list->builds, 2);
    EXPECT_FALSE(list->AreTrianglesDirty());
}

TEST_F(PolygonTest, AMovedParentMovesTheScreenTrianglesWithoutRebuildingThem)
{
    auto* parent = new KestUI::ComponentVisual();
    parent->SetSize(400, 400);
    root->AddChild(parent);
    auto* polygon = new OutlinePolygon({{0, 0}, {100, 0}, {0, 100}});
    polygon->SetSize(100, 100);
    parent->AddChild(polygon);
    UpdateAll();
    UpdateAll();
    parent->SetPosition(Vector3{30, 40, 0});
    UpdateAll();
    EXPECT_EQ(PositionsOf(polygon->GetScreenTriangles()), (PointList{{30, 40}, {130, 40}, {30, 140}}));
    EXPECT_EQ(polygon->outlineBuilds, 1);
}

TEST_F(PolygonTest, TheTextureNameLoadsAndARenameReachesTheBatchesOnTheNextUpdate)
{
    Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
    registry.UnmountAll();
    auto* fixtures = new Pelvane::NativeFileSystem;
    fixtures->SetRoot(PELVANE_BINARY_DIR "/fixtures", true);
    registry.Mount(fixtures, 0, 0);

    auto* polygon = Adopt(new ComponentPolygon());
    polygon->SetTextureName("textures/spritesheet.tex");
    UpdateAll();
    UpdateAll();
    ASSERT_EQ(polygon->GetBatchList().GetRuns().size(), 1u);
    const Pelvane::SmartPtr<Pelvane::Texture> sheet = polygon->GetBatchList().GetRuns()[0].texture;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(polygon->GetTextureHandler().GetWidth(), 128u);

    // A name that loads nothing draws the triangles untextured from the
    // next update on, with nothing else changed.
    polygon->SetTextureName("textures/missing.tex");
    UpdateAll();
    ASSERT_EQ(polygon->GetBatchList().GetRuns().size(), 1u);
    EXPECT_FALSE(polygon->GetBatchList().GetRuns()[0].texture);
    registry.UnmountAll();
}

namespace
{

class PolygonDrawTest : public UITestSupport::UIFramebufferTest
{
protected:
    void SetUp() override
    {
        UIFramebufferTest::SetUp();
        if (HasFatalFailure())
            return;
        StartBatchedUI();
        holder = Holder(1);
    }

    void DrawFrame()
    {
        Clear();
        UIManager::GetInstance().Update(1.0f / 60.0f);
        UIManager::GetInstance().DrawLayer(1, 0, true, false);
        ReadBack();
    }

    Component* holder = nullptr;
};

} // namespace

TEST_F(PolygonDrawTest, ANotchedPolygonFillsItsOutlineAndLeavesTheNotchEmpty)
{
    auto* notch = new NotchPolygon();
    notch->SetSize(100, 100);
    holder->AddChild(notch);
    auto* moved = new NotchPolygon();
    moved->SetSize(100, 100);
    moved->SetPosition(Vector3{300, 200, 0});
    holder->AddChild(moved);
    DrawFrame();
    DrawFrame();
    const UITestSupport::RGB white{255, 255, 255};
    for (const int dx : {0, 300})
    {
        const int dy = dx == 0 ? 0 : 200;
        EXPECT_EQ(At(dx + 50, dy + 20), UITestSupport::kBlack) << "the notch at " << dx;
        EXPECT_EQ(At(dx + 10, dy + 30), white) << "left of the notch at " << dx;
        EXPECT_EQ(At(dx + 90, dy + 30), white) << "right of the notch at " << dx;
        EXPECT_EQ(At(dx + 50, dy + 80), white) << "below the notch at " << dx;
    }
    EXPECT_EQ(At(150, 50), UITestSupport::kBlack) << "outside";
}
