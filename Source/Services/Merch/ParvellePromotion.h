// One promotion of the merchandise catalogue: the products it covers, its
// texts, categories and images, and its discount: a percentage (kind 0), an
// amount off per currency (kind 1) or a fixed price per currency (kind 2).
// Every amount is held in hundredths; discounted prices are computed in
// whole hundredths and given back as decimal texts with two decimals.
#pragma once

#include "Services/Merch/ParvelleLocalisedText.h"
#include "Services/Merch/ParvellePriceList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class ParvellePromotion
{
public:
    enum DiscountKind
    {
        DiscountPercentage = 0,
        DiscountAmountOff = 1,
        DiscountFixedPrice = 2,
    };

    const std::string& GetPromotionId() const { return promotionId; }
    bool IsActive() const { return active; }
    int GetProductCount() const { return static_cast<int>(products.size()); }
    // A product id; null out of range or for a negative index.
    const char* GetProduct(int index) const;
    // True when the promotion lists the product id (exact comparison).
    bool HasProduct(const std::string& productId) const;
    const std::string& GetText(const std::string& field) const { return texts.GetText(field); }
    const std::string& GetText(const std::string& field, const std::string& language) const { return texts.GetText(field, language); }
    int GetCategoryCount() const { return static_cast<int>(categories.size()); }
    const char* GetCategory(int index) const;
    int GetImageCount() const { return static_cast<int>(images.size()); }
    const char* GetImage(int index) const;
    int GetDiscountKind() const { return discountKind; }
    // The percentage of kind 0 in hundredths of a percent ("12.5" is 1250).
    int64_t GetDiscountValue() const { return discountValue; }

    // The price after the discount, two decimals ("10.00"):
    //   kind 0: price less the percentage (limited to 0..100) of it, the
    //           amount off rounded to the nearest hundredth, halves up;
    //   kind 1: price less the promotion's amount in the current currency;
    //   kind 2: the promotion's price in the current currency, as given;
    //   other kinds, or a price text that is no number: the price unchanged.
    // A result below 0 is 0.00.
    std::string GetDiscountedPrice(const std::string& price) const;
    // The same in hundredths; false where GetDiscountedPrice gives back a text
    // it did not compute (another kind, a price or amount that is no number).
    bool GetDiscountedCents(int64_t priceCents, int64_t& cents) const;

    void SetPromotionId(const std::string& text) { promotionId = text; }
    void AddProduct(const std::string& productId) { products.push_back(productId); }
    void SetText(const std::string& field, const std::string& language, const std::string& text) { texts.SetText(field, language, text); }
    void AddCategory(const std::string& text) { categories.push_back(text); }
    void AddImage(const std::string& url) { images.push_back(url); }
    void SetLanguageAndCurrency(const std::string& language, const std::string& currency);
    const ParvelleLocalisedText& GetTexts() const { return texts; }
    const ParvellePriceList& GetPrices() const { return prices; }
    void SetActive(bool value) { active = value; }
    void SetDiscountKind(int kind) { discountKind = kind; }
    // A decimal text; one that is no number leaves 0.
    void SetDiscountValue(const std::string& decimalText);
    void SetDiscountValueHundredths(int64_t hundredths) { discountValue = hundredths; }
    void AddPrice(const std::string& currency, const std::string& price, const std::string& symbol) { prices.AddPrice(currency, price, symbol); }

private:
    bool active = false;
    std::string promotionId;
    std::vector<std::string> products;
    std::vector<std::string> categories;
    ParvelleLocalisedText texts;
    std::vector<std::string> images;
    int discountKind = DiscountPercentage;
    int64_t discountValue = 0;
    ParvellePriceList prices;
};

} // namespace Pelvane
