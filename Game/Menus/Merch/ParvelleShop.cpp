/*
 * Decides which catalogue entries the game shows and what they cost, and reads the language and
 * web addresses the store works with. Visibility rests on category names; the same test filters
 * the promotions that may price a product. Prices are worked out as whole cents and turned into
 * text only at the end. Apart from the last logged reason kept for each address setting, no state
 * is held between calls.
 */
#include "Game/Menus/Merch/ParvelleShop.h"

#include "Core/Log.h"
#include "Core/Shell/PelvaneGame.h"
#include "Game/Menus/Merch/MerchMoney.h"
#include "IO/Documents/Settings.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include <cstring>

using Pelvane::IMerchService;
using Pelvane::ParvelleProduct;
using Pelvane::ParvellePromotion;

namespace
{

constexpr const char* kStoreLanguages[] = {"zh", "fr", "en", "br", "pl", "pt", "ls",
                                           "ja", "ko", "es", "de", "it", "ru", "hk"};
constexpr const char* kShownCategories[] = {"Plush", "iOS", "iPhone", "iPad"};

// The setting's address when it may be used; one log line per setting and
// reason, not per call.
std::string ReadAddressSetting(const char* key, const char* what, std::string& loggedFor)
{
    // The setting is read again on each call, so a changed value takes effect without a restart.
    const std::string url = Pelvane::Settings::GetInstance().GetString(key).CStr();
    std::string reason;
    if (url.empty())
        reason = "unset";
    else if (!Pelvane::RemoteConfigSettings::IsAllowedServerUrl(url))
        reason = "refused";
    if (reason.empty())
    {
        // Forgetting the reason once the address is usable lets a later failure be logged again.
        loggedFor.clear();
        return url;
    }
    // Only a change of reason is logged: going from "unset" to "refused" writes a second line,
    // while staying "refused" writes none.
    if (loggedFor != reason)
    {
        loggedFor = reason;
        if (reason == "unset")
            PELVANE_LOG_INFO("Merchandise: %s off (the setting %s is empty)", what, key);
        else
            PELVANE_LOG_ERROR("Merchandise: %s off (the setting %s is not https, or http to a loopback host)", what,
                              key);
    }
    return std::string();
}

} // namespace

IMerchService* GetMerchService()
{
    Pelvane::MerchServiceAggregate* aggregate =
        Pelvane::ServiceManager::GetInstance().GetServiceAggregate<IMerchService>();
    if (aggregate == nullptr)
        return nullptr;
    return static_cast<IMerchService*>(aggregate->GetService(0));
}

// Codes are compared whole, so a regional code outside the special cases, such as "fr-CA", ends up
// as "en". The results are string constants that the caller must not free.
const char* MapStoreLanguage(const char* deviceLanguage)
{
    if (deviceLanguage == nullptr)
        return "en";
    if (std::strcmp(deviceLanguage, "zh-Hans") == 0)
        return "zh";
    if (std::strcmp(deviceLanguage, "zh-Hant") == 0)
        return "hk";
    if (std::strcmp(deviceLanguage, "pt-PT") == 0)
        return "pt";
    // This has to come before the table, which also holds "pt" and would return it unchanged
    // instead of "br".
    if (std::strcmp(deviceLanguage, "pt") == 0)
        return "br";
    for (const char* language : kStoreLanguages)
    {
        if (std::strcmp(deviceLanguage, language) == 0)
            return language;
    }
    return "en";
}

const char* GetStoreLanguage()
{
    const Pelvane::PelvaneGame* game = Pelvane::PelvaneGame::Peek();
    return MapStoreLanguage(game != nullptr ? game->GetLanguageCode() : nullptr);
}

bool HasStoreCategory(const char* category)
{
    if (category == nullptr)
        return false;
    for (const char* shown : kShownCategories)
    {
        // A match anywhere in the name is enough: "iPhone Cases" is shown, "plush toys" is not.
        if (std::strstr(category, shown) != nullptr)
            return true;
    }
    return false;
}

bool IsProductShown(const ParvelleProduct& product)
{
    for (int i = 0; i < product.GetCategoryCount(); ++i)
    {
        if (HasStoreCategory(product.GetCategory(i)))
            return true;
    }
    return false;
}

bool IsPromotionShown(const ParvellePromotion& promotion)
{
    // An inactive promotion is refused whatever its categories are.
    if (!promotion.IsActive())
        return false;
    for (int i = 0; i < promotion.GetCategoryCount(); ++i)
    {
        if (HasStoreCategory(promotion.GetCategory(i)))
            return true;
    }
    return false;
}

ParvellePromotion* FindPromotionForProduct(IMerchService* service, const ParvelleProduct* product)
{
    if (service == nullptr || product == nullptr || product->GetProductId().empty())
        return nullptr;
    // The filter runs inside the search, so a hidden promotion that lists the product does not
    // block a shown one after it.
    return service->FindPromotionForProductId(product->GetProductId(), [](const ParvellePromotion& promotion) {
        return IsPromotionShown(promotion);
    });
}

// The output is written only on success; on false the caller's value is untouched.
bool GetMerchPriceCents(const ParvelleProduct& product, const ParvellePromotion* promotion, int64_t& cents)
{
    int64_t price = 0;
    if (!product.GetPrices().GetPriceCents(price))
        return false;
    if (promotion != nullptr)
    {
        int64_t discounted = 0;
        // The promotion's own cent calculation comes first. If it declines, its discounted price
        // text is parsed instead, and when that is unreadable too the call fails rather than give
        // the undiscounted price.
        if (promotion->GetDiscountedCents(price, discounted))
            price = discounted;
        else if (!MerchMoney::ParseCents(promotion->GetDiscountedPrice(product.GetPrice()), price))
            return false;
    }
    cents = price;
    return true;
}

void FormatMerchPrice(std::string& out, const ParvelleProduct& product, bool withSymbol,
                      const ParvellePromotion* promotion)
{
    int64_t cents = 0;
    if (!GetMerchPriceCents(product, promotion, cents))
        cents = 0;
    out = MerchMoney::FormatCents(cents, withSymbol ? std::string_view(product.GetCurrencySymbol()) : std::string_view());
}

std::string GetMerchServerBaseUrl()
{
    // Each setting has its own remembered reason, so a failure of one does not silence the log
    // line of the other.
    static std::string logged;
    return ReadAddressSetting("merch_order_url", "orders by e-mail", logged);
}

std::string GetMerchCartUrl()
{
    static std::string logged;
    return ReadAddressSetting("merch_cart_url", "the web cart", logged);
}
