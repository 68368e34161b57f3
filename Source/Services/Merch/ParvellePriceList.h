// The prices of a catalogue entry by currency name ("USD"), each a decimal
// text as the catalogue gives it, with its currency symbol, and the currency
// the one-argument lookups use.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Pelvane
{

class ParvellePriceList
{
public:
    // The price text under the currency name, the symbol under name + "_sym".
    void AddPrice(const std::string& currency, const std::string& price, const std::string& symbol);
    void SetCurrency(const std::string& currency) { current = currency; }
    const std::string& GetCurrency() const { return current; }

    // The price text, or "" when the currency has none.
    const std::string& GetPrice(const std::string& currency) const;
    const std::string& GetPrice() const { return GetPrice(current); }
    // The symbol, or "" when the currency has none.
    const std::string& GetSymbol(const std::string& currency) const;
    const std::string& GetSymbol() const { return GetSymbol(current); }

    // The price in hundredths (ParseCents); false when the currency has no
    // price or its text is no decimal number.
    bool GetPriceCents(const std::string& currency, int64_t& cents) const;
    bool GetPriceCents(int64_t& cents) const { return GetPriceCents(current, cents); }

    bool IsEmpty() const { return values.empty(); }

private:
    const std::string& Find(const std::string& key) const;

    std::map<std::string, std::string> values;
    std::string current;
};

} // namespace Pelvane
