/*
 * Answers indexed queries on a promotion's lists and computes the price left after its discount.
 * GetDiscountedPrice parses the price text, lets GetDiscountedCents apply the discount kind and
 * formats the result. Amounts off and fixed prices are taken in the price list's current currency,
 * so SetLanguageAndCurrency has to come first.
 */
#include "Services/Merch/ParvellePromotion.h"

#include "Services/Merch/ParvelleMoney.h"

#include <algorithm>

namespace Pelvane
{

namespace
{

// 100 % in hundredths of a percent.
constexpr int64_t kWholePercent = 10000;

// The returned pointer lasts only as long as the list entry stays unchanged.
const char* Entry(const std::vector<std::string>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)].c_str();
}

} // namespace

const char* ParvellePromotion::GetProduct(int index) const
{
    return Entry(products, index);
}

bool ParvellePromotion::HasProduct(const std::string& productId) const
{
    return std::find(products.begin(), products.end(), productId) != products.end();
}

const char* ParvellePromotion::GetCategory(int index) const
{
    return Entry(categories, index);
}

const char* ParvellePromotion::GetImage(int index) const
{
    return Entry(images, index);
}

void ParvellePromotion::SetLanguageAndCurrency(const std::string& language, const std::string& currency)
{
    texts.SetLanguage(language);
    prices.SetCurrency(currency);
}

void ParvellePromotion::SetDiscountValue(const std::string& decimalText)
{
    int64_t value = 0;
    // A failed parse resets the value to 0 and does not keep the previous one.
    discountValue = ParseCents(decimalText, value) ? value : 0;
}

bool ParvellePromotion::GetDiscountedCents(int64_t priceCents, int64_t& cents) const
{
    int64_t result = 0;
    switch (discountKind)
    {
    case DiscountPercentage:
    {
        // The setters store the value unchecked, so the limit is applied here. For 2899 cents at
        // 12.5 %, 2899 × 1250 / 10000 = 362.375 rounds to 362 and leaves 2537.
        const int64_t percent = std::clamp<int64_t>(discountValue, 0, kWholePercent);
        result = priceCents - ScaleRounded(priceCents, percent, kWholePercent);
        break;
    }
    case DiscountAmountOff:
    {
        int64_t off = 0;
        if (!prices.GetPriceCents(off))
            return false;
        result = priceCents - off;
        break;
    }
    case DiscountFixedPrice:
        if (!prices.GetPriceCents(result))
            return false;
        break;
    default:
        return false;
    }
    // An amount off of 1000 on a price of 750 gives 0, not -250.
    cents = std::max<int64_t>(result, 0);
    return true;
}

std::string ParvellePromotion::GetDiscountedPrice(const std::string& price) const
{
    // The stored text goes back without a trip through cents, so "20" stays "20" and the price
    // argument plays no part.
    if (discountKind == DiscountFixedPrice)
        return prices.GetPrice();
    int64_t priceCents = 0;
    int64_t cents = 0;
    if (!ParseCents(price, priceCents) || !GetDiscountedCents(priceCents, cents))
        return price;
    return FormatCents(cents);
}

} // namespace Pelvane
