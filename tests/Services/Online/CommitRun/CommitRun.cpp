// One operation on money or progress for the commit crash test, run once
// for each crash point: the program reads lines "N PORT" and, for each,
// runs the operation in a process of its own (forked from this one before
// anything of the game starts), which starts as the test's provider does
// (the tests' document key, ROOT/save mounted as "save", ROOT/data as the
// data folder, the sync peer at 127.0.0.1:PORT), replays what the save
// folder's journal left, then arms the IO layer's crash point at the Nth
// durable step from there and runs the operation to its end. The crash
// point ends that process with SIGKILL. For each line the program answers
// "killed", "finished" (the operation ended before the crash point) or
// "failed"; it ends at the end of its input.
//
//   online-commit-run OPERATION ROOT
//
// OPERATION: coin (a blade bought for 20 starfruit), handover (the wallet's
// first read under the provider), sync, flight (3 starfruit earned while a
// sync is in flight), register (the guest becomes "ann"), rename ("alice"
// becomes "alicia"), signin ("bob" signs in offline and earns 4 starfruit).
// What a game's end pays is earned in one commit, as the game pays it.
#include "Core/Shell/DeviceProperties.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/SaveCommit.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "tests/support/Runs/CrashWalk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pelvane;

namespace
{

struct Heard
{
    int calls = 0;
    int result = -1;
    int code = 0;
    void On(int r, int c)
    {
        ++calls;
        result = r;
        code = c;
    }
    SocialResultCallback Callback() { return SocialResultCallback(this, &Heard::On); }
};

// Runs the provider's frames until done() holds; false after a minute.
bool PumpUntil(TollamerProvider& provider, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        provider.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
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
    auto* save = new NativeFileSystem;
    save->SetRoot((root + "/save").c_str(), false);
    registry.Mount(save, HashString("save", 4), 100);
    auto* data = new NativeFileSystem;
    data->SetRoot((root + "/data").c_str(), true);
    registry.Mount(data, 0, 100);
    Settings settings;
    settings.Parse(("remote_config_key = 0123456789ABCDEF\nremote_config_iv = FEDCBA9876543210\n"
                    "online_host_dev = 127.0.0.1:" +
                    port + "\n")
                       .c_str());
    Settings::SetInstance(&settings);

    // The device names itself, as a player's does: the server knows its
    // guest by it.
    DeviceProperties::Set(DeviceProperties::DeviceIdentifier, "walking-device");
    SaveCommit::Open(root + "/save");
    SocialNetworkManager manager;
    NamedValueStore values;
    Wallet wallet(values, manager);
    ProductCatalogue catalogue(wallet, manager);
    TollamerProvider::Start(manager, values, catalogue);
    TollamerProvider& provider = *TollamerProvider::GetInstance();
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"PRODUCT_ID", "kivastorel-hd"},
                                      {"SERVER", "dev"},
                                      {"HD_BUILD", "true"},
                                      {"LITE_BUILD", "false"},
                                      {"MARKETING_FAMILY", "kivastorel"}})
        provider.SetSetting(name, value);
    provider.Initialise();
    // The catalogue sells a blade (as the test's start gives it).
    Json::Value section;
    section["lastSyncedServerTime"] = 5;
    section["items"]["blade"]["catalogueId"] = "blade";
    provider.Catalogue().Replace(section);
    values.SetRecord(NamedValueStore::NamedRecord{"1", "Starfruit", 0});
    wallet.Load("save");

    if (operation == "coin")
    {
        // The catalogue's blade, priced as the shop sells it.
        StoreProduct* blade = catalogue.FindProduct(AsciiString("blade"));
        if (blade == nullptr)
        {
            StoreProduct record;
            record.SetCatalogueId("blade");
            record.catalogueId = AsciiString("blade");
            catalogue.AddProduct(&record);
            blade = catalogue.FindProduct(AsciiString("blade"));
        }
        blade->isBoughtWithCurrencyId = "1";
        blade->cost = 20;
        blade->qtyInPack = 1;
    }
    TollamerAccount* alice = operation == "rename" ? TollamerAccount::GetAccount("alice", true) : nullptr;

    SetCrashAtStep(GetDurableSteps() + crashAt);
    bool done = true;
    Heard heard;
    if (operation == "coin")
        done = catalogue.FindProduct(AsciiString("blade"))->Purchase();
    else if (operation == "handover")
        wallet.GetCurrencyAmount("1");
    else if (operation == "sync")
    {
        provider.Sync(heard.Callback());
        done = PumpUntil(provider, [&] { return heard.calls > 0; });
    }
    else if (operation == "flight")
    {
        // The request is built and parked when Sync returns: these starfruit
        // are earned while it travels, and its reply comes after them.
        provider.Sync(heard.Callback());
        {
            // Earned as a game's end pays: one commit.
            SaveCommit commit;
            wallet.AddCurrency("1", 3);
            wallet.Save();
        }
        done = PumpUntil(provider, [&] { return heard.calls > 0; });
    }
    else if (operation == "register")
    {
        provider.Register("ann", "ann@example.com", "ann-secret", "ann-secret", heard.Callback());
        done = PumpUntil(provider, [&] { return heard.calls > 0; });
    }
    else if (operation == "rename" && alice != nullptr)
        alice->Rename("alicia");
    else if (operation == "signin")
    {
        provider.SignIn("bob", "bob-secret", heard.Callback());
        {
            SaveCommit commit;
            wallet.AddCurrency("1", 4);
            wallet.Save();
        }
        done = PumpUntil(provider, [&] { return heard.calls > 0; });
    }
    else
    {
        std::fprintf(stderr, "unknown operation %s\n", operation.c_str());
        std::_Exit(2);
    }
    // Ended before the crash point: the operation ran whole. The process
    // ends as the killed one does, without the shutdown's saves.
    if (heard.calls > 0)
        std::fprintf(stderr, "%s: result %d, code %d\n", operation.c_str(), heard.result, heard.code);
    std::fflush(nullptr);
    std::_Exit(done ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    return PelvaneTest::ServeForkedRuns(argc, argv, RunOnce);
}
