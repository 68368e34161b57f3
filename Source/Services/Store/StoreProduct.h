// One thing the player can buy, as the product catalogue keeps it: a
// currency pack, a power-up pack, a blade, a background, or an entry that
// only carries settings under its catalogue id. A product is paid for with
// a wallet currency (isBoughtWithCurrencyId and cost) or with real money
// through the current purchase store (storeProductId not empty).
//
// A value record: copying copies every field, the callbacks included. The
// online-service client and the stores write its fields directly.
//
// A purchase goes from not purchased to pending (while it runs) to
// purchased, or back to not pending on a failure. Consumable products may
// be bought again once purchased. Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"

#include <memory>
#include <string>

namespace Json
{
class Value;
}

namespace Pelvane
{

class ProductCatalogue;

class StoreProduct
{
public:
    // Reasons handed to onPurchaseFailed.
    static constexpr int kFailedInStore = 0;      // refused, failed or cancelled by the store
    static constexpr int kFailedNoStore = 2;      // real money, but no current store
    static constexpr int kFailedNotAffordable = 3; // the wallet holds less than the cost
    static constexpr int kFailedCancelled = 4;    // the store reported a cancellation
    static constexpr int kFailedAlreadyOwned = 5; // the store says the player owns it: marked purchased
    static constexpr int kFailedNotSaved = 6;     // the purchase could not be saved: nothing changed

    // --- Accessors

    const std::string& GetName() const { return name; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetCategoryId() const { return categoryId; }
    // The catalogue id as plain text.
    const std::string& GetCatalogueId() const { return catalogueIdText; }
    const std::string& GetPriceText() const { return priceText; }
    int GetCost() const { return cost; }
    bool IsConsumable() const { return consumable; }
    bool IsPurchased() const { return purchased; }
    bool IsRealMoney() const { return !storeProductId.empty(); }
    // Sets the catalogue id in both forms.
    void SetCatalogueId(const char* id);

    // --- Operations

    // Starts a purchase: with money through the current store (true when the
    // store took the request; the outcome comes later), or with the wallet's
    // currency (done at once: the debit and the credit are one commit). A
    // failure reaches onPurchaseFailed before this returns false.
    bool Purchase();
    // Gives up a real-money purchase whose answer is too long in coming:
    // the store takes its question back (IPurchaseStore::Withdraw), so that
    // the player can no longer pay, and the purchase fails with
    // kFailedInStore.
    void WithdrawPurchase();
    // True for real money, for an owned product that is not consumable, and
    // when the wallet holds at least the cost of the paying currency.
    bool IsAffordable() const;
    // Grants the product: credits the pack to the wallet and succeeds. False
    // when the grant could not be saved (nothing changed; onPurchaseFailed
    // heard kFailedNotSaved).
    bool CompletePurchase();
    // Marks the product purchased, ends its pending state, saves the wallet
    // and calls onPurchased; inside an open SaveCommit, once the commit
    // stands. A save that fails puts the mark back and calls onPurchaseFailed
    // with kFailedNotSaved.
    void OnPurchaseSucceeded();
    // Ends the pending state and calls onPurchaseFailed with the reason; an
    // "already owned" reason marks the product purchased (and saves) first.
    void OnPurchaseFailed(int reason);

    // The custom JSON text read into out; false when the text is empty or
    // does not parse (such a text counts as no data).
    bool ReadCustomJson(Json::Value& out) const;

    // The catalogue this record belongs to (the process-wide one for a
    // record that was never added).
    ProductCatalogue& GetCatalogue() const;

    // --- The record

    std::string name;
    std::string description;
    std::string categoryId;
    // The wallet currency that pays for it; empty for real-money products.
    std::string isBoughtWithCurrencyId;
    // Free parameters; for real-money products the store's identifier.
    std::string customParameters;
    std::string customJSON;
    std::string iconLocation;
    // What one purchase credits.
    int qtyInPack = 0;
    AsciiString catalogueId;
    int position = 0;
    // The text-table key of the display name.
    AsciiString translationKey;
    // Not empty exactly when the product can be bought with real money.
    std::string storeProductId;
    int spareValues[2] = {0, 0};
    bool consumable = false;
    bool purchased = false;
    bool fromCatalogue = false;
    bool hasStorePrice = false;
    bool visible = true;
    bool earnableOnly = false;
    // The store's localized price once it reported one, else the catalogue's.
    std::string priceText;
    // The price in the paying currency.
    int cost = 0;
    std::string catalogueIdText;
    Delegate0<void> onPurchased;
    Delegate1<void, int> onPurchaseFailed;
    Delegate0<void> onExtra;
    // Carried and copied with the record for the game's own use.
    std::shared_ptr<void> attachments[2];
    float scale = 1.0f;

private:
    friend class ProductCatalogue;
    void NotSaved(bool wasPurchased);
    ProductCatalogue* owner = nullptr;
};

} // namespace Pelvane
