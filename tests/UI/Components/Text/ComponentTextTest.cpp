// The text component: alignment words, the text shown from string tables,
// curved text that does not fit its arc, the bevel elevation, auto-size,
// the alpha below which nothing draws, pixel snapping and lazy rebuilding.
#include "TextTestSupport.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/UIFramebufferTest.h"

#include "Render/Device/GLES2.h"
#include "Text/LineBreak.h"
#include "Text/StyledTextLine.h"
#include "Text/TextLayout.h"
#include "UI/Definitions/ComponentType.h"
#include "Render/Drawing/Simple2D.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Components/Text/ComponentText.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Colour;

namespace
{

// The fixture adds two helpers to TextUITest. Most tests take the same path: build a label with
// Text, change it with Set, call Load and then Frame, and read back what the component worked out.
// Values such as the alignment flags and the display text are read with no Load or Frame, since
// they are right as soon as the property is set.
class ComponentTextTest : public TextUITest
{
protected:
    // The size and the font size of 24 are fixed here because later expectations use them, such as
    // the shrink ratio of curved text. Load is left to the caller, so a test can set more
    // properties before the first build.
    ComponentText* Text(const char* text, float width = 300, float height = 60)
    {
        auto* label = Make<ComponentText>("ComponentText");
        label->SetText(AsciiString(text));
        label->SetSize(width, height);
        label->FindProperty(AsciiString("fontSize"))->FromString("24");
        return label;
    }

    // Properties are set by name and parsed from strings. An unknown name fails with that name in
    // the message and is not dereferenced, but the fatal assertion leaves only this helper, so the
    // calling test runs on.
    static void Set(Component* component, const char* name, const char* value)
    {
        ComponentProperty* property = component->FindProperty(AsciiString(name));
        ASSERT_NE(property, nullptr) << name;
        property->FromString(value);
    }
};

TEST_F(ComponentTextTest, IsRegisteredUnderItsTypeRecord)
{
    Component* text = manager->CreateByType("ComponentText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetComponentType(), &ComponentTypes::ComponentText);
    EXPECT_EQ(ComponentTypes::ComponentText.GetId(), 5u);
    // This component came straight from the manager and not through Make, so the test deletes it
    // itself.
    delete text;
}

TEST_F(ComponentTextTest, AlignmentWordsGiveTheirFlags)
{
    // The expected flags are bits: 1 left, 2 right, 4 top, 8 bottom, and centring on an axis sets
    // both of its edges. So "topcentre" is 4+1+2 = 7, while "center" alone is 4+8 = 12 and leaves
    // the horizontal bits clear. Case is ignored, a space ends the match ("top left" gives only
    // 4), and an empty or unknown word gives 15. An auto-sized axis is forced to left or top:
    // "bottomright" turns from 10 into 9 with auto width, 6 with auto height and 5 with both.
    const struct
    {
        const char* words;
        bool autoWidth, autoHeight;
        uint32_t flags;
    } cases[] = {
        {"", false, false, 15},           {"center", false, false, 12},      {"left", false, false, 1},
        {"bottomright", false, false, 10}, {"topcentre", false, false, 7},    {"textbox", false, false, 32},
        {"TopLeft", false, false, 5},      {"CENTERCENTER", false, false, 15}, {"top left", false, false, 4},
        {"nonsense", false, false, 15},    {"bottomright", true, true, 5},     {"", true, true, 5},
        {"bottomright", true, false, 9},   {"bottomright", false, true, 6},
    };
    for (const auto& c : cases)
    {
        ComponentText* text = Text("x");
        Set(text, "autoSizeWidthToText", c.autoWidth ? "true" : "false");
        Set(text, "autoSizeHeightToText", c.autoHeight ? "true" : "false");
        Set(text, "alignment", c.words);
        EXPECT_EQ(text->GetAlignmentFlags(), c.flags) << '"' << c.words << '"' << c.autoWidth << c.autoHeight;
    }
}

TEST_F(ComponentTextTest, DisplayTextComesFromTheScreenTableTheDefaultTableOrTheKey)
{
    // SHARED_KEY is in both tables, so its text shows that the screen's table is asked first. A
    // key found only in the default table gives a marker instead of its text, and one found in
    // neither gives another. Without localisation the key is shown as it stands, and an empty text
    // stays empty.
    const struct
    {
        const char* key;
        bool localise;
        const char* shown;
    } cases[] = {
        {"SCREEN_TITLE", true, "Screen title"},
        {"SHARED_KEY", true, "From the screen"},
        {"DEFAULT_ONLY", true, "!! WRONG TABLE !!"},
        {"NOWHERE", true, "STRING NOT FOUND"},
        {"SCREEN_TITLE", false, "SCREEN_TITLE"},
        {"", true, ""},
    };
    for (const auto& c : cases)
    {
        ComponentText* text = Text(c.key);
        Set(text, "localiseText", c.localise ? "true" : "false");
        EXPECT_EQ(text->GetDisplayText(), c.shown) << c.key;
    }

    // Outside any screen the default table is the one used.
    auto* loose = static_cast<ComponentText*>(manager->CreateByType("ComponentText"));
    Set(loose, "localiseText", "true");
    loose->SetText(AsciiString("DEFAULT_ONLY"));
    EXPECT_EQ(loose->GetDisplayText(), "Only in the default table");
    // This key exists only in the screen's table, which a component outside any screen does not
    // consult.
    loose->SetText(AsciiString("SCREEN_TITLE"));
    EXPECT_EQ(loose->GetDisplayText(), "STRING NOT FOUND");

    // A screen table that is not loaded falls back to the default table.
    Set(screen, "stringtable", "missing");
    ComponentText* text = Text("SHARED_KEY");
    Set(text, "localiseText", "true");
    EXPECT_EQ(text->GetDisplayText(), "From the default table");

    // With no table at all the key itself shows.
    manager->SetDefaultStringTable(nullptr);
    // The same component gives a new answer with no Load or Frame in between, so the tables are
    // looked up on each call and not remembered.
    EXPECT_EQ(text->GetDisplayText(), "SHARED_KEY");
    EXPECT_EQ(loose->GetDisplayText(), "SCREEN_TITLE");
    delete loose;
}

TEST_F(ComponentTextTest, OverrideTextWinsOverTextAndLocalisation)
{
    ComponentText* text = Text("SCREEN_TITLE");
    Set(text, "localiseText", "true");
    text->SetOverrideText("typed");
    // The override is shown word for word even with localisation on; it is not looked up as a key.
    EXPECT_EQ(text->GetDisplayText(), "typed");
    Load();
    Frame();
    ASSERT_NE(text->GetTextLayout(), nullptr);
    EXPECT_STREQ(text->GetTextLayout()->GetText(), "typed");

    // An empty override counts as none, so the localised text returns, and one more frame passes
    // it to the layout without another Load.
    text->SetOverrideText("");
    Frame();
    EXPECT_STREQ(text->GetTextLayout()->GetText(), "Screen title");
}

TEST_F(ComponentTextTest, CurvedTextTooLongForItsArcShrinksAndMovesOutward)
{
    Pelvane::FontFace* face = Pelvane::FontManager::GetInstance().GetFont(kFont);
    // Measures the text at a given size with the same font the component uses. Only the width is
    // kept; the split strings are discarded.
    auto widthAt = [face](const std::string& text, float size) {
        float width = 0;
        std::string line, rest;
        Pelvane::FitLine(face, text, line, rest, size, 1, -1, &width, nullptr, nullptr);
        return width;
    };
    const std::string longText = "A LONG CURVED TITLE";
    // The sign of the radius picks the direction of the curve, and both directions must shrink and
    // move alike.
    for (const float radius : {40.0f, -40.0f})
    {
        ComponentText* text = Text(longText.c_str());
        Set(text, "radius", std::to_string(radius).c_str());
        Load();
        Frame();
        // Curved text is held as a single text line and has no layout, so exactly one of the two
        // pointers is set.
        ASSERT_NE(text->GetTextLine(), nullptr);
        EXPECT_EQ(text->GetTextLayout(), nullptr);
        // The text may fill 153 degrees of the circle; the last factor turns degrees into radians.
        // For a radius of 40 that is about 106.8 units. A text 160.2 wide at size 24 would shrink
        // to 24 * 106.8 / 160.2 = 16, and its radius would grow by the lost 8 to 48, or to -48 for
        // the negative case.
        const float arc = 40.0f * 153.0f * 0.017453292f;
        const float size = text->GetLineFontSize();
        ASSERT_LT(size, 24.0f);
        // Moved away from the centre by exactly the size lost.
        EXPECT_NEAR(std::fabs(text->GetLineRadius()) - 40.0f, 24.0f - size, 1e-4f) << radius;
        EXPECT_EQ(text->GetLineRadius() > 0, radius > 0);
        // In proportion of the arc to the width the text had.
        const float fullWidth = widthAt(longText, 24.0f);
        // Guards the premise: if the font made this text short enough to fit, the ratio below
        // would prove nothing.
        ASSERT_GT(fullWidth, arc);
        EXPECT_NEAR(size, 24.0f * arc / fullWidth, 1e-3f);
    }

    // A text that fits keeps its size and radius.
    ComponentText* fits = Text("HI");
    // At this radius the arc is about 534 units long, far more than two letters need.
    Set(fits, "radius", "200");
    Load();
    Frame();
    ASSERT_NE(fits->GetTextLine(), nullptr);
    EXPECT_FLOAT_EQ(fits->GetLineFontSize(), 24.0f);
    EXPECT_FLOAT_EQ(fits->GetLineRadius(), 200.0f);
}

TEST_F(ComponentTextTest, BevelElevationIsClampedBelowAQuarterTurn)
{
    // The upper limit lies just under half of pi (1.5707963), so the elevation never reaches a
    // full quarter turn. Negative values become 0, and a disabled bevel applies 0 whatever its
    // zenith says.
    const struct
    {
        const char* zenith;
        bool enabled;
        float applied;
    } cases[] = {{"3.0", true, 1.570795f}, {"-0.5", true, 0.0f}, {"1.0", true, 1.0f}, {"1.0", false, 0.0f}};
    for (const auto& c : cases)
    {
        ComponentText* text = Text("Bevel");
        Set(text, "bevelEnabled", c.enabled ? "true" : "false");
        Set(text, "bevelZenith", c.zenith);
        Load();
        Frame();
        ASSERT_NE(text->GetTextLayout(), nullptr);
        EXPECT_FLOAT_EQ(text->GetAppliedBevelZenith(), c.applied) << c.zenith;
    }
}

TEST_F(ComponentTextTest, AutoSizeFollowsTheTextAndNeverGoesBelowOne)
{
    ComponentText* text = Text("Sized to me", 10, 10);
    Set(text, "autoSizeWidthToText", "true");
    Set(text, "autoSizeHeightToText", "true");
    Set(text, "marginsLeft", "3");
    Set(text, "marginsRight", "4");
    Load();
    Frame();
    ASSERT_NE(text->GetTextLayout(), nullptr);
    int32_t left, top, right, bottom;
    text->GetTextLayout()->GetLineBounds(left, top, right, bottom);
    // Shows that the line is really wider than the 10 units the label started with, so the next
    // check cannot pass on the old size.
    EXPECT_GT(right - left, 50);
    EXPECT_FLOAT_EQ(text->GetWidth(), static_cast<float>(right - left + 7));
    EXPECT_FLOAT_EQ(text->GetHeight(), static_cast<float>(top - bottom));

    ComponentText* empty = Text("", 50, 50);
    Set(empty, "autoSizeWidthToText", "true");
    Set(empty, "autoSizeHeightToText", "true");
    Load();
    Frame();
    EXPECT_FLOAT_EQ(empty->GetWidth(), 1.0f);
    EXPECT_FLOAT_EQ(empty->GetHeight(), 1.0f);
}

TEST_F(ComponentTextTest, InheritedAlphaBelowFourteenIsNotDrawn)
{
    // The two values sit on either side of the limit: 13 draws nothing, 14 draws once.
    for (const uint8_t alpha : {uint8_t{13}, uint8_t{14}})
    {
        ComponentText* text = Text("Faint");
        text->SetColour(Colour{255, 255, 255, alpha});
        Load();
        Frame();
        // Rules out clipping as the reason for a missing draw, so the count depends on the alpha
        // alone.
        ASSERT_TRUE(text->IsClipVisible());
        text->Render();
        EXPECT_EQ(text->GetDrawCount(), alpha == 14 ? 1u : 0u) << int{alpha};
    }
}

TEST_F(ComponentTextTest, SnapsToWholePixelsOnlyWhenUnscaledWithinTolerance)
{
    // A scale off by 0.00005 still counts as unscaled and snaps, while one off by 0.001 does not.
    // The last row shows that an unscaled text keeps its fraction when snapping is off.
    const struct
    {
        const char* scale;
        bool snap;
        bool whole;
    } cases[] = {
        {"1,1,1", true, true}, {"1.00005,1.00005,1", true, true}, {"1.001,1.001,1", true, false},
        {"1,1,1", false, false},
    };
    for (const auto& c : cases)
    {
        ComponentText* text = Text("Snap");
        // Both coordinates have a fraction, so a whole draw position can only come from snapping.
        text->SetPosition({100.3f, 200.6f, 0});
        Set(text, "scale", c.scale);
        Set(text, "alignment", "topleft");
        Set(text, "snapTextToPixel", c.snap ? "true" : "false");
        Load();
        Frame();
        text->Render();
        // The last draw position means something only once a draw has happened, hence the fatal
        // check first.
        ASSERT_EQ(text->GetDrawCount(), 1u);
        const Pelvane::Vector3 at = text->GetLastDrawPosition();
        const bool whole = at.x == std::round(at.x) && at.y == std::round(at.y);
        EXPECT_EQ(whole, c.whole) << c.scale << " snap " << c.snap << " at " << at.x << ", " << at.y;
    }
}

TEST_F(ComponentTextTest, ChangesOnlySetFlagsAndTheUpdateRebuildsOnce)
{
    ComponentText* text = Text("Lazy");
    Load();
    Frame();
    const uint32_t built = text->GetRebuildCount();
    ASSERT_EQ(built, 1u);

    // Three changes in a row only mark the text as stale; the count must stay at 1 until the next
    // frame, which answers all three with a single rebuild.
    Set(text, "fontSize", "30");
    Set(text, "strokeSize", "2");
    Set(text, "maxLines", "2");
    EXPECT_TRUE(text->IsRebuildPending());
    EXPECT_EQ(text->GetRebuildCount(), built);
    Frame();
    EXPECT_EQ(text->GetRebuildCount(), built + 1);
    EXPECT_FALSE(text->IsRebuildPending());

    // A new text is handed to the layout without a rebuild.
    text->SetText(AsciiString("Lazier"));
    // A changed text has its own pending flag, apart from the rebuild flag, because the existing
    // layout can take it as it is.
    EXPECT_TRUE(text->IsTextPending());
    Frame();
    EXPECT_EQ(text->GetRebuildCount(), built + 1);
    EXPECT_STREQ(text->GetTextLayout()->GetText(), "Lazier");

    // Hidden texts do no work until they show again.
    text->SetVisible(false);
    // The change made while hidden is not lost: the frame here skips it, and the first frame after
    // showing does the rebuild, bringing the count from 2 to 3.
    Set(text, "fontSize", "20");
    Frame();
    EXPECT_EQ(text->GetRebuildCount(), built + 1);
    text->SetVisible(true);
    Frame();
    EXPECT_EQ(text->GetRebuildCount(), built + 2);
}

TEST_F(ComponentTextTest, AMissingFontBuildsNothingAndIsRetried)
{
    manager->SetOverrideFont(AsciiString("Fonts/Missing.ttf"));
    ComponentText* text = Text("No font");
    Load();
    Frame();
    EXPECT_EQ(text->GetTextLayout(), nullptr);
    // The flag stays set after a failed build, and that is what makes the next frame try again
    // without any property changing.
    EXPECT_TRUE(text->IsRebuildPending());
    text->Render();
    EXPECT_EQ(text->GetDrawCount(), 0u);

    manager->SetOverrideFont(AsciiString());
    // Resetting the override and running one frame is enough; no second Load is needed.
    Frame();
    EXPECT_NE(text->GetTextLayout(), nullptr);
    EXPECT_EQ(text->GetResolvedFontName(), AsciiString(kFont));
}

TEST_F(ComponentTextTest, ClipClassificationCutsHidesOrKeepsTheText)
{
    // A clipping parent; the text inside it, across its edge, or beyond it.
    auto* box = Make<ComponentVisual>("ComponentVisual");
    box->SetPosition({100, 100, 0});
    box->SetSize(200, 100);
    Set(box, "clipsChildren", "true");
    // Positions are relative to the box, which is 200 wide, and the text is 100 wide. At 10 it
    // spans 10 to 110 and is kept whole (class 1); at 150 it spans 150 to 250 and is cut at 200
    // (class 0); at 400 it lies beyond the edge and is hidden (class 2).
    const struct
    {
        float x;
        int clipClass;
        bool visible;
    } cases[] = {{10, 1, true}, {150, 0, true}, {400, 2, false}};
    for (const auto& c : cases)
    {
        ComponentText* text = Make<ComponentText>("ComponentText", box);
        text->SetText(AsciiString("Clip"));
        text->SetSize(100, 40);
        Set(text, "fontSize", "20");
        Set(text, "softShadowSize", "0");
        Set(text, "clipsChildren", "false");
        text->SetPosition({c.x, 20, 0});
        Load();
        Frame();
        EXPECT_EQ(text->GetClipClass(), c.clipClass) << c.x;
        EXPECT_EQ(text->IsClipVisible(), c.visible) << c.x;
    }
}

} // namespace

TEST(ComponentTextDefinitionFileTest, TextAndTimerDefinitionsMatchTheirConstructors)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentText");
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentTimer");
}

namespace
{

// Text drawn through the UI draw pass into a framebuffer of the UI's size.
class ComponentTextDrawTest : public ComponentTextTest
{
protected:
    static constexpr int kWidth = UITestSupport::kFramebufferWidth;
    static constexpr int kHeight = UITestSupport::kFramebufferHeight;

    // The base is set up first and torn down last, so the framebuffer lives entirely within the
    // base fixture's lifetime. A failed Create skips the test body, but TearDown still runs and
    // calls Release.
    void SetUp() override
    {
        ComponentTextTest::SetUp();
        ASSERT_TRUE(framebuffer.Create()) << "the framebuffer is not complete";
    }

    void TearDown() override
    {
        framebuffer.Release();
        ComponentTextTest::TearDown();
    }

    // The box of the pixels whose red is above half, in UI coordinates.
    struct Box
    {
        // The edges start inside out, so the first pixel found replaces all four through min and
        // max. If none is found, right stays at -1, which is what Empty tests. All four edges are
        // inclusive.
        int left = kWidth, top = kHeight, right = -1, bottom = -1;
        bool Empty() const { return right < 0; }
    };

    // Clears to black, runs a frame so pending builds are done, draws one layer and scans the
    // result. Ink is judged by the red channel alone, so callers must colour the text red and keep
    // everything else in the layer free of red. The clear makes repeated calls independent of each
    // other.
    Box DrawAndFindInk(int32_t layer, bool useBatcher = false)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Frame();
        manager->DrawLayer(layer, 0, useBatcher, false);
        const std::vector<uint8_t> pixels = gl->ReadPixels(0, 0, kWidth, kHeight);
        Box box;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // GL returns rows from the bottom up while UI y runs down, so UI row 0 is the last
                // row read. Each pixel takes 4 bytes, with red first.
                const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
                if (pixels[at] > 128)
                {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        return box;
    }

    UITestSupport::UIFramebuffer framebuffer;
};

TEST_F(ComponentTextDrawTest, DrawsItsInkInsideItsRectangleWhereTheAlignmentPutsIt)
{
    // A value of -1 marks an edge that the case does not check. The rectangle runs from 100 to 500
    // across and from 100 to 200 down.
    const struct
    {
        const char* alignment;
        // Where the ink must start and end, UI pixels, with a tolerance.
        int left, top, right, bottom;
    } cases[] = {
        {"topleft", 100, 100, -1, -1},
        {"bottomright", -1, -1, 500, 200},
    };
    for (const auto& c : cases)
    {
        ComponentText* text = Text("HHHH", 400, 100);
        text->SetPosition({100, 100, 0});
        Set(text, "fontSize", "40");
        Set(text, "alignment", c.alignment);
        // Shadow and stroke are switched off so that the measured box holds only the glyphs.
        Set(text, "softShadowSize", "0");
        Set(text, "strokeSize", "0");
        Set(text, "colour", "255,0,0,255");
        Load();
        const Box ink = DrawAndFindInk(text->GetLayer());
        EXPECT_EQ(text->GetDrawCount(), 1u) << c.alignment;
        ASSERT_FALSE(ink.Empty()) << c.alignment;
        // Inside the rectangle, and a line of capitals high (the font sizes
        // are points at 100 dots an inch).
        EXPECT_GE(ink.left, 100) << c.alignment;
        EXPECT_GE(ink.top, 100) << c.alignment;
        EXPECT_LE(ink.right, 500) << c.alignment;
        EXPECT_LE(ink.bottom, 200) << c.alignment;
        // A size of 40 points at 100 dots an inch is 40 * 100 / 72, about 55.6 pixels for the full
        // em; capitals fill roughly 72 percent of that, which gives 40.
        EXPECT_NEAR(ink.bottom - ink.top, 40, 6) << c.alignment;
        EXPECT_GT(ink.right - ink.left, 80) << c.alignment;
        if (c.left >= 0)
        {
            // The tolerance leaves room for the gap the font keeps around its glyphs. Top left ink
            // must start within 100 to 108 across and 100 to 114 down; bottom right ink must end
            // within 492 to 500 and 186 to 200.
            EXPECT_LE(ink.left, c.left + 8) << c.alignment;
            EXPECT_LE(ink.top, c.top + 14) << c.alignment;
        }
        if (c.right >= 0)
        {
            EXPECT_GE(ink.right, c.right - 8) << c.alignment;
            EXPECT_GE(ink.bottom, c.bottom - 14) << c.alignment;
        }
        // Without this the first text would still be drawn in the second case, and the box would
        // span both.
        text->RequestDestroy();
    }
}

// The game draws the UI through the batcher, where the text's glyphs are
// queued behind whatever the same layer drew before them.
TEST_F(ComponentTextDrawTest, ShowsThroughTheBatcherAfterAQuadOfTheSameLayer)
{
    Pelvane::Simple2D& batcher = Pelvane::Simple2D::GetInstance();
    // The batcher is a shared singleton, so it is set up here and shut down at the end of the
    // test.
    batcher.Initialise(2, nullptr);
    auto* panel = Make<ComponentQuad>("ComponentQuad");
    panel->SetPosition({50, 50, 0});
    panel->SetSize(600, 300);
    // Blue adds nothing to the red channel, so the panel does not count as ink but can still be
    // checked through its own channel.
    panel->SetColour(Colour::Blue);
    ComponentText* text = Text("HHHH", 400, 100);
    text->SetPosition({100, 100, 0});
    Set(text, "fontSize", "40");
    Set(text, "alignment", "topleft");
    Set(text, "colour", "255,0,0,255");
    Load();
    // DrawAndFindInk draws a single layer, so the test only means something if the panel and the
    // text share it.
    ASSERT_EQ(panel->GetLayer(), text->GetLayer());

    // The order matters: batched twice in a row, then direct, then batched again, so state left
    // behind by one way of drawing would show up in the next.
    for (const bool useBatcher : {true, true, false, true})
    {
        const Box ink = DrawAndFindInk(text->GetLayer(), useBatcher);
        ASSERT_FALSE(ink.Empty()) << "batcher " << useBatcher;
        EXPECT_GE(ink.left, 100) << "batcher " << useBatcher;
        EXPECT_GE(ink.top, 100) << "batcher " << useBatcher;
        EXPECT_LE(ink.right, 500) << "batcher " << useBatcher;
        EXPECT_NEAR(ink.bottom - ink.top, 40, 6) << "batcher " << useBatcher;
        // The panel shows around the text.
        const std::vector<uint8_t> pixels = gl->ReadPixels(0, 0, kWidth, kHeight);
        // The pixel at (600, 300) lies inside the panel, which reaches 650 by 350, but outside the
        // text's rectangle, which ends at 500 by 200. Offset 2 picks its blue byte.
        const size_t at = (static_cast<size_t>(kHeight - 1 - 300) * kWidth + 600) * 4;
        EXPECT_GT(pixels[at + 2], 200) << "batcher " << useBatcher;
    }
    batcher.Shutdown();
}

} // namespace
