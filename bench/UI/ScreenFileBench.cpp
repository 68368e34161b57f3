// Screen loading: a 500-component screen read from its binary screen file
// and converted into a description tree, against the same tree read from
// its XML text with the description reader (TinyXML parse included), the
// path that binary screen files spare the game.
#include "BenchUI.h"

#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Screens/UIScreenFile.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Both benchmarks start from one generated XML text, so they describe the same screen. The first
// use of the shared world starts the UI and compiles that text once: TinyXML parses it, the
// description reader makes a tree, and the tree becomes a screen file whose bytes are kept. One
// benchmark then turns those bytes back into a tree on every iteration, the other repeats the
// parse and the read. Setup stays outside the timed loops because each benchmark fetches the world
// before its loop.
constexpr int kScreenComponents = 500;

// The UI, started afresh so that its definitions come from this folder,
// with the definition "Slab" in a temporary data folder.
class ScreenFileWorld
{
public:
    // The order counts: slab.xml is written before the UI starts and is asked for "Slab", and that
    // lookup comes before the text's Slab components are read into a tree.
    ScreenFileWorld() : folder("screenbench")
    {
        folder.Write("ui/components/slab.xml",
                     "<componentDefinition>"
                     "<propertyDefinition name=\"position\" type=\"vector3\"/>"
                     "<propertyDefinition name=\"width\" type=\"float\"/>"
                     "<propertyDefinition name=\"colour\" type=\"colour\"/>"
                     "<propertyDefinition name=\"text\" type=\"string\"/>"
                     "<propertyDefinition name=\"visible\" type=\"bool\"/>"
                     "</componentDefinition>");
        BenchUI::StartUI(true).GetComponentDefinition("Slab");

        TiXmlDocument document;
        document.Parse(Text().c_str());
        KestUI::ComponentDescription tree;
        tree.ReadXml(document.FirstChildElement(), 0);
        KestUI::UIScreenFile file;
        // Stops the whole program, as a failed build would leave no screen bytes to measure.
        if (!KestUI::BuildScreenFile(tree, file))
        {
            std::fputs("ScreenFileBench: the benchmark screen cannot be written\n", stderr);
            std::abort();
        }
        file.Write(bytes);
    }

    // The body runs before the members are destroyed, so the manager shuts down while the data
    // folder object still exists.
    ~ScreenFileWorld() { KestUI::UIManager::GetInstance().Shutdown(); }

    // 500 components in rows of ten under 50 panels: an id, plain values,
    // a per-SKU value, an animation of two keyframes and an event each.
    static const std::string& Text()
    {
        // Built on the first call only; later calls return the same string, so its cost stays out
        // of the loops.
        static const std::string text = [] {
            std::string out = "<screen Id=\"bench\" version=\"1.0.0.0\">\n";
            for (int i = 0; i < kScreenComponents; ++i)
            {
                const std::string n = std::to_string(i);
                // Item 0 opens row0 and item 9 closes it, item 10 opens row1, and so on. The
                // component count must stay a multiple of ten: with 505, row50 would never be
                // closed.
                if (i % 10 == 0)
                    out += "<component type=\"Slab\" Id=\"row" + std::to_string(i / 10) + "\">\n";
                out += "  <component type=\"Slab\" Id=\"item" + n + "\">\n"
                       "    <property name=\"position\" value=\"" + n + ",20,0\"/>\n"
                       "    <property name=\"width\" value=\"64\"><skuval sku=\"~iPad\" value=\"128\"/></property>\n"
                       "    <property name=\"colour\" value=\"255,128,0,255\"/>\n"
                       "    <property name=\"text\" value=\"label " + n + "\"/>\n"
                       "    <animation name=\"Show\"><keyframe timeMillis=\"0\">"
                       "<keyframeValue property=\"width\" value=\"0\" interpolation=\"EaseOutEaseIn\"/></keyframe>"
                       "<keyframe timeMillis=\"250\"><keyframeValue property=\"width\" value=\"64\"/></keyframe>"
                       "</animation>\n"
                       "    <event name=\"OnTap\"><command name=\"Hide\"><parameter value=\"this\"/></command></event>\n"
                       "  </component>\n";
                if (i % 10 == 9)
                    out += "</component>\n";
            }
            out += "</screen>\n";
            return out;
        }();
        return text;
    }

    std::vector<uint8_t> bytes;

private:
    BenchUI::DataFolder folder;
};

ScreenFileWorld& ScreenWorld()
{
    static ScreenFileWorld world;
    return world;
}

void BM_ScreenFileReadAndConvert(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = ScreenWorld().bytes;
    for (auto _ : state)
    {
        // The tree is owned here and deleted at the end of each iteration, so the time includes
        // freeing it.
        std::unique_ptr<KestUI::ComponentDescription> tree(
            KestUI::ReadScreenDescription(bytes.data(), static_cast<uint32_t>(bytes.size()), "bench.uiscreen"));
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    // 500 items, 50 rows and the screen itself: 551.
    state.counters["components"] = kScreenComponents + kScreenComponents / 10 + 1;
}
BENCHMARK(BM_ScreenFileReadAndConvert)->Unit(benchmark::kMicrosecond);

void BM_ScreenXmlParseAndReadXml(benchmark::State& state)
{
    // Called for its setup alone, which this benchmark needs when it runs first or by itself.
    ScreenWorld();
    const std::string& text = ScreenFileWorld::Text();
    for (auto _ : state)
    {
        // Destroyed within the iteration too, so freeing the TinyXML nodes is part of the time.
        TiXmlDocument document;
        document.Parse(text.c_str());
        std::unique_ptr<KestUI::ComponentDescription> tree(KestUI::ComponentDescription::CreateScreen());
        benchmark::DoNotOptimize(tree->ReadXml(document.FirstChildElement(), 0));
    }
    // Counts XML bytes, where the other benchmark counts binary ones: compare the two by time per
    // iteration, not by throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["components"] = kScreenComponents + kScreenComponents / 10 + 1;
}
BENCHMARK(BM_ScreenXmlParseAndReadXml)->Unit(benchmark::kMicrosecond);

} // namespace
