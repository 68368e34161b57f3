// Test doubles of the store: a scripted purchase store (id 8) whose answers
// and finished transactions the test decides, an inventory that records
// every difference it is handed, the online network (id 4096) that keeps
// it, a recorder of a product's callbacks, and a fixture with a wallet, a
// catalogue and a manager of their own over a scratch save folder.
#pragma once

#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialFakes.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/IInventoryProvider.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/Wallet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace StoreFakes
{

class ScriptedStore : public Pelvane::IPurchaseStore
{
public:
    static constexpr int kId = 8;

    explicit ScriptedStore(Pelvane::ProductCatalogue& catalogue) : catalogue(catalogue) {}

    int GetStoreId() const override { return kId; }
    const char* GetName() const override { return "Local"; }
    bool Purchase(const char* catalogueId) override
    {
        requested.push_back(catalogueId);
        return accepts;
    }
    void RequestProductInfo(const char* storeProductId) override { asked.push_back(storeProductId); }
    void OnRefreshRequested() override { asked.push_back("refresh"); }

    // The store's report of a finished transaction.
    void Finish(const Pelvane::PurchaseTransaction& transaction) { catalogue.CompleteTransaction(*this, transaction); }
    void Describe(const char* storeProductId, const char* title, const char* description, const char* price)
    {
        catalogue.ApplyProductInfo(*this, storeProductId, title, description, price);
    }

    bool accepts = true;
    std::vector<std::string> requested;
    std::vector<std::string> asked;

private:
    Pelvane::ProductCatalogue& catalogue;
};

// The player's synced inventory: what the server holds plus every
// difference handed over, each also written to changes.
class RecordingInventory : public Pelvane::IInventoryProvider
{
public:
    int GetCurrencyQuantity(const char* name) override { return currencies[name]; }
    void AddCurrencyDifference(const char* name, int delta) override
    {
        changes.push_back("currency " + std::string(name) + " " + std::to_string(delta));
        currencies[name] += delta;
    }
    int GetItemCount(const char* name) override { return items[name]; }
    void AddItemDifference(const char* name, int delta) override
    {
        changes.push_back("item " + std::string(name) + " " + std::to_string(delta));
        items[name] += delta;
    }

    std::map<std::string, int> currencies;
    std::map<std::string, int> items;
    std::vector<std::string> changes;
};

class OnlineNetwork : public SocialFakes::RecordingNetwork
{
public:
    static constexpr int kId = 4096;

    explicit OnlineNetwork(RecordingInventory* inventory) : RecordingNetwork(kId, "Online"), inventory(inventory) {}
    Pelvane::IInventoryProvider* GetInventory() const override { return inventory; }
    void Sync(const Pelvane::SocialResultCallback& /*callback*/) override { ++syncs; }

    int syncs = 0;

private:
    RecordingInventory* inventory;
};

struct PurchaseEvents
{
    int succeeded = 0;
    std::vector<int> failures;
    void OnPurchased() { ++succeeded; }
    void OnFailed(int reason) { failures.push_back(reason); }
};

inline const char* kSaveName = "walletSave";

inline uint32_t SaveId()
{
    return Pelvane::HashString(kSaveName, static_cast<unsigned>(std::strlen(kSaveName)));
}

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("kivastorel-wallet-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        saveFs = new Pelvane::NativeFileSystem;
        saveFs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(saveFs, SaveId(), 0);
        values.SetRecord({"1", "Starfruit", 0});
    }

    void TearDown() override
    {
        manager.Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(saveFs);
        std::filesystem::remove_all(folder);
    }

    // The scripted store, registered and current.
    ScriptedStore& AddStore()
    {
        auto* store = new ScriptedStore(catalogue);
        manager.AddPurchaseStore(store);
        manager.SetCurrentStore(ScriptedStore::kId);
        return *store;
    }

    // The online network with inventory, registered and selected.
    OnlineNetwork& AddOnline()
    {
        auto* online = new OnlineNetwork(&inventory);
        manager.AddProvider(online);
        manager.SetInventoryProvider(OnlineNetwork::kId);
        return *online;
    }

    // A product added to the catalogue with its callbacks going to events.
    Pelvane::StoreProduct& AddProduct(const char* id, int qtyInPack, const char* currency = "", int cost = 0)
    {
        Pelvane::StoreProduct record;
        record.SetCatalogueId(id);
        record.qtyInPack = qtyInPack;
        record.isBoughtWithCurrencyId = currency;
        record.cost = cost;
        record.onPurchased = Pelvane::Delegate0<void>(&events, &PurchaseEvents::OnPurchased);
        record.onPurchaseFailed = Pelvane::Delegate1<void, int>(&events, &PurchaseEvents::OnFailed);
        return *catalogue.GetProductAt(catalogue.AddProduct(&record));
    }

    std::filesystem::path folder;
    Pelvane::NativeFileSystem* saveFs = nullptr;
    Pelvane::NamedValueStore values;
    Pelvane::SocialNetworkManager manager;
    Pelvane::Wallet wallet{values, manager};
    Pelvane::ProductCatalogue catalogue{wallet, manager};
    RecordingInventory inventory;
    PurchaseEvents events;
};

} // namespace StoreFakes
