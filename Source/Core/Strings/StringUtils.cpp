/*
 * Works on NUL-terminated C strings: copying, comparing, list lookup, formatting, integer parsing
 * and path joining. Both comparisons treat null as the empty text and order bytes as signed chars.
 * The two path joiners run the same component walk and differ in the sink they hand it, a fixed
 * buffer or a growing string. ParseLeadingInteger widens the blanks that StrToInt64 accepts and
 * leaves the digits to it.
 */
#include "Core/Strings/StringUtils.h"

#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Pelvane
{

namespace
{

inline unsigned char FoldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

inline int Sign(int difference)
{
    return (difference > 0) - (difference < 0);
}

inline bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Calls emit(component, length) for each non-empty component of path.
template <typename Emit>
void ForEachComponent(const char* path, Emit&& emit)
{
    if (path == nullptr)
    {
        return;
    }
    const char* p = path;
    while (*p != '\0')
    {
        while (IsSeparator(*p))
        {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && !IsSeparator(*p))
        {
            ++p;
        }
        if (p != start)
        {
            emit(start, unsigned(p - start));
        }
    }
}

// Feeds the components of dir and then name, with one '/' between each.
template <typename Write>
void WriteJoined(const char* dir, const char* name, Write&& write)
{
    // One flag serves both walks, so a "/" also separates the last component of dir from the first
    // of name, whatever separators stood there: "a/" and "//b" give "a/b".
    bool first = true;
    auto emit = [&](const char* component, unsigned length)
    {
        if (!first)
        {
            write("/", 1u);
        }
        first = false;
        write(component, length);
    };
    ForEachComponent(dir, emit);
    ForEachComponent(name, emit);
}

} // namespace

unsigned StrLength(const char* text)
{
    return text != nullptr ? unsigned(std::strlen(text)) : 0u;
}

char* StrCopy(char* dst, const char* text)
{
    if (text == nullptr)
    {
        *dst = '\0';
        return dst;
    }
    return std::strcpy(dst, text);
}

int StrCompare(const char* a, const char* b)
{
    a = a != nullptr ? a : "";
    b = b != nullptr ? b : "";
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    // Bytes from 0x80 up count as negative and sort even before the terminator: "a\xE9" comes
    // before "a", the reverse of strcmp.
    return Sign(int(static_cast<signed char>(*a)) - int(static_cast<signed char>(*b)));
}

int StrCompareNoCase(const char* a, const char* b)
{
    a = a != nullptr ? a : "";
    b = b != nullptr ? b : "";
    for (;; ++a, ++b)
    {
        const signed char fa = static_cast<signed char>(FoldCase(static_cast<unsigned char>(*a)));
        const signed char fb = static_cast<signed char>(FoldCase(static_cast<unsigned char>(*b)));
        if (fa != fb || fa == 0)
        {
            // Letters compare as lower case, so "_" (95) sorts before "A" (97 once folded),
            // whereas StrCompare puts it after "A" (65).
            return Sign(int(fa) - int(fb));
        }
    }
}

void StrToLowerInPlace(char* text)
{
    if (text == nullptr)
    {
        return;
    }
    for (; *text != '\0'; ++text)
    {
        *text = static_cast<char>(FoldCase(static_cast<unsigned char>(*text)));
    }
}

bool StrListContains(const char* list, const char* item, char sep)
{
    if (list == nullptr || item == nullptr || *list == '\0' || *item == '\0')
    {
        return false;
    }
    const size_t itemLength = std::strlen(item);
    const char* element = list;
    for (;;)
    {
        const char* end = element;
        while (*end != '\0' && *end != sep)
        {
            ++end;
        }
        // Whole elements are compared, case included: in "ab,cd" the item "b" is not found, and an
        // item holding sep never matches.
        if (size_t(end - element) == itemLength && std::memcmp(element, item, itemLength) == 0)
        {
            return true;
        }
        if (*end == '\0')
        {
            return false;
        }
        element = end + 1;
    }
}

int StrPrintf(char* dst, unsigned size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // A count of size or more means the text was cut; a negative one reports a formatting error.
    const int count = std::vsnprintf(dst, size, format, arguments);
    va_end(arguments);
    return count;
}

int64_t ParseLeadingInteger(const char* text)
{
    if (text == nullptr)
    {
        return 0;
    }
    // Line breaks are skipped here as well, so "\n42" gives 42, while StrToInt64 alone would stop
    // at the break and give 0.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
    {
        ++text;
    }
    return StrToInt64(text);
}

int64_t StrToInt64(const char* text, const char** end)
{
    if (text == nullptr)
    {
        if (end != nullptr)
        {
            *end = nullptr;
        }
        return 0;
    }
    const char* p = text;
    while (*p == ' ' || *p == '\t')
    {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // The magnitude is kept up to 2^63, the largest that fits either sign.
    constexpr uint64_t kLimit = uint64_t(1) << 63;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const uint64_t digit = uint64_t(*p - '0');
        // Arranged so that nothing wraps: after 922337203685477580 a digit 8 still passes and
        // reaches 2^63, a 9 does not.
        if (overflow || magnitude > (kLimit - digit) / 10)
        {
            overflow = true;
            // Further digits are still consumed, so end lands behind the whole number.
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (end != nullptr)
    {
        *end = p;
    }
    if (negative)
    {
        return overflow || magnitude == kLimit ? INT64_MIN : -int64_t(magnitude);
    }
    return overflow || magnitude == kLimit ? INT64_MAX : int64_t(magnitude);
}

int JoinPath(const char* dir, const char* name, char* out, unsigned outSize)
{
    size_t length = 0;
    WriteJoined(dir, name, [&](const char* bytes, unsigned count)
    {
        // The strict test keeps a byte for the NUL. length also counts pieces that did not fit, so
        // no later piece is written behind a gap and the error can name the full size: "maps" and
        // "a" need 7 bytes.
        if (length + count < outSize)
        {
            std::memcpy(out + length, bytes, count);
        }
        length += count;
    });
    if (length >= outSize)
    {
        if (outSize != 0)
        {
            out[0] = '\0';
        }
        PELVANE_LOG_ERROR("JoinPath: \"%s\" + \"%s\" needs %zu bytes, the buffer holds %u",
                          dir != nullptr ? dir : "", name != nullptr ? name : "", length + 1, outSize);
        return -1;
    }
    out[length] = '\0';
    return int(length);
}

AsciiString JoinPath(const char* dir, const char* name)
{
    AsciiString joined;
    // With no components in either input nothing is appended and the result is the empty string.
    WriteJoined(dir, name, [&](const char* bytes, unsigned count) { joined.Append(bytes, count); });
    return joined;
}

} // namespace Pelvane

