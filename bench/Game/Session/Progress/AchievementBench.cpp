// The achievement check of a counter change: the save data tells the
// achievements of every change that asks for it, and CheckSpecific finds
// the counter's achievement among 100 in its type map. Against it, the
// same test by a linear scan of the 100 definitions, and a change that
// tells nobody. Half the counters changed have an achievement; no total is
// ever reached, so the maps stay as they are.
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int kDefinitions = 100;
constexpr int kCounters = 2 * kDefinitions;

uint32_t Hash(const std::string& text)
{
    return Pelvane::HashString(text.c_str(), static_cast<unsigned>(text.size()));
}

std::string CounterName(int i)
{
    return "counter_" + std::to_string(i);
}

// The manager loaded with 100 SPECIFIC achievements on counters 0 to 99,
// and a save data record, for the life of one benchmark.
class LoadedAchievements
{
public:
    LoadedAchievements()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kivastorel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        std::filesystem::create_directories(folder / "Config");
        std::ofstream list(folder / "Config/achievementList.xml");
        list << "<achievementManagerFile>\n";
        for (int i = 0; i < kDefinitions; ++i)
            list << "<achievement id=\"" << 1000 + i << "\" type=\"SPECIFIC\" specific_type=\"" << CounterName(i)
                 << "\" total=\"2000000000\"/>\n";
        list << "</achievementManagerFile>\n";
        list.close();

        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        game_work.saveData = &save;
        AchievementManager::GetInstance().Load();
        for (int i = 0; i < kCounters; ++i)
        {
            names.push_back(CounterName(i));
            hashes.push_back(Hash(names.back()));
        }
    }

    ~LoadedAchievements()
    {
        AchievementManager::GetInstance().Clear();
        game_work.saveData = nullptr;
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    SaveData save;
    std::vector<std::string> names;
    std::vector<uint32_t> hashes;

private:
    std::filesystem::path folder;
    Pelvane::IFileSystem* mounted = nullptr;
};

// A counter change with notice, as the game makes it.
void BM_CounterChangeWithNotice(benchmark::State& state)
{
    LoadedAchievements loaded;
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(loaded.save.AddValue(loaded.names[i].c_str(), loaded.hashes[i], 1, false, true));
        i = i + 1 == kCounters ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The same change without notice: what the check adds is the difference.
void BM_CounterChangeWithoutNotice(benchmark::State& state)
{
    LoadedAchievements loaded;
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(loaded.save.AddValue(loaded.names[i].c_str(), loaded.hashes[i], 1, false, false));
        i = i + 1 == kCounters ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// CheckSpecific alone: one lookup in the SPECIFIC type map.
void BM_CheckSpecific(benchmark::State& state)
{
    LoadedAchievements loaded;
    AchievementManager& achievements = AchievementManager::GetInstance();
    int i = 0;
    for (auto _ : state)
    {
        achievements.CheckSpecific(i, loaded.hashes[i]);
        i = i + 1 == kCounters ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The same test by scanning every definition for the counter's hash.
void BM_CheckSpecificLinearScan(benchmark::State& state)
{
    LoadedAchievements loaded;
    const AchievementManager& achievements = AchievementManager::GetInstance();
    std::vector<std::pair<uint32_t, const AchievementDef*>> definitions;
    for (uint32_t idHash : achievements.GetIdsInOrder())
    {
        const AchievementDef* def = achievements.FindAchievement(idHash);
        definitions.emplace_back(Hash(CounterName(static_cast<int>(definitions.size()))), def);
    }
    const uint32_t modeBit = 1u << game_work.gameMode;
    int i = 0;
    for (auto _ : state)
    {
        const AchievementDef* found = nullptr;
        for (const auto& [counter, def] : definitions)
        {
            if (counter == loaded.hashes[i])
            {
                if (def->total <= i && (def->modeMask & modeBit) != 0)
                    found = def;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        i = i + 1 == kCounters ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_CounterChangeWithNotice);
BENCHMARK(BM_CounterChangeWithoutNotice);
BENCHMARK(BM_CheckSpecific);
BENCHMARK(BM_CheckSpecificLinearScan);
