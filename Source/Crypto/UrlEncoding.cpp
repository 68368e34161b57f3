/*
 * Converts text to percent-encoded form and back, one byte at a time. Both directions empty out
 * first, then walk the text to its terminator and append to out, so text must not point into out.
 * No state is kept between calls, and decoding has no failure answer: what is not a valid escape
 * is copied through.
 */
#include "Crypto/UrlEncoding.h"

namespace Pelvane
{

namespace
{
constexpr char kHexDigits[] = "0123456789ABCDEF";

// ASCII classification on purpose: the locale must not change what a query
// string looks like on the wire.
bool IsAsciiAlphanumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// -1 marks a byte that is no hexadecimal digit, the terminator included.
int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

const char* UrlEncode(const char* text, std::string& out, int encodeAll, int formSpaces)
{
    out.clear();
    if (text == nullptr)
        return out.c_str();

    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p)
    {
        const unsigned char c = *p;
        if (IsAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '*' || c == '_')
            out += static_cast<char>(c);
        else if (c == ' ' && formSpaces == 1)
            out += '+';
        else if ((c == '&' || c == '=') && encodeAll == 0)
            out += static_cast<char>(c);
        else
        {
            // c is unsigned, so both indexes stay within 0 to 15 even for bytes from 0x80 up: 0xE9
            // gives 14 and 9, written "%E9".
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        }
    }
    return out.c_str();
}

const char* UrlDecode(const char* text, std::string& out)
{
    out.clear();
    if (text == nullptr)
        return out.c_str();

    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p)
    {
        const unsigned char c = *p;
        if (c == '+')
        {
            out += ' ';
            continue;
        }
        if (c == '%')
        {
            // p[1] is the terminator at worst, so p[2] is read only when p[1] is a digit.
            const int high = HexValue(p[1]);
            const int low = high < 0 ? -1 : HexValue(p[2]);
            if (low >= 0)
            {
                // "%41" appends 4 * 16 + 1 = 65, an 'A'. The step of 2 skips the digits and the
                // loop's own step passes the '%'.
                out += static_cast<char>(high * 16 + low);
                p += 2;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out.c_str();
}

} // namespace Pelvane
