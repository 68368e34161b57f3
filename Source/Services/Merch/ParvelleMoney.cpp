/*
 * Reads decimal texts into whole cents, writes cents back as text and scales amounts, all in
 * integer arithmetic. Parsing and scaling both round the magnitude first and put the sign back
 * afterwards, which is what sends halves away from zero on either side.
 */
#include "Services/Merch/ParvelleMoney.h"

#include <cstdlib>

namespace Pelvane
{

namespace
{

// Fifteen digits times 100 stay below 10^17, well inside int64_t, so the parsing needs no overflow
// check. Leading zeros count as digits too.
constexpr int kMaxWholeDigits = 15;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool ParseCents(std::string_view text, int64_t& cents)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int64_t whole = 0;
    int wholeDigits = 0;
    size_t at = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        if (++wholeDigits > kMaxWholeDigits)
            return false;
        whole = whole * 10 + (text[at] - '0');
    }
    int64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        {
            // Two digits are kept and the third alone decides the rounding: "0.1249" gives 12, and
            // "1.999" gives 100 + 99 + 1 = 200.
            if (fractionDigits < 2)
                fraction = fraction * 10 + (text[at] - '0');
            else if (fractionDigits == 2)
                roundUp = text[at] >= '5';
            ++fractionDigits;
        }
    }
    // A leftover character, such as a second point, fails, and so does a lone sign or point; "5."
    // passes as 500.
    if (at != text.size() || (wholeDigits == 0 && fractionDigits == 0))
        return false;
    for (int padding = fractionDigits; padding < 2; ++padding)
        fraction *= 10;
    int64_t value = whole * 100 + fraction + (roundUp ? 1 : 0);
    cents = negative ? -value : value;
    return true;
}

std::string FormatCents(int64_t cents)
{
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic also covers the smallest int64_t, whose magnitude does not
    // fit the signed type.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / 100);
    out += '.';
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    out += static_cast<char>('0' + fraction / 10);
    out += static_cast<char>('0' + fraction % 10);
    return out;
}

int64_t ScaleRounded(int64_t amount, int64_t numerator, int64_t denominator)
{
    // The product of two int64_t values always fits 128 bits. For 999 × 1250 / 10000 it is
    // 1248750; adding 5000 and dividing gives 125.
    const __int128 product = static_cast<__int128>(amount) * numerator;
    const __int128 half = denominator / 2;
    const __int128 rounded = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int64_t>(rounded);
}

} // namespace Pelvane
