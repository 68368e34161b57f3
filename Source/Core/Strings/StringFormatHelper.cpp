/*
 * Turns printf conversions into numbered placeholders and appends argument texts and integers to a
 * string. The converter scans the format once and drops flags, widths, precisions and length
 * modifiers, so only the position of an argument survives into the output. The integer appenders
 * share one digit writer, which hands its result to AppendString.
 */
#include "Core/Strings/StringFormatHelper.h"

#include <cstring>

namespace Pelvane
{

namespace StringFormatHelper
{

namespace
{

bool IsOneOf(char c, const char* set)
{
    // strchr also finds the set's own terminating NUL; without the first test the end of the
    // format would count as a flag and the scan would run past it.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

void AppendDecimal(std::string& out, uint32_t value)
{
    char digits[12];
    uint32_t n = 0;
    do
    {
        digits[sizeof(digits) - 1 - n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.append(digits + sizeof(digits) - n, n);
}

// Writes the magnitude's digits from the right and appends them.
void AppendMagnitude(AsciiString& out, uint32_t magnitude, bool negative)
{
    static const char digitChars[] = "0123456789";
    // At most eleven characters are used: ten digits and a minus sign.
    char digits[12];
    uint32_t n = 0;
    do
    {
        digits[sizeof(digits) - 1 - n++] = digitChars[magnitude % 10];
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        digits[sizeof(digits) - 1 - n++] = '-';
    AppendString(out, digits + sizeof(digits) - n, n);
}

} // namespace

uint32_t ConvertPrintfFormat(const char* format, std::string& out)
{
    out.clear();
    if (format == nullptr)
        return 0;
    uint32_t consumed = 0;
    const char* p = format;
    while (*p != '\0')
    {
        if (*p != '%')
        {
            out.push_back(*p++);
            continue;
        }
        if (p[1] == '%')
        {
            out.push_back('%');
            p += 2;
            continue;
        }
        const char* q = p + 1;
        uint32_t stars = 0;
        while (IsOneOf(*q, " #+-0"))
            ++q;
        if (*q == '*')
        {
            ++stars;
            ++q;
        }
        else
        {
            while (*q >= '0' && *q <= '9')
                ++q;
        }
        if (*q == '.')
        {
            ++q;
            if (*q == '*')
            {
                ++stars;
                ++q;
            }
            else
            {
                while (*q >= '0' && *q <= '9')
                    ++q;
            }
        }
        if ((q[0] == 'h' && q[1] == 'h') || (q[0] == 'l' && q[1] == 'l'))
            q += 2;
        else if (IsOneOf(*q, "hlLjtz"))
            ++q;

        if (IsOneOf(*q, "AEFGXacdefginopsux"))
        {
            // A "*" width or precision takes an argument of its own ahead of the value: "%s=%*d"
            // becomes "{0}={2}" and the count returned is 3.
            const uint32_t index = consumed + stars;
            out.push_back('{');
            AppendDecimal(out, index);
            out.push_back('}');
            consumed = index + 1;
            p = q + 1;
        }
        else
        {
            // Not a conversion: the rest of the format stays literal.
            out.push_back('%');
            // Just the percent sign is passed over and scanning resumes right behind it: "%y %d"
            // becomes "%y {0}".
            ++p;
        }
    }
    return consumed;
}

void AppendString(AsciiString& out, const char* text, uint32_t length)
{
    if (text == nullptr)
    {
        out.Append("<NULL>");
        return;
    }
    out.Append(text, length);
}

void UnsignedFormatter::Append(AsciiString& out, uint32_t value)
{
    AppendMagnitude(out, value, false);
}

template <>
template <>
void IntFormatter<int>::Append<AsciiString>(AsciiString& out, int value)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative value exact.
    const uint32_t magnitude = negative ? 0u - uint32_t(value) : uint32_t(value);
    // -2147483648 arrives here as the magnitude 2147483648, with its sign carried separately.
    AppendMagnitude(out, magnitude, negative);
}

} // namespace StringFormatHelper

void LogOutput(const char*)
{
}

} // namespace Pelvane
