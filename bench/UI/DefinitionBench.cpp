// Descriptions and definitions: reading a 500-component screen description
// (its definitions loaded beforehand) against pugixml parsing the same text
// alone, the floor of any XML reader; and a property definition found down a
// three-level definition chain against one std::unordered_map lookup.
#include "BenchUI.h"

#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace
{

constexpr int kComponents = 500;
constexpr int kPropertiesPerLevel = 8;

// The UI with a temporary data folder holding the definitions "Top", "Mid"
// (base Top) and "Leaf" (base Mid), eight float properties each.
class DefinitionWorld
{
public:
    DefinitionWorld() : folder("defbench")
    {
        WriteLevel("top", "", "t");
        WriteLevel("mid", "Top", "m");
        WriteLevel("leaf", "Mid", "l");
        leaf = BenchUI::StartUI(false).GetComponentDefinition("Leaf");
    }

    ~DefinitionWorld() { KestUI::UIManager::GetInstance().Shutdown(); }

    KestUI::ComponentDefinition* leaf = nullptr;

private:
    void WriteLevel(const char* file, const char* base, const char* prefix)
    {
        std::string text = std::string("<componentDefinition baseDefinition=\"") + base + "\">\n";
        for (int i = 0; i < kPropertiesPerLevel; ++i)
            text += std::string("  <propertyDefinition name=\"") + prefix + "prop" + std::to_string(i) +
                    "\" type=\"float\" default=\"" + std::to_string(i) + "\"/>\n";
        text += "</componentDefinition>\n";
        folder.Write(std::string("ui/components/") + file + ".xml", text);
    }

    BenchUI::DataFolder folder;
};

DefinitionWorld& World()
{
    static DefinitionWorld world;
    return world;
}

// A screen of 500 "Leaf" components in rows of ten under panels, each with
// an id, two plain values, one per-SKU value and an event.
const std::string& ScreenText()
{
    static const std::string text = [] {
        std::string out = "<screen Id=\"bench\" version=\"1.0.0.0\" FileChangeIdx=\"3\">\n";
        for (int i = 0; i < kComponents; ++i)
        {
            if (i % 10 == 0)
                out += "<component type=\"Leaf\" Id=\"row" + std::to_string(i / 10) + "\">\n";
            out += "  <component type=\"Leaf\" Id=\"item" + std::to_string(i) + "\">\n"
                   "    <property name=\"lprop1\" value=\"" + std::to_string(i) + ".5\"/>\n"
                   "    <property name=\"tprop3\" value=\"2\"/>\n"
                   "    <property name=\"mprop2\" value=\"1\"><skuval sku=\"~iPad\" value=\"4\"/></property>\n"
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

void BM_DescriptionParseAndReadXml(benchmark::State& state)
{
    World();
    const std::string& text = ScreenText();
    for (auto _ : state)
    {
        TiXmlDocument document;
        document.Parse(text.c_str());
        std::unique_ptr<KestUI::ComponentDescription> screen(KestUI::ComponentDescription::CreateScreen());
        benchmark::DoNotOptimize(screen->ReadXml(document.FirstChildElement(), 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["components"] = kComponents + kComponents / 10;
}
BENCHMARK(BM_DescriptionParseAndReadXml)->Unit(benchmark::kMicrosecond);

void BM_DescriptionReadXmlFromParsedDocument(benchmark::State& state)
{
    World();
    TiXmlDocument document;
    document.Parse(ScreenText().c_str());
    for (auto _ : state)
    {
        std::unique_ptr<KestUI::ComponentDescription> screen(KestUI::ComponentDescription::CreateScreen());
        benchmark::DoNotOptimize(screen->ReadXml(document.FirstChildElement(), 0));
    }
}
BENCHMARK(BM_DescriptionReadXmlFromParsedDocument)->Unit(benchmark::kMicrosecond);

void BM_PugixmlParseAlone(benchmark::State& state)
{
    const std::string& text = ScreenText();
    for (auto _ : state)
    {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PugixmlParseAlone)->Unit(benchmark::kMicrosecond);

// The first property of the chain's top level: the walk reaches it last,
// after every other property of the three levels.
const Pelvane::AsciiString kDeepest = "tprop0";

void BM_FindPropertyDefinitionThreeLevels(benchmark::State& state)
{
    const KestUI::ComponentDefinition* leaf = World().leaf;
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->FindPropertyDefinition(kDeepest, nullptr));
}
BENCHMARK(BM_FindPropertyDefinitionThreeLevels);

void BM_PropertyDefinitionUnorderedMap(benchmark::State& state)
{
    std::unordered_map<Pelvane::AsciiString, KestUI::PropertyDefinition*> index;
    for (KestUI::PropertyDefinitionCursor cursor(World().leaf); !cursor.AtEnd(); cursor.Advance())
        index.emplace(cursor.GetProperty()->GetName(), cursor.GetProperty());
    for (auto _ : state)
        benchmark::DoNotOptimize(index.find(kDeepest));
}
BENCHMARK(BM_PropertyDefinitionUnorderedMap);

} // namespace
