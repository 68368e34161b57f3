// What the merchandise tests share: a store whose catalogue the test builds
// (products, promotions, global texts and state), that records its starts
// and orders and holds the order callback as a real store would, installed
// as the "IMerchService" of the game's service manager.
#pragma once

#include "Game/Menus/Results/MenusTrace.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Merch/IMerchService.h"
#include "support/Fakes/FakeService.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MerchTest
{

// Test code fills the fake's public lists, then runs merchandise code that finds the fake through
// the service manager. Products and promotions are handed out by index, set to the fake's current
// language and currency on the way. An order comes back as a plain copy in the orders list and
// stays unanswered until the test calls AnswerOrder, so a test can look at the waiting state
// first. The menus' trace lines go to one static list, which outlives the object that collects
// them.
struct PlacedOrder
{
    int mode = -1;
    std::vector<std::string> productIds;
    std::vector<int> quantities;
    std::string deviceId;
    std::string baseUrl;
    std::string email;
    std::string language;
};

class FakeMerchService : public PelvaneTest::FakeService<Pelvane::IMerchService>
{
public:
    FakeMerchService() : FakeService("Provider_Parvelle")
    {
        // The manager refuses a second service under a key it saw before.
        static int made = 0;
        // The counter is static and is not wound back: the first fake of the process is named "1",
        // the next "2", even when the first is already gone.
        customName = Pelvane::AsciiString(std::to_string(++made).c_str());
    }
    const Pelvane::AsciiString& GetCustomName() const override { return customName; }

    // Only kept: the fake never calls it, so a test that wants the catalogue to arrive calls
    // catalogueCallback itself.
    void SetCatalogueCallback(const Pelvane::Delegate0<void>& callback) override { catalogueCallback = callback; }
    void SetOrderCallback(const Pelvane::Delegate1<void, bool>& callback) override { orderCallback = callback; }
    int GetProductCount() const override { return static_cast<int>(products.size()); }
    Pelvane::ParvelleProduct* GetProduct(int index) override
    {
        if (index < 0 || index >= GetProductCount())
            return nullptr;
        Pelvane::ParvelleProduct* product = products[static_cast<size_t>(index)].get();
        // Set at each fetch, so a change to language or currency takes effect at the next call.
        // The object is the one in the list, so a pointer fetched earlier shows the change too.
        product->SetLanguageAndCurrency(language, currency);
        return product;
    }
    int GetPromotionCount() const override { return static_cast<int>(promotions.size()); }
    Pelvane::ParvellePromotion* GetPromotion(int index) override
    {
        if (index < 0 || index >= GetPromotionCount())
            return nullptr;
        Pelvane::ParvellePromotion* promotion = promotions[static_cast<size_t>(index)].get();
        promotion->SetLanguageAndCurrency(language, currency);
        return promotion;
    }
    std::string GetGlobalText(const std::string& field) const override
    {
        const auto found = globals.find(field);
        // An unknown field gives an empty text, the same as a field set to one.
        return found != globals.end() ? found->second : std::string();
    }
    std::string GetGlobalTextIn(const std::string& field, const std::string&) const override
    {
        // The language asked for is ignored; a field has one text.
        return GetGlobalText(field);
    }
    int GetState() const override { return state; }
    void Start(const std::string& startLanguage, const std::string& startCurrency) override
    {
        // The test's own language and currency stay in force.
        starts.push_back(startLanguage + " " + startCurrency);
    }
    // The two unnamed texts between the email and the language are not recorded.
    void PlaceOrder(int mode, const std::vector<const Pelvane::ParvelleProduct*>& orderProducts,
                    const std::vector<int>& quantities, const char* deviceId, const char* orderBaseUrl,
                    const char* email, const char*, const char*, const char* orderLanguage) override
    {
        PlacedOrder order;
        order.mode = mode;
        // Ids are copied rather than pointers, so the record stays readable after the products are
        // gone.
        for (const Pelvane::ParvelleProduct* product : orderProducts)
            order.productIds.push_back(product->GetProductId());
        order.quantities = quantities;
        // A std::string must not be made from null, so null is recorded as an empty text, here and
        // for the three texts below.
        order.deviceId = deviceId != nullptr ? deviceId : "";
        order.baseUrl = orderBaseUrl != nullptr ? orderBaseUrl : "";
        order.email = email != nullptr ? email : "";
        order.language = orderLanguage != nullptr ? orderLanguage : "";
        orders.push_back(order);
    }
    const std::vector<int>& GetPromotionIndicesForProduct(const std::string& productId) const override
    {
        // The result is a reference to this one buffer, so the next call overwrites it; a caller
        // that needs two results must copy the first.
        indices.clear();
        for (size_t i = 0; i < promotions.size(); ++i)
        {
            // Inactive promotions count too. With the product in the first and third promotions
            // the result is 0 and 2, positions that GetPromotion takes.
            if (promotions[i]->HasProduct(productId))
                indices.push_back(static_cast<int>(i));
        }
        return indices;
    }

    // The store's answer to the waiting order, through whatever callback it
    // holds now.
    void AnswerOrder(bool success) { orderCallback.Call(success); }

    // The reference stays valid while more products are added, because the list holds pointers and
    // only those move when it grows.
    Pelvane::ParvelleProduct& AddProduct(const char* id, const char* name, const char* price,
                                         const char* category = "Plush Toys", const char* symbol = "$")
    {
        products.push_back(std::make_unique<Pelvane::ParvelleProduct>());
        Pelvane::ParvelleProduct& product = *products.back();
        product.SetProductId(id);
        // A null name leaves the product without a name text. Name and price are filed under "en"
        // and "USD" whatever the fake's language and currency are at the time.
        if (name != nullptr)
            product.SetText("product_name", "en", name);
        product.AddPrice("USD", price, symbol);
        product.AddCategory(category);
        return product;
    }

    // The product ids are not checked against the products list, so a promotion may name a product
    // the catalogue lacks.
    Pelvane::ParvellePromotion& AddPromotion(const char* id, std::vector<std::string> productIds,
                                             const char* percentOff, bool active = true,
                                             const char* category = "iPhone Deals")
    {
        promotions.push_back(std::make_unique<Pelvane::ParvellePromotion>());
        Pelvane::ParvellePromotion& promotion = *promotions.back();
        promotion.SetPromotionId(id);
        for (const std::string& product : productIds)
            promotion.AddProduct(product);
        promotion.SetDiscountKind(Pelvane::ParvellePromotion::DiscountPercentage);
        promotion.SetDiscountValue(percentOff);
        promotion.SetActive(active);
        promotion.AddCategory(category);
        return promotion;
    }

    std::vector<std::unique_ptr<Pelvane::ParvelleProduct>> products;
    std::vector<std::unique_ptr<Pelvane::ParvellePromotion>> promotions;
    std::map<std::string, std::string> globals;
    int state = 3;
    std::string language = "en";
    std::string currency = "USD";
    std::vector<std::string> starts;
    std::vector<PlacedOrder> orders;
    Pelvane::Delegate0<void> catalogueCallback;
    Pelvane::Delegate1<void, bool> orderCallback;

private:
    Pelvane::AsciiString customName;
    // Mutable because the const lookup above refills it.
    mutable std::vector<int> indices;
};

// The fake as the manager's "IMerchService" while it lives.
class InstalledStore
{
public:
    InstalledStore() : backend(&Pelvane::ServiceManager::GetInstance())
    {
        backend.AddService(&store);
        store.SetEnabled(true);
    }
    // The members are destroyed after this body runs, so the store is still alive while the
    // manager lets go of it.
    ~InstalledStore() { backend.RemoveService(&store); }

    FakeMerchService store;

private:
    Pelvane::ServiceManagerBackend backend;
};

// The menus' trace lines while it lives.
class TraceLines
{
public:
    TraceLines()
    {
        // Drops what an earlier object collected, since the list is shared by the whole process.
        Lines().clear();
        previous = SetMenusTraceWriter([](const char* line) { Lines().push_back(line); });
    }
    // Nested objects must end in reverse order, or a writer that was already replaced comes back.
    ~TraceLines() { SetMenusTraceWriter(previous); }

    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    MenusTraceWriter previous = nullptr;
};

} // namespace MerchTest
