/*
 * Carries one product through its purchase, paid either through the current store or from the
 * wallet. Each attempt enters the catalogue's pending list first and leaves it through
 * OnPurchaseSucceeded or OnPurchaseFailed, which also see to the callbacks. Wallet purchases
 * finish within the call, under one SaveCommit; store purchases stay pending after Purchase
 * returns true. The catalogue supplies the wallet, the store and the pending list, so each step
 * goes through GetCatalogue.
 */
#include "Services/Store/StoreProduct.h"

#include "Core/Log.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/Wallet.h"
#include "IO/Saving/SaveCommit.h"

#include <json/json.h>

namespace Pelvane
{

void StoreProduct::SetCatalogueId(const char* id)
{
    catalogueId = AsciiString(id != nullptr ? id : "");
    catalogueIdText = id != nullptr ? id : "";
}

ProductCatalogue& StoreProduct::GetCatalogue() const
{
    return owner != nullptr ? *owner : ProductCatalogue::GetInstance();
}

bool StoreProduct::Purchase()
{
    ProductCatalogue& catalogue = GetCatalogue();
    // Listed before the checks, so each refusal below can end through OnPurchaseFailed, which
    // takes the entry out again.
    catalogue.AddPendingPurchase(this);
    if (IsRealMoney())
    {
        IPurchaseStore* store = catalogue.GetManager().GetCurrentStore();
        if (store == nullptr)
        {
            OnPurchaseFailed(kFailedNoStore);
            return false;
        }
        // A store cannot sell what it has no identifier for.
        if (store->GetStoreProductId(catalogueIdText.c_str()).empty())
        {
            PELVANE_LOG_WARNING("Purchase of %s: the store has no identifier for it", catalogueIdText.c_str());
            OnPurchaseFailed(kFailedInStore);
            return false;
        }
        if (!store->Purchase(catalogueIdText.c_str()))
        {
            OnPurchaseFailed(kFailedInStore);
            return false;
        }
        return true;
    }
    Wallet& wallet = catalogue.GetWallet();
    // A balance equal to the cost is enough: 300 held pays a cost of 300 and leaves 0.
    if (wallet.GetCurrencyAmount(isBoughtWithCurrencyId.c_str()) >= cost)
    {
        // The debit and the credit reach the disk together or not at all.
        SaveCommit commit;
        wallet.AddCurrency(isBoughtWithCurrencyId.c_str(), -cost);
        wallet.CreditPurchase(catalogueIdText.c_str(), qtyInPack);
        OnPurchaseSucceeded();
        return commit.Commit();
    }
    OnPurchaseFailed(kFailedNotAffordable);
    return false;
}

void StoreProduct::WithdrawPurchase()
{
    if (IsRealMoney())
    {
        if (IPurchaseStore* store = GetCatalogue().GetManager().GetCurrentStore())
            store->Withdraw(catalogueIdText.c_str());
    }
    // Runs even when there is no current store, so the product does not stay pending.
    OnPurchaseFailed(kFailedInStore);
}

bool StoreProduct::IsAffordable() const
{
    if (IsRealMoney() || (purchased && !consumable))
    {
        return true;
    }
    // Reading the balance can trigger the wallet's one-time handover to the inventory provider, so
    // this const query may write saves.
    return GetCatalogue().GetWallet().GetCurrencyAmount(isBoughtWithCurrencyId.c_str()) >= cost;
}

bool StoreProduct::CompletePurchase()
{
    ProductCatalogue& catalogue = GetCatalogue();
    catalogue.AddPendingPurchase(this);
    SaveCommit commit;
    catalogue.GetWallet().CreditPurchase(catalogueIdText.c_str(), qtyInPack);
    OnPurchaseSucceeded();
    return commit.Commit();
}

void StoreProduct::OnPurchaseSucceeded()
{
    ProductCatalogue& catalogue = GetCatalogue();
    // Taken before the mark is set: a consumable bought earlier must stay purchased when a repeat
    // purchase cannot be saved.
    const bool wasPurchased = purchased;
    purchased = true;
    catalogue.RemovePendingPurchase(this);
    // Save answers false for an unbound wallet, so that case is tested first and counts as saved.
    // Inside a commit this result is not used: a failed write fails the commit, and the joined
    // callback hears of it.
    const bool saved = !catalogue.GetWallet().IsBound() || catalogue.GetWallet().Save();
    if (!SaveCommit::IsOpen())
    {
        if (saved)
            onPurchased.Call();
        else
            NotSaved(wasPurchased);
        return;
    }
    // Inside a commit the player hears the outcome once it is on disk.
    SaveCommit::Join(this, [this, wasPurchased](bool committed) {
        if (committed)
            onPurchased.Call();
        else
            NotSaved(wasPurchased);
    });
}

void StoreProduct::NotSaved(bool wasPurchased)
{
    PELVANE_LOG_ERROR("Purchase of %s: it could not be saved, and nothing was bought", catalogueIdText.c_str());
    // Only the mark is restored here; the wallet puts its amounts back in its own joined callback.
    purchased = wasPurchased;
    onPurchaseFailed.Call(kFailedNotSaved);
}

void StoreProduct::OnPurchaseFailed(int reason)
{
    ProductCatalogue& catalogue = GetCatalogue();
    if (reason == kFailedAlreadyOwned)
    {
        // Marks ownership without crediting qtyInPack.
        purchased = true;
        catalogue.GetWallet().Save();
    }
    // Removed before the callback, so a listener no longer finds this attempt pending and may
    // start another.
    catalogue.RemovePendingPurchase(this);
    onPurchaseFailed.Call(reason);
}

bool StoreProduct::ReadCustomJson(Json::Value& out) const
{
    if (customJSON.empty())
        return false;
    // JsonCpp returns false for bad syntax but throws when nesting exceeds its stack limit; both
    // end as false here.
    try
    {
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(customJSON.data(), customJSON.data() + customJSON.size(), &out, &errors);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace Pelvane
