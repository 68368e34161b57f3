// Glyph rendering into an emptied atlas (plain and with each effect) against
// FreeType alone and stb_truetype; a cached lookup; wrapping and shrinking a
// paragraph against a bare advance loop; the meshes of a 100-glyph block.
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"
#include "Text/TextBlock.h"
#include "Text/TextLayout.h"
#include "Core/Strings/Utf8.h"

#include <benchmark/benchmark.h>
#include <stb_truetype.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Face mounts this folder for the engine and FontBytes reads it directly, so the engine, FreeType
// and stb_truetype all work from the same font file.
constexpr const char* FontFolder = "/usr/share/fonts/truetype/dejavu";
constexpr const char* FontName = "DejaVuSans-Bold.ttf";
constexpr float GlyphSize = 25.0f;
// The engine gets this scale once, through Init, while the FreeType and stb_truetype benchmarks
// multiply it into their sizes by hand. A changed value therefore reaches both sides.
constexpr float TextScale = 2.0f;

// The static lambda runs on the first call only, so whichever benchmark comes first pays for the
// mount and the font, and the later ones share the same face and font manager. The folder is
// mounted before GetFont, which asks for the font by its bare file name.
FontFace* Face()
{
    static FontFace* face = [] {
        auto* fonts = new NativeFileSystem;
        fonts->SetRoot(FontFolder, true);
        FileSystemRegistry::GetInstance().Mount(fonts, 0, 0);
        FontManager::GetInstance().Init(TextScale, 1.0f, 1);
        return FontManager::GetInstance().GetFont(FontName);
    }();
    return face;
}

// Reads the whole file into memory. FreeType's memory face and stb_truetype's font info both point
// into these bytes without copying them, so callers keep the vector alive as long as the font is
// in use.
std::vector<uint8_t> FontBytes()
{
    std::ifstream in(std::string(FontFolder) + "/" + FontName, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sentence has 74 characters, so the loop stops at 28 copies (2072) and the resize cuts that
// to 2048. The text is plain ASCII: the cut can't split a character, and a byte count is also a
// character count.
std::string Paragraph()
{
    const std::string sentence = "Slice three fruit at once to score a combo, and keep away from the bombs. ";
    std::string text;
    while (text.size() < 2048)
    {
        text += sentence;
    }
    text.resize(2048);
    return text;
}

// Asks for each printable ASCII character once per iteration, with a null effect meaning the plain
// glyph. The atlas is emptied first, or every iteration after the first would measure cached
// lookups instead of rendering.
void GlyphsIntoEmptiedAtlas(benchmark::State& state, const GlyphEffect* effect)
{
    FontFace* face = Face();
    FontManager& manager = FontManager::GetInstance();
    for (auto _ : state)
    {
        // Emptying the atlas is kept out of the measured time. The pause comes once per 95 glyphs,
        // which also spreads the timer's own cost thinly.
        state.PauseTiming();
        manager.Refresh();
        state.ResumeTiming();
        for (uint32_t c = 32; c < 127; ++c)
        {
            // The caller owns the returned Glyph, so the measured time includes freeing it.
            std::unique_ptr<Glyph> glyph(face->GetGlyph(c, GlyphSize, effect));
            benchmark::DoNotOptimize(glyph.get());
        }
    }
    // Codes 32 to 126 make 95 glyphs, so this number has to follow the loop's bounds.
    state.SetItemsProcessed(state.iterations() * 95);
}

void BM_GetGlyphPlain(benchmark::State& state)
{
    GlyphsIntoEmptiedAtlas(state, nullptr);
}

void BM_GetGlyphStroke3(benchmark::State& state)
{
    GlyphEffect effect;
    // The width is scaled by hand to go with the scaled glyphs: 3 x 2 = 6.
    effect.SetOutline(3.0f * TextScale);
    GlyphsIntoEmptiedAtlas(state, &effect);
}

void BM_GetGlyphBlur4(benchmark::State& state)
{
    GlyphEffect effect;
    effect.SetBlur(4.0f * TextScale);
    GlyphsIntoEmptiedAtlas(state, &effect);
}

void BM_GetGlyphBevel(benchmark::State& state)
{
    GlyphEffect effect;
    effect.SetBevel(3.0f, 5.0f, 0.785f, 0.785f);
    GlyphsIntoEmptiedAtlas(state, &effect);
}

void BM_FreeTypeRender(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = FontBytes();
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    // The size is in 64ths of a point: 2 x 25 x 64 = 3200, or 50 points, which at 100 dots per
    // inch is about 69.4 pixels to the em. The zero width and zero horizontal resolution take the
    // vertical values.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(TextScale * GlyphSize * 64), 0, 100);
    for (auto _ : state)
    {
        for (uint32_t c = 32; c < 127; ++c)
        {
            // Renders into the face's single glyph slot, which the next character overwrites, so
            // this baseline has no atlas copy and no allocation of a Glyph.
            FT_Load_Char(face, c, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * 95);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void BM_StbTrueTypeRender(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = FontBytes();
    stbtt_fontinfo font;
    stbtt_InitFont(&font, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0));
    // The same em size FreeType gets: size x scale points at 100 dots per inch.
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, TextScale * GlyphSize * 100.0f / 72.0f);
    // One buffer serves all the glyphs. With an em of about 69 pixels, a glyph's box takes only a
    // small part of the 512 x 512 bytes, and the stride passed below equals the box width, so rows
    // are packed without gaps.
    std::vector<unsigned char> bitmap(512 * 512);
    for (auto _ : state)
    {
        for (int c = 32; c < 127; ++c)
        {
            int x0, y0, x1, y1;
            stbtt_GetCodepointBitmapBox(&font, c, scale, scale, &x0, &y0, &x1, &y1);
            stbtt_MakeCodepointBitmap(&font, bitmap.data(), x1 - x0, y1 - y0, x1 - x0, scale, scale, c);
            benchmark::DoNotOptimize(bitmap.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 95);
}

void BM_CachedGlyphLookup(benchmark::State& state)
{
    FontFace* face = Face();
    // Renders the letter before timing starts, so the loop meets it in the cache even when this
    // benchmark is run alone. The returned Glyph is deleted at once, as only the cached rendering
    // is wanted.
    delete face->GetGlyph('A', GlyphSize, nullptr);
    for (auto _ : state)
    {
        std::unique_ptr<Glyph> glyph(face->GetGlyph('A', GlyphSize, nullptr));
        benchmark::DoNotOptimize(glyph.get());
    }
}

void BM_WrapAndShrinkParagraph(benchmark::State& state)
{
    FontFace* face = Face();
    const std::string text = Paragraph();
    float finalSize = 0.0f;
    for (auto _ : state)
    {
        // The size comes down from 20 until the paragraph's lines fit the
        // 200 high box, then the lines are made at that size.
        TextLayout layout(face, 20.0f, 300, 200, 0, 0, 0);
        // The layout is new in each iteration, so every pass starts again from size 20 and does
        // the same shrinking. The lines are read only after Rebuild, which makes them at the size
        // the shrinking settled on.
        layout.SetText(text.c_str());
        layout.ShrinkToFitHeight();
        layout.Rebuild();
        finalSize = layout.GetEffectiveFontSizeExact();
        benchmark::DoNotOptimize(layout.GetLines().data());
    }
    // Shrinking wraps the whole paragraph once for each size from 20 down to
    // the one above the final size (the floor, 6, is kept untried); the
    // split wraps it once more.
    state.counters["size"] = static_cast<double>(finalSize);
}

// The floor for the paragraph benchmark: one pass over the same text at its starting size (20 x 2
// = 40 points), adding up advances with no line breaks and no second size to try.
void BM_FreeTypeAdvanceLoop(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = FontBytes();
    const std::string text = Paragraph();
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(TextScale * 20.0f * 64), 0, 100);
    for (auto _ : state)
    {
        FT_Fixed total = 0;
        const char* cursor = text.c_str();
        // Each call moves the cursor past one character, and the zero that ends the string ends
        // the loop.
        for (uint32_t c = Utf8DecodeNext(&cursor); c != 0; c = Utf8DecodeNext(&cursor))
        {
            FT_Fixed advance = 0;
            FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT, &advance);
            total += advance;
        }
        benchmark::DoNotOptimize(total);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void BM_BlockMeshes100Glyphs(benchmark::State& state)
{
    FontFace* face = Face();
    // Counts characters, spaces included, so fewer than 100 of them leave visible marks.
    const std::string text = Paragraph().substr(0, 100);
    TextBlock block(face, text.c_str(), GlyphSize, Colour::White, 0);
    for (auto _ : state)
    {
        // The block is built once outside the loop, but each iteration lays it out again before
        // building the meshes, so the time covers both steps.
        block.Layout();
        block.BuildMeshes();
        benchmark::DoNotOptimize(block.GetMeshes().data());
    }
}

} // namespace

BENCHMARK(BM_GetGlyphPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetGlyphStroke3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetGlyphBlur4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetGlyphBevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StbTrueTypeRender)->Unit(benchmark::kMicrosecond);
// An iteration here is a single lookup, hence nanoseconds, where the others handle 95 glyphs or a
// whole text.
BENCHMARK(BM_CachedGlyphLookup)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_WrapAndShrinkParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeAdvanceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockMeshes100Glyphs)->Unit(benchmark::kMicrosecond);
