/*
 * Turns price texts into whole cents, sums them and writes amounts back as text with the C
 * locale's decimal separator. Add goes through ParseCents and Format through FormatCents, so the
 * sum is never held in floating point. The currency choice reads the same locale data and falls
 * back to "USD".
 */
#include "Game/Menus/Merch/MerchMoney.h"

#include <clocale>
#include <cstdlib>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

constexpr const char* kStoreCurrencies[] = {"AUD", "USD", "EUR", "GBP", "HKD", "CNY"};

} // namespace

bool MerchMoney::ParseCents(std::string_view text, int64_t& cents)
{
    text = TrimSpaces(text);
    if (text.empty() || text.find('-') != std::string_view::npos)
        return false;
    // Searched from the end so that grouping marks stay in the whole part: "1.234,50" splits at
    // the comma into "1.234" and "50" and gives 123450 cents.
    size_t separator = std::string_view::npos;
    for (size_t i = text.size(); i-- > 0;)
    {
        if (!IsDigit(text[i]))
        {
            separator = i;
            break;
        }
    }
    const std::string_view wholeText = separator == std::string_view::npos ? text : text.substr(0, separator);
    const std::string_view fraction =
        separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);

    bool anyDigit = false;
    int64_t whole = 0;
    for (const char c : wholeText)
    {
        if (!IsDigit(c))
            continue;
        anyDigit = true;
        whole = whole * 10 + (c - '0');
        // Checked after each digit, so whole is at most 1,000,000,000 before the next
        // multiplication and cannot overflow, however long the text is.
        if (whole > kMaxCents / 100)
            return false;
    }
    // Hundredths: one digit is tenths; a third digit rounds.
    int64_t hundredths = 0;
    // Only digits can follow the last non-digit, so they need no check. "12.999" makes 100
    // hundredths, which carry into the total as 1300 cents.
    for (size_t i = 0; i < fraction.size(); ++i)
    {
        anyDigit = true;
        const int digit = fraction[i] - '0';
        if (i == 0)
            hundredths += digit * 10;
        else if (i == 1)
            hundredths += digit;
        else if (i == 2 && digit >= 5)
            hundredths += 1;
    }
    if (!anyDigit)
        return false;
    const int64_t total = whole * 100 + hundredths;
    // Exactly 1,000,000,000 units pass the loop above, so "1000000000.01" is refused only here.
    if (total > kMaxCents)
        return false;
    cents = total;
    return true;
}

bool MerchMoney::Add(std::string_view priceText)
{
    int64_t amount = 0;
    if (!ParseCents(priceText, amount))
        return false;
    cents += amount;
    return true;
}

std::string MerchMoney::FormatCents(int64_t amount, std::string_view symbol)
{
    std::string out;
    if (!symbol.empty())
    {
        out.append(symbol);
        out.push_back(' ');
    }
    // The sign comes off before the division so that both fraction digits are computed from a
    // positive number: -5 becomes "-0.05".
    if (amount < 0)
    {
        out.push_back('-');
        amount = -amount;
    }
    out.append(std::to_string(amount / 100));
    const lconv* locale = std::localeconv();
    const char* point = locale != nullptr && locale->decimal_point != nullptr && locale->decimal_point[0] != '\0'
                            ? locale->decimal_point
                            : ".";
    out.append(point);
    const int64_t hundredths = amount % 100;
    out.push_back(static_cast<char>('0' + hundredths / 10));
    out.push_back(static_cast<char>('0' + hundredths % 10));
    return out;
}

void MerchMoney::Format(std::string& out, std::string_view symbol) const
{
    out = FormatCents(cents, symbol);
}

const char* PickMerchCurrency(std::string_view localeCode)
{
    // int_curr_symbol normally carries a separator as its fourth character ("USD "), which would
    // defeat the exact comparison below.
    localeCode = TrimSpaces(localeCode);
    for (const char* currency : kStoreCurrencies)
    {
        // Returns the table's literal, not the caller's text, so the result outlives any change of
        // the locale data.
        if (localeCode == currency)
            return currency;
    }
    return "USD";
}

const char* GetMerchCurrency()
{
    const lconv* locale = std::localeconv();
    return PickMerchCurrency(locale != nullptr && locale->int_curr_symbol != nullptr ? locale->int_curr_symbol : "");
}
