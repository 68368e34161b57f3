#include "Text/BidiShaper.h"

#include <unicode/ushape.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Pelvane
{

namespace
{

bool IsRightToLeftLetter(UChar32 c)
{
    if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
    {
        return false;
    }
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF);
}

bool IsNeutral(UChar32 c)
{
    return c == 0x20 || c == '!' || c == ':' || c == '=' || c == '_' || c == 0x0A || c == 0x0D || c == '(' ||
           c == ')';
}

} // namespace

BidiShaper& BidiShaper::GetInstance()
{
    static BidiShaper instance;
    return instance;
}

bool BidiShaper::Shape(const char* text, char** out)
{
    if (text == nullptr || out == nullptr)
    {
        return false;
    }
    // UTF-8 to UTF-16 (malformed sequences become U+FFFD), then code points.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t byteLength = static_cast<int32_t>(std::strlen(text));
    int32_t utf16Length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &utf16Length, text, byteLength, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
    {
        return false;
    }
    if (utf16Length == 0)
    {
        return false;
    }
    std::vector<UChar> utf16(static_cast<size_t>(utf16Length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), utf16Length + 1, nullptr, text, byteLength, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
    {
        return false;
    }
    std::vector<UChar32> source;
    source.reserve(static_cast<size_t>(utf16Length));
    for (int32_t i = 0; i < utf16Length;)
    {
        UChar32 c;
        U16_NEXT(utf16.data(), i, utf16Length, c);
        source.push_back(c);
    }

    // Reordering: right-to-left letters and neutrals stay (brackets turned),
    // each left-to-right run is reversed in place, then the whole is reversed.
    const size_t n = source.size();
    std::vector<UChar32> reordered(n);
    for (size_t i = 0; i < n;)
    {
        const UChar32 c = source[i];
        if (IsRightToLeftLetter(c) || IsNeutral(c))
        {
            const UChar32 turned = c == '(' ? ')' : (c == ')' ? '(' : c);
            source[i] = turned;
            reordered[i] = turned;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && !IsRightToLeftLetter(source[end]))
        {
            ++end;
        }
        std::reverse_copy(source.begin() + static_cast<ptrdiff_t>(i), source.begin() + static_cast<ptrdiff_t>(end),
                          reordered.begin() + static_cast<ptrdiff_t>(i));
        i = end;
    }
    std::reverse_copy(reordered.begin(), reordered.end(), source.begin());

    // Back to UTF-16 for shaping, in visual order.
    std::vector<UChar> visual;
    visual.reserve(n * 2);
    for (UChar32 c : source)
    {
        UChar units[2];
        int32_t length = 0;
        UBool error = false;
        U16_APPEND(units, length, 2, c, error);
        visual.insert(visual.end(), units, units + length);
        (void)error;
    }
    std::vector<UChar> shaped(visual.size() * 2 + 1);
    status = U_ZERO_ERROR;
    const int32_t shapedLength =
        u_shapeArabic(visual.data(), static_cast<int32_t>(visual.size()), shaped.data(),
                      static_cast<int32_t>(shaped.size()), U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR,
                      &status);
    if (U_FAILURE(status) && shapedLength <= 0)
    {
        return false;
    }
    const int32_t used = std::clamp(shapedLength, 0, static_cast<int32_t>(shaped.size()));

    // Four bytes for every code point: nothing is cut, and the result always
    // ends with a NUL.
    int32_t codePoints = 0;
    for (int32_t i = 0; i < used;)
    {
        UChar32 c;
        U16_NEXT(shaped.data(), i, used, c);
        (void)c;
        ++codePoints;
    }
    const int32_t capacity = 4 * codePoints + 1;
    char* result = new char[static_cast<size_t>(capacity)];
    status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strToUTF8WithSub(result, capacity, &written, shaped.data(), used, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
    {
        delete[] result;
        return false;
    }
    result[std::min(written, capacity - 1)] = '\0';
    delete[] *out;
    *out = result;
    return true;
}

} // namespace Pelvane
