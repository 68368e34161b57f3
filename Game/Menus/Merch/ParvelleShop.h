// What the merchandise screens share: the store service, the language and
// currency it is asked for, which catalogue entries the game shows, the
// promotion that prices a product, price texts, and the addresses of the
// order server and the web cart.
//
// The store is the first member of the "IMerchService" aggregate; it is read
// only through its interface. Main thread only.
#pragma once

#include "Services/Merch/IMerchService.h"

#include <cstdint>
#include <string>

// The merchandise store, or null when no provider made one.
Pelvane::IMerchService* GetMerchService();

// The store's language for a device language code: "zh-Hans" (simplified)
// "zh", "zh-Hant" (traditional) "hk", "pt-PT" "pt", "pt" "br"; a code the
// store knows (zh, fr, en, br, pl, pt, ls, ja, ko, es, de, it, ru, hk) as it
// is; anything else "en".
const char* MapStoreLanguage(const char* deviceLanguage);
// MapStoreLanguage of the running game's device language.
const char* GetStoreLanguage();

// Whether a category is one the game sells: it contains "Plush", "iOS",
// "iPhone" or "iPad" (case counts).
bool HasStoreCategory(const char* category);
// A product with at least one such category.
bool IsProductShown(const Pelvane::ParvelleProduct& product);
// An active promotion with at least one such category.
bool IsPromotionShown(const Pelvane::ParvellePromotion& promotion);

// The first shown promotion, in the store's order, that lists the product's
// id; null without a service, an id or such a promotion.
Pelvane::ParvellePromotion* FindPromotionForProduct(Pelvane::IMerchService* service,
                                                    const Pelvane::ParvelleProduct* product);

// The product's unit price in cents in the store's currency, the promotion
// (when given) applied; false when the product has no readable price.
bool GetMerchPriceCents(const Pelvane::ParvelleProduct& product, const Pelvane::ParvellePromotion* promotion,
                        int64_t& cents);
// The product's price as shown ("12.50" with the locale's separator, "0.00"
// without a price); withSymbol puts the currency symbol and a space first.
void FormatMerchPrice(std::string& out, const Pelvane::ParvelleProduct& product, bool withSymbol,
                      const Pelvane::ParvellePromotion* promotion);

// The order server's address (the setting "merch_order_url"), or "" when
// orders by e-mail are off: unset, or not https (http only to a loopback
// host). Logged once per reason.
std::string GetMerchServerBaseUrl();
// The web store's cart address (the setting "merch_cart_url"), checked
// alike; "" when handing the basket to the browser is off.
std::string GetMerchCartUrl();
