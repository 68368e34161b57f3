// Everything the player can buy: the StoreProduct records by catalogue id,
// the products whose purchase is under way, and what the stores report of
// finished transactions and of their products.
//
// Records are kept by value in a list whose addresses never move, so the
// pointers handed out stay good for the catalogue's life; indices are
// stable while no product is added. Lookups of unknown ids answer null.
//
// A finished transaction is credited once: the wallet keeps the ids of the
// transactions it has credited, so a transaction reported again (a restart,
// a restore) credits nothing. A restore gives back products that are not
// consumable and never credits a pack the wallet already holds. Main thread
// only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Store/StoreProduct.h"

#include <deque>
#include <vector>

namespace Pelvane
{

class IPurchaseStore;
class SocialNetworkManager;
class Wallet;
struct PurchaseTransaction;

class ProductCatalogue
{
public:
    // The provider whose sync carries a purchase to the server.
    static constexpr int kOnlineProviderId = 4096;

    // The game's catalogue, over the game's wallet and social network
    // manager; created on first use.
    static ProductCatalogue& GetInstance();

    // A catalogue of its own (tests).
    ProductCatalogue(Wallet& wallet, SocialNetworkManager& manager);
    ProductCatalogue(const ProductCatalogue&) = delete;
    ProductCatalogue& operator=(const ProductCatalogue&) = delete;

    // Adds a copy of record and returns its index. When a product of that
    // catalogue id exists, its index is returned instead: a record from the
    // server catalogue changes nothing, any other hands its callbacks to the
    // existing product. Null gives 0 and changes nothing.
    int AddProduct(const StoreProduct* record);
    // The pending purchases first, then the products; null when absent.
    StoreProduct* FindProduct(const AsciiString& catalogueId);
    // Null when index is negative or not below the count.
    StoreProduct* GetProductAt(int index);
    int GetProductCount() const { return static_cast<int>(products.size()); }

    void AddPendingPurchase(StoreProduct* product);
    // Removes the first entry of that pointer; nothing when absent.
    void RemovePendingPurchase(StoreProduct* product);
    bool IsPending(const StoreProduct* product) const;
    const std::vector<StoreProduct*>& GetPendingPurchases() const { return pendingPurchases; }

    // While false, the online-service client asks the current store for its
    // product information.
    bool IsProductInfoReady() const { return productInfoReady; }
    void SetProductInfoReady(bool ready) { productInfoReady = ready; }

    // --- What the stores report

    // A finished transaction of store: a success credits the pack (once per
    // transaction id), asks the online provider to sync and completes the
    // product; a failure fails it with the reason for its store code. A
    // product the catalogue lacks is ignored.
    void CompleteTransaction(const IPurchaseStore& store, const PurchaseTransaction& transaction);
    // The store's title, description and price of a product; null texts
    // leave their field alone.
    void ApplyProductInfo(const IPurchaseStore& store, const char* storeProductId, const char* title,
                          const char* description, const char* price);

    Wallet& GetWallet() const { return wallet; }
    SocialNetworkManager& GetManager() const { return manager; }

    // Forgets every product and pending purchase (a new catalogue, tests).
    void Clear();

private:
    StoreProduct* FindReported(const IPurchaseStore& store, const char* storeProductId);

    Wallet& wallet;
    SocialNetworkManager& manager;
    std::deque<StoreProduct> products;
    std::vector<StoreProduct*> pendingPurchases;
    bool productInfoReady = false;
};

} // namespace Pelvane
