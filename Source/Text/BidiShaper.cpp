#include "Text/BidiShaper.h"

#include <unicode/ubidi.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Pelvane
{

namespace
{

// The shaped texts are those of a right-to-left language: every paragraph is
// laid out right to left whatever its first letter, which the text layout's
// right-to-left mode (lines stacked in reverse) relies on.
constexpr UBiDiLevel ParagraphLevel = UBIDI_RTL;

struct BidiCloser
{
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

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
    // UTF-8 to UTF-16 (malformed sequences become U+FFFD).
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

    // Display order by the Unicode bidirectional algorithm (explicit marks,
    // paired brackets, numbers), mirrored characters turned to face the
    // right way.
    std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(utf16Length, 0, &status));
    if (U_FAILURE(status) || bidi == nullptr)
    {
        return false;
    }
    ubidi_setPara(bidi.get(), utf16.data(), utf16Length, ParagraphLevel, nullptr, &status);
    std::vector<UChar> visual(static_cast<size_t>(utf16Length) + 1);
    const int32_t visualLength = ubidi_writeReordered(bidi.get(), visual.data(), static_cast<int32_t>(visual.size()),
                                                      UBIDI_DO_MIRRORING, &status);
    if (U_FAILURE(status) || visualLength <= 0 || visualLength > utf16Length)
    {
        return false;
    }
    visual.resize(static_cast<size_t>(visualLength));

    // Arabic letters take their contextual forms, the text already being in
    // visual order.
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
