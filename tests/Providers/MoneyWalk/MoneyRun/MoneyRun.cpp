// One operation that pays the player, for the money walk test, run once for
// each crash point as the game runs it: the process's wallet, catalogue,
// value store and manager, the wallet in the save container ("saveBin",
// ROOT/save/save2.bin), the purchase store over "save" (ROOT/save), the
// online provider holding the amounts with the sync peer at 127.0.0.1:PORT,
// and the game's own code for the game's end and the push gifts. The program
// reads lines "N PORT"; for each, a process of its own (forked from this
// one before anything of the game starts) starts as the game does
// (replaying what the save folder's journal left), then arms the IO layer's
// crash point at the Nth durable step from there and runs the operation to
// its end. N = 0 is the next start instead: no crash point, and what the
// game does at a start for the operation (the store credits its queue, the
// push services hand out the unacknowledged notification again). For each
// line the program answers "killed", "finished" or "failed"; it ends at the
// end of its input.
//
//   money-commit-run OPERATION ROOT
//
// ROOT/data holds the products (Config/catalogue.xml, Config/storeProducts.xml)
// and the coin weights; ROOT/store.cfg the store's receipt settings, whose
// signing key is in the key store ROOT/keys.
//
// OPERATION: starfruit (a pack of 100 starfruit paid for with real money),
// bombs (a pack of 3 bomb deflects paid for with real money), gameend (a
// classic game of 60 points ends: 30 starfruit and the game counted),
// gift (a push notification gives 25 starfruit).
#include "Core/Shell/DeviceProperties.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "Game/App/DeepLinks/DeepLinkHandler.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/GameEndRecord.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Game/Session/Progress/SessionSave.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/SaveCommit.h"
#include "Providers/Store/LocalStore.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/CatalogueFile.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "Services/Users/KeyStore.h"
#include "tests/support/Runs/CrashWalk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pelvane;

namespace
{

constexpr const char* kSaveContainerFile = "save2.bin";
constexpr uint32_t kSaveContainerSize = 102400;

// The score of the game that ends.
class Score : public GameAppServices
{
public:
    int32_t GetScore(int32_t player) override { return player == 0 ? 60 : 0; }
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's frames for the providers and the store until done() holds;
// false after a minute. The frames follow each other at once: the receipt's
// check takes its slice of each, and nothing else waits on time.
bool PumpUntil(SocialNetworkManager& manager, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        manager.UpdateProviders();
    }
    return true;
}

// The push notification's gift, as the push services deliver it.
DeepLinkOptions GiftNotification()
{
    DeepLinkOptions options;
    options.Set("giveCurrency", "25");
    options.Set(kDeepLinkNotificationIdOption, "walk-gift");
    return options;
}

// The operation once, from the program's start to its end or the crash
// point: the exit status of its process.
[[noreturn]] void RunOnce(const std::string& operation, const std::string& root, const std::string& port,
                          uint64_t crashAt)
{
    TollamerDocumentKey key;
    if (!TollamerDocumentKey::FromText("TestDocumentKey0TestDocumentIv00", key))
        std::_Exit(2);
    TollamerDocument::SetKey(&key);
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    auto* data = new NativeFileSystem;
    data->SetRoot((root + "/data").c_str(), true);
    registry.Mount(data, 0, 100);
    auto* save = new NativeFileSystem;
    save->SetRoot((root + "/save").c_str(), false);
    registry.Mount(save, HashString("save", 4), 100);
    Settings settings;
    settings.Parse(("remote_config_key = 0123456789ABCDEF\nremote_config_iv = FEDCBA9876543210\n"
                    "online_host_dev = 127.0.0.1:" +
                    port + "\nstore_confirm = accept\n" + ReadText(root + "/store.cfg"))
                       .c_str());
    Settings::SetInstance(&settings);
    KeyStore keys((root + "/keys").c_str(), "TESTGROUP", HashString("save", 4));
    KeyStore::SetInstance(&keys);
    DeviceProperties::Set(DeviceProperties::DeviceIdentifier, "walking-device");

    // The game's start: the journal first, then the save container, the
    // wallet and the catalogue, the online provider with its store.
    SaveCommit::Open(root + "/save");
    auto* container = new ContainerFileSystem;
    container->OpenImage((root + "/save").c_str(), kSaveContainerFile, kSaveContainerSize);
    const char* saveBin = Wallet::kSaveFileSystemName;
    registry.Mount(container, HashString(saveBin, static_cast<unsigned>(std::strlen(saveBin))), 1);
    NamedValueStore& values = NamedValueStore::GetInstance();
    values.SetRecord(NamedValueStore::NamedRecord{"1", "Starfruit", 0});
    for (const char* id : {"30001", "30003", "40001"})
        values.SetValue({id, 0});
    Wallet& wallet = Wallet::GetInstance();
    wallet.Load();
    ProductCatalogue& catalogue = ProductCatalogue::GetInstance();
    CatalogueFile::Load("Config/catalogue.xml", catalogue, wallet);
    SocialNetworkManager& manager = SocialNetworkManager::GetInstance();
    InstallLocalStore();
    TollamerProvider::Start(manager, values, catalogue);
    TollamerProvider& provider = *TollamerProvider::GetInstance();
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"PRODUCT_ID", "kivastorel-hd"},
                                      {"SERVER", "dev"},
                                      {"HD_BUILD", "true"},
                                      {"LITE_BUILD", "false"},
                                      {"MARKETING_FAMILY", "kivastorel"}})
        provider.SetSetting(name, value);
    provider.Initialise();
    // The online catalogue: the starfruit pack pays its 100 starfruit, the
    // bomb deflect pack holds 3 bomb deflects.
    Json::Value section;
    section["lastSyncedServerTime"] = 5;
    Json::Value& items = section["items"];
    items["30001"]["catalogueId"] = "30001";
    items["30001"]["usedToBuyCurrencyId"] = "1";
    items["30001"]["qtyInCoinPack"] = 100;
    items["30003"]["catalogueId"] = "30003";
    items["30003"]["bundleOfCatalogueId"] = "40001";
    items["30003"]["qtyInPack"] = 3;
    items["40001"]["catalogueId"] = "40001";
    provider.Catalogue().Replace(section);
    LocalStore* store = GetLocalStore();
    if (store == nullptr)
        std::_Exit(2);
    store->Initialise();

    // The game's session: its record, the bookkeeping of its end and its
    // save.
    SaveData record;
    game_work.saveData = &record;
    LoadSaveFile(record);
    InstallSaveDataHooks();
    InstallSessionSave();
    InstallGameEndRecord();
    Score score;
    SetGameAppServices(&score);
    DeepLinkHandler gifts;
    gifts.ReadSettings();

    if (crashAt > 0)
        SetCrashAtStep(GetDurableSteps() + crashAt);
    bool done = true;
    if (operation == "starfruit" || operation == "bombs")
    {
        StoreProduct* pack = catalogue.FindProduct(AsciiString(operation == "starfruit" ? "30001" : "30003"));
        done = crashAt == 0 || (pack != nullptr && pack->Purchase());
        // Paid, checked and credited, and the credit sent to the server.
        done = done && PumpUntil(manager, [&] { return store->IsIdle(); });
    }
    else if (operation == "gameend")
    {
        if (crashAt > 0)
        {
            game_work.gameMode = 0;
            CreateCoinObjects();
            GameTask::RecordGameEnd();
            // The game's end commits in the background: its durable steps
            // are the writer thread's, and the run ends once they stood.
            SaveCommit::Settle();
        }
    }
    else if (operation == "gift")
    {
        // Until the gift is acknowledged the push services deliver it at
        // every start.
        gifts.OnDeepLink(GiftNotification());
        gifts.PayGifts();
    }
    else
    {
        std::fprintf(stderr, "unknown operation %s\n", operation.c_str());
        std::_Exit(2);
    }
    // Ended before the crash point: the operation ran whole. The process
    // ends as the killed one does, without the shutdown's saves.
    std::fflush(nullptr);
    std::_Exit(done ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    return PelvaneTest::ServeForkedRuns(argc, argv, RunOnce);
}
