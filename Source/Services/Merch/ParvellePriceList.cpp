/*
 * Holds the price text and the symbol of each currency in one map, the symbol under a suffixed
 * key, and converts a price to cents only on request.
 */
#include "Services/Merch/ParvellePriceList.h"

#include "Services/Merch/ParvelleMoney.h"

namespace Pelvane
{

void ParvellePriceList::AddPrice(const std::string& currency, const std::string& price, const std::string& symbol)
{
    // Adding a currency again replaces both its price and its symbol.
    values[currency] = price;
    values[currency + "_sym"] = symbol;
}

const std::string& ParvellePriceList::Find(const std::string& key) const
{
    static const std::string empty;
    const auto found = values.find(key);
    return found != values.end() ? found->second : empty;
}

const std::string& ParvellePriceList::GetPrice(const std::string& currency) const
{
    return Find(currency);
}

const std::string& ParvellePriceList::GetSymbol(const std::string& currency) const
{
    return Find(currency + "_sym");
}

bool ParvellePriceList::GetPriceCents(const std::string& currency, int64_t& cents) const
{
    const std::string& text = GetPrice(currency);
    // On false, cents keeps the value the caller gave it.
    return !text.empty() && ParseCents(text, cents);
}

} // namespace Pelvane
