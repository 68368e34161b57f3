/*
 * Decodes one code point per call: the lead byte gives the sequence length and the top bits, each
 * continuation byte adds six more, and the finished value is checked last.
 */
#include "Core/Strings/Utf8.h"

namespace Pelvane
{

uint32_t Utf8DecodeNext(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    const uint32_t lead = *p;
    if (lead == 0)
        return 0;
    ++p;
    *cursor = reinterpret_cast<const char*>(p);
    if (lead < 0x80)
        return lead;

    uint32_t extra;
    uint32_t value;
    // The old five and six byte forms are read whole although their values are always refused
    // below, so each gives one replacement character rather than one per byte.
    if ((lead & 0xE0) == 0xC0) { extra = 1; value = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; value = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; value = lead & 0x07; }
    else if ((lead & 0xFC) == 0xF8) { extra = 4; value = lead & 0x03; }
    else if ((lead & 0xFE) == 0xFC) { extra = 5; value = lead & 0x01; }
    else return Utf8ReplacementCharacter; // a continuation byte, 0xFE or 0xFF

    for (uint32_t i = 0; i < extra; ++i)
    {
        const uint32_t c = *p;
        if (c == 0)
        {
            *cursor = reinterpret_cast<const char*>(p);
            return 0;
        }
        if ((c & 0xC0) != 0x80)
        {
            // Leave the cursor on the stray byte so that it is decoded next.
            *cursor = reinterpret_cast<const char*>(p);
            return Utf8ReplacementCharacter;
        }
        // E2 82 AC starts with 2, becomes 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is
        // U+20AC.
        value = (value << 6) | (c & 0x3F);
        ++p;
    }
    *cursor = reinterpret_cast<const char*>(p);

    // Indexed by extra: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    if (value < smallest[extra])
        return Utf8ReplacementCharacter; // overlong
    if (value >= 0xD800 && value <= 0xDFFF)
        return Utf8ReplacementCharacter; // surrogate
    if (value == 0xFFFE || value == 0xFFFF || value > 0x10FFFF)
        return Utf8ReplacementCharacter;
    return value;
}

} // namespace Pelvane
