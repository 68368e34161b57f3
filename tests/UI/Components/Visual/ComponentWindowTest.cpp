/*
 * Builds windows under a bare component root, runs the update walk by hand and checks the nine
 * pieces, their vertices and the batches made from them. The fixture sets up projection, creators
 * and a ready texture; tests then change a property, call UpdateAll and read the result, since
 * pieces are rebuilt during an update and not at the setter. A derived fixture mounts a temporary
 * folder so that segmentation metadata can be read from real files. The UI manager, the 2-D
 * batcher and the file system registry are process-wide, so what a test mounts or initialises
 * there has to be undone before the next one.
 */
#include "UI/Components/Visual/ComponentWindow.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Drawing/Simple2D.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"
#include "support/LogCapture.h"
#include "support/Graphics/TestTexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using KestUI::Component;
using KestUI::ComponentVisual;
using KestUI::ComponentWindow;
using KestUI::UIManager;
using KestUI::UIPolygon;
using KestUI::UIRect;
using Pelvane::Colour;
using Pelvane::MeshVertex;
using Pelvane::SmartPtr;
using Pelvane::Texture;
using Pelvane::Vector3;
using namespace KestUI; // the piece names

namespace
{

// Windows under a plain root, updated the way the manager's walk does it,
// with a frame texture handed over ready (no files, no GL).
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clones are made by the registered creators.
        KestUI::RegisterComponentCreators(UIManager::GetInstance());
        // The projection is set on the shared manager before each test, so a size left there by
        // another test in the process has no effect.
        UIManager::GetInstance().SetProjection(1024, 768);
    }

    // Sets position, size and texture before attaching the window, so the first update already has
    // all it needs to build the pieces. The caller does not delete the window; it is handed to the
    // parent with AddChild.
    ComponentWindow* AddWindow(Component* parent, Vector3 position, float width, float height)
    {
        auto* window = new ComponentWindow();
        window->SetPosition(position);
        window->SetSize(width, height);
        window->SetTexture(frame);
        parent->AddChild(window);
        return window;
    }

    void UpdateAll() { UpdateSubtree(root.get()); }

    // Walks depth first, each component before its children. A change to a parent's place, size or
    // colour therefore reaches the windows below it within one pass, which the clip test relies on
    // when it moves the panel and updates once.
    static void UpdateSubtree(Component* component)
    {
        component->PrepareUpdate();
        component->RunPendingUpdates();
        // A fixed step keeps results independent of the machine's speed.
        component->Update(1.0f / 60.0f);
        for (Component* child : component->GetChildren())
            UpdateSubtree(child);
    }

    // Callers name T themselves instead of letting it be deduced: a string literal would otherwise
    // give a char array type, not AsciiString. T has to agree with the type tag, as bool does with
    // UIPT_bool.
    template <typename T>
    static void Set(Component* component, uint32_t type, const char* name, const T& value)
    {
        // SetValue follows GetOrAdd so that a property which is already in the list takes the new
        // value too.
        component->GetPropertyList(type).GetOrAdd<T>(name, value)->SetValue(value);
    }

    // Reduces the vertices to their bounding rectangle, so the expectations do not depend on the
    // order in which a piece lists its corners.
    static UIRect BoundsOf(const std::vector<MeshVertex>& vertices)
    {
        UIPolygon polygon(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            polygon.GetMutableVertices()[i] = vertices[i];
        return polygon.GetBoundingRect();
    }

    // Uses EXPECT for all four edges, so one failure reports every edge that is off, labelled with
    // the piece or file name in what.
    static void ExpectRect(const UIRect& actual, const UIRect& expected, const char* what = "")
    {
        EXPECT_NEAR(actual.left, expected.left, 1e-3f) << what;
        EXPECT_NEAR(actual.top, expected.top, 1e-3f) << what;
        EXPECT_NEAR(actual.right, expected.right, 1e-3f) << what;
        EXPECT_NEAR(actual.bottom, expected.bottom, 1e-3f) << what;
    }

    // The draws the window queues with the 2-D batcher.
    static uint32_t QueuedDraws(ComponentWindow* window)
    {
        // The batcher is shared, so it is initialised and shut down within this one call and every
        // count starts afresh. Draw runs without an update, which means the result reflects the
        // batches as the last UpdateAll left them.
        Pelvane::Simple2D& batcher = Pelvane::Simple2D::GetInstance();
        batcher.Initialise(0, nullptr);
        batcher.Begin();
        window->Draw(KestUI::UIDrawBatch{});
        const Pelvane::Simple2DLayer& layer = *batcher.GetLayer(batcher.GetCurrentLayer());
        // Both kinds are added because the blend mode may put a draw in either one. The sum is
        // taken before Shutdown, while the layer still belongs to a running batcher.
        const uint32_t count = layer.blendedCount + layer.opaqueCount;
        batcher.Shutdown();
        return count;
    }

    // Declared before root, so it is destroyed after it: members go in reverse order, and the
    // component tree is gone before the fixture lets go of the texture.
    SmartPtr<Texture> frame{new TestTexture(Colour::White, 0)};
    std::unique_ptr<Component> root = std::make_unique<Component>();
};

// A folder of metadata files mounted as the data file system.
class WindowMetadataTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the name, which is why TearDown has to empty it.
        folder = std::filesystem::temp_directory_path() / ("kivastorel-window-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        files = new Pelvane::NativeFileSystem;
        files->SetRoot(folder.c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(files, 0, 0);
    }

    // Unmounts first, so the registry never has a mounted root whose folder has already been
    // deleted.
    void TearDown() override
    {
        Pelvane::FileSystemRegistry::GetInstance().Unmount(files);
        std::filesystem::remove_all(folder);
    }

    // The stream is a temporary, destroyed at the end of the statement; the text is flushed and
    // the file closed before any window tries to read it.
    void Write(const char* name, const char* text) { std::ofstream(folder / name, std::ios::binary) << text; }

    std::filesystem::path folder;
    Pelvane::NativeFileSystem* files = nullptr;
};

} // namespace

TEST(ComponentWindowDefinitionTest, DefinitionFileMatchesTheConstructor)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentWindow");
    ComponentWindow window;
    // The window's type also counts as the texture type, although its own id is 11.
    EXPECT_TRUE(KestUI::IsOfType(window.GetComponentType(), KestUI::ComponentTypeIdTexture));
    EXPECT_EQ(window.GetComponentType()->GetId(), 11u);
    // "placeholder" stands for the default box texture in a window.
    EXPECT_EQ(window.GetTextureHandler().GetDefaultTextureIndex(), 1u);
}

TEST_F(WindowTest, NinePiecesCoverTheWindowAndDrawInOneRun)
{
    ComponentWindow* window = AddWindow(root.get(), {200, 100, 0}, 100, 50);
    UpdateAll();
    ASSERT_FALSE(window->IsPieceRebuildPending());

    struct Case
    {
        NinePatchPiece piece;
        UIRect local;
    };
    // Rectangles are relative to the window. The left and top bands are 15 units, the right and
    // bottom ones 16, so the middle keeps 100 - 15 - 16 = 69 by 50 - 15 - 16 = 19. Neighbours
    // share their edges, leaving neither gap nor overlap.
    const Case cases[] = {
        {NinePatchTopLeft, {0, 0, 15, 15}},
        {NinePatchTop, {15, 0, 84, 15}},
        {NinePatchTopRight, {84, 0, 100, 15}},
        {NinePatchLeft, {0, 15, 15, 34}},
        {NinePatchMiddle, {15, 15, 84, 34}},
        {NinePatchRight, {84, 15, 100, 34}},
        {NinePatchBottomLeft, {0, 34, 15, 50}},
        {NinePatchBottom, {15, 34, 84, 50}},
        {NinePatchBottomRight, {84, 34, 100, 50}},
    };
    for (const Case& c : cases)
    {
        const std::vector<MeshVertex>& vertices = window->GetPieceVertices(c.piece);
        ASSERT_EQ(vertices.size(), 4u) << GetNinePatchPieceName(c.piece);
        // Piece vertices are in absolute coordinates, so the window's position is added: the top
        // right piece, 84 to 100 locally, is expected from 284 to 300.
        ExpectRect(BoundsOf(vertices),
                   {c.local.left + 200, c.local.top + 100, c.local.right + 200, c.local.bottom + 100},
                   GetNinePatchPieceName(c.piece));
    }
    // The corner shows its 15 x 15 pixels of the 32 x 32 image.
    float uMax = 0.0f, vMax = 0.0f;
    for (const MeshVertex& v : window->GetPieceVertices(NinePatchTopLeft))
    {
        uMax = std::max(uMax, v.uv[0]);
        vMax = std::max(vMax, v.uv[1]);
    }
    // No half-pixel inset is applied: the coordinate is exactly 15 / 32 = 0.46875.
    EXPECT_FLOAT_EQ(uMax, 15.0f / 32);
    EXPECT_FLOAT_EQ(vMax, 15.0f / 32);

    // One texture, one blend mode: a single run of nine quads.
    const TriangleBatchList& batches = window->GetBatchList();
    ASSERT_EQ(batches.GetRuns().size(), 1u);
    // Each four-vertex piece becomes two triangles in the batch: 9 * 6 = 54.
    EXPECT_EQ(batches.GetRuns()[0].vertexCount, 54u);
    EXPECT_EQ(batches.GetRuns()[0].texture.Get(), frame.Get());
    EXPECT_EQ(batches.GetRuns()[0].blendMode, 0u);
    // The plain rectangle's own vertex list stays empty while the pieces are in use, so a single
    // draw is queued and not a second one for the background.
    EXPECT_TRUE(window->GetVertices().empty());
    EXPECT_EQ(QueuedDraws(window), 1u);
}

TEST_F(WindowTest, MainBodyImageFillsTheMiddleInARunOfItsOwn)
{
    SmartPtr<Texture> body(new TestTexture(Colour::Red, 0));
    ComponentWindow* window = AddWindow(root.get(), {0, 0, 0}, 100, 50);
    UpdateAll();
    // Handed over once loading (which loads "mainbody" by name) is done;
    // the next geometry change picks it up.
    window->GetMainBodyHandler().SetTexture(body);
    // One unit is enough to count as a geometry change; the distance itself is not checked.
    window->SetPosition({1, 0, 0});
    UpdateAll();

    const TriangleBatchList& batches = window->GetBatchList();
    ASSERT_EQ(batches.GetRuns().size(), 2u);
    // The middle comes first, with 6 vertices, and the eight frame pieces follow with 8 * 6 = 48.
    // The total is still 54; a second texture splits the run but adds no quads.
    EXPECT_EQ(batches.GetRuns()[0].texture.Get(), body.Get());
    EXPECT_EQ(batches.GetRuns()[0].vertexCount, 6u);
    EXPECT_EQ(batches.GetRuns()[1].texture.Get(), frame.Get());
    EXPECT_EQ(batches.GetRuns()[1].vertexCount, 48u);
    // The whole mainbody image across the middle piece.
    float uMin = 1.0f, uMax = 0.0f;
    for (const MeshVertex& v : window->GetPieceVertices(NinePatchMiddle))
    {
        uMin = std::min(uMin, v.uv[0]);
        uMax = std::max(uMax, v.uv[0]);
    }
    // Cut from the frame image, the middle would start at u = 15 / 32; a range of 0 to 1 shows
    // that the body image is not segmented.
    EXPECT_FLOAT_EQ(uMin, 0.0f);
    EXPECT_FLOAT_EQ(uMax, 1.0f);
    EXPECT_EQ(QueuedDraws(window), 2u);
}

TEST_F(WindowTest, PiecesAreCutByTheClipRegionAndFollowTheTransform)
{
    auto* panel = new ComponentVisual();
    // Narrower than the window but taller, so the clip bites in x alone.
    panel->SetSize(60, 100);
    root->AddChild(panel);
    ComponentWindow* window = AddWindow(panel, {0, 0, 0}, 100, 50);
    UpdateAll();

    // The right-hand column lies past the panel's edge at x 60.
    EXPECT_TRUE(window->GetPieceVertices(NinePatchTopRight).empty());
    EXPECT_TRUE(window->GetPieceVertices(NinePatchBottomRight).empty());
    // Unclipped, the top piece runs from 15 to 84; it is cut at 60 while its height stays 15.
    ExpectRect(BoundsOf(window->GetPieceVertices(NinePatchTop)), {15, 0, 60, 15}, "t");
    // The left and middle columns remain, 6 pieces of 6 vertices each. A piece that is clipped
    // away adds nothing to the batch.
    EXPECT_EQ(window->GetBatchList().GetRuns()[0].vertexCount, 36u);

    // Moving the panel moves and re-cuts every piece.
    panel->SetSize(200, 100);
    // The wider panel lets the right-hand column back in. Its bottom right piece, {84, 34, 100,
    // 50} in the window, lands at {94, 54, 110, 70} after the shift by 10 and 20.
    panel->SetPosition({10, 20, 0});
    UpdateAll();
    ExpectRect(BoundsOf(window->GetPieceVertices(NinePatchBottomRight)), {94, 54, 110, 70}, "br");
}

TEST_F(WindowTest, BlendModeFollowsAlphaAndTheSwitch)
{
    ComponentWindow* window = AddWindow(root.get(), {0, 0, 0}, 100, 50);
    UpdateAll();
    EXPECT_EQ(window->GetBatchList().GetRuns()[0].blendMode, 0u);

    window->SetSize(120, 50); // a geometry change rebuilds the batches
    window->SetColour(Colour{255, 255, 255, 128});
    UpdateAll();
    EXPECT_EQ(window->GetBatchList().GetRuns()[0].blendMode, 1u);

    // The colour's alpha is still 128 here, so the result shows that the switch outweighs it: mode
    // 2 and not 1.
    Set<bool>(window, KestUI::UIPT_bool, "alphaBlendEnabled", false);
    // Going back to 100 serves as the geometry change that makes the batches pick up the new mode.
    window->SetSize(100, 50);
    UpdateAll();
    EXPECT_EQ(window->GetBatchList().GetRuns()[0].blendMode, 2u);

    // Fully transparent: nothing is queued.
    window->SetColour(Colour{255, 255, 255, 0});
    // There is no resize this time, so the check is on what Draw queues and not on the runs' blend
    // mode.
    UpdateAll();
    EXPECT_EQ(QueuedDraws(window), 0u);
}

TEST_F(WindowTest, NothingIsBuiltWithoutAFrameTexture)
{
    ComponentWindow* window = AddWindow(root.get(), {0, 0, 0}, 100, 50);
    // Takes away the frame that AddWindow set, before any update has had the chance to build from
    // it.
    window->SetTexture(SmartPtr<Texture>());
    UpdateAll();
    // The request to build is kept, not dropped, when there is no texture. That is what lets the
    // pieces appear later without another change to the geometry.
    EXPECT_TRUE(window->IsPieceRebuildPending());
    EXPECT_TRUE(window->GetBatchList().IsEmpty());
    EXPECT_EQ(QueuedDraws(window), 0u);

    // The texture arrives: the next update builds what was asked for.
    window->SetTexture(frame);
    UpdateAll();
    EXPECT_FALSE(window->IsPieceRebuildPending());
    EXPECT_EQ(window->GetBatchList().GetRuns().size(), 1u);
}

// Takes one window through a good file and then two bad ones. The good cut comes first so that the
// fallback has something to replace: the top left piece has to shrink from 20 back to 15.
TEST_F(WindowMetadataTest, MetadataFileCutsTheImageAndBadFilesKeepTheBuiltInLayout)
{
    // A 64 x 64 image with 20-pixel corners.
    Write("big.smeta.xml", "<segmentationmeta><segmentation>"
                           "<w l='0' t='0' r='64' b='64'/><tl l='0' t='0' r='20' b='20'/>"
                           "<tr l='44' t='0' r='64' b='20'/><br l='44' t='44' r='64' b='64'/>"
                           "</segmentation></segmentationmeta>");
    // The pixel table is usable, but the uv window has t and b both at 3, a height of 0 to scale
    // by.
    Write("flat.smeta.xml", "<segmentationmeta><segmentation><w l='0' t='0' r='64' b='64'/></segmentation>"
                            "<segmentationuv><w l='0' t='3' r='64' b='3'/></segmentationuv></segmentationmeta>");

    ComponentWindow* window = AddWindow(root.get(), {0, 0, 0}, 100, 50);
    Set<Pelvane::AsciiString>(window, KestUI::UIPT_string, "smetafile", "big.smeta.xml");
    // The property is set before loading is finished, so the file is read as part of loading. The
    // bad names further down are set on a window that is already loaded and take effect through an
    // update.
    window->FinishLoading();
    UpdateAll();
    EXPECT_EQ(window->GetSegmentation()[NinePatchTopLeft], (NinePatchRect{0, 0, 20, 20}));
    ExpectRect(BoundsOf(window->GetPieceVertices(NinePatchTopLeft)), {0, 0, 20, 20}, "tl");
    // The corner is 64 - 44 = 20 pixels each way, so in a 100 x 50 window it begins at 80 and 30.
    ExpectRect(BoundsOf(window->GetPieceVertices(NinePatchBottomRight)), {80, 30, 100, 50}, "br");

    // Clones keep the cut without reading the file.
    std::unique_ptr<Component> copy(window->Clone());
    // Stops here on a null clone, as the next line dereferences it.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<ComponentWindow*>(copy.get())->GetSegmentation(), window->GetSegmentation());

    // A table that would divide by zero, and a file that is not there.
    for (const char* bad : {"flat.smeta.xml", "missing.smeta.xml"})
    {
        // Created before the property is set, so a warning is caught whether it is logged at the
        // setter or in the update. A new capture for each name keeps the first file's warning from
        // passing for the second's.
        PelvaneTest::LogCapture log;
        Set<Pelvane::AsciiString>(window, KestUI::UIPT_string, "smetafile", bad);
        UpdateAll();
        EXPECT_EQ(window->GetSegmentation(), NinePatchSegmentation::GetBuiltIn()) << bad;
        // Both tables go back together: one bad table discards the whole file, including the pixel
        // table that was usable in itself.
        EXPECT_EQ(window->GetSegmentationUV(), NinePatchSegmentation::GetBuiltIn()) << bad;
        EXPECT_TRUE(log.Contains(bad, Pelvane::LogLevel::Warning)) << bad;
        ExpectRect(BoundsOf(window->GetPieceVertices(NinePatchTopLeft)), {0, 0, 15, 15}, bad);
    }
}

TEST(ComponentWindowArtTest, ShippedFrameMetadataSitsBesideItsTexture)
{
    // Mounts the build's own data folder. The checks below are all EXPECT, since a failing ASSERT
    // would return before Unmount and leave the folder mounted for later tests.
    auto* built = new Pelvane::NativeFileSystem;
    built->SetRoot(PELVANE_BINARY_DIR "/data", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(built, 0, 0);
    NinePatchSegmentation pixels, uv;
    EXPECT_TRUE(Pelvane::FileSystemRegistry::GetInstance().Exists("textures/ui_frame.tex"));
    EXPECT_TRUE(ReadNinePatchSegmentationFile("textures/ui_frame.smeta.xml", pixels, uv));
    // The shipped file has to agree with the built-in layout, so a window looks the same whether
    // or not the metadata is read.
    EXPECT_EQ(pixels, NinePatchSegmentation::GetBuiltIn());
    EXPECT_EQ(uv, NinePatchSegmentation::GetBuiltIn());
    Pelvane::FileSystemRegistry::GetInstance().Unmount(built);
}

TEST_F(WindowTest, ColourChangeRecoloursThePiecesInPlace)
{
    // Under a screen a still window keeps its pieces from frame to frame.
    auto* screen = new KestUI::ComponentScreen();
    root->AddChild(screen);
    ComponentWindow* window = AddWindow(screen, {0, 0, 0}, 100, 50);
    UpdateAll();
    UpdateAll();
    // Counts builds after two passes: the second must reuse the pieces of the first.
    EXPECT_EQ(window->GetPieceBuildCount(), 1u);
    // A copy, not a reference: the recolouring writes to the same list, and a reference would
    // compare the new values with themselves.
    const std::vector<MeshVertex> before = window->GetBatchList().GetVertices();

    window->SetColour(Colour::FromPacked(0xFF0A141E)); // r 10, g 20, b 30
    UpdateAll();
    EXPECT_EQ(window->GetPieceBuildCount(), 1u);
    const std::vector<MeshVertex>& after = window->GetBatchList().GetVertices();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        // Compared exactly, without a tolerance, because positions and texture coordinates must
        // not be computed again at all.
        EXPECT_EQ(after[i].position[0], before[i].position[0]);
        EXPECT_EQ(after[i].position[1], before[i].position[1]);
        EXPECT_EQ(after[i].uv[0], before[i].uv[0]);
        // Vertex colours are floats on the 0 to 255 scale, not 0 to 1.
        EXPECT_EQ(after[i].colour[0], 10.0f);
        EXPECT_EQ(after[i].colour[1], 20.0f);
        EXPECT_EQ(after[i].colour[2], 30.0f);
    }
    EXPECT_EQ(window->GetBatchList().GetRuns().size(), 1u);

    // A geometry change cuts them once more.
    window->SetPosition({5, 0, 0});
    UpdateAll();
    // The second pass checks that the move is used up by one rebuild; a request left standing
    // would bring the count to 3.
    UpdateAll();
    EXPECT_EQ(window->GetPieceBuildCount(), 2u);

    // A parent's colour reaches the pieces through the inherited colour.
    auto* panel = new ComponentVisual();
    // The alpha is set on the panel alone. The window below keeps its own colour and still ends up
    // with 128 in its vertices and with blend mode 1.
    panel->SetColour(Colour{255, 255, 255, 128});
    root->AddChild(panel);
    ComponentWindow* inner = AddWindow(panel, {0, 0, 0}, 40, 40);
    UpdateAll();
    ASSERT_FALSE(inner->GetBatchList().IsEmpty());
    EXPECT_EQ(inner->GetBatchList().GetVertices()[0].colour[3], 128.0f);
    EXPECT_EQ(inner->GetBatchList().GetRuns()[0].blendMode, 1u);
}

TEST_F(WindowTest, WithoutNinePatchItDrawsLikeATexturedRectangle)
{
    ComponentWindow* window = AddWindow(root.get(), {0, 0, 0}, 100, 50);
    UpdateAll();
    Set<bool>(window, KestUI::UIPT_bool, "drawninepatch", false);
    // Switching the property is enough; no move or resize is needed for the window to change its
    // way of drawing.
    UpdateAll();
    EXPECT_TRUE(window->GetBatchList().IsEmpty());
    // Four vertices for the whole rectangle, where the nine pieces needed 54 in their batch. The
    // batch list has to be emptied as well, or the window would be drawn both ways.
    ASSERT_EQ(window->GetVertices().size(), 4u);
    ExpectRect(BoundsOf(window->GetVertices()), {0, 0, 100, 50});
    EXPECT_EQ(QueuedDraws(window), 1u);

    // And back: the pieces return, the plain fan goes.
    Set<bool>(window, KestUI::UIPT_bool, "drawninepatch", true);
    UpdateAll();
    EXPECT_TRUE(window->GetVertices().empty());
    ASSERT_EQ(window->GetBatchList().GetRuns().size(), 1u);
    EXPECT_EQ(window->GetBatchList().GetRuns()[0].vertexCount, 54u);
}
