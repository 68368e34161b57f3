// Amounts of the merchandise store, held as whole cents so that sums and
// multiples of prices are exact, and the currency the store is asked for.
//
// Price texts come from the catalogue ("12.50", "12.5", "12"): the last
// character that is not a digit separates the units from the fraction, any
// other non-digits before it (grouping marks) are dropped. A fraction of one
// digit is tenths ("12.5" is 12.50); more than two digits are rounded to the
// nearest cent. Amounts are shown with the device locale's decimal separator
// and exactly two fraction digits. Main thread only (the locale is read when
// formatting).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class MerchMoney
{
public:
    // The largest amount a price text may hold: whole units beyond this are
    // refused as not a price.
    static constexpr int64_t kMaxCents = 100'000'000'000LL;

    // Reads a price text into cents; false (cents untouched) when it holds
    // no digit, a sign or more than kMaxCents.
    static bool ParseCents(std::string_view text, int64_t& cents);

    // Adds the price text; false and nothing added when it is no price.
    bool Add(std::string_view priceText);
    // Adds cents (may be negative).
    void AddCents(int64_t amount) { cents += amount; }

    int64_t GetCents() const { return cents; }

    // The amount as "12.50" with the locale's separator; with a non-empty
    // symbol, the symbol and a space first ("$ 12.50").
    void Format(std::string& out, std::string_view symbol = {}) const;
    static std::string FormatCents(int64_t amount, std::string_view symbol = {});

private:
    int64_t cents = 0;
};

// The currency the store is asked for: the device locale's international
// currency code when it is one the store sells in ("AUD", "USD", "EUR",
// "GBP", "HKD", "CNY"), else "USD".
const char* GetMerchCurrency();
// The same choice for a given code (spaces around it ignored).
const char* PickMerchCurrency(std::string_view localeCode);
