// ItemManager::Load of a generated list of 200 items (150 blades with every
// field of their look and three sound sets, 50 backgrounds), each tied to a
// product of the catalogue, against pugixml reading the same file from the
// same file system and walking every item, child and attribute the manager
// reads. The manager's time includes what pugixml's does not: the items'
// objects, the catalogue lookups, the wallet and both equips.
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

constexpr int kBlades = 150;
constexpr int kBackgrounds = 50;

std::string BladeElement(int i)
{
    const std::string n = std::to_string(i);
    // Blades take the product ids 10001 to 10150, which Setup must register under the same
    // numbers. Where a literal opens with a quote right after the bracket, that quote closes the
    // attribute holding the number.
    return R"(  <item name="blade_)" + n + R"(" iap_id=")" + std::to_string(10001 + i) +
           R"(" type="SLASH_MODIFIER" texture="item_blade_)" + n + R"(" colour="255,200,100,255">
    <slashModInfo type="LERP" speed="0.5" particles="sparks" particles_directional="true" texture="trail_)" + n +
           R"(" contact_particles="hit" release_particles="puff" slash_flash="true" flipForUpsideDown="true">
      <colour>255,255,255,255</colour>
      <colour>200,220,255,255</colour>
      <colour>120,160,255,255</colour>
      <head texture="head_)" + n + R"(" width="22" height="22" tween="540"/>
      <scales start_thickness="1.0" end_thickness="0.1" length="1.0" point_scale="1.2" UV_length="120"/>
      <movement type="wave" speed="0.4" strength="10"/>
      <slowStop vel_dec="0.95" min_vel="2" max_vel="3" fade_dec="0.9" fade_per_speed="0.05"/>
      <swipeSounds loop="loop_)" + n + R"(" swipe_speed="1.0" time_per_sound="0.12" previous_sounds_to_avoid="1">
        <sound>swipe_a</sound><sound>swipe_b</sound><sound vol="0.7">swipe_c</sound>
      </swipeSounds>
      <impactSounds time_per_sound="0.05" play_ontop="true"><sound>hit_a</sound><sound>hit_b</sound></impactSounds>
      <comboSounds play_sequentialy="true"><sound>c1</sound><sound>c2</sound><sound>c3</sound></comboSounds>
    </slashModInfo>
  </item>
)";
}

// Backgrounds take the ids 20001 to 20050, apart from the blades' range, and carry a requirements
// element in place of the blade's look.
std::string BackgroundElement(int i)
{
    const std::string n = std::to_string(i);
    return R"(  <item name="bg_)" + n + R"(" iap_id=")" + std::to_string(20001 + i) + R"(" type="BACKGROUND" texture="bg_)" +
           n + R"(" colour="255,255,255,255" falloff="0.25" tiles="true">
    <requirements purchase_only="true" total="games" countDownFrom="10"/>
  </item>
)";
}

// A data folder with the list, mounted as the game's files, and the
// catalogue's products.
class Setup
{
public:
    Setup()
    {
        // Made first, so that it outlives this set-up at exit.
        ItemManager::GetInstance();
        // The process id keeps two runs at the same time from writing to, or removing, each
        // other's folder.
        folder = std::filesystem::temp_directory_path() / ("item-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "Config");
        std::string text = "<itemManagerFile>\n";
        for (int i = 0; i < kBlades; ++i)
            text += BladeElement(i);
        for (int i = 0; i < kBackgrounds; ++i)
            text += BackgroundElement(i);
        text += "</itemManagerFile>\n";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it. Binary mode keeps its size equal to text.size(),
        // the figure the throughput is worked out from.
        std::ofstream(folder / "Config/itemList.xml", std::ios::binary) << text;
        bytes = text.size();

        auto* fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.c_str(), true);
        // Both benchmarks open the list by its relative path, so this mount has to be in place
        // before either one reads.
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
        for (int i = 0; i < kBlades + kBackgrounds; ++i)
        {
            Pelvane::StoreProduct record;
            const bool blade = i < kBlades;
            // Repeats the numbering of the two element builders. Index 149 is the last blade,
            // 10150; index 150 is the first background, 20001 + 150 - 150 = 20001.
            record.SetCatalogueId(std::to_string(blade ? 10001 + i : 20001 + i - kBlades).c_str());
            record.categoryId = blade ? "10000" : "20000";
            record.qtyInPack = 1;
            catalogue.AddProduct(&record);
        }
    }

    ~Setup()
    {
        ItemManager::GetInstance().DeleteItems();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        // Taking the error code keeps a failed removal from throwing out of a destructor, which
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    size_t bytes = 0;
};

Setup& Data()
{
    // Built at the first call and shared by both benchmarks, so the list is written and the
    // products added once, whichever benchmark runs first.
    static Setup setup;
    return setup;
}

void BM_ItemManagerLoad(benchmark::State& state)
{
    // Called ahead of the loop so that writing and mounting the list stay out of the measured
    // time.
    Data();
    ItemManager& items = ItemManager::GetInstance();
    for (auto _ : state)
    {
        items.Load();
        benchmark::DoNotOptimize(items.GetItemCount());
    }
    // The same manager loads again in each iteration, so a count of 200 here also shows that
    // repeated loads do not pile items up.
    if (items.GetItemCount() != kBlades + kBackgrounds)
        state.SkipWithError("not every item was loaded");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().bytes));
}
BENCHMARK(BM_ItemManagerLoad)->Unit(benchmark::kMicrosecond);

// Every attribute and text the manager reads, summed so that none is
// skipped.
size_t Walk(const pugi::xml_node& node)
{
    size_t sum = 0;
    // The conversion to float is there for its cost, as a reader of numbers would pay it; a
    // non-zero result adds one. So speed="0.5" adds 3 + 1, and type="LERP" adds 4 + 0.
    for (const pugi::xml_attribute& a : node.attributes())
        sum += std::strlen(a.value()) + static_cast<size_t>(a.as_float() != 0.0f);
    // Gives the element's first text, or an empty string when it has none, so the length can be
    // taken without a check.
    sum += std::strlen(node.child_value());
    // Text nodes are among the children too, but they have no attributes or children and add 0, so
    // no text is counted twice.
    for (const pugi::xml_node& child : node.children())
        sum += Walk(child);
    return sum;
}

void BM_PugixmlParseAndWalk(benchmark::State& state)
{
    Data();
    size_t items = 0;
    for (auto _ : state)
    {
        // Opened and loaded inside the loop, so that reading the file is part of the measured
        // time.
        Pelvane::File file("Config/itemList.xml");
        if (!file.Load())
        {
            state.SkipWithError("no list");
            break;
        }
        pugi::xml_document document;
        document.load_buffer(file.GetData(), file.GetSize());
        size_t sum = 0;
        // Started again for each parse, so the check after the loop sees the count of the last
        // parse alone and not a running total.
        items = 0;
        // A missing root gives a null node with no children, so the loop is skipped and the count
        // stays 0, which the check below reports.
        for (const pugi::xml_node& item : document.child("itemManagerFile").children("item"))
        {
            sum += Walk(item);
            ++items;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (items != kBlades + kBackgrounds)
        state.SkipWithError("not every item was walked");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().bytes));
}
BENCHMARK(BM_PugixmlParseAndWalk)->Unit(benchmark::kMicrosecond);

} // namespace
