/*
 * Checks how FontFace and FontManager turn a code point, a size and an effect into a glyph, and
 * which requests they refuse. A request is packed into a 12-byte key, and requests that agree
 * share one node in the manager's glyph atlas; the tests read the key, the node and the page
 * pixels directly. The fixture's face works at a scale of 2, so raster measures are twice the
 * layout ones. Glyphs returned by a face belong to the caller and are held in GlyphPtr, while
 * faces come from the manager as plain pointers.
 */
#include "TextFixture.h"

#include "IO/Documents/StringTable.h"
#include "IO/Documents/StringTableWriter.h"
#include "Picture/Atlas/AtlasNode.h"
#include "Picture/Atlas/AtlasPage.h"
#include "Text/LineBreak.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <ft2build.h>
#include FT_FREETYPE_H

using namespace Pelvane;

namespace
{

using GlyphPtr = std::unique_ptr<Glyph>;

// Reads count bits of the key starting at bit first, lowest bit first both within a byte and in
// the result. For first 21 and count 8 it takes the top three bits of byte 2 and then the low five
// of byte 3. The count may be at most 32, and first + count at most 96, the length of the key.
uint32_t Bits(const uint8_t key[12], uint32_t first, uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t bit = first + i;
        value |= static_cast<uint32_t>((key[bit / 8] >> (bit % 8)) & 1) << i;
    }
    return value;
}

} // namespace

TEST_F(TextTest, SameRequestSharesANodeAndAnotherEffectSizeDoesNot)
{
    GlyphEffect outline2;
    outline2.SetOutline(2.0f);
    GlyphEffect outline3;
    outline3.SetOutline(3.0f);
    GlyphPtr a(latin->GetGlyph('A', 20.0f, &outline2));
    GlyphPtr b(latin->GetGlyph('A', 20.0f, &outline2));
    GlyphPtr c(latin->GetGlyph('A', 20.0f, &outline3));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->node, b->node);
    EXPECT_NE(a->node, c->node);
    EXPECT_EQ(manager.GetGlyphAtlas()->GetPageWidth(), 512);
    EXPECT_EQ(manager.GetGlyphAtlas()->GetPadding(), 1);
    EXPECT_EQ(manager.GetGlyphAtlas()->GetFormatCode(), TextureAtlas::FormatLA8);
    // The outline pads the ink by size + 1 and size + 2 raster pixels.
    EXPECT_FLOAT_EQ(a->padX, 3.0f / 2.0f);
    EXPECT_FLOAT_EQ(a->padY, 4.0f / 2.0f);
    EXPECT_EQ(a->face, latin);
}

TEST_F(TextTest, GlyphKeyFollowsTheBitTable)
{
    uint8_t key[12];
    GlyphEffect outline;
    outline.SetOutline(3.0f);
    latin->BuildKey(0x4E2D, 25.5f, &outline, key);
    EXPECT_EQ(Bits(key, 0, 21), 0x4E2Du);
    EXPECT_EQ(Bits(key, 21, 8), latin->GetId() & 0xFF);
    // The size is stored in 64ths: 25.5 * 64 = 1632. Sixteen bits end at 65535, so 1024, which
    // would need 65536, is the first whole size that does not fit.
    EXPECT_EQ(Bits(key, 29, 16), static_cast<uint32_t>(25.5f * 64));
    EXPECT_EQ(Bits(key, 45, 3), 1u);
    EXPECT_EQ(Bits(key, 48, 32), 6u); // effect size 3 times scale 2
    // This field comes after the effect's own fields, so its place depends on the type: bit 80 for
    // an outline, 66 for a bevel and 48 without an effect.
    EXPECT_EQ(Bits(key, 80, 16), 128u);

    GlyphEffect bevel;
    bevel.SetBevel(100.0f, 5.0f, 3.14159f, 0.8f);
    latin->BuildKey('A', 10.0f, &bevel, key);
    EXPECT_EQ(Bits(key, 45, 3), 4u);
    EXPECT_EQ(Bits(key, 48, 6), 63u);                                          // clamped to 63
    // Adding 0.5 before the cast rounds to the nearest step: 5 of 10 is 31.5 on a scale of 63,
    // stored as 32.
    EXPECT_EQ(Bits(key, 54, 6), static_cast<uint32_t>(0.5f * 63.0f + 0.5f));   // depth 5 of 10
    EXPECT_EQ(Bits(key, 60, 4), static_cast<uint32_t>(0.5f * 15.0f + 0.5f));   // half a turn
    // Two bits leave the steps 0 to 3: 0.8 / 1.5708 * 3 is about 1.53, which rounds to 2.
    EXPECT_EQ(Bits(key, 64, 2), 2u);                                           // a little over half of pi/2
    EXPECT_EQ(Bits(key, 66, 16), 128u);
    EXPECT_EQ(Bits(key, 82, 14), 0u);

    latin->BuildKey('A', 10.0f, nullptr, key);
    EXPECT_EQ(Bits(key, 45, 3), 0u);
    EXPECT_EQ(Bits(key, 48, 16), 128u);
    // The array still holds the bevel key when BuildKey runs again, so zeros here show that old
    // content is cleared. Stale bits would make two equal requests differ.
    EXPECT_EQ(Bits(key, 64, 32), 0u);
}

TEST_F(TextTest, BevelAnglesWrapIntoOneTurn)
{
    GlyphEffect effect;
    effect.SetBevel(2.0f, 1.0f, -1.0f, 7.0f);
    // Values outside a turn are wrapped, not clamped: -1 becomes about 5.283 and 7 about 0.717.
    // The elevation is treated the same way as the angle.
    EXPECT_NEAR(effect.angle, 6.28318f - 1.0f, 1e-4);
    EXPECT_NEAR(effect.elevation, 7.0f - 6.28318f, 1e-4);
}

TEST_F(TextTest, SpaceIsOneTransparentPixelThatAdvances)
{
    GlyphPtr space(latin->GetGlyph(' ', 20.0f, nullptr));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->node->width, 1);
    EXPECT_EQ(space->node->height, 1);
    EXPECT_EQ(space->width, 0.0f);
    // The glyph's own width is 0, so the whole step to the next character is carried by the two
    // bearings.
    EXPECT_GT(space->rightBearing + space->leftBearing, 2.0f);
    const AtlasPage* page = space->node->page;
    // uMin and vMin are fractions of the page, so multiplying by its width and height gives the
    // pixel position. A pixel takes two bytes, the second being alpha.
    const uint8_t* pixel = page->GetPixels() +
                           (static_cast<size_t>(space->node->vMin * page->height) * page->width +
                            static_cast<size_t>(space->node->uMin * page->width)) * 2;
    EXPECT_EQ(pixel[1], 0); // alpha
}

TEST_F(TextTest, FileNamesDifferingInCaseAndDotComponentsGiveOneFace)
{
    EXPECT_EQ(manager.GetFont("Fonts/DejaVuSans-Bold.ttf"), manager.GetFont("fonts/./dejavusans-bold.ttf"));
    EXPECT_EQ(manager.GetFont("Fonts/x/../DejaVuSans-Bold.ttf"), latin);
    // Opened by the name as given: a mixed-case file on a case-sensitive
    // file system still loads.
    EXPECT_TRUE(latin->IsLoaded());
    EXPECT_TRUE(manager.CanLoadFont("fonts/DEJAVUSANS-BOLD.ttf"));
    EXPECT_FALSE(manager.CanLoadFont("Fonts/missing.ttf"));
    // GetFont returns a face object even when the file does not exist. Callers have to ask
    // IsLoaded rather than test the pointer; glyph and metrics requests on such a face give null.
    FontFace* missing = manager.GetFont("Fonts/missing.ttf");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsLoaded());
    EXPECT_EQ(missing->GetGlyph('A', 10.0f, nullptr), nullptr);
    EXPECT_EQ(missing->GetGlyphMetrics('A', 10.0f), nullptr);
}

TEST_F(TextTest, IdeographMissingFromTheFaceComesFromTheFallbackUnderItsId)
{
    FontFace* fallback = manager.GetFont(TextTestFonts::Fallback);
    ASSERT_TRUE(fallback->IsLoaded());
    latin->AddFallback(fallback);
    // The rest of the test depends on this: if the face had the ideograph itself, the fallback
    // would not be needed.
    ASSERT_FALSE(latin->HasCodePoint(0x4E2D));
    GlyphPtr glyph(latin->GetGlyph(0x4E2D, 20.0f, nullptr));
    ASSERT_TRUE(glyph);
    EXPECT_GT(glyph->width, 5.0f);
    // The glyph names the face that was asked, while the key in its node carries the id of the
    // face that drew it.
    EXPECT_EQ(glyph->face, latin);
    EXPECT_EQ(Bits(glyph->node->key, 21, 8), fallback->GetId());
    GlyphPtr measured(latin->GetGlyphMetrics(0x4E2D, 20.0f));
    ASSERT_TRUE(measured);
    EXPECT_NEAR(measured->width, glyph->width, 0.01f);
}

TEST_F(TextTest, TheManagersFallbackServesFacesLoadedBeforeAndAfterIt)
{
    FontFace* fallback = manager.GetFont(TextTestFonts::Fallback);
    ASSERT_TRUE(fallback->IsLoaded());
    // A face that did not load is refused and changes nothing.
    EXPECT_FALSE(manager.SetFallbackFace(manager.GetFont("Fonts/missing.ttf")));
    EXPECT_EQ(manager.GetFallbackFace(), nullptr);

    ASSERT_TRUE(manager.SetFallbackFace(fallback));
    ASSERT_TRUE(manager.SetFallbackFace(fallback)); // once is enough
    FontFace* arabic = manager.GetFont(TextTestFonts::Arabic);
    ASSERT_TRUE(arabic->IsLoaded());
    // latin existed before the fallback was set and the Arabic face was created after it, so both
    // ways of receiving it are covered.
    for (FontFace* face : {latin, arabic})
    {
        SCOPED_TRACE(face->GetFileName());
        ASSERT_FALSE(face->HasCodePoint(0x4E2D));
        EXPECT_TRUE(face->HasFallback(fallback));
        GlyphPtr glyph(face->GetGlyph(0x4E2D, 20.0f, nullptr));
        ASSERT_TRUE(glyph);
        EXPECT_GT(glyph->width, 5.0f);
        EXPECT_EQ(Bits(glyph->node->key, 21, 8), fallback->GetId()) << "drawn by the fallback";
    }
    // A face listed as its own fallback would be asked again for the very character it lacks.
    EXPECT_FALSE(fallback->HasFallback(fallback));

    manager.Shutdown();
    EXPECT_EQ(manager.GetFallbackFace(), nullptr) << "shut down with the faces";
    ASSERT_TRUE(manager.Init(2.0f, 1.0f, 1));
}

TEST_F(TextTest, RightToLeftTablesAreShapedOnceTheShaperIsInstalled)
{
    StringTableWriter source;
    // Lam then alef: one ligature once shaped.
    const char* text = "key\tarabic\nGREETING\t\xD9\x84\xD8\xA7\n";
    ASSERT_TRUE(source.ParseSource(text, std::strlen(text)));
    ASSERT_TRUE(source.Save("shaped"));
    // The shaper must be installed, and shaping switched on for the table, before Load. The two
    // letters take four bytes in the source and come back as one character of three bytes.
    FontManager::InstallRightToLeftShaper();
    StringTable table;
    table.SetShapeTexts(true);
    ASSERT_TRUE(table.Load("shaped", "arabic"));
    // The shaper is static state of StringTable, so it is cleared to keep it out of other tests in
    // the same process. The text read below stays shaped, which shows that the work was done by
    // the time Load returned.
    StringTable::SetTextShaper(nullptr);

    const char* shaped = nullptr;
    uint32_t characters = 0;
    uint32_t bytes = 0;
    ASSERT_TRUE(table.GetText(table.FindKey("GREETING")->textIndex, shaped, characters, bytes));
    EXPECT_STREQ(shaped, "\xEF\xBB\xBB"); // U+FEFB
    EXPECT_EQ(characters, 1u);
}

TEST_F(TextTest, TextScaleChangeDropsTheAtlasButKeepsLayoutWidths)
{
    GlyphPtr before(latin->GetGlyph('W', 20.0f, nullptr));
    ASSERT_TRUE(before);
    std::vector<std::string> lines;
    float widthBefore = 0, widthAfter = 0;
    std::string line, rest;
    FitLine(latin, "Whatever width", line, rest, 20.0f, 0, -1, &widthBefore, nullptr, nullptr);
    // Kept for comparing addresses; it is not dereferenced after SetTextScale has dropped the
    // atlas.
    const GpuTextureAtlas* oldAtlas = manager.GetGlyphAtlas();
    manager.SetTextScale(3.0f);
    EXPECT_NE(manager.GetGlyphAtlas(), oldAtlas);
    EXPECT_EQ(manager.GetGlyphAtlas()->GetPageCount(), 0u);
    GlyphPtr after(latin->GetGlyph('W', 20.0f, nullptr));
    ASSERT_TRUE(after);
    EXPECT_EQ(manager.GetGlyphAtlas()->GetPageCount(), 1u);
    // The string has 14 characters, so the tolerance below comes to 14 * (1/2 + 1/3), about 11.7
    // layout units.
    FitLine(latin, "Whatever width", line, rest, 20.0f, 0, -1, &widthAfter, nullptr, nullptr);
    // Metrics are whole raster pixels over the scale: each glyph may differ
    // by up to a pixel at either scale.
    EXPECT_NEAR(widthAfter, widthBefore, 14 * (1.0f / 2 + 1.0f / 3));
    // From the earlier glyph just its own numbers are read, not its node, which belonged to the
    // dropped atlas.
    EXPECT_NEAR(after->width, before->width, 1.0f);
    // Multiplying by the scale turns layout units back into raster pixels. The glyph covers more
    // of them at scale 3 than at 2, so it was rasterised again and not merely stretched.
    EXPECT_GT(after->quadWidth * 3.0f, before->quadWidth * 2.0f);
}

TEST_F(TextTest, FaceIdsBeyondEightBitsAreRefused)
{
    // Faces 0 .. 255 may exist; the fixture made the first.
    for (int i = 1; i < 256; ++i)
    {
        // Names that fail to load still use up ids, so no real files are needed here. The next
        // face would get id 256, which the key's eight id bits would store as 0, the same as the
        // first face.
        manager.GetFont(("Fonts/none" + std::to_string(i) + ".ttf").c_str());
    }
    // A real font under a new name, so that the refusal below is due to the id and not to bad
    // data. The stream is a temporary that lives until the end of the full expression, long enough
    // for both iterators.
    WriteFile("Fonts/copy.ttf", std::string(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(
                                                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary)),
                                            std::istreambuf_iterator<char>()));
    FontFace* late = manager.GetFont("Fonts/copy.ttf");
    EXPECT_FALSE(late->IsLoaded());
    EXPECT_EQ(late->GetGlyph('A', 10.0f, nullptr), nullptr);
    GlyphPtr first(latin->GetGlyph('A', 10.0f, nullptr));
    EXPECT_TRUE(first);
}

TEST_F(TextTest, SizesAndEffectsOutOfRangeAreRefusedWithALogLine)
{
    PelvaneTest::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float size;
        uint32_t type;
        float effectSize;
        float depth;
        const char* logged;
    };
    // Size 0 and size 1024 are both refused, while 1023 is accepted further down. Neighbouring
    // rows must differ in the refused value, because a value repeated in a row is logged once and
    // the later row would then find no new line.
    const Case cases[] = {
        {"size not a number", nan, GlyphEffect::None, 0.0f, 0.0f, "font size nan"},
        {"size infinite", inf, GlyphEffect::None, 0.0f, 0.0f, "font size inf"},
        {"size negative", -12.0f, GlyphEffect::None, 0.0f, 0.0f, "font size -12"},
        {"size 0", 0.0f, GlyphEffect::None, 0.0f, 0.0f, "font size 0"},
        {"size past the key's 16 bits", 1024.0f, GlyphEffect::None, 0.0f, 0.0f, "font size 1024"},
        {"size huge", 1e30f, GlyphEffect::None, 0.0f, 0.0f, "font size 1e+30"},
        {"inner glow of 100000", 24.0f, GlyphEffect::InnerGlow, 100000.0f, 0.0f, "effect size 100000"},
        {"inner glow of 2^30", 24.0f, GlyphEffect::InnerGlow, 1073741824.0f, 0.0f, "effect size 1.07374e+09"},
        {"inner glow just too wide", 24.0f, GlyphEffect::InnerGlow, 128.0f, 0.0f, "effect size 128"},
        {"outline infinite", 24.0f, GlyphEffect::Outline, inf, 0.0f, "effect size inf"},
        {"blur not a number", 24.0f, GlyphEffect::Blur, nan, 0.0f, "effect size nan"},
        {"blur negative", 24.0f, GlyphEffect::Blur, -2.0f, 0.0f, "effect size -2"},
        {"bevel infinite", 24.0f, GlyphEffect::Bevel, inf, 5.0f, "effect size inf"},
        {"bevel depth not a number", 24.0f, GlyphEffect::Bevel, 3.0f, nan, "bevel depth, angle or elevation nan"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GlyphEffect effect;
        // The fields are filled directly, so the raw values reach GetGlyph without passing through
        // the setters.
        effect.type = c.type;
        effect.size = c.effectSize;
        effect.depth = c.depth;
        const int before = log.Count();
        EXPECT_FALSE(GlyphPtr(latin->GetGlyph('O', c.size, &effect)));
        // Another letter with the same bad value: it is refused too, but adds no second line to
        // the log.
        EXPECT_FALSE(GlyphPtr(latin->GetGlyph('P', c.size, &effect)));
        EXPECT_EQ(log.Count(), before + 1) << "one line for the same value in a row";
        EXPECT_TRUE(log.Contains(std::string("DejaVuSans-Bold.ttf: ") + c.logged + " refused")) << c.logged;
        if (c.type == GlyphEffect::None)
        {
            EXPECT_FALSE(GlyphPtr(latin->GetGlyphMetrics('O', c.size)));
            // Kerning returns a number and has no null to give, so a refused size yields 0.
            EXPECT_EQ(latin->GetKerning('A', 'V', c.size), 0.0f);
        }
    }

    // The largest ones allowed still give glyphs; a bevel past 63 is held
    // to 63 as its key says.
    GlyphEffect widest;
    widest.SetInnerGlow(static_cast<float>(FontFace::MaxEffectSize));
    GlyphEffect bevel;
    bevel.SetBevel(1000.0f, 5.0f, 1.0f, 0.5f);
    const int before = log.Count();
    EXPECT_TRUE(GlyphPtr(latin->GetGlyph('O', 24.0f, &widest)));
    EXPECT_TRUE(GlyphPtr(latin->GetGlyph('O', 24.0f, &bevel)));
    EXPECT_TRUE(GlyphPtr(latin->GetGlyphMetrics('O', 1023.0f)));
    EXPECT_EQ(log.Count(), before);

    // A scale out of range is refused; the face keeps its own.
    for (float scale : {inf, nan, 0.0f, -1.0f, 1024.0f})
    {
        latin->SetScale(scale);
        EXPECT_EQ(latin->GetScale(), 2.0f) << scale;
    }
    EXPECT_TRUE(log.Contains("scale inf refused"));
}

TEST_F(TextTest, KerningAppliesWithinOneFaceAndSize)
{
    GlyphPtr a(latin->GetGlyph('A', 30.0f, nullptr));
    GlyphPtr v(latin->GetGlyph('V', 30.0f, nullptr));
    GlyphPtr vSmall(latin->GetGlyph('V', 20.0f, nullptr));
    FontFace* other = manager.GetFont(TextTestFonts::Arabic);
    GlyphPtr vOther(other->GetGlyph('V', 30.0f, nullptr));
    ASSERT_TRUE(a && v && vSmall && vOther);
    // Negative kerning moves the V towards the A. The neighbour must come from the same face at
    // the same size; otherwise, or with no neighbour, the result is 0.
    EXPECT_LT(a->GetKerning(v.get()), 0.0f);
    EXPECT_EQ(a->GetKerning(vSmall.get()), 0.0f);
    EXPECT_EQ(a->GetKerning(vOther.get()), 0.0f);
    EXPECT_EQ(a->GetKerning(nullptr), 0.0f);
}

TEST_F(TextTest, RasterisedGlyphHoldsFreeTypesCoverageRowForRow)
{
    // Under one transparent row above and below (padY 1), the atlas holds
    // exactly FreeType's bitmap of the glyph at size x scale.
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &face), 0);
    // Size 17 at scale 2 is 34 points. The zeros for width and horizontal resolution make FreeType
    // use the vertical values, so at 100 dpi this comes to about 47 pixels. Size and resolution
    // must match what the face itself uses, or the two bitmaps would differ in size.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(2.0f * 17.0f * 64), 0, 100);
    ASSERT_EQ(FT_Load_Char(face, 'g', FT_LOAD_RENDER), 0);
    // Refers to the glyph slot of this local face, so it holds until the next load on that face or
    // FT_Done_Face, which comes after the comparison.
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    GlyphPtr glyph(latin->GetGlyph('g', 17.0f, nullptr));
    ASSERT_TRUE(glyph);
    ASSERT_EQ(glyph->node->width, static_cast<int32_t>(bitmap.width));
    ASSERT_EQ(glyph->node->height, static_cast<int32_t>(bitmap.rows) + 2);
    const AtlasPage* page = glyph->node->page;
    // Rounded rather than cut, because uMin times the width may land just below a whole number and
    // a plain cast would then be one pixel off.
    const int32_t x0 = static_cast<int32_t>(std::lround(glyph->node->uMin * page->width));
    const int32_t y0 = static_cast<int32_t>(std::lround(glyph->node->vMin * page->height)) + 1;
    int mismatches = 0;
    for (uint32_t y = 0; y < bitmap.rows; ++y)
    {
        for (uint32_t x = 0; x < bitmap.width; ++x)
        {
            const uint8_t atlasAlpha =
                page->GetPixels()[((static_cast<size_t>(y0) + y) * page->width + static_cast<size_t>(x0) + x) * 2 + 1];
            // Rows of the bitmap lie pitch bytes apart, which can be more than its width.
            // Differences are counted, so a mismatch is reported once and not for every pixel.
            mismatches += atlasAlpha != bitmap.buffer[y * static_cast<uint32_t>(bitmap.pitch) + x];
        }
    }
    EXPECT_EQ(mismatches, 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(TextTest, ShutdownMakesEveryRequestNull)
{
    manager.Shutdown();
    EXPECT_FALSE(manager.IsInitialised());
    // The face is asked for anew, since the pointer obtained before Shutdown is no longer to be
    // used. The manager still hands out a face, but one that is not loaded.
    FontFace* face = manager.GetFont(TextTestFonts::Latin);
    EXPECT_FALSE(face->IsLoaded());
    EXPECT_EQ(face->GetGlyph('A', 10.0f, nullptr), nullptr);
}
