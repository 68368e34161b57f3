// The super fruit's hit counter on the offscreen GL context, each line made
// and its layers built with an emptied glyph cache (the font manager started
// afresh outside the timing):
// - the first counter text ("SLICE!") with the "0123456789HITSLICE" warm-up
//   line before it, and without it;
// - a later "17 HITS" after the warm-up (every glyph cached) and without it
//   (after "SLICE!" alone: "1", "7", "H" and the space still to render);
// - FreeType alone rendering the same glyphs at the same pixel size, the
//   floor of any glyph rendering.
#include "support/Graphics/GLTestContext.h"

#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Hud/SuperFruitControl.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"
#include "Text/StyledTextLine.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// As the game's UI set-up starts the font manager.
constexpr float kRasterScale = 2.0f;
constexpr float kCounterSize = 50.0f;
constexpr const char* kFontFile = PELVANE_BINARY_DIR "/data/Fonts/Sansation_Bold.ttf";

struct Scene
{
    Scene()
    {
        GLTestContext* gl = GLTestContext::Get();
        if (gl == nullptr)
            return;
        data = new NativeFileSystem;
        data->SetRoot(PELVANE_BINARY_DIR "/data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        source = new NativeFileSystem;
        source->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(source, 0, 1);
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        TextureManager::GetInstance().Init();
        ready = true;
    }

    ~Scene()
    {
        if (!ready)
            return;
        FontManager::GetInstance().Shutdown();
        TextureManager::GetInstance().Shutdown();
        FileSystemRegistry::GetInstance().Unmount(source);
        FileSystemRegistry::GetInstance().Unmount(data);
    }

    // The face loaded, no glyph rendered yet, and the counter's warm-up
    // still to come.
    static bool Fresh()
    {
        FontManager& fonts = FontManager::GetInstance();
        fonts.Shutdown();
        SuperFruit::ResetModule();
        if (!fonts.Init(kRasterScale, 1.0f, 1))
            return false;
        FontFace* face = fonts.GetFont("Fonts/Sansation_Bold.ttf");
        return face != nullptr && face->IsLoaded();
    }

    NativeFileSystem* data = nullptr;
    NativeFileSystem* source = nullptr;
    bool ready = false;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

// Makes a counter line, builds its layers and lets it go.
bool Counter(const char* text, int32_t hits)
{
    StyledTextLine* line = MakeSuperFruitCounterText(text, hits);
    if (line == nullptr)
        return false;
    line->BuildLayers();
    benchmark::DoNotOptimize(line);
    delete line;
    return true;
}

// The first text, with or without the warm-up line; then, when later is
// set, the timing covers a later "17 HITS" alone.
void RunCounter(benchmark::State& state, bool warmUp, bool later)
{
    if (!GetScene().ready)
    {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        if (!Scene::Fresh())
        {
            state.SkipWithError("the font manager cannot start");
            return;
        }
        if (!warmUp)
            SuperFruit::TakeGlyphWarmUp();
        if (later && !Counter("SLICE!", 1))
        {
            state.SkipWithError("no counter face");
            return;
        }
        state.ResumeTiming();
        if (!(later ? Counter("17 HITS", 17) : Counter("SLICE!", 1)))
        {
            state.SkipWithError("no counter face");
            return;
        }
    }
}

void BM_FirstCounterWithWarmUp(benchmark::State& state)
{
    RunCounter(state, true, false);
}
void BM_FirstCounterWithoutWarmUp(benchmark::State& state)
{
    RunCounter(state, false, false);
}
void BM_LaterHitsAfterWarmUp(benchmark::State& state)
{
    RunCounter(state, true, true);
}
void BM_LaterHitsWithoutWarmUp(benchmark::State& state)
{
    RunCounter(state, false, true);
}

// FreeType rendering each glyph of the text once, at the counter's pixel
// size (as the font manager's raster scale sets it, 100 dots an inch).
void FreeTypeGlyphs(benchmark::State& state, const char* glyphs)
{
    std::ifstream in(kFontFile, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (bytes.empty() || FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
    {
        state.SkipWithError("the HUD's face cannot be read");
        if (library != nullptr)
            FT_Done_FreeType(library);
        return;
    }
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kRasterScale * kCounterSize * 64), 0, 100);
    std::string unique;
    for (const char* c = glyphs; *c != '\0'; ++c)
        if (unique.find(*c) == std::string::npos)
            unique += *c;
    for (auto _ : state)
    {
        for (char c : unique)
        {
            FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.counters["glyphs"] = static_cast<double>(unique.size());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void BM_FreeTypeWarmUpGlyphs(benchmark::State& state)
{
    FreeTypeGlyphs(state, "0123456789HITSLICE");
}
void BM_FreeTypeSliceGlyphs(benchmark::State& state)
{
    FreeTypeGlyphs(state, "SLICE!");
}
void BM_FreeTypeHitsGlyphs(benchmark::State& state)
{
    FreeTypeGlyphs(state, "17 HITS");
}

BENCHMARK(BM_FirstCounterWithWarmUp)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_FirstCounterWithoutWarmUp)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_LaterHitsAfterWarmUp)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_LaterHitsWithoutWarmUp)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_FreeTypeWarmUpGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeSliceGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeHitsGlyphs)->Unit(benchmark::kMicrosecond);

} // namespace
