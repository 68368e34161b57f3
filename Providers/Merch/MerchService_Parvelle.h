// The merchandise store's service: a ParvelleStore behind IMerchService.
//
// Initialise takes the catalogue server from the setting
// "merch_catalogue_url" and the web store from "merch_cart_url": https, or
// http to a loopback host. An empty or unusable setting switches that part
// off with one log line; without a catalogue server the store stays at
// state 0. The service starts disabled; the store screen enables it, and
// while enabled its Update hands out the store's replies.
#pragma once

#include "Providers/Merch/ParvelleStore.h"
#include "Services/Merch/IMerchService.h"

namespace Pelvane
{

class ServiceManager;

class MerchService_Parvelle : public IMerchService
{
public:
    static constexpr const char* kCatalogueUrlSetting = "merch_catalogue_url";
    static constexpr const char* kCartUrlSetting = "merch_cart_url";

    explicit MerchService_Parvelle(ServiceManager* manager);

    // True when the catalogue server is usable.
    bool Initialise() override;
    void Update() override { store.Update(); }
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    void SetCatalogueCallback(const Delegate0<void>& callback) override { store.SetCatalogueCallback(callback); }
    void SetOrderCallback(const Delegate1<void, bool>& callback) override { store.SetOrderCallback(callback); }
    int GetProductCount() const override { return store.GetProductCount(); }
    ParvelleProduct* GetProduct(int index) override { return store.GetProduct(index); }
    int GetPromotionCount() const override { return store.GetPromotionCount(); }
    ParvellePromotion* GetPromotion(int index) override { return store.GetPromotion(index); }
    std::string GetGlobalText(const std::string& field) const override { return store.GetGlobalText(field); }
    std::string GetGlobalTextIn(const std::string& field, const std::string& language) const override
    {
        return store.GetGlobalTextIn(field, language);
    }
    int GetState() const override { return store.GetState(); }
    void Start(const std::string& language, const std::string& currency) override { store.Start(language, currency); }
    void PlaceOrder(int mode, const std::vector<const ParvelleProduct*>& products, const std::vector<int>& quantities,
                    const char* deviceId, const char* orderBaseUrl, const char* email, const char* firstName,
                    const char* lastName, const char* language) override
    {
        store.PlaceOrder(mode, products, quantities, deviceId, orderBaseUrl, email, firstName, lastName, language);
    }
    const std::vector<int>& GetPromotionIndicesForProduct(const std::string& productId) const override
    {
        return store.GetPromotionIndicesForProduct(productId);
    }

    ParvelleStore& GetStore() { return store; }

private:
    ParvelleStore store;
};

} // namespace Pelvane
