// Money of the merchandise catalogue as whole hundredths (cents), never as
// floating point: prices, amounts off and percentages arrive as decimal texts
// ("12.5", "28.99", "-10") and are read exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Pelvane
{

// Reads a decimal text into hundredths: "12.5" is 1250, "28.99" 2899, "-10"
// -1000, ".5" 50. Spaces around the number are ignored. Digits past the
// second decimal round the last kept digit, halves away from zero ("0.125"
// is 13). False, and cents untouched, for an empty text, any other
// character, or more than 15 digits before the point.
bool ParseCents(std::string_view text, int64_t& cents);

// Hundredths as a decimal text with exactly two decimals and a '.' ("10.00",
// "-0.50"), independent of the locale.
std::string FormatCents(int64_t cents);

// amount × numerator / denominator rounded to the nearest whole number,
// halves away from zero; denominator above 0. Used for percentages of a
// price, so that every caller rounds alike.
int64_t ScaleRounded(int64_t amount, int64_t numerator, int64_t denominator);

} // namespace Pelvane
