// What a commit of money costs on disk, with the online provider holding
// the amounts as the running game has it: a coin purchase (the debit, the
// credit and the wallet's document) and a game's end credit (the coins and
// the wallet's document), each as one SaveCommit through the journal, and
// the same files saved one after another with no journal, as the game saved
// them before (range 0). Counters: the fsyncs and renames per operation,
// counted on their way to the C library, so that any code that makes them
// counts the same. Wall time, since the time is the disk's.
//
// Commit_GameEndFrame is the game end's cost to the frame that ends the
// game: the main thread's time from the commit's opening to its Commit, for
// a commit that waits for the disk (as the game ended games before) and one
// in the background (as it does now), in turn, one pair an iteration; the
// background commit settles outside the measured time, as it does in the
// frames after. Counters: min/median/max milliseconds of each, how many
// took over 16 ms, and the fsyncs the main thread makes for each.
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Saving/SaveCommit.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/Sync/TollamerDocumentKey.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <json/value.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

using namespace Pelvane;

namespace
{

std::atomic<uint64_t> fsyncs{0};
std::atomic<uint64_t> renames{0};
// The fsyncs of the thread that measures (the benchmark's).
thread_local bool measuring = false;
uint64_t measuredFsyncs = 0;

template <typename Call>
Call Next(const char* name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The process's fsyncs and renames, counted and passed on to the C library.
extern "C" int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    ++fsyncs;
    if (measuring)
        ++measuredFsyncs;
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    ++renames;
    return next(from, to);
}

namespace
{

// The provider over a scratch save folder, as the game starts it.
class Rig
{
public:
    explicit Rig(bool journal)
    {
        TollamerDocumentKey::FromText("BenchDocumentKey0BenchDocumentIv", key);
        TollamerDocument::SetKey(&key);
        folder = std::filesystem::temp_directory_path() / ("kivastorel-commit-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        save = new NativeFileSystem;
        save->SetRoot(folder.c_str(), false);
        FileSystemRegistry::GetInstance().Mount(save, HashString("save", 4), 100);
        Settings::SetInstance(&settings);
        if (journal)
            SaveCommit::Open(folder.string());
        else
            SaveCommit::Close();
        TollamerProvider::Start(manager, values, *catalogue);
        provider = TollamerProvider::GetInstance();
        provider->SetSetting("PRODUCT_ID", "kivastorel-hd");
        provider->Initialise();
        Json::Value section;
        section["lastSyncedServerTime"] = 5;
        section["items"]["blade"]["catalogueId"] = "blade";
        provider->Catalogue().Replace(section);
        values.SetRecord({"1", "Starfruit", 0});
        wallet.Load("save");
        StoreProduct record;
        record.SetCatalogueId("blade");
        record.catalogueId = AsciiString("blade");
        record.isBoughtWithCurrencyId = "1";
        record.cost = 1;
        record.qtyInPack = 1;
        record.consumable = true;
        catalogue->AddProduct(&record);
        wallet.AddCurrency("1", 1 << 30);
        wallet.Save();
    }
    ~Rig()
    {
        manager.Shutdown();
        catalogue.reset();
        SaveCommit::Close();
        Settings::SetInstance(nullptr);
        FileSystemRegistry::GetInstance().Unmount(save);
        TollamerDocument::SetKey(nullptr);
        std::filesystem::remove_all(folder);
    }

    TollamerDocumentKey key;
    std::filesystem::path folder;
    NativeFileSystem* save = nullptr;
    Settings settings;
    SocialNetworkManager manager;
    NamedValueStore values;
    Wallet wallet{values, manager};
    std::unique_ptr<ProductCatalogue> catalogue = std::make_unique<ProductCatalogue>(wallet, manager);
    TollamerProvider* provider = nullptr;
};

// The fsyncs and renames per operation since the counts before.
void Report(benchmark::State& state, uint64_t fsyncsBefore, uint64_t renamesBefore)
{
    const auto perOperation = [&](uint64_t count) {
        return benchmark::Counter(static_cast<double>(count) / static_cast<double>(state.iterations()));
    };
    state.counters["fsyncs/op"] = perOperation(fsyncs.load() - fsyncsBefore);
    state.counters["renames/op"] = perOperation(renames.load() - renamesBefore);
}

void Commit_CoinPurchase(benchmark::State& state)
{
    Rig rig(state.range(0) != 0);
    StoreProduct* blade = rig.catalogue->FindProduct(AsciiString("blade"));
    const uint64_t fsyncsBefore = fsyncs.load();
    const uint64_t renamesBefore = renames.load();
    for (auto _ : state)
    {
        if (!blade->Purchase())
            state.SkipWithError("the purchase failed");
    }
    Report(state, fsyncsBefore, renamesBefore);
}

void Commit_GameEndCredit(benchmark::State& state)
{
    Rig rig(state.range(0) != 0);
    const uint64_t fsyncsBefore = fsyncs.load();
    const uint64_t renamesBefore = renames.load();
    for (auto _ : state)
    {
        SaveCommit commit;
        rig.wallet.AddCurrency("1", 25);
        if (!rig.wallet.Save() || !commit.Commit())
            state.SkipWithError("the credit failed");
    }
    Report(state, fsyncsBefore, renamesBefore);
}

// min, median and max of times in milliseconds, as counters named prefix_*.
void ReportTimes(benchmark::State& state, const char* prefix, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters[std::string(prefix) + "_min_ms"] = times.front();
    state.counters[std::string(prefix) + "_median_ms"] = times[times.size() / 2];
    state.counters[std::string(prefix) + "_max_ms"] = times.back();
    // The game ends whose frame this alone takes past a 60 Hz frame.
    state.counters[std::string(prefix) + "_over_16ms"] =
        static_cast<double>(times.end() - std::upper_bound(times.begin(), times.end(), 16.0));
}

void Commit_GameEndFrame(benchmark::State& state)
{
    Rig rig(true);
    std::vector<double> waited;
    std::vector<double> behind;
    uint64_t waitedFsyncs = 0;
    uint64_t behindFsyncs = 0;
    measuring = true;
    // One game end's credit; the main thread's milliseconds until Commit.
    const auto gameEnd = [&rig](bool background) {
        const uint64_t before = measuredFsyncs;
        const auto start = std::chrono::steady_clock::now();
        bool made = false;
        {
            std::optional<SaveCommit> commit;
            if (background)
                commit.emplace(SaveCommit::kInBackground);
            else
                commit.emplace();
            rig.wallet.AddCurrency("1", 25);
            made = rig.wallet.Save() && commit->Commit();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return std::tuple{made, ms, measuredFsyncs - before};
    };
    size_t pair = 0;
    for (auto _ : state)
    {
        // Which goes first alternates, so that neither always follows the other.
        for (const bool background : {pair % 2 == 1, pair % 2 == 0})
        {
            const auto [made, ms, synced] = gameEnd(background);
            if (!made)
                state.SkipWithError("the credit failed");
            (background ? behind : waited).push_back(ms);
            (background ? behindFsyncs : waitedFsyncs) += synced;
            // The frames after: the commit reaches the disk and is heard.
            SaveCommit::Settle();
        }
        ++pair;
    }
    measuring = false;
    ReportTimes(state, "waited", waited);
    ReportTimes(state, "behind", behind);
    const double pairs = static_cast<double>(std::max<size_t>(pair, 1));
    state.counters["waited_main_fsyncs"] = static_cast<double>(waitedFsyncs) / pairs;
    state.counters["behind_main_fsyncs"] = static_cast<double>(behindFsyncs) / pairs;
}

} // namespace

BENCHMARK(Commit_CoinPurchase)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Commit_GameEndCredit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Commit_GameEndFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
