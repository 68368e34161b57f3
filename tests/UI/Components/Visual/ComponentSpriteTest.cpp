// The sprite-sheet component on the offscreen GL context, with the 4 x 2
// sprite sheet fixture (textures/spritesheet.tex): the current frame picks
// the cell the rectangle shows, wrapping round the frames in use both ways.
#include "TexturedUITest.h"
#include "UI/Components/DefinitionCheck.h"

#include "UI/Components/Visual/ComponentSprite.h"
#include "UI/Definitions/ComponentType.h"

#include <algorithm>

using KestUI::Component;
using KestUI::ComponentSprite;
using KestUI::UIManager;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

using PelvaneTest::Set;

// Each test gets its sprites from Sprite(), which sets the sheet's columns, rows, frame count and
// current frame as properties and hangs the sprite under the shared holder. Frame() then runs the
// UI, and ExpectUV() compares the texture coordinates of the finished rectangle with the cell
// expected. Nothing is drawn to pixels: the choice of cell is judged from the vertices alone.
class ComponentSpriteTest : public PelvaneTest::TexturedUITest
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        Start(Config());
    }

    ComponentSprite* Sprite(int32_t columns, int32_t rows, int32_t frameCount, int32_t frame)
    {
        // The cast is unchecked, so the type name given to the factory has to stay that of a
        // ComponentSprite.
        auto* sprite = static_cast<ComponentSprite*>(manager->CreateByType("ComponentSprite"));
        sprite->SetPosition(Vector3{10, 20, 0});
        sprite->SetSize(128, 128);
        sprite->SetTextureName("textures/spritesheet.tex");
        Set<int32_t>(sprite, "spriteSheetColumns", columns);
        Set<int32_t>(sprite, "spriteSheetRows", rows);
        Set<int32_t>(sprite, "spriteSheetFrameCount", frameCount);
        Set<int32_t>(sprite, "spriteSheetCurrentFrame", frame);
        holder->AddChild(sprite);
        return sprite;
    }

    static void ExpectUV(const ComponentSprite& sprite, Vector2 uvMin, Vector2 uvMax, const char* what)
    {
        // A fatal assertion leaves only this helper, so the calling test goes on to its next case;
        // the text in what tells which case failed.
        ASSERT_EQ(sprite.GetVertices().size(), 4u) << what;
        Vector2 min, max;
        UVRange(sprite, min, max);
        EXPECT_NEAR(min.x, uvMin.x, 1e-5f) << what;
        EXPECT_NEAR(min.y, uvMin.y, 1e-5f) << what;
        EXPECT_NEAR(max.x, uvMax.x, 1e-5f) << what;
        EXPECT_NEAR(max.y, uvMax.y, 1e-5f) << what;
    }
};

} // namespace

TEST(ComponentDefinitionFileTest, SpriteDefinitionMatchesItsConstructor)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentSprite");
}

TEST_F(ComponentSpriteTest, TheCurrentFrameChoosesTheCellRowByRow)
{
    // The column is frame % columns and the row frame / columns: frame 5 of 4 x 2 gives column 1,
    // row 1, so u starts at 0.25 and v at 0.5. Frames wrap by the count in use: 7 of 6 becomes 1,
    // and a count of 100 is cut to 8 cells, so 9 becomes 1. Going below zero, -1 and -9 of 8 both
    // land on 7, where a bare C++ remainder would leave -1.
    const struct
    {
        const char* what;
        int32_t columns, rows, frameCount, frame;
        Vector2 uvMin, uvMax;
    } cases[] = {
        {"4 x 2, every cell, frame 5", 4, 2, -1, 5, {0.25f, 0.5f}, {0.5f, 1}},
        {"6 frames in use: frame 7 is frame 1", 4, 2, 6, 7, {0.25f, 0}, {0.5f, 0.5f}},
        {"a count above the cells uses the cells", 4, 2, 100, 9, {0.25f, 0}, {0.5f, 0.5f}},
        {"frame -1 of 8 is the last frame", 4, 2, -1, -1, {0.75f, 0.5f}, {1, 1}},
        {"frame -9 of 8 is the last frame", 4, 2, -1, -9, {0.75f, 0.5f}, {1, 1}},
        {"frame -1 of 6 is frame 5", 4, 2, 6, -1, {0.25f, 0.5f}, {0.5f, 1}},
        {"no columns: the whole texture", 0, 2, -1, 3, {0, 0}, {1, 1}},
        {"no frames: the whole texture", 4, 2, 0, 3, {0, 0}, {1, 1}},
        {"a count below -1: the whole texture", 4, 2, -2, 3, {0, 0}, {1, 1}},
    };
    for (const auto& c : cases)
    {
        ComponentSprite* sprite = Sprite(c.columns, c.rows, c.frameCount, c.frame);
        Frame();
        Frame();
        ExpectUV(*sprite, c.uvMin, c.uvMax, c.what);
    }
}

TEST_F(ComponentSpriteTest, CellsOfATiledOrRangedTextureSplitWhatThePlainTextureShows)
{
    // Tiled: the 128 x 64 sheet over 128 x 128 shows u 0..1 and v 0..2, so
    // a cell is 0.25 x 1 and frame 5 starts at (0.25, 1).
    ComponentSprite* tiled = Sprite(4, 2, -1, 5);
    Set<bool>(tiled, "autoTilingEnabled", true);
    // The sheet's right half through the texture range: cells of
    // 0.125 x 0.5 from u 0.5.
    ComponentSprite* ranged = Sprite(4, 2, -1, 5);
    // Position and size are divided by the range: u runs from 64 / 128 = 0.5 to 1 and v from 0 to
    // 64 / 64 = 1. Frame 5 is column 1, row 1, so its cell starts at u 0.5 + 0.125 and v 0.5.
    Set<Vector2>(ranged, "texCoordRange", Vector2{128, 64});
    Set<Vector2>(ranged, "texCoordPos", Vector2{64, 0});
    Set<Vector2>(ranged, "texCoordSize", Vector2{64, 64});
    Frame();
    Frame();
    ExpectUV(*tiled, {0.25f, 1}, {0.5f, 2}, "tiled");
    ExpectUV(*ranged, {0.625f, 0.5f}, {0.75f, 1}, "ranged");
}

TEST_F(ComponentSpriteTest, SteppingTheFrameAfterLoadingRebuildsTheRectangleOnTheNextUpdate)
{
    ComponentSprite* sprite = Sprite(4, 2, -1, 0);
    Frame();
    Frame();
    ExpectUV(*sprite, {0, 0}, {0.25f, 0.5f}, "frame 0");
    sprite->SetCurrentFrame(2);
    Frame();
    ExpectUV(*sprite, {0.5f, 0}, {0.75f, 0.5f}, "frame 2");
    // Changing the columns alone also rebuilds the rectangle. Frame 2 stays set, but with two
    // columns it is column 0 of row 1 instead of column 2 of row 0.
    Set<int32_t>(sprite, "spriteSheetColumns", 2);
    Frame();
    ExpectUV(*sprite, {0, 0.5f}, {0.5f, 1}, "frame 2 of 2 x 2");
}

TEST_F(ComponentSpriteTest, TheTypeRecordAndTheShortDump)
{
    ComponentSprite* sprite = Sprite(4, 2, -1, 0);
    EXPECT_EQ(sprite->GetComponentType(), &KestUI::ComponentTypes::ComponentSprite);
    EXPECT_EQ(sprite->GetComponentType()->GetId(), 27u);
    EXPECT_TRUE(sprite->IsOfType(&KestUI::ComponentTypes::ComponentTexture));
    sprite->SetName("walk");
    Pelvane::AsciiString dump;
    sprite->DebugDump(dump);
    // The whole text is compared, so one more line in the sprite's dump fails this test.
    EXPECT_STREQ(dump.CStr(), "ComponentSprite\n{\n  id: \"walk\",\n}");
}
