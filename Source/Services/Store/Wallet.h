// The player's currencies and items: the named counts of the value store
// (items are its values, currencies its records: name, description,
// amount), read and changed here. Currencies are keyed by currency id (the
// one earned in games is "1"), blades, backgrounds and power-up packs by
// catalogue id.
//
// While the social network manager has no inventory provider the counts
// live only in the value store. Once one is selected, reads come from the
// player's synced inventory and every change is handed to it as well. The
// first inventory provider ever selected receives the local amounts once,
// as changes, so that coins earned offline reach the account; the wallet
// document remembers that this happened. The handover waits for Load, so
// the game loads the wallet before it starts the service providers.
//
// The wallet document "wallet.json" (WalletDocument) holds the local
// amounts, the ids of the store transactions already credited and the
// handover mark. Load reads it once at start-up and binds Save to its file
// system; Save writes it whenever something changed. Amounts saturate at
// the limits of an int; item counts changed through AddItemCount never go
// below 0. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Services/Store/WalletDocument.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Pelvane
{

class IInventoryProvider;
class NamedValueStore;
class SocialNetworkManager;

class Wallet
{
public:
    static constexpr const char* kFileName = "wallet.json";
    static constexpr const char* kSaveFileSystemName = "saveBin";
    // Damaged documents kept aside at most: ".bad", ".bad.1" ...
    static constexpr int kMaxKeptDocuments = 8;
    // A larger file is no wallet document and is not even loaded.
    static constexpr uint32_t kMaxLoadedBytes = 64u << 20;

    // (name, change, the count or amount after it): one change that reached
    // the wallet, for the game's trace and its displays.
    using ChangeListener = Delegate3<void, const char*, int, int>;
    // Called each time Save has written the document: every change reported
    // before it is on disk.
    using SaveListener = Delegate0<void>;

    // The game's wallet over the game's value store and social network
    // manager; created on first use.
    static Wallet& GetInstance();

    // A wallet of its own (tests).
    Wallet(NamedValueStore& store, SocialNetworkManager& manager);
    ~Wallet();
    Wallet(const Wallet&) = delete;
    Wallet& operator=(const Wallet&) = delete;

    // --- The document

    // Reads "wallet.json" of the file system mounted under fileSystemName
    // (before the first game) and binds Save to it. Currency records keep
    // the descriptions the catalogue gave them and take their amounts from
    // the document. True when a document was read. A missing one is not an
    // error; a damaged one is logged once, kept as "wallet.json.bad" (or the
    // first free ".bad.N"), and the wallet starts empty. A file that cannot
    // be loaded or kept aside is not replaced: Save stays off.
    bool Load(const char* fileSystemName = kSaveFileSystemName);
    // Writes the document when something changed since the last write (after
    // purchases, at a game end, in the background and at shutdown). True
    // when the document on disk is up to date; nothing is written before
    // Load. Inside an open SaveCommit the document joins the commit; when the
    // commit fails the amounts, the transactions and the handover mark go
    // back to the last committed document (the change listener hears each
    // amount that went back).
    bool Save();
    // Load was called: a wallet that never was (of a test) saves nothing,
    // and that is no failure of the operation that saves it.
    bool IsBound() const { return loadCalled; }
    bool IsChanged() const { return changed; }
    // The document as Save would write it.
    WalletDocument MakeDocument() const;

    // --- Currencies and items

    // 0 for a null name; the inventory's amount when there is one.
    int GetCurrencyAmount(const char* name);
    // Hands the change to the inventory first, then changes the local record
    // of that currency (none: nothing locally).
    void AddCurrency(const char* name, int delta);
    int GetItemCount(const char* name);
    // Hands the change to the inventory first; every local item of that name
    // becomes max(0, count + delta).
    void AddItemCount(const char* name, int delta);
    // Credits a purchase or an award: to the currency of that name, else to
    // the item of that name, else to a new item.
    void AddQuantity(const char* name, int quantity);
    // Credits one purchase of a product whose pack holds packQuantity. When
    // the inventory expands the product as a pack (a coin pack or a bundle)
    // it receives one pack, and the change listener hears of what the pack
    // holds (the currency or the contained item); otherwise as AddQuantity.
    void CreditPurchase(const char* name, int packQuantity);
    // Sets the item's count; the inventory receives the difference. Without
    // an inventory a missing item is added (not for an empty name).
    void SetItemCount(const char* name, int value);

    // --- Store transactions

    // Whether the transaction of that id has been credited already.
    bool HasTransaction(const std::string& id) const;
    // Remembers a credited transaction (ids are kept in the document; one it
    // cannot hold is logged and forgotten).
    void RecordTransaction(const std::string& id);

    // Whether the local amounts have been handed to an inventory provider.
    bool IsHandedOver() const { return handedOver; }

    void SetChangeListener(const ChangeListener& listener) { this->listener = listener; }
    void SetSaveListener(const SaveListener& listener) { saveListener = listener; }

    NamedValueStore& GetStore() const { return store; }

private:
    // The inventory of the manager's inventory provider, or null; the first
    // time there is one it receives the local amounts.
    IInventoryProvider* Inventory();
    void HandOver(IInventoryProvider& inventory);
    bool KeepAside(const uint8_t* bytes, uint32_t size, std::string& keptName) const;
    void Apply(const WalletDocument& document);
    void Revert();
    void Changed(const char* name, int delta, int total);

    NamedValueStore& store;
    SocialNetworkManager& manager;
    ChangeListener listener;
    SaveListener saveListener;
    std::set<std::string> transactionIds;
    // The same ids in the order they were credited, as the document lists them.
    std::vector<std::string> transactionOrder;
    // The document as the disk holds it, and as the open commit will.
    WalletDocument committed;
    WalletDocument staged;
    uint32_t fileSystemId = 0;
    bool bound = false;
    bool loadCalled = false;
    bool changed = false;
    bool handedOver = false;
};

} // namespace Pelvane
