/*
 * Translates between catalogue ids and store identifiers and passes a store's reports on to the
 * product catalogue. RegisterProduct fills both maps, which the lookups and the product requests
 * then read.
 */
#include "Services/Social/IPurchaseStore.h"

#include "Core/Log.h"
#include "Services/Store/ProductCatalogue.h"

namespace Pelvane
{

namespace
{

// Returns a reference, so a miss needs an object that outlives the call: the static empty text.
// Using find keeps a miss from adding an entry.
const std::string& Lookup(const IPurchaseStore::ProductIdMap& map, const char* key)
{
    static const std::string empty;
    if (key == nullptr || key[0] == '\0')
    {
        return empty;
    }
    const auto found = map.find(AsciiString(key));
    return found != map.end() ? found->second : empty;
}

} // namespace

void IPurchaseStore::RegisterProduct(const char* catalogueId, const char* storeProductId)
{
    if (catalogueId == nullptr || catalogueId[0] == '\0' || storeProductId == nullptr || storeProductId[0] == '\0')
    {
        PELVANE_LOG_WARNING("Purchase store: a product pair without both ids is ignored");
        return;
    }
    catalogueIds[AsciiString(storeProductId)] = catalogueId;
    storeProductIds[AsciiString(catalogueId)] = storeProductId;
}

const std::string& IPurchaseStore::GetCatalogueId(const char* storeProductId) const
{
    return Lookup(catalogueIds, storeProductId);
}

const std::string& IPurchaseStore::GetStoreProductId(const char* catalogueId) const
{
    return Lookup(storeProductIds, catalogueId);
}

void IPurchaseStore::RefreshProducts()
{
    RequestAllProductInfo();
    OnRefreshRequested();
}

// The map is keyed by store identifier, so one registered twice is still requested once.
void IPurchaseStore::RequestAllProductInfo()
{
    for (const auto& [storeProductId, catalogueId] : catalogueIds)
    {
        RequestProductInfo(storeProductId.CStr());
    }
}

// The catalogue goes first, so its handling of the transaction is over by the time the listener
// runs.
void IPurchaseStore::ReportTransaction(const PurchaseTransaction& transaction)
{
    ProductCatalogue::GetInstance().CompleteTransaction(*this, transaction);
    listener.Call(transaction);
}

void IPurchaseStore::ReportProductInfo(const char* storeProductId, const char* title, const char* description,
                                       const char* price)
{
    ProductCatalogue::GetInstance().ApplyProductInfo(*this, storeProductId, title, description, price);
}

} // namespace Pelvane
