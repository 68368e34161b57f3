/*
 * Adds up price texts into whole units and hundredths and prints the sum: AddText finds the number
 * between the first and last digit of a text and folds it into the running total, and Format
 * writes that total out.
 */
#include "Game/Session/Progress/PriceAmount.h"

#include "Core/Strings/StringUtils.h"

#include <cstdio>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int64_t Held(int64_t value)
{
    // Holding after each digit keeps part * 10 + 9 far inside 64 bits, so a long run of digits
    // stops at 2147483647.
    return value > INT32_MAX ? INT32_MAX : value;
}

} // namespace

void PriceAmount::AddText(const char* text)
{
    if (text == nullptr)
        return;
    // The number runs from the first digit to the last; the hundredths are
    // the digits after its last separator.
    int first = -1;
    int last = -1;
    for (int i = 0; text[i] != '\0'; ++i)
    {
        if (IsDigit(text[i]))
        {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    if (first < 0)
        return;
    int split = first; // where the hundredths start
    for (int i = first; i <= last; ++i)
    {
        if (!IsDigit(text[i]))
            split = i + 1;
    }
    int64_t whole = 0;
    int64_t cents = 0;
    for (int i = first; i <= last; ++i)
    {
        if (!IsDigit(text[i]))
            continue;
        // Without a separator split stays at first and every digit is a unit. "$4.99" has first 1
        // and split 3, giving whole 4 and cents 99.
        int64_t& part = i >= split && split > first ? cents : whole;
        part = Held(part * 10 + (text[i] - '0'));
    }
    int64_t totalCents = Held(hundredths + cents);
    int64_t totalUnits = Held(units + whole + totalCents / 100);
    hundredths = static_cast<int32_t>(totalCents % 100);
    units = static_cast<int32_t>(totalUnits);
}

void PriceAmount::Format(Pelvane::AsciiString& out, const char* currency) const
{
    out = Pelvane::AsciiString();
    if (currency != nullptr && currency[0] != '\0')
    {
        out.Append(currency);
        out.AppendChar(' ');
    }
    char number[32];
    Pelvane::StrPrintf(number, sizeof(number), "%d.%02d", units, hundredths);
    out.Append(number);
}
