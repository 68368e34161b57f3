// Vector images: SvgDocument::Render against librsvg on the heaviest corpus
// file at 512 x 512, the whole corpus through svgraster against rsvg-convert
// (both as processes), and the rebuild of a gradient's colour table, which
// every gradient fill or stroke pays.
#include "Core/Memory/SmartPtr.h"
#include "Picture/Svg/SvgDocument.h"
#include "Picture/Svg/SvgReader.h"
#include "Picture/Svg/SvgRenderTarget.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Pelvane;

namespace
{

// The corpus file that takes our renderer longest: gradients over large areas.
const char* const heaviest = SVG_CORPUS_DIR "/radial-gradients.svg";
// Side in pixels of both single-file renders. The corpus rows spell 512 again in their command
// lines, so a new size has to be set there too.
constexpr int kSide = 512;

// Reads the whole file in binary mode, so the bytes reach the parsers unchanged. A file that
// cannot be opened gives an empty string, not an error; the callers notice it when nothing can be
// read from the text.
std::string ReadText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_SvgRender_Ours(benchmark::State& state)
{
    const std::string text = ReadText(heaviest);
    TiXmlDocument xml;
    xml.Parse(text.c_str());
    SmartPtr<SvgDocument> document(new SvgDocument());
    // RootElement is null when the text holds no element, and then a null root is set instead of
    // dereferencing it. Reading and parsing end here, before the loop, so the row times rendering
    // alone.
    document->SetRoot(xml.RootElement() ? ReadSvgDocument(*xml.RootElement()) : nullptr, true);
    if (!document->GetRoot())
    {
        state.SkipWithError("the corpus file does not read");
        return;
    }
    SvgRenderOptions options;
    options.width = kSide;
    options.height = kSide;
    for (auto _ : state)
    {
        SvgImage* image = document->Render(options);
        benchmark::DoNotOptimize(image->GetPixels());
        // Each image goes back to the document in the iteration that rendered it, so the time
        // covers the release as well and no images pile up over the run.
        document->ReleaseImage(image);
    }
}
BENCHMARK(BM_SvgRender_Ours)->Unit(benchmark::kMillisecond);

void BM_SvgRender_Librsvg(benchmark::State& state)
{
    const std::string text = ReadText(heaviest);
    GError* error = nullptr;
    // The size is passed along, so the text needs no terminator. The handle is made once and drawn
    // from in each iteration, which keeps librsvg's parsing out of the time, as with our renderer.
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
    if (!handle)
    {
        state.SkipWithError("librsvg cannot read the corpus file");
        if (error)
            g_error_free(error);
        return;
    }
    const RsvgRectangle viewport{0, 0, kSide, kSide};
    for (auto _ : state)
    {
        // A new surface each time, because Render also yields an image per call: allocating and
        // clearing the pixels counts for both sides.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        cairo_t* cr = cairo_create(surface);
        rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        // Cairo asks for a flush before the pixels are read directly, since drawing may still be
        // pending.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        // The context holds its own reference to the surface, so both must be dropped. Missing
        // either would keep 512 x 512 x 4 = 1,048,576 bytes of pixels per iteration.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    g_object_unref(handle);
}
BENCHMARK(BM_SvgRender_Librsvg)->Unit(benchmark::kMillisecond);

// Every corpus file rasterised at 512 x 512 to PNG, one process per file.
void RasteriseCorpus(benchmark::State& state, bool ours)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(SVG_CORPUS_DIR))
        if (entry.path().extension() == ".svg")
            files.push_back(entry.path().string());
    // The process id keeps two runs at once from writing the same picture. Each file of the corpus
    // overwrites the one before, so a single file is left to remove after the loop.
    const std::string out = (std::filesystem::temp_directory_path() / ("pelvane-svgbench-" + std::to_string(getpid()) + ".png")).string();
    for (auto _ : state)
    {
        for (const std::string& file : files)
        {
            const std::string command = ours ? std::string(SVGRASTER_PATH) + " '" + file + "' '" + out + "' 512x512"
                                             : "rsvg-convert -w 512 -h 512 '" + file + "' -o '" + out + "'";
            // std::system waits for the child, so the time includes the shell, process start,
            // reading the SVG and writing the PNG. Any status but zero ends the row with the
            // failing command as its message.
            if (std::system(command.c_str()) != 0)
            {
                state.SkipWithError(("failed: " + command).c_str());
                return;
            }
        }
    }
    std::filesystem::remove(out);
    // One iteration covers the whole corpus; dividing the time by this count gives the cost per
    // file.
    state.counters["files"] = double(files.size());
}

void BM_SvgCorpus_Svgraster(benchmark::State& state)
{
    RasteriseCorpus(state, true);
}
BENCHMARK(BM_SvgCorpus_Svgraster)->Unit(benchmark::kMillisecond);

void BM_SvgCorpus_RsvgConvert(benchmark::State& state)
{
    RasteriseCorpus(state, false);
}
BENCHMARK(BM_SvgCorpus_RsvgConvert)->Unit(benchmark::kMillisecond);

// The colour table of a three-stop gradient.
void BM_SvgColourTableRebuild(benchmark::State& state)
{
    SvgGradient gradient;
    for (float offset : {0.0f, 0.45f, 1.0f})
    {
        SvgGradientStop stop;
        stop.offset = offset;
        // The offsets 0, 0.45 and 1 give channel 0 the values 0, 90 and 200, and channel 3 the
        // values 255, 210 and 155, so both change across each span between stops.
        stop.colour[0] = uint8_t(offset * 200);
        stop.colour[3] = uint8_t(255 - offset * 100);
        gradient.stops.push_back(stop);
    }
    // Declared outside the loop, so the same table is filled again each time and its construction
    // is not measured.
    SvgColourTable table;
    for (auto _ : state)
    {
        BuildSvgColourTable(gradient, table);
        benchmark::DoNotOptimize(table.entries);
        // Makes the compiler treat the entries as read, so the writes of one rebuild cannot be
        // dropped because the next overwrites them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SvgColourTableRebuild);

} // namespace
