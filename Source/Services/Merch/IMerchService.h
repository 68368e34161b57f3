// The merchandise store's service interface "IMerchService": a catalogue of
// products and promotions downloaded from the merchandise server and cached
// in the save folder, and the order of a basket.
//
// The aggregate forwards only the two callbacks; callers take the store's own
// service with ServiceManager::GetService("IMerchService") (its first member)
// and call the catalogue and order operations on it.
//
// States: 0 no catalogue (switched off, or the download failed with nothing
// cached), 1 starting, 2 catalogue present with images loading, 3 ready.
#pragma once

#include "Core/Delegate.h"
#include "Services/Framework/ServiceAggregate.h"
#include "Services/Merch/ParvelleProduct.h"
#include "Services/Merch/ParvellePromotion.h"

#include <string>
#include <vector>

namespace Pelvane
{

class MerchServiceAggregate;

class IMerchService : public IService
{
public:
    using BaseAggregateType = MerchServiceAggregate;

    enum OrderMode
    {
        // A POST of the basket to the order server; the order callback gets
        // true for status 200, false otherwise.
        OrderServer = 0,
        // The basket handed to the web store's cart page in the browser; no
        // callback.
        OrderWebCart = 1,
    };

    // Fired after every change of the catalogue state.
    virtual void SetCatalogueCallback(const Delegate0<void>& callback) = 0;
    // Fired with the order result; an empty delegate clears it.
    virtual void SetOrderCallback(const Delegate1<void, bool>& callback) = 0;

    // The products of the current set.
    virtual int GetProductCount() const = 0;
    // Applies the store language and currency to the product and returns it;
    // null out of range.
    virtual ParvelleProduct* GetProduct(int index) = 0;
    virtual int GetPromotionCount() const = 0;
    // Applies the store language and currency to the promotion and returns
    // it; null out of range.
    virtual ParvellePromotion* GetPromotion(int index) = 0;
    // A catalogue-wide text in the store language, or "".
    virtual std::string GetGlobalText(const std::string& field) const = 0;
    virtual std::string GetGlobalTextIn(const std::string& field, const std::string& language) const = 0;
    virtual int GetState() const = 0;
    // Starts (or restarts) the store with a language ("en") and a currency
    // ("USD").
    virtual void Start(const std::string& language, const std::string& currency) = 0;
    // Orders the products with their quantities (a missing quantity counts
    // 1). orderBaseUrl is the order server's address (mode 0); optional
    // texts may be null. See OrderMode.
    virtual void PlaceOrder(int mode, const std::vector<const ParvelleProduct*>& products, const std::vector<int>& quantities,
                            const char* deviceId, const char* orderBaseUrl, const char* email, const char* firstName,
                            const char* lastName, const char* language) = 0;

    // The indices of the current set's promotions that list the product id,
    // in index order (an index built once per catalogue); empty for none.
    virtual const std::vector<int>& GetPromotionIndicesForProduct(const std::string& productId) const = 0;
    // The first of those promotions for which accept answers true (null
    // accepts any), with the store language and currency applied; null when
    // none.
    template <typename Accept>
    ParvellePromotion* FindPromotionForProductId(const std::string& productId, Accept&& accept);
    ParvellePromotion* FindPromotionForProductId(const std::string& productId)
    {
        return FindPromotionForProductId(productId, [](const ParvellePromotion&) { return true; });
    }
};

template <typename Accept>
ParvellePromotion* IMerchService::FindPromotionForProductId(const std::string& productId, Accept&& accept)
{
    if (productId.empty())
        return nullptr;
    for (const int index : GetPromotionIndicesForProduct(productId))
    {
        ParvellePromotion* promotion = GetPromotion(index);
        if (promotion != nullptr && accept(*promotion))
            return promotion;
    }
    return nullptr;
}

class IMerchServiceAggregate : public IMerchService
{
public:
    // "IMerchService".
    static const AsciiString& GetServiceName();
};

// Forwards the two callbacks to every enabled member; the catalogue and order
// operations answer as an empty store (state 0).
class MerchServiceAggregate : public ServiceAggregate<IMerchService, IMerchServiceAggregate>
{
public:
    void SetCatalogueCallback(const Delegate0<void>& callback) override;
    void SetOrderCallback(const Delegate1<void, bool>& callback) override;
    int GetProductCount() const override { return 0; }
    ParvelleProduct* GetProduct(int) override { return nullptr; }
    int GetPromotionCount() const override { return 0; }
    ParvellePromotion* GetPromotion(int) override { return nullptr; }
    std::string GetGlobalText(const std::string&) const override { return {}; }
    std::string GetGlobalTextIn(const std::string&, const std::string&) const override { return {}; }
    int GetState() const override { return 0; }
    void Start(const std::string&, const std::string&) override {}
    void PlaceOrder(int, const std::vector<const ParvelleProduct*>&, const std::vector<int>&, const char*, const char*, const char*,
                    const char*, const char*, const char*) override
    {
    }
    const std::vector<int>& GetPromotionIndicesForProduct(const std::string&) const override;
};

} // namespace Pelvane
