/*
 * Decides where a line of text may end and cuts a text into lines no wider than a given width.
 * WrapText takes lines off the front of the remaining text with FitLine, which walks it by code
 * points, adds up glyph advances and remembers the last place where CanBreakBefore or a separator
 * allows a cut. CanBreakBefore weighs the characters on both sides of a position, with the help of
 * IsCJK and the punctuation table. Both depend on one process-wide options word, so the options
 * have to be set before a text is wrapped.
 */
#include "Text/LineBreak.h"

#include "Core/Strings/Utf8.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"
#include "Text/Glyph.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

namespace
{

// Read on each query without a lock: change it while no other thread wraps text. Korean mode is
// off by default, so Hangul counts as CJK and a line may end between two syllables.
uint32_t lineBreakOptions = LineBreakPunctuationTable;

struct PunctuationEntry
{
    uint32_t codePoint;
    uint8_t noBreakBefore;
    uint8_t noBreakAfter;
};

// Characters that may not start a line (noBreakBefore) or end one
// (noBreakAfter), in code-point order.
constexpr PunctuationEntry Punctuation[] = {
    {0x0021, 1, 0},
    {0x0024, 0, 1},
    {0x0025, 1, 0},
    {0x0027, 1, 1},
    {0x0028, 0, 1},
    {0x0029, 1, 0},
    {0x002C, 1, 0},
    {0x002E, 1, 0},
    {0x002F, 1, 1},
    {0x003A, 1, 0},
    {0x003B, 1, 0},
    {0x003F, 1, 0},
    {0x005B, 0, 1},
    {0x005C, 0, 1},
    {0x005D, 1, 0},
    {0x007B, 0, 1},
    {0x007D, 1, 0},
    {0x00A2, 1, 0},
    {0x00A3, 0, 1},
    {0x00A5, 0, 1},
    {0x00A7, 0, 1},
    {0x00A8, 1, 0},
    {0x00A9, 1, 0},
    {0x00AE, 1, 0},
    {0x00B0, 1, 0},
    {0x00B7, 1, 1},
    {0x02C7, 1, 0},
    {0x02C9, 1, 0},
    {0x200B, 1, 0},
    {0x2013, 1, 0},
    {0x2014, 1, 0},
    {0x2015, 1, 0},
    {0x2016, 1, 0},
    {0x2018, 0, 1},
    {0x2019, 1, 0},
    {0x201C, 0, 1},
    {0x201D, 1, 0},
    {0x2022, 1, 0},
    {0x2025, 1, 0},
    {0x2026, 1, 0},
    {0x2027, 1, 0},
    {0x2032, 1, 0},
    {0x2033, 1, 0},
    {0x2035, 0, 1},
    {0x2103, 1, 0},
    {0x2122, 1, 0},
    {0x2236, 1, 0},
    {0x2574, 1, 0},
    {0x266F, 0, 1},
    {0x3001, 1, 0},
    {0x3002, 1, 0},
    {0x3003, 1, 0},
    {0x3005, 1, 0},
    {0x3008, 0, 1},
    {0x3009, 1, 0},
    {0x300A, 0, 1},
    {0x300B, 1, 0},
    {0x300C, 0, 1},
    {0x300D, 1, 0},
    {0x300E, 0, 1},
    {0x300F, 1, 0},
    {0x3010, 0, 1},
    {0x3011, 1, 0},
    {0x3012, 0, 1},
    {0x3014, 0, 1},
    {0x3015, 1, 0},
    {0x3016, 0, 1},
    {0x3017, 1, 0},
    {0x301D, 0, 1},
    {0x301E, 1, 0},
    {0x301F, 1, 0},
    {0x3041, 1, 0},
    {0x3043, 1, 0},
    {0x3045, 1, 0},
    {0x3047, 1, 0},
    {0x3049, 1, 0},
    {0x3063, 1, 0},
    {0x3083, 1, 0},
    {0x3085, 1, 0},
    {0x3087, 1, 0},
    {0x308E, 1, 0},
    {0x3099, 1, 0},
    {0x309A, 1, 0},
    {0x309B, 1, 0},
    {0x309C, 1, 0},
    {0x309D, 1, 0},
    {0x309E, 1, 0},
    {0x30A1, 1, 0},
    {0x30A3, 1, 0},
    {0x30A5, 1, 0},
    {0x30A7, 1, 0},
    {0x30A9, 1, 0},
    {0x30C3, 1, 0},
    {0x30E3, 1, 0},
    {0x30E5, 1, 0},
    {0x30E7, 1, 0},
    {0x30EE, 1, 0},
    {0x30F5, 1, 0},
    {0x30F6, 1, 0},
    {0x30FB, 1, 0},
    {0x30FC, 1, 0},
    {0x30FD, 1, 0},
    {0x30FE, 1, 0},
    {0xFE30, 1, 0},
    {0xFE50, 1, 0},
    {0xFE51, 1, 0},
    {0xFE52, 1, 0},
    {0xFE54, 1, 0},
    {0xFE55, 1, 0},
    {0xFE56, 1, 0},
    {0xFE57, 1, 0},
    {0xFE59, 0, 1},
    {0xFE5A, 1, 0},
    {0xFE5B, 0, 1},
    {0xFE5C, 1, 0},
    {0xFE5D, 0, 1},
    {0xFE5E, 1, 0},
    {0xFF01, 1, 0},
    {0xFF02, 1, 0},
    {0xFF04, 0, 1},
    {0xFF05, 1, 0},
    {0xFF07, 1, 0},
    {0xFF08, 0, 1},
    {0xFF09, 1, 0},
    {0xFF0C, 1, 0},
    {0xFF0E, 1, 0},
    {0xFF1A, 1, 0},
    {0xFF1B, 1, 0},
    {0xFF1F, 1, 0},
    {0xFF20, 0, 1},
    {0xFF3B, 0, 1},
    {0xFF3D, 1, 0},
    {0xFF40, 1, 0},
    {0xFF5B, 0, 1},
    {0xFF5C, 1, 0},
    {0xFF5D, 1, 0},
    {0xFF5E, 1, 0},
    {0xFF61, 1, 0},
    {0xFF64, 1, 0},
    {0xFF70, 1, 0},
    {0xFF9E, 1, 0},
    {0xFF9F, 1, 0},
    {0xFFE0, 1, 1},
    {0xFFE1, 0, 1},
    {0xFFE5, 0, 1},
    {0xFFE6, 0, 1},
};

// Checks the count alone. The binary search in FindPunctuation also needs ascending code points,
// so a new entry has to go in at its place.
static_assert(sizeof(Punctuation) / sizeof(Punctuation[0]) == 146);

const PunctuationEntry* FindPunctuation(uint32_t codePoint)
{
    const PunctuationEntry* end = Punctuation + sizeof(Punctuation) / sizeof(Punctuation[0]);
    const PunctuationEntry* found = std::lower_bound(
        Punctuation, end, codePoint, [](const PunctuationEntry& e, uint32_t c) { return e.codePoint < c; });
    return found != end && found->codePoint == codePoint ? found : nullptr;
}

// Leaves out the line feed, which FitLine treats as a cut of its own.
bool IsBlank(uint32_t c)
{
    return c == 0x20 || c == 0x09 || c == 0x0D;
}

bool IsSeparator(uint32_t c)
{
    return IsBlank(c) || c == 0x3000;
}

// The code point that ends just before p, and where it starts; 0 at start.
uint32_t PreviousCodePoint(const char* start, const char* p, const char** begins)
{
    if (p <= start)
    {
        *begins = start;
        return 0;
    }
    // Steps back to the lead byte: for E3 81 82 it passes 82 and 81 and stops at E3. The step
    // limit keeps a run of stray continuation bytes from being walked back to the start of the
    // text.
    const char* q = p - 1;
    int steps = 0;
    while (q > start && steps < 5 && (static_cast<uint8_t>(*q) & 0xC0) == 0x80)
    {
        --q;
        ++steps;
    }
    const char* decode = q;
    const uint32_t c = Utf8DecodeNext(&decode);
    *begins = q;
    // A malformed tail decodes differently forwards: read it as U+FFFD.
    return decode == p ? c : Utf8ReplacementCharacter;
}

} // namespace

uint32_t GetLineBreakOptions()
{
    return lineBreakOptions;
}

void SetLineBreakOptions(uint32_t options)
{
    lineBreakOptions = options;
}

bool IsCJK(uint32_t c)
{
    // Korean mode takes Hangul out of CJK, so Korean words stay whole and break at spaces like
    // Western ones.
    if ((lineBreakOptions & LineBreakKorean) != 0 &&
        ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3)))
    {
        return false;
    }
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFDC);
}

bool NoBreakBefore(uint32_t codePoint)
{
    if ((lineBreakOptions & LineBreakPunctuationTable) == 0)
    {
        return false;
    }
    const PunctuationEntry* entry = FindPunctuation(codePoint);
    return entry != nullptr && entry->noBreakBefore != 0;
}

bool CanBreakBefore(const Utf8Text::Cursor& cursor, const char* start)
{
    const char* p = cursor.current;
    if (p == nullptr || p == start)
    {
        return false;
    }
    // The break in question lies between b and c, with a before b and n after c. a and b are 0
    // where they would lie before the start.
    const uint32_t c = cursor.codePoint;
    const char* next = cursor.next;
    const uint32_t n = next != nullptr ? Utf8DecodeNext(&next) : 0;
    const char* bStart = p;
    const uint32_t b = PreviousCodePoint(start, p, &bStart);
    const char* aStart = bStart;
    const uint32_t a = PreviousCodePoint(start, bStart, &aStart);
    const bool hasA = bStart > start;

    // If the separator were dropped at a break, n would start the next line: in "wow !" the
    // position before the space is refused.
    if (IsSeparator(c) && NoBreakBefore(n))
    {
        return false;
    }
    // A quote after a blank opens a quotation and stays with what follows, which matters when c is
    // CJK; other characters are refused below anyway.
    if (hasA && IsBlank(a) && b == '"' && !IsSeparator(c))
    {
        return false;
    }
    // A quote before a blank closes a quotation and stays with b, even where b is CJK or a hyphen.
    if (!IsBlank(b) && c == '"' && IsBlank(n))
    {
        return false;
    }
    // Refuses breaks inside a Western word, and also before a letter that follows a space: in "a
    // b" the break comes before the space, so that the space falls at the cut and can be dropped.
    if (!IsSeparator(c) && !IsCJK(c) && !IsCJK(b) && b != '-')
    {
        return false;
    }
    if (NoBreakBefore(c))
    {
        return false;
    }
    if ((lineBreakOptions & LineBreakPunctuationTable) == 0)
    {
        return true;
    }
    const PunctuationEntry* entry = FindPunctuation(b);
    return !(entry != nullptr && entry->noBreakAfter != 0);
}

// Widths are in layout units, and size is used as given, whereas a TextBlock multiplies its own by
// languageSizeFactor. line must not be the same string as text, because rest is cut from text
// after line is written. consumed is written only when the text is cut, so the caller sets it to 0
// first. Without a face nothing has a width and only a line feed cuts.
void FitLine(FontFace* face, const std::string& text, std::string& line, std::string& rest, float size,
             int32_t letterSpacing, int32_t maxWidth, float* lineWidth, bool* forced, uint32_t* consumed)
{
    FontManager& manager = FontManager::GetInstance();
    const float inverseScale = face != nullptr ? face->GetInverseScale() : 1.0f;
    const float spacing = static_cast<float>(letterSpacing + manager.languageLetterSpacing) * inverseScale;
    float width = 0.0f;
    int32_t breakIndex = -1;
    float breakWidth = 0.0f;
    bool skipSeparator = true;
    bool allowedHere = false;
    bool forcedBreak = false;
    bool overflow = false;
    bool lineFeed = false;
    uint32_t firstCodePoint = 0;

    const char* start = text.c_str();
    Utf8Text utf8(start);
    std::vector<size_t> offsets;
    std::vector<Glyph*> measured;
    Glyph* previous = nullptr;
    int32_t i = 0;
    // Take "ab cd" at 10 units a character and maxWidth 35: the space sets breakIndex 2 and
    // breakWidth 20, then the c brings width to 40 and overflows. line is "ab", rest is "cd" and
    // consumed is 3, the dropped space included.
    for (Utf8Text::Cursor cursor = utf8.Begin(); cursor.codePoint != 0; ++i)
    {
        const uint32_t c = cursor.codePoint;
        if (i == 0)
        {
            firstCodePoint = c;
        }
        offsets.push_back(static_cast<size_t>(cursor.current - start));
        Glyph* glyph = face != nullptr ? face->GetGlyphMetrics(c, size) : nullptr;
        if (glyph != nullptr)
        {
            // Owned here, and kept until the loop ends because the kerning step still reads the
            // previous glyph.
            measured.push_back(glyph);
        }
        cursor.Advance();
        // The cursor already stands on character i + 1, so the answer waits in allowedHere for the
        // next pass.
        const bool allowedNext = CanBreakBefore(cursor, start);
        const bool separator = IsSeparator(c) || c == 0x200B;
        // A separator is a break whatever CanBreakBefore said of it. width does not include
        // character i yet, so breakWidth covers just what stays on the line.
        if (allowedHere || separator)
        {
            breakIndex = i;
            breakWidth = width;
        }
        if (c == 0x0A)
        {
            // A leading line feed becomes a line of its own, with nothing skipped; a later one
            // ends the line before it and is dropped.
            breakIndex = i == 0 ? 1 : i;
            skipSeparator = i > 0;
            breakWidth = width;
            lineFeed = true;
            break;
        }
        // Tells whether the character at breakIndex is dropped: a separator sets it, a break
        // before a visible character clears it, and other characters leave it as it was.
        skipSeparator = separator || (!allowedHere && skipSeparator);
        if (glyph != nullptr)
        {
            if (previous != nullptr)
            {
                width += previous->GetKerning(glyph);
            }
            width = spacing + (width + glyph->leftBearing) + (glyph->width + glyph->rightBearing);
            previous = glyph;
        }
        allowedHere = allowedNext;
        if (maxWidth != -1 && width > static_cast<float>(maxWidth))
        {
            overflow = true;
            // No break so far, so the word is cut before the character that overflowed: "abcdef"
            // at 10 units a character and maxWidth 25 gives "ab" and "cdef".
            if (breakIndex == -1)
            {
                forcedBreak = true;
                skipSeparator = false;
                breakIndex = i;
                breakWidth = width;
            }
            break;
        }
    }
    for (Glyph* glyph : measured)
    {
        delete glyph;
    }
    if (forced != nullptr)
    {
        *forced = false;
    }

    if (!overflow && !lineFeed)
    {
        line = text;
        rest.clear();
        if (lineWidth != nullptr)
        {
            *lineWidth = width;
        }
        return;
    }
    // Not even the first character fits. A cut before it would leave an empty line and an
    // unchanged rest, so the whole text becomes the line.
    if (overflow && i == 0)
    {
        line = text;
        rest.clear();
        if (forced != nullptr)
        {
            *forced = !IsSeparator(firstCodePoint) && firstCodePoint != 0x200B;
        }
        return;
    }
    // The byte where code point k starts (k may be one past those seen).
    auto offsetOf = [&](int32_t k) -> size_t {
        if (static_cast<size_t>(k) < offsets.size())
        {
            return offsets[static_cast<size_t>(k)];
        }
        const char* cursor = start + offsets.back();
        Utf8DecodeNext(&cursor);
        return static_cast<size_t>(cursor - start);
    };
    const size_t lineEnd = offsetOf(breakIndex);
    size_t restStart = lineEnd;
    if (skipSeparator)
    {
        const char* cursor = start + lineEnd;
        Utf8DecodeNext(&cursor);
        restStart = static_cast<size_t>(cursor - start);
    }
    line = text.substr(0, lineEnd);
    rest = text.substr(restStart);
    if (lineWidth != nullptr)
    {
        *lineWidth = breakWidth;
    }
    if (forced != nullptr)
    {
        *forced = forcedBreak;
    }
    if (consumed != nullptr)
    {
        *consumed = static_cast<uint32_t>(breakIndex) + (skipSeparator ? 1 : 0);
    }
}

// Null or empty text gives no lines, and a line feed at the very end adds no empty line after it.
bool WrapText(FontFace* face, float size, const char* text, int32_t letterSpacing, int32_t maxWidth,
              std::vector<std::string>* lineStrings, std::vector<uint32_t>* lineStarts)
{
    if (lineStrings != nullptr)
    {
        lineStrings->clear();
    }
    if (lineStarts != nullptr)
    {
        lineStarts->clear();
    }
    std::string remaining = text != nullptr ? text : "";
    bool forcedAny = false;
    uint32_t offset = 0;
    while (!remaining.empty())
    {
        std::string line, rest;
        bool forced = false;
        uint32_t consumed = 0;
        FitLine(face, remaining, line, rest, size, letterSpacing, maxWidth, nullptr, &forced, &consumed);
        forcedAny = forcedAny || forced;
        if (rest.size() >= remaining.size())
        {
            // No progress (nothing fits and nothing may be dropped): the rest
            // is the last line.
            line = remaining;
            rest.clear();
        }
        if (lineStrings != nullptr)
        {
            lineStrings->push_back(line);
            if (lineStarts != nullptr)
            {
                lineStarts->push_back(offset);
            }
        }
        // Counts code points, dropped separators and line feeds included: the lines of "ab cd"
        // start at 0 and 3. TextBlock's firstCharacterIndex uses the same unit.
        offset += consumed;
        remaining.swap(rest);
    }
    return forcedAny;
}

} // namespace Pelvane
