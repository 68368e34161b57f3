/*
 * Orders version numbers and reads them from text. Parse makes one pass over the characters:
 * digits build up in value, and a dot, a parenthesis or the end of the text moves the finished
 * number into the next field. Compare walks the same four fields, most significant first.
 */
#include "Core/VersionNumber.h"

#include <cstdint>

namespace Pelvane
{

namespace
{

constexpr int MaxScanLength = 512;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int VersionNumber::Compare(const VersionNumber& other) const
{
    const int32_t mine[] = {major, minor, build, revision};
    const int32_t theirs[] = {other.major, other.minor, other.build, other.revision};
    for (int i = 0; i < 4; ++i)
    {
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;
    }
    return 0;
}

bool VersionNumber::Parse(const char* text, VersionNumber& out)
{
    // Cleared before the checks, so even null or empty text leaves out at zero.
    out = VersionNumber();
    if (text == nullptr || text[0] == '\0')
        return false;

    int32_t* fields[4] = {&out.major, &out.minor, &out.build, &out.revision};
    int stored = 0;        // numbers completed and stored
    bool inNumber = false; // digits of number 'stored' are being read
    bool afterBlank = false; // blanks followed the current number
    bool inParentheses = false;
    int64_t value = 0;

    // A number is stored when its terminator is seen, so a failure keeps only
    // the numbers before it.
    auto store = [&]() {
        *fields[stored++] = int32_t(value);
        value = 0;
        inNumber = false;
        afterBlank = false;
    };

    for (int i = 0; i < MaxScanLength && text[i] != '\0'; ++i)
    {
        const char c = text[i];
        if (IsDigit(c))
        {
            if (afterBlank)
                return false; // "1 2"
            inNumber = true;
            value = value * 10 + (c - '0');
            // Tested after each digit, so value is at most INT32_MAX before the next
            // multiplication and cannot overflow 64 bits.
            if (value > INT32_MAX)
                return false;
        }
        else if (IsBlank(c))
        {
            if (inNumber)
                afterBlank = true;
        }
        else if (c == '.' && !inParentheses)
        {
            // A dot without a number before it is passed over: "1..2" reads as 1.2.
            if (inNumber)
            {
                store();
                // Whatever follows the fourth number's dot is not examined.
                if (stored == 4)
                    return true;
            }
        }
        else if (c == '(' && !inParentheses && inNumber && stored == 2)
        {
            // With two numbers stored, the open one is the build: "1.2.3 (45)" stores 3 here and
            // 45 as revision at the ')'.
            store();
            inParentheses = true;
        }
        else if (c == ')' && inParentheses && inNumber)
        {
            store();
            return true;
        }
        else
        {
            return false;
        }
    }

    if (inParentheses)
        return false; // missing ')'
    if (inNumber)
        store();
    return stored > 0;
}

} // namespace Pelvane
