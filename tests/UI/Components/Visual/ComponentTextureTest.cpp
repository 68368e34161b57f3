// The textured rectangle and its texture holder, on the offscreen GL context
// with the texture fixtures of tests/fixtures/ui as built (icons.atlas,
// ui/menu/menu.atlas beside plain files, tile.png of 64 x 32, emblem.svg).
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/UIFramebufferTest.h"
#include "TexturedUITest.h"
#include "support/LogCapture.h"

#include "Image/VectorImageSprite.h"
#include "Picture/Atlas/AtlasNode.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Device/ShaderManager.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Definitions/ComponentType.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using KestUI::Component;
using KestUI::ComponentTexture;
using KestUI::ComponentTextureHandler;
using KestUI::UIManager;
using Pelvane::AsciiString;
using Pelvane::Colour;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

using PelvaneTest::Set;

// Components come from the real factory through Texture() and load when Frame() updates the UI.
// The tests then look at the texture handler for what was loaded and at the vertices for where it
// is shown. Many checks sit on purpose between a setter and the next Frame(), because a setter
// only marks work as pending or vertices as dirty, and the update carries it out.
class ComponentTextureTest : public PelvaneTest::TexturedUITest
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        Start(Config(), 1);
    }

    // Makes a component, names its texture and puts it under the holder. Nothing is loaded on
    // return; a test has to call Frame() before it looks at the texture.
    ComponentTexture* Texture(const char* name, float w = 100, float h = 100, Vector3 position = {10, 20, 0})
    {
        auto* texture = static_cast<ComponentTexture*>(manager->CreateByType("ComponentTexture"));
        texture->SetPosition(position);
        texture->SetSize(w, h);
        texture->SetTextureName(name);
        holder->AddChild(texture);
        return texture;
    }
};

TEST_F(ComponentTextureTest, TheFactoryMakesTexturesOfTheirOwnTypeWithTheirProperties)
{
    ComponentTexture* texture = Texture("");
    EXPECT_EQ(texture->GetComponentType(), &KestUI::ComponentTypes::ComponentTexture);
    EXPECT_EQ(texture->GetComponentType()->GetId(), 4u);
    EXPECT_TRUE(texture->IsOfType(&KestUI::ComponentTypes::ComponentVisual));
    EXPECT_EQ(texture->GetTexCoordRange().x, 1.0f);
    EXPECT_EQ(texture->GetTexCoordSizeValue().y, 1.0f);
    EXPECT_EQ(texture->GetDepthFunc(), -1);
    EXPECT_FALSE(texture->GetAutoTilingEnabled());
    // Nothing named: nothing loads and nothing is drawn.
    Frame();
    EXPECT_FALSE(texture->GetTextureHandler().HasTexture());
    // The rectangle still gets its four vertices without a texture, so a vertex count says nothing
    // about whether a texture has loaded.
    EXPECT_EQ(texture->GetVertices().size(), 4u);
}

TEST(ComponentDefinitionFileTest, TextureDefinitionMatchesItsConstructor)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentTexture");
}

TEST_F(ComponentTextureTest, NamesAreTrimmedAndACaseOnlyRenameLoadsNothing)
{
    ComponentTexture* texture = Texture("  tile.png\t");
    Frame();
    ComponentTextureHandler& handler = texture->GetTextureHandler();
    EXPECT_STREQ(handler.GetTextureName().CStr(), "tile.png");
    EXPECT_STREQ(handler.GetLoadedTextureName().CStr(), "tile.png");
    ASSERT_TRUE(handler.HasTexture());
    EXPECT_EQ(handler.GetWidth(), 64u);
    EXPECT_EQ(handler.GetHeight(), 32u);
    // The raw pointer is kept only to compare identity later: the same address after the renames
    // shows that the texture was not replaced.
    const Pelvane::Texture* loaded = handler.GetTexture().Get();

    texture->SetTextureName("TILE.PNG");
    EXPECT_STREQ(handler.GetTextureName().CStr(), "TILE.PNG");
    // The setter itself decides whether a load is due, so this holds before an update has run.
    // Names are compared without regard to case; the new spelling is stored, but the loaded name
    // keeps the old one.
    EXPECT_FALSE(handler.IsLoadPending());
    texture->SetTextureName(" tile.png ");
    EXPECT_FALSE(handler.IsLoadPending());
    Frame();
    EXPECT_EQ(handler.GetTexture().Get(), loaded);
    EXPECT_STREQ(handler.GetLoadedTextureName().CStr(), "tile.png");

    // A real change loads on the next update.
    texture->SetTextureName("ui/menu/plain.png");
    EXPECT_TRUE(handler.IsLoadPending());
    Frame();
    EXPECT_FALSE(handler.IsLoadPending());
    EXPECT_EQ(handler.GetWidth(), 32u);
}

TEST_F(ComponentTextureTest, DerivedAtlasNamesEndTheStemAtTheFileNamesFirstDot)
{
    // The last folder names the atlas and the file name up to its first dot names the entry:
    // ui/menu/button.big.png gives menu.atlas in ui/menu and the entry button. The dot in the
    // folder v1.2 must not end the stem. Without a folder the atlas name is empty, which leaves
    // ".atlas#button".
    const struct
    {
        const char* name;
        const char* derived;
    } cases[] = {
        {"ui/menu/button.png", "ui/menu/menu.atlas#button"},
        {"ui/v1.2/menu/button.png", "ui/v1.2/menu/menu.atlas#button"},
        {"ui/menu/button.big.png", "ui/menu/menu.atlas#button"},
        {"ui/menu/button", "ui/menu/menu.atlas#button"},
        {"menu/button.png", "menu/menu.atlas#button"},
        {"button.png", ".atlas#button"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ComponentTextureHandler::DeriveAtlasName(c.name).CStr(), c.derived) << c.name;
}

TEST_F(ComponentTextureTest, AtlasEntriesLoadByNameAndByTheFoldersAtlasBeforeThePlainFile)
{
    ComponentTexture* star = Texture("icons.atlas#star");
    ComponentTexture* missing = Texture("icons.atlas#moon");
    ComponentTexture* inMenuAtlas = Texture("ui/menu/button.png");
    ComponentTexture* besideMenuAtlas = Texture("ui/menu/plain.png");
    Frame();

    const Pelvane::AtlasNode* entry = star->GetTextureHandler().GetAtlasEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(star->GetTextureHandler().HasTexture());
    EXPECT_EQ(star->GetTextureHandler().GetWidth(), 32u);
    // The rectangle maps onto the entry's part of the page.
    Vector2 min, max;
    UVRange(*star, min, max);
    EXPECT_NEAR(min.x, entry->uMin, 1e-5f);
    EXPECT_NEAR(max.x, entry->uMax, 1e-5f);
    EXPECT_NEAR(min.y, entry->vMin, 1e-5f);
    EXPECT_NEAR(max.y, entry->vMax, 1e-5f);
    // A range narrower than 1 shows that only the entry's part of the page is mapped; equal bounds
    // alone would also hold for an entry that fills its page.
    EXPECT_LT(max.x - min.x, 1.0f);

    // A missing entry leaves the component empty: no plain file is tried.
    EXPECT_FALSE(missing->GetTextureHandler().HasTexture());
    EXPECT_EQ(missing->GetTextureHandler().GetAtlasEntry(), nullptr);

    // ui/menu/button.png is the 16 x 16 entry of ui/menu/menu.atlas, not the
    // 32 x 32 file of that name; plain.png has no entry and is the file.
    ASSERT_NE(inMenuAtlas->GetTextureHandler().GetAtlasEntry(), nullptr);
    EXPECT_EQ(inMenuAtlas->GetTextureHandler().GetWidth(), 16u);
    EXPECT_EQ(besideMenuAtlas->GetTextureHandler().GetAtlasEntry(), nullptr);
    EXPECT_TRUE(besideMenuAtlas->GetTextureHandler().HasTexture());
    EXPECT_EQ(besideMenuAtlas->GetTextureHandler().GetWidth(), 32u);
}

TEST_F(ComponentTextureTest, UsersOfOneAtlasShareItWhileAnyHoldsIt)
{
    ComponentTexture* star = Texture("icons.atlas#star");
    // The different case in the file name must still reach the atlas the star uses, or two atlases
    // would be alive and the count below would be 2.
    ComponentTexture* heart = Texture("ICONS.atlas#heart");
    Frame();
    ASSERT_NE(heart->GetTextureHandler().GetAtlasEntry(), nullptr);
    EXPECT_EQ(star->GetTextureHandler().GetAtlasEntry()->page, heart->GetTextureHandler().GetAtlasEntry()->page);
    // The count comes from a static method rather than from one component, so an atlas still held
    // elsewhere in the process would show up here too.
    EXPECT_EQ(ComponentTextureHandler::GetLiveAtlasCount(), 1u);
    star->SetTextureName("tile.png");
    Frame();
    // The star has let go, but the heart still holds the atlas. Only when the heart changes its
    // texture as well does the count drop to 0.
    EXPECT_EQ(ComponentTextureHandler::GetLiveAtlasCount(), 1u);
    heart->SetTextureName("tile.png");
    Frame();
    EXPECT_EQ(ComponentTextureHandler::GetLiveAtlasCount(), 0u);
}

TEST_F(ComponentTextureTest, PlaceholderIsTheManagersDefaultTextureOrItsBox)
{
    ComponentTexture* texture = Texture("placeholder");
    Frame();
    Pelvane::SmartPtr<Pelvane::Texture> expected;
    manager->GetDefaultTexture(expected, KestUI::UIDefaultTextureDefault);
    ASSERT_NE(expected.Get(), nullptr);
    EXPECT_EQ(texture->GetTextureHandler().GetTexture().Get(), expected.Get());

    // In a window it is the box.
    auto* window = static_cast<ComponentTexture*>(manager->CreateByType("ComponentWindow"));
    // The cast to ComponentTexture relies on a window being a kind of textured component; the
    // check catches a factory that made nothing before the pointer is used.
    ASSERT_NE(window, nullptr);
    window->SetTextureName("placeholder");
    holder->AddChild(window);
    Frame();
    // The same smart pointer is filled again, so from here on it stands for the box and no longer
    // for the default texture.
    manager->GetDefaultTexture(expected, KestUI::UIDefaultTextureBox);
    ASSERT_NE(expected.Get(), nullptr);
    EXPECT_EQ(window->GetTextureHandler().GetTexture().Get(), expected.Get());
}

TEST_F(ComponentTextureTest, TextureCoordinatesComeFromTheRangeOrFromTilingAtThePictureSize)
{
    // With tiling, the component's size is divided by the picture's: 128 / 64 = 2 and 128 / 32 = 4
    // repeats. Without it, position and size are divided by the range: 64 / 256 = 0.25 up to (64 +
    // 128) / 256 = 0.75. A range of 0 on one axis gives 0 to 0 there instead of a division by
    // zero, while the other axis still runs from 0 to 1.
    const struct
    {
        const char* what;
        bool tiling;
        Vector2 range, pos, size;
        Vector2 uvMin, uvMax;
    } cases[] = {
        {"64 x 32 tiled over 128 x 128", true, {1, 1}, {0, 0}, {1, 1}, {0, 0}, {2, 4}},
        {"range 256", false, {256, 256}, {64, 0}, {128, 256}, {0.25f, 0}, {0.75f, 1}},
        {"range x 0", false, {0, 256}, {64, 0}, {128, 256}, {0, 0}, {0, 1}},
        {"defaults", false, {1, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 1}},
    };
    for (const auto& c : cases)
    {
        // A fresh component for each case keeps one case's properties out of the next.
        ComponentTexture* texture = Texture("tile.png", 128, 128);
        Set<Vector2>(texture, "texCoordRange", c.range);
        Set<Vector2>(texture, "texCoordPos", c.pos);
        Set<Vector2>(texture, "texCoordSize", c.size);
        Set<bool>(texture, "autoTilingEnabled", c.tiling);
        Frame();
        Frame();
        Vector2 min, max;
        UVRange(*texture, min, max);
        EXPECT_NEAR(min.x, c.uvMin.x, 1e-5f) << c.what;
        EXPECT_NEAR(min.y, c.uvMin.y, 1e-5f) << c.what;
        EXPECT_NEAR(max.x, c.uvMax.x, 1e-5f) << c.what;
        EXPECT_NEAR(max.y, c.uvMax.y, 1e-5f) << c.what;
    }
}

TEST_F(ComponentTextureTest, ATransparentTextureIssuesNoDraw)
{
    ComponentTexture* texture = Texture("tile.png");
    Frame();
    Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
    // The device is shared and its counter keeps running, so the test compares the counts around a
    // single Draw instead of expecting a fixed total.
    uint64_t before = device.GetDrawCallCount();
    texture->Draw(0);
    EXPECT_EQ(device.GetDrawCallCount(), before + 1);

    texture->SetColour(Colour{255, 255, 255, 0});
    // The new alpha takes effect through an update, so a frame has to pass before the draw is
    // counted again.
    Frame();
    before = device.GetDrawCallCount();
    texture->Draw(0);
    EXPECT_EQ(device.GetDrawCallCount(), before);
}

TEST_F(ComponentTextureTest, ColourChangesRecolourTheVerticesInTheNextUpdate)
{
    ComponentTexture* texture = Texture("tile.png");
    Frame();
    texture->SetColour(Colour{32, 64, 128, 200}); // b, g, r, a
    EXPECT_TRUE(texture->AreVerticesDirty());
    Frame();
    // An empty vertex list would let the loop below pass without checking anything.
    ASSERT_FALSE(texture->GetVertices().empty());
    for (const Pelvane::MeshVertex& v : texture->GetVertices())
    {
        // Vertices hold red, green, blue, alpha as floats on the 0 to 255 scale, while Colour is
        // built blue first. So 32, 64, 128 goes in and 128, 64, 32 comes out.
        EXPECT_EQ(v.colour[0], 128.0f);
        EXPECT_EQ(v.colour[1], 64.0f);
        EXPECT_EQ(v.colour[2], 32.0f);
        EXPECT_EQ(v.colour[3], 200.0f);
    }
}

TEST_F(ComponentTextureTest, ClearTextureOnDisableReleasesAndReloadsWhenEnabledAgain)
{
    ComponentTexture* kept = Texture("tile.png");
    ComponentTexture* cleared = Texture("tile.png");
    Set(cleared, "clearTextureOnDisable", true);
    Frame();
    ASSERT_TRUE(cleared->GetTextureHandler().HasTexture());

    kept->SetEnabled(false);
    cleared->SetEnabled(false);
    EXPECT_TRUE(kept->GetTextureHandler().HasTexture());
    // The release happens inside SetEnabled, with no frame in between, and leaves the load pending
    // so that the texture can return later.
    EXPECT_FALSE(cleared->GetTextureHandler().HasTexture());
    EXPECT_TRUE(cleared->GetTextureHandler().IsLoadPending());
    Frame();
    // A pending load waits while the component is disabled: this frame must not bring the texture
    // back.
    EXPECT_FALSE(cleared->GetTextureHandler().HasTexture());

    cleared->SetEnabled(true);
    Frame();
    EXPECT_TRUE(cleared->GetTextureHandler().HasTexture());
    EXPECT_FALSE(cleared->GetTextureHandler().IsLoadPending());
}

TEST_F(ComponentTextureTest, LoadTextureOnLoadLoadsBeforeTheFirstUpdate)
{
    // Built by hand instead of through Texture(), so that loadTextureOnLoad is already set when
    // the component joins the holder.
    auto* texture = static_cast<ComponentTexture*>(manager->CreateByType("ComponentTexture"));
    texture->SetTextureName("tile.png");
    Set(texture, "loadTextureOnLoad", true);
    holder->AddChild(texture);
    // OnLoaded is called directly and no Frame() follows, so the texture found below can't have
    // come from an update.
    texture->OnLoaded();
    EXPECT_TRUE(texture->GetTextureHandler().HasTexture());
}

TEST_F(ComponentTextureTest, SetTextureReplacesTheNamedOne)
{
    ComponentTexture* texture = Texture("icons.atlas#star");
    Frame();
    Pelvane::SmartPtr<Pelvane::Texture> blank;
    manager->GetDefaultTexture(blank, KestUI::UIDefaultTextureBlank);
    texture->SetTexture(blank);
    EXPECT_EQ(texture->GetTextureHandler().GetTexture().Get(), blank.Get());
    // The atlas entry has to go along with the old texture, since its coordinates belong to the
    // atlas page and would cut a wrong part out of the new one.
    EXPECT_EQ(texture->GetTextureHandler().GetAtlasEntry(), nullptr);
    EXPECT_FALSE(texture->GetTextureHandler().IsLoadPending());
}

TEST_F(ComponentTextureTest, SvgPicturesHaveTheirSizeOnScreenAsPixelSize)
{
    ComponentTexture* texture = Texture("emblem.svg", 120, 60);
    Set(texture, "autoTilingEnabled", true);
    Frame();
    Frame();
    const ComponentTextureHandler& handler = texture->GetTextureHandler();
    ASSERT_TRUE(handler.IsSvg());
    ASSERT_NE(handler.GetVectorImage(), nullptr);
    EXPECT_TRUE(handler.HasTexture());
    // The sign is part of what the handler stores, so code that needs pixels has to use GetWidth
    // and GetHeight rather than this value.
    EXPECT_LT(handler.GetSvgSize().y, 0.0f);
    // The stored height is negative; the pixel size is its magnitude, so
    // repeating an SVG divides by a real height.
    EXPECT_EQ(handler.GetWidth(), 120u);
    EXPECT_EQ(handler.GetHeight(), 60u);
    Vector2 min, max;
    UVRange(*texture, min, max);
    EXPECT_NEAR(max.x, 1.0f, 1e-5f);
    // Tiling divides the component's 60 by the picture's 60, which gives one repeat. The stored
    // negative height would give 60 / -60 = -1 instead.
    EXPECT_NEAR(max.y, 1.0f, 1e-5f);
}

TEST_F(ComponentTextureTest, AFailedSvgIsAWarningAndNoOtherKindOfTextureIsTried)
{
    // The capture has to exist before Frame(), because the warning is logged while the texture
    // loads.
    PelvaneTest::LogCapture log;
    ComponentTexture* texture = Texture("tile.svg");
    Frame();
    EXPECT_FALSE(texture->GetTextureHandler().HasTexture());
    // The fixtures do have a tile.png, so an empty handler shows that the loader did not fall back
    // to a picture with the same stem.
    EXPECT_EQ(texture->GetTextureHandler().GetTexture().Get(), nullptr);
    EXPECT_TRUE(log.Contains("could not load svg file: tile.svg", Pelvane::LogLevel::Warning));
}

// The vector image turns with the component the way a texture does: its
// corners land on the corners of the component's textured rectangle, the
// picture's top-left on the rectangle's.
TEST_F(ComponentTextureTest, AnSvgTurnsAndStandsLikeATexture)
{
    // Both directions of turn are tried besides none at all, so a swapped sign can't pass as it
    // would at 0 degrees.
    for (float degrees : {0.0f, 30.0f, -75.0f})
    {
        ComponentTexture* svg = Texture("emblem.svg", 160, 80, {400, 300, 0});
        ComponentTexture* plain = Texture("emblem.png", 160, 80, {400, 300, 0});
        for (ComponentTexture* texture : {svg, plain})
        {
            // The origin is half of 160 x 80, so both components turn about their centre, which
            // lies at (400, 300).
            Set(texture, "origin", Vector3{80, 40, 0});
            Set(texture, "rotation", KestUI::UIRotation{0, 0, degrees});
        }
        Frame();
        Frame();
        svg->Draw(0);
        const Pelvane::VectorImageSprite* image = svg->GetTextureHandler().GetVectorImage();
        ASSERT_NE(image, nullptr);
        // The component's rotation is in degrees and the image's angle in radians: 30 degrees has
        // to arrive as about 0.5236.
        EXPECT_NEAR(image->angle, KestUI::UITransform::GetRotationDegrees(svg->GetAbsoluteTransform()) * 3.14159265f / 180.0f, 1e-4f) << degrees;
        // It was rasterised at that turn when it loaded.
        EXPECT_NEAR(image->layoutAngle, image->angle, 1e-4f) << degrees;

        // The picture's corner (u, v) on screen, for both components.
        const auto corner = [&](float u, float v, Vector2& fromPlain, Vector2& fromSvg) {
            // The textured rectangle's corner is found by its texture coordinates, so the test
            // does not depend on the order of those vertices.
            for (const Pelvane::MeshVertex& vertex : plain->GetVertices())
                if (std::fabs(vertex.uv[0] - u) < 1e-4f && std::fabs(vertex.uv[1] - v) < 1e-4f)
                    fromPlain = Vector2{vertex.position[0], vertex.position[1]};
            // The image's strip runs top-left, top-right, bottom-left,
            // bottom-right of the picture.
            const int index = (v == 0.0f ? 0 : 2) + (u == 0.0f ? 0 : 1);
            // The strip order turns into an index as v row times two plus u column: (1, 0) is
            // vertex 1, (0, 1) is 2 and (1, 1) is 3.
            const Pelvane::MeshVertex& vertex = image->GetVertices()[index];
            // The image's vertices are relative to its own position, so x and y are added to get
            // to the screen.
            fromSvg = Vector2{vertex.position[0] + image->x, vertex.position[1] + image->y};
        };
        for (Vector2 uv : {Vector2{0, 0}, Vector2{1, 0}, Vector2{0, 1}, Vector2{1, 1}})
        {
            // If no vertex matches the coordinates, a keeps this far-off value and the comparison
            // fails instead of passing by chance.
            Vector2 a{-1e9f, -1e9f}, b;
            corner(uv.x, uv.y, a, b);
            EXPECT_NEAR(a.x, b.x, 1.0f) << degrees << " at " << uv.x << "," << uv.y;
            EXPECT_NEAR(a.y, b.y, 1.0f) << degrees << " at " << uv.x << "," << uv.y;
        }
        // Both stay under the holder after their round; hiding them keeps them out of the rounds
        // that follow.
        svg->SetVisible(false);
        plain->SetVisible(false);
    }
}

TEST_F(ComponentTextureTest, AClonedSvgRasterisesItsOwnImage)
{
    ComponentTexture* original = Texture("emblem.svg", 64, 64);
    Frame();
    ASSERT_NE(original->GetTextureHandler().GetVectorImage(), nullptr);
    auto* copy = static_cast<ComponentTexture*>(original->Clone());
    ASSERT_NE(copy, nullptr);
    holder->AddChild(copy);
    // The clone starts without an image and with empty, dirty vertices, so the next update makes
    // both anew.
    EXPECT_EQ(copy->GetTextureHandler().GetVectorImage(), nullptr);
    EXPECT_TRUE(copy->GetVertices().empty());
    EXPECT_TRUE(copy->AreVerticesDirty());
    Frame();
    ASSERT_NE(copy->GetTextureHandler().GetVectorImage(), nullptr);
    // Each component needs an image of its own, because the image carries the angle and position
    // of the component that draws it.
    EXPECT_NE(copy->GetTextureHandler().GetVectorImage(), original->GetTextureHandler().GetVectorImage());

    // A plain texture's clone shares the texture and the atlas entry.
    ComponentTexture* star = Texture("icons.atlas#star");
    Frame();
    auto* starCopy = static_cast<ComponentTexture*>(star->Clone());
    EXPECT_EQ(starCopy->GetTextureHandler().GetAtlasEntry(), star->GetTextureHandler().GetAtlasEntry());
    EXPECT_EQ(starCopy->GetTextureHandler().GetTexture().Get(), star->GetTextureHandler().GetTexture().Get());
    // This clone was never added to the holder, so the test deletes it itself. The SVG clone above
    // was added and must not be deleted here.
    delete starCopy;
}

TEST_F(ComponentTextureTest, TheDumpNamesTheHandlerAndTheColour)
{
    ComponentTexture* texture = Texture("tile.png");
    texture->SetColour(Colour{30, 20, 10, 40}); // b, g, r, a
    Frame();
    AsciiString dump;
    texture->DebugDump(dump);
    const std::string text = dump.CStr();
    EXPECT_NE(text.find("Texture Handler: ComponentTextureHandler\n{\n  textureName = \"tile.png\",\n"
                        "  loadedTextureName = \"tile.png\",\n  isLoaded = true,\n  isSvg = false,\n},\n"),
              std::string::npos)
        << text;
    // The dump writes red first, although the colour was built blue first: 30, 20, 10, 40 reads
    // 10,20,30,40.
    EXPECT_NE(text.find("  AbsoluteColour: 10,20,30,40,\n"), std::string::npos) << text;
    // A missing id line fails here too: find then returns npos, the largest size_t, which is not
    // below the handler's place.
    EXPECT_LT(text.find("  id: "), text.find("Texture Handler: "));
}

} // namespace

namespace
{

// Pixels: the UI drawn with the batcher into a framebuffer of its size.
class ComponentTexturePixelTest : public ComponentTextureTest
{
protected:
    static constexpr int kWidth = UITestSupport::kFramebufferWidth;
    static constexpr int kHeight = UITestSupport::kFramebufferHeight;

    void SetUp() override
    {
        UIManagerFixture::SetUp();
        // When this fails, gtest skips the test body but still runs TearDown, so the clean-up
        // there also has to cope with a framebuffer that was not completed.
        ASSERT_TRUE(framebuffer.Create()) << "the framebuffer is not complete";

        KestUI::UIProjectConfig config = Config();
        config.createsSimple2D = true;
        Start(config, 1);
    }

    // The order matters to keep: the UI is torn down first, while the framebuffer still exists,
    // then the program is unbound, and the framebuffer goes last.
    void TearDown() override
    {
        UIManagerFixture::TearDown();
        Pelvane::ShaderManager::GetInstance().UnbindProgram();
        framebuffer.Release();
    }

    // One frame of layer 1 on a grey background, read back (rows bottom up).
    std::vector<uint8_t> DrawFrame()
    {
        // This grey reads back as about 128 in each channel, the value IsBackground looks for; the
        // two have to change together.
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The update comes before the draw, so a change of visibility made just before this call
        // already shows in the frame.
        manager->Update(1.0f / 60.0f);
        manager->DrawLayer(1, 0, true, false);
        return gl->ReadPixels(0, 0, kWidth, kHeight);
    }

    UITestSupport::UIFramebuffer framebuffer;
};

// Takes the first byte of an RGBA pixel and ignores its alpha. All three colour channels must lie
// within 125 to 131, so a picture pixel of that same grey also counts as background.
bool IsBackground(const uint8_t* p)
{
    return std::abs(p[0] - 128) < 4 && std::abs(p[1] - 128) < 4 && std::abs(p[2] - 128) < 4;
}

// The SVG picture turned 30 degrees covers the pixels of the same picture
// rasterised ahead of time on a texture turned alike: same place, same way
// up, same turn.
TEST_F(ComponentTexturePixelTest, AnSvgTurnedLikeATextureCoversItsPixels)
{
    ComponentTexture* svg = Texture("emblem.svg", 192, 192, {400, 300, 0});
    ComponentTexture* plain = Texture("emblem.png", 192, 192, {400, 300, 0});
    for (ComponentTexture* texture : {svg, plain})
    {
        Set(texture, "origin", Vector3{96, 96, 0});
        Set(texture, "rotation", KestUI::UIRotation{0, 0, 30});
    }
    // Only one of the two is visible in each frame. They stand in the same place, so drawing both
    // would mix their pixels.
    plain->SetVisible(false);
    const std::vector<uint8_t> fromSvg = DrawFrame();
    svg->SetVisible(false);
    plain->SetVisible(true);
    const std::vector<uint8_t> fromTexture = DrawFrame();

    size_t covered = 0, matched = 0;
    // Pixels are four bytes each. The texture's frame decides which of them count, and the SVG's
    // frame is compared at the same offset.
    for (size_t at = 0; at < fromTexture.size(); at += 4)
    {
        const uint8_t* expected = &fromTexture[at];
        if (IsBackground(expected))
            continue;
        ++covered;
        const uint8_t* actual = &fromSvg[at];
        // The bytes are promoted to int before subtracting, so the differences can be negative. A
        // margin of 64 per channel leaves room for edges that the two ways of rasterising smooth
        // differently.
        if (std::abs(actual[0] - expected[0]) < 64 && std::abs(actual[1] - expected[1]) < 64 &&
            std::abs(actual[2] - expected[2]) < 64)
        {
            ++matched;
        }
    }
    // 192 x 192 turned: about 36,900 pixels.
    EXPECT_GT(covered, 30000u);
    // At about 36,900 covered pixels, some 35,000 have to match. With nothing covered this would
    // read 0 >= 0 and pass, which is why the covered count is checked first.
    EXPECT_GE(double(matched), 0.95 * double(covered)) << matched << " of " << covered;
}

} // namespace
