// The wallet's reads and credits over 1 000 items (a count read and a pack
// credited for each) against a std::unordered_map doing the same: the ratio
// is the price of the ordered, searched lists the wallet keeps its counts in.
// Apart from it, the game-end commit: one currency credit and the save of
// the wallet document through the file layer into a scratch folder.
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/Wallet.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int ItemCount = 1000;

std::vector<std::string> ItemNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < ItemCount; ++i)
        names.push_back(std::to_string(10000 + i));
    return names;
}

void Wallet_ReadAndCredit_Engine(benchmark::State& state)
{
    const std::vector<std::string> names = ItemNames();
    NamedValueStore values;
    SocialNetworkManager manager;
    Wallet wallet(values, manager);
    values.SetRecord({"1", "Starfruit", 0});
    for (const std::string& name : names)
        wallet.AddQuantity(name.c_str(), 1);
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            sum += wallet.GetItemCount(name.c_str());
            wallet.AddQuantity(name.c_str(), 1);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ItemCount);
}

void Wallet_ReadAndCredit_Reference(benchmark::State& state)
{
    const std::vector<std::string> names = ItemNames();
    std::unordered_map<std::string, int> counts;
    std::unordered_map<std::string, int> currencies{{"1", 0}};
    for (const std::string& name : names)
        counts[name] = 1;
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            const auto found = counts.find(name);
            sum += found != counts.end() ? found->second : 0;
            // A credit looks for a currency of that name first, as the wallet does.
            if (currencies.find(name) == currencies.end())
                counts[name] += 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ItemCount);
}

void Wallet_GameEndCommit(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivastorel-wallet-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto* fs = new NativeFileSystem;
    fs->SetRoot(folder.c_str(), false);
    const char* fsName = "walletBench";
    FileSystemRegistry::GetInstance().Mount(fs, HashString(fsName, static_cast<unsigned>(std::strlen(fsName))), 0);
    {
        const std::vector<std::string> names = ItemNames();
        NamedValueStore values;
        SocialNetworkManager manager;
        Wallet wallet(values, manager);
        values.SetRecord({"1", "Starfruit", 0});
        wallet.Load(fsName);
        for (const std::string& name : names)
            wallet.AddQuantity(name.c_str(), 1);
        for (int i = 0; i < 50; ++i)
            wallet.RecordTransaction("T-" + std::to_string(i));
        for (auto _ : state)
        {
            wallet.AddQuantity("1", 25);
            if (!wallet.Save())
                state.SkipWithError("the wallet could not be saved");
        }
    }
    FileSystemRegistry::GetInstance().Unmount(fs);
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(Wallet_ReadAndCredit_Engine);
BENCHMARK(Wallet_ReadAndCredit_Reference);
BENCHMARK(Wallet_GameEndCommit)->Unit(benchmark::kMicrosecond);
