// Looking up every key of the game's text table 0 (as the build makes it, in
// US English) through GameText::Get, which searches the sorted key file,
// against the same lookups in a std::unordered_map<std::string, std::string>
// holding the same keys and texts. One iteration looks up every key once;
// the keys are asked in a shuffled order, the same for both.
#include "Core/Strings/StringHash.h"
#include "Game/App/Text/GameLanguage.h"
#include "Game/App/Text/GameText.h"
#include "IO/Documents/StringTable.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// The data folder mounted and table 0 loaded once for the program; the keys
// in a fixed shuffled order.
struct LoadedTexts
{
    LoadedTexts()
    {
        auto* data = new Pelvane::NativeFileSystem();
        data->SetRoot(KIVASTOREL_BUILD_DATA_DIR, true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, Pelvane::HashString("benchdata", 9), 0);
        loaded = GameText::LoadTable(0, GameLanguage::EnglishUS);
        const Pelvane::StringTable* table = GameText::GetTable(0);
        for (uint32_t i = 0; i < table->GetKeyCount(); ++i)
            keys.emplace_back(table->GetKey(*table->GetKeyEntry(i)));
        std::shuffle(keys.begin(), keys.end(), std::mt19937(25));
        for (const std::string& key : keys)
            map.emplace(key, GameText::Get(key.c_str(), 0));
    }

    bool loaded = false;
    std::vector<std::string> keys;
    std::unordered_map<std::string, std::string> map;
};

const LoadedTexts& Texts()
{
    static LoadedTexts texts;
    return texts;
}

void BM_GameTextGet(benchmark::State& state)
{
    const LoadedTexts& texts = Texts();
    if (!texts.loaded)
    {
        state.SkipWithError("no text table 0 in the build's data folder");
        return;
    }
    for (auto _ : state)
    {
        for (const std::string& key : texts.keys)
            benchmark::DoNotOptimize(GameText::Get(key.c_str(), 0));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.keys.size()));
    state.counters["keys"] = static_cast<double>(texts.keys.size());
}
BENCHMARK(BM_GameTextGet);

void BM_UnorderedMapFind(benchmark::State& state)
{
    const LoadedTexts& texts = Texts();
    for (auto _ : state)
    {
        for (const std::string& key : texts.keys)
        {
            auto found = texts.map.find(key);
            benchmark::DoNotOptimize(found == texts.map.end() ? nullptr : found->second.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.keys.size()));
    state.counters["keys"] = static_cast<double>(texts.keys.size());
}
BENCHMARK(BM_UnorderedMapFind);

} // namespace
