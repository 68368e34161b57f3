// The online sync's costs, each beside its floor in the same run.
//
// Body: BuildSyncBody of an account holding 1 000 item differences, 50
// currency differences and 100 statistics events (the request built from
// the documents, filtered, written, encrypted and encoded), against jsoncpp
// writing the same request object plus libcrypto's AES-128-CBC and base64
// over it: what any client has to do at least. The account is kept in
// memory here, so the sync key's save is not part of the figure.
//
// Differences: 1 000 AddItemDifference calls on that inventory, each saving
// it as the wallet does (encrypt, temporary file, fsync, rename), against
// the same 1 000 changes made in memory and one save at the frame's end.
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/Wallet.h"
#include "support/Fakes/AesReference.h"

#include <benchmark/benchmark.h>
#include <json/writer.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

using namespace Pelvane;

namespace
{

constexpr int kItems = 1000;
constexpr int kCurrencies = 50;
constexpr int kEvents = 100;
constexpr const char* kSyncKey = "0123456789ABCDEF";
constexpr const char* kSyncIv = "FEDCBA9876543210";

std::string ItemId(int i)
{
    return "item-" + std::to_string(10000 + i);
}

// A provider of its own over a scratch save folder, with the sync key pair
// and an account full of differences; torn down with the object.
class OnlineBench
{
public:
    OnlineBench()
    {
        TollamerDocumentKey::FromText("BenchDocumentKey0BenchDocumentIv", documentKey);
        TollamerDocument::SetKey(&documentKey);
        folder = std::filesystem::temp_directory_path() / ("kivastorel-online-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        saveMount = new NativeFileSystem;
        saveMount->SetRoot(folder.c_str(), false);
        FileSystemRegistry::GetInstance().Mount(saveMount, HashString("save", 4), 100);
        settings.Parse((std::string("remote_config_key = ") + kSyncKey + "\nremote_config_iv = " + kSyncIv + "\n").c_str());
        Settings::SetInstance(&settings);

        manager = std::make_unique<SocialNetworkManager>();
        values = std::make_unique<NamedValueStore>();
        wallet = std::make_unique<Wallet>(*values, *manager);
        catalogue = std::make_unique<ProductCatalogue>(*wallet, *manager);
        TollamerProvider::Start(*manager, *values, *catalogue);
        provider = TollamerProvider::GetInstance();
        provider->SetSetting("PRODUCT_ID", "kivastorel-hd");
        provider->SetSetting("SERVER", "dev");
        provider->Initialise();

        Json::Value section;
        section["lastSyncedServerTime"] = 1;
        for (int i = 0; i < kItems; ++i)
            section["items"][ItemId(i)]["catalogueId"] = ItemId(i);
        provider->Catalogue().Replace(section);
        account = provider->GetCurrentAccount();
    }

    ~OnlineBench()
    {
        manager->Shutdown();
        catalogue.reset();
        wallet.reset();
        values.reset();
        manager.reset();
        Settings::SetInstance(nullptr);
        FileSystemRegistry::GetInstance().Unmount(saveMount);
        TollamerDocument::SetKey(nullptr);
        std::filesystem::remove_all(folder);
    }

    // The differences of the body benchmark, in memory only.
    void FillDifferences()
    {
        account->SetPersistent(false);
        provider->Statistics().SetPersistent(false);
        for (int i = 0; i < kItems; ++i)
            provider->AddItemDifference(ItemId(i).c_str(), i % 7 + 1);
        for (int i = 0; i < kCurrencies; ++i)
            provider->AddCurrencyDifference(std::to_string(i + 1).c_str(), 10 * (i + 1));
        Json::Value& events = provider->Statistics().GetData()["statistics"]["events"];
        for (int i = 0; i < kEvents; ++i)
        {
            Json::Value event;
            event["name"] = "gameEnd";
            event["mode"] = i % 8;
            event["score"] = 100 + i;
            events.append(event);
        }
    }

    TollamerDocumentKey documentKey;
    std::filesystem::path folder;
    NativeFileSystem* saveMount = nullptr;
    Settings settings;
    std::unique_ptr<SocialNetworkManager> manager;
    std::unique_ptr<NamedValueStore> values;
    std::unique_ptr<Wallet> wallet;
    std::unique_ptr<ProductCatalogue> catalogue;
    TollamerProvider* provider = nullptr;
    TollamerAccount* account = nullptr;
};

void OnlineSync_BuildSyncBody(benchmark::State& state)
{
    OnlineBench bench;
    bench.FillDifferences();
    std::string body;
    for (auto _ : state)
    {
        if (!bench.provider->BuildSyncBody(*bench.account, body))
            state.SkipWithError("no body");
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["bytes"] = static_cast<double>(body.size());
}

void OnlineSync_BuildSyncBody_Floor(benchmark::State& state)
{
    OnlineBench bench;
    bench.FillDifferences();
    Json::Value request;
    bench.provider->BuildSyncRequest(*bench.account, request);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::string encoded;
    for (auto _ : state)
    {
        encoded = PelvaneTest::EvpBase64(
            PelvaneTest::EvpEncryptZeroFilled(Json::writeString(builder, request), kSyncKey, kSyncIv));
        benchmark::DoNotOptimize(encoded.data());
    }
}

void OnlineSync_AddItemDifference_SaveEach(benchmark::State& state)
{
    OnlineBench bench;
    for (auto _ : state)
        for (int i = 0; i < kItems; ++i)
            bench.provider->AddItemDifference(ItemId(i).c_str(), 1);
    state.SetItemsProcessed(state.iterations() * kItems);
}

void OnlineSync_AddItemDifference_SaveAtFrameEnd(benchmark::State& state)
{
    OnlineBench bench;
    TollamerDocument& inventory = bench.account->Inventory();
    for (auto _ : state)
    {
        Json::Value& items = inventory.GetData()["items"];
        for (int i = 0; i < kItems; ++i)
        {
            Json::Value& difference = items[ItemId(i)]["differenceSinceLastSync"];
            difference = difference.asInt() + 1;
        }
        inventory.MarkChanged("items");
        if (!inventory.Save())
            state.SkipWithError("the inventory could not be saved");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

} // namespace

BENCHMARK(OnlineSync_BuildSyncBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(OnlineSync_BuildSyncBody_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(OnlineSync_AddItemDifference_SaveEach)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OnlineSync_AddItemDifference_SaveAtFrameEnd)->Unit(benchmark::kMillisecond);
