// A store that sells products for real money, as the SocialNetworkManager
// holds it: registered at start-up, initialised and configured with the
// manager, shut down and released when the manager removes its stores.
// Store ids are distinct powers of two (the platform's in-app purchase store
// is 8). Destroyed through Release.
//
// The base keeps the two maps between catalogue ids and the store's own
// product identifiers and the listener. A store reports every finished
// transaction through ReportTransaction and the product information it gets
// through ReportProductInfo; both reach the product catalogue, and a
// finished transaction then reaches the listener as well. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"

#include <map>
#include <string>

namespace Pelvane
{

// One finished transaction as a store reports it.
struct PurchaseTransaction
{
    // Store codes of a failure with a meaning of their own; any other code
    // is a plain failure.
    static constexpr int kCodeCancelled = 2;

    std::string storeProductId;
    // The store's id of the transaction; empty when the store has none.
    std::string transactionId;
    bool success = false;
    int code = 0;
    // The purchase was given back by a restore rather than bought now.
    bool restored = false;
    // A failure because the player owns the product already: only this
    // marks the product purchased without a success.
    bool alreadyOwned = false;
};

class IPurchaseStore
{
public:
    struct AsciiOrder
    {
        bool operator()(const AsciiString& a, const AsciiString& b) const { return AsciiString::Compare(a, b) < 0; }
    };
    using ProductIdMap = std::map<AsciiString, std::string, AsciiOrder>;
    using Listener = Delegate1<void, const PurchaseTransaction&>;

    IPurchaseStore() = default;
    IPurchaseStore(const IPurchaseStore&) = delete;
    IPurchaseStore& operator=(const IPurchaseStore&) = delete;

    virtual void Initialise() {}
    virtual int GetStoreId() const { return 0; }
    // The store's name, by which per-store data is keyed; null by default.
    virtual const char* GetName() const { return nullptr; }
    // Called with the manager's Initialise option right after Initialise.
    virtual void Configure(int /*option*/) {}

    // Records the pair in both maps, replacing earlier values. Null or empty
    // ids are refused.
    virtual void RegisterProduct(const char* catalogueId, const char* storeProductId);
    // The catalogue id registered for a store identifier, or the empty text;
    // a lookup never adds an entry.
    virtual const std::string& GetCatalogueId(const char* storeProductId) const;
    // The store identifier registered for a catalogue id, or the empty text.
    virtual const std::string& GetStoreProductId(const char* catalogueId) const;

    // Starts a real-money purchase of the product; true when the store
    // accepted the request (the outcome comes later as a transaction).
    virtual bool Purchase(const char* /*catalogueId*/) { return false; }
    // Takes back the purchases of the product still waiting for the
    // player's answer: their question goes unanswered and no answer of it
    // counts any more (no transaction is reported for them).
    virtual void Withdraw(const char* /*catalogueId*/) {}
    // What a restore came to: false when it could not run at all, else true
    // with the number of purchases it gave back.
    using RestoreListener = Delegate2<void, bool, int>;
    // Asks the store to give back earlier purchases; the restore listener
    // hears once it is over. A store that cannot restore says so at once.
    virtual void Restore() { ReportRestore(false, 0); }
    virtual void SetDelegate(const Listener& listener) { this->listener = listener; }
    void SetRestoreListener(const RestoreListener& done) { restoreListener = done; }
    // RequestAllProductInfo, then OnRefreshRequested.
    virtual void RefreshProducts();
    // True when the store reports localized prices itself.
    virtual bool HasOwnPrices() const { return false; }

    // Once a frame, from the manager's provider update.
    virtual void Update() {}
    // Called before Release when the manager removes its stores.
    virtual void Shutdown() {}
    virtual void Release() { delete this; }

    // Asks for the title, description and price of one product.
    virtual void RequestProductInfo(const char* /*storeProductId*/) {}
    // RequestProductInfo for every registered store identifier, in map order.
    virtual void RequestAllProductInfo();
    virtual void OnRefreshRequested() {}

    const ProductIdMap& GetCatalogueIds() const { return catalogueIds; }
    const ProductIdMap& GetStoreProductIds() const { return storeProductIds; }

protected:
    virtual ~IPurchaseStore() = default;

    // Tells the restore listener (when one is set) what a restore came to.
    void ReportRestore(bool ran, int restored) { restoreListener.Call(ran, restored); }
    // Hands a finished transaction to the catalogue, then to the listener.
    void ReportTransaction(const PurchaseTransaction& transaction);
    // Writes what the store knows of a product into the catalogue's record;
    // null texts leave their field alone.
    void ReportProductInfo(const char* storeProductId, const char* title, const char* description,
                           const char* price);

private:
    // Store identifier to catalogue id, and back.
    ProductIdMap catalogueIds;
    ProductIdMap storeProductIds;
    Listener listener;
    RestoreListener restoreListener;
};

} // namespace Pelvane
