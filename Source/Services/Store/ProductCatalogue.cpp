/*
 * Keeps the game's products and turns the purchase store's reports into wallet credits and product
 * callbacks. Reports of transactions and of product details both go through FindReported, which
 * has the store translate its own product id into a catalogue id and then looks the product up,
 * waiting purchases first. Transaction ids recorded in the wallet keep a repeated report from
 * being credited twice. The pending list holds pointers it does not own, so a product must stay
 * alive while it is listed.
 */
#include "Services/Store/ProductCatalogue.h"

#include "Core/Log.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/Wallet.h"

#include <algorithm>

namespace Pelvane
{

ProductCatalogue& ProductCatalogue::GetInstance()
{
    static ProductCatalogue instance(Wallet::GetInstance(), SocialNetworkManager::GetInstance());
    return instance;
}

ProductCatalogue::ProductCatalogue(Wallet& wallet, SocialNetworkManager& manager) : wallet(wallet), manager(manager) {}

// Returns the index of the stored product, whether it is new or was there already, so an id never
// gets a second entry. A null record adds nothing and returns 0.
int ProductCatalogue::AddProduct(const StoreProduct* record)
{
    if (record == nullptr)
    {
        return 0;
    }
    for (size_t index = 0; index < products.size(); ++index)
    {
        StoreProduct& existing = products[index];
        if (AsciiString::Compare(existing.catalogueId, record->catalogueId) != 0)
        {
            continue;
        }
        // A record that is not from the catalogue only brings its callbacks to the existing
        // product; a catalogue record changes nothing here. Other fields are not merged in either
        // case.
        if (!record->fromCatalogue)
        {
            existing.onPurchased = record->onPurchased;
            existing.onPurchaseFailed = record->onPurchaseFailed;
            existing.onExtra = record->onExtra;
        }
        return static_cast<int>(index);
    }
    products.push_back(*record);
    // The owner is set on the stored copy; the caller's record stays as it was.
    products.back().owner = this;
    return static_cast<int>(products.size() - 1);
}

StoreProduct* ProductCatalogue::FindProduct(const AsciiString& catalogueId)
{
    // Pending products come first, so a report reaches the very object whose purchase is waiting,
    // even if products holds another one with the same id.
    for (StoreProduct* pending : pendingPurchases)
    {
        if (AsciiString::Compare(pending->catalogueId, catalogueId) == 0)
        {
            return pending;
        }
    }
    for (StoreProduct& product : products)
    {
        if (AsciiString::Compare(product.catalogueId, catalogueId) == 0)
        {
            return &product;
        }
    }
    return nullptr;
}

StoreProduct* ProductCatalogue::GetProductAt(int index)
{
    if (index < 0 || index >= GetProductCount())
    {
        return nullptr;
    }
    return &products[static_cast<size_t>(index)];
}

void ProductCatalogue::AddPendingPurchase(StoreProduct* product)
{
    // The product must not be null, since FindProduct reads the id of the entries. One added twice
    // needs two removals, because RemovePendingPurchase erases only the first match.
    pendingPurchases.push_back(product);
}

void ProductCatalogue::RemovePendingPurchase(StoreProduct* product)
{
    const auto found = std::find(pendingPurchases.begin(), pendingPurchases.end(), product);
    if (found != pendingPurchases.end())
    {
        pendingPurchases.erase(found);
    }
}

bool ProductCatalogue::IsPending(const StoreProduct* product) const
{
    return std::find(pendingPurchases.begin(), pendingPurchases.end(), product) != pendingPurchases.end();
}

StoreProduct* ProductCatalogue::FindReported(const IPurchaseStore& store, const char* storeProductId)
{
    const std::string& id = store.GetCatalogueId(storeProductId);
    // An empty id skips the lookup, so it cannot match a product whose own id is empty.
    StoreProduct* product = id.empty() ? nullptr : FindProduct(AsciiString(id.c_str()));
    if (product == nullptr)
    {
        PELVANE_LOG_WARNING("Purchase store: a report for \"%s\", which the catalogue lacks, is ignored",
                            storeProductId != nullptr ? storeProductId : "");
    }
    return product;
}

void ProductCatalogue::CompleteTransaction(const IPurchaseStore& store, const PurchaseTransaction& transaction)
{
    StoreProduct* product = FindReported(store, transaction.storeProductId.c_str());
    if (product == nullptr)
    {
        return;
    }
    if (!transaction.success)
    {
        int reason = StoreProduct::kFailedInStore;
        // The already-owned flag outranks the cancel code, and whatever is left counts as a
        // failure in the store. No transaction id is recorded on this path, so a later success
        // with the same id can still be credited.
        if (transaction.alreadyOwned)
        {
            reason = StoreProduct::kFailedAlreadyOwned;
        }
        else if (transaction.code == PurchaseTransaction::kCodeCancelled)
        {
            reason = StoreProduct::kFailedCancelled;
        }
        product->OnPurchaseFailed(reason);
        return;
    }
    const std::string& id = transaction.transactionId;
    if (!id.empty() && wallet.HasTransaction(id))
    {
        // Credited before (a report repeated, or restored after a restart).
        // A purchase of the product that is waiting now is another
        // transaction: it keeps waiting for its own report.
        PELVANE_LOG_INFO("Purchase store: transaction %s of %s was credited before", id.c_str(),
                         product->catalogueIdText.c_str());
        return;
    }
    if (transaction.restored)
    {
        // This return comes before the id is recorded, and no callback runs.
        if (product->consumable)
        {
            PELVANE_LOG_INFO("Purchase store: the restored %s is consumable and is not credited again",
                             product->catalogueIdText.c_str());
            return;
        }
        if (!id.empty())
        {
            wallet.RecordTransaction(id);
        }
        // A restore gives back what the wallet lost, never a second pack.
        if (wallet.GetItemCount(product->catalogueIdText.c_str()) <= 0)
        {
            wallet.CreditPurchase(product->catalogueIdText.c_str(), product->qtyInPack);
        }
        // Runs whether or not a pack was credited, so restoring an item the player still has also
        // counts as a success.
        product->OnPurchaseSucceeded();
        return;
    }
    if (!id.empty())
    {
        // Recorded before the credit, so a repeat of the report that arrives during the calls
        // below is already known.
        wallet.RecordTransaction(id);
    }
    // One transaction credits one pack: with a qtyInPack of 3, the wallet is handed 3 under the
    // catalogue id.
    wallet.CreditPurchase(product->catalogueIdText.c_str(), product->qtyInPack);
    if (ISocialNetworkProvider* online = manager.FindProvider(kOnlineProviderId))
    {
        // The empty callback means the result of the sync is not awaited; without an online
        // provider the purchase succeeds all the same.
        online->Sync(SocialResultCallback());
    }
    product->OnPurchaseSucceeded();
}

void ProductCatalogue::ApplyProductInfo(const IPurchaseStore& store, const char* storeProductId, const char* title,
                                        const char* description, const char* price)
{
    StoreProduct* product = FindReported(store, storeProductId);
    if (product == nullptr)
    {
        return;
    }
    if (price != nullptr)
    {
        product->priceText = price;
        // From now on ReadProduct leaves priceText alone when a catalogue file is loaded, so the
        // file's cost cannot replace this price.
        product->hasStorePrice = true;
    }
    if (description != nullptr)
    {
        product->description = description;
    }
    if (title != nullptr)
    {
        product->name = title;
    }
}

void ProductCatalogue::Clear()
{
    // Pending entries may point into products, so both lists are emptied together. Pointers
    // obtained from FindProduct or GetProductAt must not be used after this.
    pendingPurchases.clear();
    products.clear();
    productInfoReady = false;
}

} // namespace Pelvane
