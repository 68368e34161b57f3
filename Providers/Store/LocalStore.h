// The purchase store of this build (store 8, "Local"): it sells the
// catalogue's real-money products itself. Titles, prices in cents and the
// consumable flags come from "Config/storeProducts.xml":
//
//   <storeProducts>
//     <product sku="kivastorel.starfruit.100" title="100 Starfruit" cents="99" consumable="true"/>
//   </storeProducts>
//
// The catalogue ids reach the store through the "skusLookup" object under
// "Local" (the online service's data, or the catalogue file's offline).
//
// A purchase asks the player through the DialogPresenter (kind "purchase");
// a run without a player answers with the setting "store_confirm"
// ("accept", "cancel" or "fail"; unset: nobody answers). An accepted
// payment becomes a signed receipt
//
//   {"orig": TX, "sku": SKU, "state": "purchased", "time": SECONDS, "tx": TX}
//
// (tx: 128 random bits in hexadecimal; orig: the first purchase's tx),
// signed with RSA PKCS#1 v1.5 over SHA-512 by the private key (PEM) kept in
// the key-store item the setting "store_signing_key" names. The receipt is
// written to "store/queue.json" of the "save" file system before anything
// is credited: once it is there, the payment has happened. From the
// store's Update each queued receipt is checked against the public key of
// the settings "store_receipt_modulus" and "store_receipt_exponent"
// (hexadecimal), a slice a frame, then credited through the catalogue with
// its tx (once per tx), kept in "store/ledger.json" when the product is not
// consumable, and only then taken off the queue. A receipt that fails its
// check is dropped and credits nothing. The queue left by an earlier run is
// checked and credited the same way. Restore checks the ledger again and
// gives each product back (once per original purchase, never a second
// pack).
//
// Without the key, or without both public-key settings, payments are off:
// one log line, and Purchase answers false. Neither keys nor receipts are
// ever logged.
//
// Trace lines (through the services trace): "purchase ID RESULT" with
// RESULT "ok" (the payment is queued), "cancelled", "failed" or "refused"
// (the store is off, the product unknown or the queue full), and
// "receipt TX STATE" with STATE "purchased", "restored" or "rejected", and
// "restore COUNT" once a restore has checked the whole ledger (COUNT the
// purchases given back) or "restore off" when payments are off; the restore
// listener hears the same.
// Main thread only.
#pragma once

#include "Services/Social/IPurchaseStore.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Pelvane
{

class SocialNetworkManager;

class LocalStore : public IPurchaseStore
{
public:
    static constexpr int kStoreId = 8;
    static constexpr const char* kName = "Local";
    static constexpr const char* kProductsPath = "Config/storeProducts.xml";
    // Under the "save" file system.
    static constexpr const char* kFileSystemName = "save";
    static constexpr const char* kQueueFile = "store/queue.json";
    static constexpr const char* kLedgerFile = "store/ledger.json";

    static constexpr const char* kConfirmSetting = "store_confirm";
    static constexpr const char* kSigningKeySetting = "store_signing_key";
    static constexpr const char* kModulusSetting = "store_receipt_modulus";
    static constexpr const char* kExponentSetting = "store_receipt_exponent";

    // Bounds on what the store reads: a larger file is refused whole.
    static constexpr uint32_t kMaxFileBytes = 1u << 20;
    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxReceiptBytes = 1024;
    static constexpr size_t kMaxProducts = 256;
    // Purchases waiting for the player's answer at most.
    static constexpr size_t kMaxWaiting = 8;

    // One product of "Config/storeProducts.xml".
    struct ProductInfo
    {
        std::string title;
        int cents = 0;
        bool consumable = true;
    };

    LocalStore();

    // --- IPurchaseStore
    int GetStoreId() const override { return kStoreId; }
    const char* GetName() const override { return kName; }
    // Reads the products, the keys and the queue left by an earlier run
    // (checked and credited from Update).
    void Initialise() override;
    // False at once (the caller fails the product with reason 0) when
    // payments are off, the product has no SKU or no entry in the products
    // file, or too many purchases wait; otherwise asks the player and
    // answers true.
    bool Purchase(const char* catalogueId) override;
    // Drops the product's purchases still waiting for an answer and takes
    // their questions off the screen; traced "purchase ID withdrawn".
    void Withdraw(const char* catalogueId) override;
    // Checks the ledger's receipts again and gives their products back; the
    // restore listener hears once the last one was checked (at once for an
    // empty ledger, and with false when payments are off).
    void Restore() override;
    bool HasOwnPrices() const override { return true; }
    void RequestProductInfo(const char* storeProductId) override;
    // Applies the answers given since the last frame, then checks queued
    // receipts for at most the frame's budget.
    void Update() override;
    void Shutdown() override;

    // --- Queries
    bool IsPaymentsOn() const;
    // No receipt waits to be checked or credited.
    bool IsIdle() const;
    // Receipts in the queue (written or read back), not yet credited.
    size_t GetQueuedCount() const;
    const ProductInfo* FindProductInfo(const char* storeProductId) const;
    // The tx of the last receipt this run put in the queue (empty: none).
    const std::string& GetLastQueuedTransaction() const;

    // The price text of an amount in cents: the locale's decimal separator
    // (localeconv) and the currency code after the amount ("0.99 USD",
    // "0,99 EUR"): the locale's int_curr_symbol when it is one the store
    // sells in ("AUD", "USD", "EUR", "GBP", "HKD", "CNY"), else "USD".
    static std::string FormatPrice(int cents);

    // The per-frame budget of the receipt checks.
    void SetFrameBudget(uint64_t microseconds) { frameBudget = microseconds; }

    struct State;
    struct Entry;

protected:
    ~LocalStore() override;

private:
    void Answer(const std::string& catalogueId, const std::string& sku, int answer);
    void CheckReceipts();
    void LinkCatalogue();
    void Credit(const Entry& entry, bool restore);
    void Reject(const Entry& entry, bool restore);
    // Keeps a product that is not consumable in the ledger and takes the
    // receipt off the queue; false (the open commit fails) when either
    // cannot be written.
    bool Settle(const Entry& entry, const std::string& sku, const std::string& orig);
    bool RemoveQueued(const Entry& entry);

    std::unique_ptr<State> state;
    uint64_t frameBudget;
};

// Makes the store over the game's manager (once per process; nothing when
// it exists) and adds it to manager's stores.
LocalStore* CreateLocalStore(SocialNetworkManager& manager);
// The process's store, or null before CreateLocalStore and after its
// Release.
LocalStore* GetLocalStore();
// Makes the online service's start create the store (one call from the
// program's main before the game starts).
void InstallLocalStore();

} // namespace Pelvane
