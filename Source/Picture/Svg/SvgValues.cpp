// Value parsers of vector images. Sections: numbers, colours, paints,
// transform lists, path data.
#include "Picture/Svg/SvgValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace Pelvane
{

// ---------------------------------------------------------------- numbers

const char* SkipSvgBlanks(const char* text)
{
    while (IsSvgBlank(*text))
        ++text;
    return text;
}

namespace
{

// White space as C's isspace has it in the "C" locale, vertical tab included. It is spelled out so
// that the program's locale cannot change what counts as a blank before a number.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a number too large or too small for a double: infinity unless
// its exponent is negative.
double OutOfRange(const char* begin, const char* end, bool hex)
{
    // In a hexadecimal number "e" is a digit, so only "p" can start its exponent. The search folds
    // case: "1e-400" gives 0 and "1E400" gives infinity.
    const char marker = hex ? 'p' : 'e';
    for (const char* p = begin; p < end; ++p)
    {
        if ((*p | 0x20) == marker)
            return p + 1 < end && p[1] == '-' ? 0.0 : HUGE_VAL;
    }
    return HUGE_VAL;
}

} // namespace

// Works to the contract of strtod but with "." as the decimal point in every locale. When no
// number is found it returns 0 and sets end to text itself, before any skipped blanks, so callers
// detect failure by comparing the two pointers. The end argument may be null.
double ParseSvgDouble(const char* text, const char** end)
{
    const char* p = text;
    while (IsCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The sign is taken here because from_chars refuses a leading "+". It does accept "-", so
    // without this test "+-5" would pass as a number.
    if (*p == '+' || *p == '-')
    {
        if (end)
            *end = text;
        return 0.0;
    }
    const char* limit = p + std::strlen(p);
    double value = 0.0;
    std::from_chars_result result{};
    bool hex = false;
    // from_chars wants hexadecimal digits without the "0x", so the prefix is stepped over, but
    // only when a digit follows it. "0x10" is 16, while "0xg" falls to the other branch and reads
    // as 0 with end at the "x".
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3]))))
    {
        hex = true;
        result = std::from_chars(p + 2, limit, value, std::chars_format::hex);
    }
    else
    {
        result = std::from_chars(p, limit, value, std::chars_format::general);
    }
    if (result.ec == std::errc::invalid_argument)
    {
        if (end)
            *end = text;
        return 0.0;
    }
    // from_chars leaves value alone when the result is out of range but still moves ptr past the
    // whole number, so the caller goes on after it as usual.
    if (result.ec == std::errc::result_out_of_range)
        value = OutOfRange(p, result.ptr, hex);
    if (end)
        *end = result.ptr;
    // The sign is applied last so that it also reaches the values OutOfRange supplies: "-1e400" is
    // minus infinity.
    return negative ? -value : value;
}

// Reads "0.5" and "50%" alike as 0.5. Blanks may stand before the percent sign, and whatever
// follows is ignored. On failure value keeps what it held, so a caller can set a default
// beforehand.
bool ReadSvgNumberPercent(const char* text, float& value)
{
    const char* start = SkipSvgBlanks(text);
    const char* end = nullptr;
    const double number = ParseSvgDouble(start, &end);
    if (end == start)
        return false;
    value = float(number);
    if (*SkipSvgBlanks(end) == '%')
        value /= 100.0f;
    return true;
}

// Reads four numbers with blanks, one comma or nothing between them, so "0,0,10-5" gives 0, 0, 10
// and -5. Each entry is stored as soon as it is read: after a failure the first entries of out may
// already be overwritten. Text after the fourth number is ignored.
bool ParseSvgViewBox(const char* text, float out[4])
{
    const char* p = text;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            p = SkipSvgBlanks(p);
            if (*p == ',')
                p = SkipSvgBlanks(p + 1);
        }
        const char* end = nullptr;
        const double value = ParseSvgDouble(p, &end);
        if (end == p)
            return false;
        out[i] = float(value);
        p = end;
    }
    return true;
}

// Converts a length to pixels at 96 to the inch, so "1in" and "72pt" both give 96. A percentage
// keeps its number ("50%" gives 50 with percent set), since what it is a share of is not known
// here. On failure out is left untouched.
bool ParseSvgLength(const char* text, SvgLength& out)
{
    const char* p = SkipSvgBlanks(text);
    const char* end = nullptr;
    const double number = ParseSvgDouble(p, &end);
    // ParseSvgDouble also reads "inf" and "nan" and turns overflow into infinity, and the finite
    // test keeps these out. The test of the first character demands that the number start right at
    // p, not after white space that only ParseSvgDouble skips.
    if (end == p || !std::isfinite(number) || (*p != '-' && *p != '+' && *p != '.' && !IsDigit(*p)))
        return false;
    const struct
    {
        const char* unit;
        double pixels;
    } units[] = {{"", 1.0},  {"px", 1.0},  {"in", 96.0}, {"cm", 96.0 / 2.54}, {"mm", 96.0 / 25.4},
                 {"pt", 96.0 / 72.0}, {"pc", 16.0}, {"em", 12.0}, {"ex", 6.0}, {"%", 1.0}};
    // The unit must touch the number and only blanks may come after it, so "10px " is accepted and
    // "10 px" is not. In "1em" the "e" has no digits after it, so it is left out of the number and
    // the unit is read whole.
    const char* unitEnd = end;
    while (*unitEnd && !IsSvgBlank(*unitEnd))
        ++unitEnd;
    if (*SkipSvgBlanks(unitEnd) != 0)
        return false;
    const size_t length = size_t(unitEnd - end);
    for (const auto& u : units)
    {
        // Comparing the lengths first makes the match exact: the empty unit fits only a bare
        // number, and "p" does not pass as the start of "px". Case matters here.
        if (std::strlen(u.unit) == length && std::strncmp(u.unit, end, length) == 0)
        {
            out.value = float(number * u.pixels);
            out.percent = u.unit[0] == '%';
            out.given = true;
            return true;
        }
    }
    return false;
}

// Grammar: an optional "defer", which is read and ignored, then "none" or an alignment, then an
// optional "meet" or "slice". "xMidYMax slice" gives alignX 1, alignY 2 and slice set. The result
// is built aside and copied to out only when the whole text matched.
bool ParseSvgAspectRatio(const char* text, SvgAspectRatio& out)
{
    const char* p = SkipSvgBlanks(text);
    // Steps past the expected word only if it ends at a blank or the end of the text. Otherwise p
    // stays put, so the next alternative can be tried from the same place.
    auto word = [&p](const char* expected) {
        const size_t n = std::strlen(expected);
        if (std::strncmp(p, expected, n) != 0 || (p[n] != 0 && !IsSvgBlank(p[n])))
            return false;
        p = SkipSvgBlanks(p + n);
        return true;
    };
    word("defer");
    SvgAspectRatio result;
    if (word("none"))
    {
        result.none = true;
    }
    else
    {
        // x(Min|Mid|Max)Y(Min|Mid|Max)
        static const char* const places[] = {"Min", "Mid", "Max"};
        // The length is tested first, which keeps the fixed offsets below inside the text. With
        // exactly eight characters, p[8] is the terminator.
        if (std::strlen(p) < 8 || p[0] != 'x' || p[4] != 'Y')
            return false;
        result.alignX = result.alignY = -1;
        for (int i = 0; i < 3; ++i)
        {
            if (std::strncmp(p + 1, places[i], 3) == 0)
                result.alignX = i;
            if (std::strncmp(p + 5, places[i], 3) == 0)
                result.alignY = i;
        }
        if (result.alignX < 0 || result.alignY < 0 || (p[8] != 0 && !IsSvgBlank(p[8])))
            return false;
        p = SkipSvgBlanks(p + 8);
    }
    if (word("slice"))
        result.slice = true;
    else
        word("meet");
    if (*p != 0)
        return false;
    out = result;
    return true;
}

// Appends to points without clearing it and stops at the first thing that is no number, keeping
// the pairs read so far. A pair is added only when both halves are there: "0,0 10,10 5" adds two
// points and drops the 5.
void ReadSvgPoints(const char* text, std::vector<Vector2>& points)
{
    const char* p = SkipSvgBlanks(text);
    auto separator = [](const char* q) {
        q = SkipSvgBlanks(q);
        if (*q == ',')
            ++q;
        return SkipSvgBlanks(q);
    };
    while (*p)
    {
        const char* end = nullptr;
        const double x = ParseSvgDouble(p, &end);
        if (end == p)
            return;
        p = separator(end);
        const double y = ParseSvgDouble(p, &end);
        if (end == p)
            return;
        p = separator(end);
        points.push_back({float(x), float(y)});
    }
}

// ---------------------------------------------------------------- colours

namespace
{

// Must stay sorted by name without regard to case, because FindSvgColourKeyword searches it by
// halves. Colours with two spellings, such as "gray" and "grey", need an entry for each.
const SvgColourKeyword colourKeywords[] = {
    {"aliceblue", 240, 248, 255}, {"antiquewhite", 250, 235, 215}, {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212}, {"azure", 240, 255, 255}, {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196}, {"black", 0, 0, 0}, {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255}, {"blueviolet", 138, 43, 226}, {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135}, {"cadetblue", 95, 158, 160}, {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30}, {"coral", 255, 127, 80}, {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220}, {"crimson", 220, 20, 60}, {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139}, {"darkcyan", 0, 139, 139}, {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169}, {"darkgreen", 0, 100, 0}, {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107}, {"darkmagenta", 139, 0, 139}, {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0}, {"darkorchid", 153, 50, 204}, {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122}, {"darkseagreen", 143, 188, 143}, {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79}, {"darkslategrey", 47, 79, 79}, {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211}, {"deeppink", 255, 20, 147}, {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105}, {"dimgrey", 105, 105, 105}, {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34}, {"floralwhite", 255, 250, 240}, {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255}, {"gainsboro", 220, 220, 220}, {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0}, {"goldenrod", 218, 165, 32}, {"gray", 128, 128, 128},
    {"green", 0, 128, 0}, {"greenyellow", 173, 255, 47}, {"grey", 128, 128, 128},
    {"honeydew", 240, 255, 240}, {"hotpink", 255, 105, 180}, {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130}, {"ivory", 255, 255, 240}, {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250}, {"lavenderblush", 255, 240, 245}, {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205}, {"lightblue", 173, 216, 230}, {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255}, {"lightgoldenrodyellow", 250, 250, 210}, {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144}, {"lightgrey", 211, 211, 211}, {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122}, {"lightseagreen", 32, 178, 170}, {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153}, {"lightslategrey", 119, 136, 153}, {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224}, {"lime", 0, 255, 0}, {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230}, {"magenta", 255, 0, 255}, {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170}, {"mediumblue", 0, 0, 205}, {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219}, {"mediumseagreen", 60, 179, 113}, {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154}, {"mediumturquoise", 72, 209, 204}, {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112}, {"mintcream", 245, 255, 250}, {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181}, {"navajowhite", 255, 222, 173}, {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230}, {"olive", 128, 128, 0}, {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0}, {"orangered", 255, 69, 0}, {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170}, {"palegreen", 152, 251, 152}, {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147}, {"papayawhip", 255, 239, 213}, {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63}, {"pink", 255, 192, 203}, {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230}, {"purple", 128, 0, 128}, {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143}, {"royalblue", 65, 105, 225}, {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114}, {"sandybrown", 244, 164, 96}, {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238}, {"sienna", 160, 82, 45}, {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235}, {"slateblue", 106, 90, 205}, {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144}, {"snow", 255, 250, 250}, {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180}, {"tan", 210, 180, 140}, {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216}, {"tomato", 255, 99, 71}, {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238}, {"wheat", 245, 222, 179}, {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245}, {"yellow", 255, 255, 0}, {"yellowgreen", 154, 205, 50},
};

// Catches an entry lost or added by accident. It does not check the order, which a new entry has
// to respect as well.
static_assert(sizeof(colourKeywords) / sizeof(colourKeywords[0]) == 147);

// A digit's value: 0-9, or 10 plus the letter's place in the alphabet.
uint32_t DigitValue(char c)
{
    if (IsDigit(c))
        return uint32_t(c - '0');
    if (IsLetter(c))
        return 10u + uint32_t((c | 0x20) - 'a');
    return 0;
}

// Clamps before converting, since converting a float outside the byte's range is undefined
// behaviour. Fractions are cut off, not rounded: 127.5 becomes 127.
uint8_t ComponentByte(float value)
{
    if (!(value > 0.0f))
        return 0; // also NaN
    if (value >= 255.0f)
        return 255;
    return uint8_t(value);
}

// Stores the bytes as B, G, R, A, the order the render target's pixels use, and makes the colour
// opaque.
void SetColour(uint8_t colour[4], uint32_t red, uint32_t green, uint32_t blue)
{
    colour[0] = uint8_t(blue);
    colour[1] = uint8_t(green);
    colour[2] = uint8_t(red);
    colour[3] = 255;
}

} // namespace

// Ignores case but compares the whole rest of the text, so "Red" is found and "red " with a blank
// after it is not. The result points into the static table, or is null when there is no such name.
const SvgColourKeyword* FindSvgColourKeyword(const char* name)
{
    auto it = std::lower_bound(std::begin(colourKeywords), std::end(colourKeywords), name,
                               [](const SvgColourKeyword& k, const char* n) { return strcasecmp(k.name, n) < 0; });
    if (it != std::end(colourKeywords) && strcasecmp(it->name, name) == 0)
        return &*it;
    return nullptr;
}

// Accepts "#" notation, "rgb(...)" and keywords. When an "rgb(" list breaks off or a name is
// unknown, colour keeps its earlier value, so the caller should have put a sensible one there.
void ParseSvgColour(const char* text, uint8_t colour[4])
{
    const char* p = SkipSvgBlanks(text);
    if (*p == '#')
    {
        // Digits that are missing stay 0. The fourth character decides the notation: if it is a
        // letter or digit the digits are taken in pairs, otherwise the first three are each
        // doubled. "#ff8000" gives 255, 128, 0, and "#f80" gives 255, 136, 0 because 8 becomes 8 x
        // 16 + 8.
        uint32_t d[6] = {};
        bool alnum4 = false;
        const char* q = p + 1;
        for (int i = 0; i < 6 && *q; ++i, ++q)
        {
            d[i] = DigitValue(*q);
            if (i == 3)
                alnum4 = IsDigit(*q) || IsLetter(*q);
        }
        // DigitValue gives letters after "f" values above 15, up to 35 for "z". The mask keeps
        // such sums within a byte.
        if (alnum4)
            SetColour(colour, (d[0] * 16 | d[1]) & 0xFF, (d[2] * 16 | d[3]) & 0xFF, (d[4] * 16 | d[5]) & 0xFF);
        else
            SetColour(colour, (d[0] | d[0] * 16) & 0xFF, (d[1] | d[1] * 16) & 0xFF, (d[2] | d[2] * 16) & 0xFF);
        return;
    }
    if (strncasecmp(p, "rgb(", 4) == 0)
    {
        p += 4;
        uint8_t rgb[3];
        for (int i = 0; i < 3; ++i)
        {
            // A component without a number counts as 0, because ParseSvgDouble then returns 0 and
            // leaves p where it was. Colour is written only after all three have been read, so an
            // early return changes nothing.
            if (*p == 0)
                return;
            const char* end = nullptr;
            float value = float(ParseSvgDouble(p, &end));
            p = end;
            if (*p == '%')
            {
                // Scales a percentage to the 0-255 range. 50% comes to about 127.5, which
                // ComponentByte cuts to 127.
                value *= 2.55f;
                ++p;
            }
            rgb[i] = ComponentByte(value);
            p = SkipSvgBlanks(p);
            if (i < 2)
            {
                if (*p != ',' && *p != ')')
                    return;
                p = SkipSvgBlanks(p + 1);
            }
        }
        SetColour(colour, rgb[0], rgb[1], rgb[2]);
        return;
    }
    if (const SvgColourKeyword* keyword = FindSvgColourKeyword(p))
        SetColour(colour, keyword->red, keyword->green, keyword->blue);
}

// ---------------------------------------------------------------- paints

bool ParseSvgPaint(const char* text, SvgPaint& paint)
{
    const char* p = SkipSvgBlanks(text);
    if (strcasecmp(p, "none") == 0)
    {
        paint.kind = SvgPaintNone;
        return true;
    }
    // Only references within the same document, "url(#id)", are taken; any other returns false
    // with paint unchanged. The id runs to the closing parenthesis or, lacking one, to the end of
    // the text, and anything after the parenthesis is ignored.
    if (strncasecmp(p, "url(", 4) == 0)
    {
        p = SkipSvgBlanks(p + 4);
        if (*p != '#')
            return false;
        ++p;
        const char* end = std::strchr(p, ')');
        if (!end)
            end = p + std::strlen(p);
        paint.kind = SvgPaintUrl;
        paint.id = AsciiString(p, unsigned(end - p));
        // A pointer left from an earlier paint would belong to a different id, so it is cleared
        // along with the change of name.
        paint.gradient = nullptr;
        return true;
    }
    // Any other text is taken as a colour and reported as success. If ParseSvgColour does not
    // understand it, paint.colour keeps its earlier value while the kind still changes.
    paint.kind = SvgPaintColour;
    ParseSvgColour(p, paint.colour);
    return true;
}

// ---------------------------------------------------------------- transforms

namespace
{

bool IsNameCharacter(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '_';
}

enum TransformItem
{
    ItemMatrix,
    ItemTranslate,
    ItemScale,
    ItemRotate,
    ItemSkewX,
    ItemSkewY,
};

// One entry of the list of known transforms. The maximum limits how many numbers ParseSvgTransform
// reads and must not exceed 6, the size of its values array; ItemMatrixOf then checks the count
// for the kinds that need an exact one.
struct TransformName
{
    const char* name;
    TransformItem item;
    int maximum;
};

const TransformName transformNames[] = {
    {"matrix", ItemMatrix, 6}, {"translate", ItemTranslate, 2}, {"scale", ItemScale, 2},
    {"rotate", ItemRotate, 3}, {"skewX", ItemSkewX, 1},         {"skewY", ItemSkewY, 1},
};

// The matrix of one complete item; false when its count of numbers is wrong.
bool ItemMatrixOf(TransformItem item, const float* v, int count, SvgMatrix& n)
{
    // Starts from the default matrix, because the cases below set only the entries in which their
    // transform differs from it.
    n = SvgMatrix();
    switch (item)
    {
    case ItemMatrix:
        if (count != 6)
            return false;
        std::copy(v, v + 6, n.m);
        return true;
    case ItemTranslate:
        n.m[4] = v[0];
        // A missing second number means no vertical shift.
        n.m[5] = count > 1 ? v[1] : 0.0f;
        return true;
    case ItemScale:
        n.m[0] = v[0];
        // A missing second number repeats the first, so "scale(2)" scales both axes by 2.
        n.m[3] = count > 1 ? v[1] : v[0];
        return true;
    case ItemRotate: {
        if (count != 1)
            return false;
        // Degrees to radians. For 90 the first four entries come out as about 0, 1, -1 and 0.
        const float theta = v[0] * 0.0174532924f;
        n.m[0] = std::cos(theta);
        n.m[1] = std::sin(theta);
        n.m[2] = -std::sin(theta);
        n.m[3] = std::cos(theta);
        return true;
    }
    case ItemSkewX:
    case ItemSkewY:
        return count == 1;
    }
    return false;
}

} // namespace

// Resets out first, then multiplies in each item as it completes. After a failure out may hold the
// product of the items before the bad one, so it must be used only when the result is true. Empty
// or blank text returns false.
bool ParseSvgTransform(const char* text, SvgMatrix& out)
{
    out = SvgMatrix();
    if (*text == 0)
        return false;
    const char* p = text;
    int completed = 0;
    bool pendingNumbers = false;
    while (true)
    {
        p = SkipSvgBlanks(p);
        if (*p == 0)
            break;
        const char* name = p;
        while (IsNameCharacter(*p))
            ++p;
        // A trailing name with nothing after it ends the list without failing it; the items
        // completed before it then decide the result.
        if (*p == 0)
            break;
        const size_t length = size_t(p - name);
        const TransformName* found = nullptr;
        for (const TransformName& candidate : transformNames)
        {
            // The length test stops a mere beginning of a name from matching. Case is ignored, so
            // "skewx" finds "skewX".
            if (std::strlen(candidate.name) == length && strncasecmp(candidate.name, name, length) == 0)
                found = &candidate;
        }
        if (!found)
            return false;
        p = SkipSvgBlanks(p);
        if (*p != '(')
            return false;
        ++p;
        float values[6] = {};
        int count = 0;
        while (true)
        {
            p = SkipSvgBlanks(p);
            const char* end = nullptr;
            const double value = ParseSvgDouble(p, &end);
            if (end == p)
                return false;
            values[count++] = float(value);
            pendingNumbers = true;
            const char* after = SkipSvgBlanks(end);
            if (*after == ')')
            {
                p = after + 1;
                break;
            }
            // A number that is not the last needs a comma or blank right after it. Stopping once
            // count reaches the maximum also keeps the next write inside values.
            if ((*end != ',' && !IsSvgBlank(*end)) || count >= found->maximum)
                return false;
            p = end + 1;
        }
        SvgMatrix n;
        if (!ItemMatrixOf(found->item, values, count, n))
            return false;
        // Matrix products depend on order, so the operands must not be swapped: "translate(10)
        // scale(2)" and "scale(2) translate(10)" are different transforms.
        out = out.Multiply(n);
        ++completed;
        pendingNumbers = false;
        p = SkipSvgBlanks(p);
        if (*p == ',')
            p = SkipSvgBlanks(p + 1);
    }
    return completed > 0 && !pendingNumbers;
}

// ---------------------------------------------------------------- path data

namespace
{

// The white space of path data, which unlike IsCSpace leaves out the vertical tab.
bool IsPathBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Reads path data by its grammar: numbers, flags and the optional comma
// between arguments.
class PathScanner
{
public:
    // Keeps a pointer into the caller's text and copies nothing, so the text must outlive the
    // scanner and end in a zero, which stops every scan.
    explicit PathScanner(const char* text) : p(text) {}

    void SkipBlanks()
    {
        while (IsPathBlank(*p))
            ++p;
    }
    // Blanks, then at most one comma and the blanks after it.
    void SkipSeparator()
    {
        SkipBlanks();
        if (*p == ',')
        {
            ++p;
            SkipBlanks();
        }
    }
    char Peek() const { return *p; }
    // Does not look for the end of the text; call it only after Peek has shown a character to step
    // over.
    void Advance() { ++p; }
    bool AtEnd() const { return *p == 0; }

    // True when a number starts here (after blanks).
    bool NumberAhead()
    {
        // Moves past blanks but not into the number. It must accept the same beginnings as Number,
        // since it decides whether a command is repeated with new arguments.
        SkipBlanks();
        const char* q = p;
        if (*q == '+' || *q == '-')
            ++q;
        return IsDigit(*q) || (*q == '.' && IsDigit(q[1]));
    }

    // sign? (digits ("." digits?)? | "." digits) (("e"|"E") sign? digits)?
    // A second point or sign ends the number: ".5.5" is two, "1-2" is two.
    bool Number(double& value)
    {
        SkipBlanks();
        const char* start = p;
        const char* q = p;
        if (*q == '+' || *q == '-')
            ++q;
        const char* digits = q;
        while (IsDigit(*q))
            ++q;
        // At least one digit is needed on either side of the point: "5." and ".5" are numbers, "."
        // is not.
        bool any = q != digits;
        if (*q == '.')
        {
            const char* fraction = ++q;
            while (IsDigit(*q))
                ++q;
            any = any || q != fraction;
        }
        if (!any)
            return false;
        if (*q == 'e' || *q == 'E')
        {
            const char* e = q + 1;
            if (*e == '+' || *e == '-')
                ++e;
            // The exponent is taken only when it has digits. In "1e" the number is 1 and the "e"
            // is left for the command reader.
            if (IsDigit(*e))
            {
                while (IsDigit(*e))
                    ++e;
                q = e;
            }
        }
        // from_chars refuses a leading "+", so it is dropped. A "-" stays and is handled by
        // from_chars.
        const char* from = *start == '+' ? start + 1 : start;
        const auto result = std::from_chars(from, q, value, std::chars_format::general);
        // OutOfRange knows nothing of the sign, so it is put back here. The scan bounds the number
        // at q, and a parse that ends elsewhere counts as a failure.
        if (result.ec == std::errc::result_out_of_range)
            value = OutOfRange(from, q, false) * (*from == '-' ? -1.0 : 1.0);
        else if (result.ec != std::errc() || result.ptr != q)
            return false;
        p = q;
        // The separator after a number is consumed with it, the last argument's too, so repeated
        // groups such as "L1,2,3,4" run on without special care.
        SkipSeparator();
        return true;
    }

    // A flag is one character, "0" or "1", so "0012 0" is two flags and 12.
    bool Flag(bool& value)
    {
        SkipBlanks();
        if (*p != '0' && *p != '1')
            return false;
        value = *p++ == '1';
        SkipSeparator();
        return true;
    }

private:
    const char* p;
};

// The number of arguments one segment of the command takes.
int ArgumentCount(char command)
{
    // Setting bit 0x20 turns capitals into small letters, so both forms share a case. Zero comes
    // back for "z" as well as for letters that are no command, so the caller has to tell those
    // apart.
    switch (command | 0x20)
    {
    case 'm':
    case 'l':
    case 't':
        return 2;
    case 'h':
    case 'v':
        return 1;
    case 'c':
        return 6;
    case 's':
    case 'q':
        return 4;
    case 'a':
        return 7;
    default:
        return 0;
    }
}

// A position in double precision. Relative commands add onto it again and again, and rounding to
// float happens only when a point is handed to the receiver, so the error does not build up.
struct PathPoint
{
    double x = 0.0;
    double y = 0.0;
};

Vector2 ToVector(PathPoint p)
{
    return {float(p.x), float(p.y)};
}

} // namespace

// Each turn of the loop reads one segment, works out its absolute points and sends them to sink.
// Bad data ends the reading without a report, and the segments sent before it stand. End is not
// called from here.
void ReadSvgPathData(const char* text, SvgPathReceiver& sink)
{
    PathScanner scan(text);
    PathPoint current;
    PathPoint start;          // where the subpath began; "z" returns there
    PathPoint control;        // the last curve's final control point
    char previous = 0;        // the last segment's command, upper case
    bool closed = false;      // "z" ended the subpath and no move followed
    char command = 0;
    scan.SkipBlanks();
    while (true)
    {
        scan.SkipBlanks();
        if (scan.AtEnd())
            return;
        const char c = scan.Peek();
        // A letter sets the command; without one the last command applies again to the numbers
        // that follow, so "L1 1 2 2" draws two lines.
        if (IsLetter(c))
        {
            if (ArgumentCount(c) == 0 && (c | 0x20) != 'z')
                return; // a letter that is no command ends the data
            command = c;
            scan.Advance();
        }
        else if (command == 0 || (command | 0x20) == 'z' || !scan.NumberAhead())
        {
            return; // numbers need a command before them, and "z" takes none
        }
        if (previous == 0 && (command | 0x20) != 'm')
            return; // the data must begin with a move

        const char upper = char(command & ~0x20);
        const bool relative = command != upper;
        if (upper == 'Z')
        {
            sink.Close();
            // The position goes back to the subpath's start, so a relative command after "z" is
            // measured from there.
            current = start;
            previous = 'Z';
            closed = true;
            continue;
        }

        // Indexed by the argument's place. An arc's flags are places 3 and 4 and go to the two
        // booleans, so its end point is still found in v[5] and v[6].
        double v[7] = {};
        bool large = false;
        bool sweep = false;
        for (int i = 0; i < ArgumentCount(command); ++i)
        {
            const bool ok = upper == 'A' && (i == 3 || i == 4) ? scan.Flag(i == 3 ? large : sweep) : scan.Number(v[i]);
            if (!ok)
                return; // an incomplete segment: what came before stays
        }
        // Taken before current moves, so every point of a relative segment, control points
        // included, is measured from where the segment begins.
        const double ox = relative ? current.x : 0.0;
        const double oy = relative ? current.y : 0.0;
        // Comes after the arguments are read, so an incomplete segment sends no stray move.
        if (closed && upper != 'M')
        {
            // A drawing command right after "z" starts its subpath where the
            // closed one began.
            sink.MoveTo(ToVector(start));
        }
        closed = false;

        switch (upper)
        {
        case 'M':
            // A leading "m" acts as an absolute move because current is still 0, 0. "m10 10 5 0"
            // moves to 10, 10 and then draws a line to 15, 10.
            current = {v[0] + ox, v[1] + oy};
            start = current;
            sink.MoveTo(ToVector(current));
            // Pairs after a move are lines, relative after "m".
            command = relative ? 'l' : 'L';
            break;
        case 'L':
            current = {v[0] + ox, v[1] + oy};
            sink.LineTo(ToVector(current));
            break;
        case 'H':
            current.x = v[0] + ox;
            sink.LineTo(ToVector(current));
            break;
        case 'V':
            // The only argument is a vertical one, so v[0] goes with the y offset.
            current.y = v[0] + oy;
            sink.LineTo(ToVector(current));
            break;
        case 'C':
        case 'S': {
            PathPoint first;
            int k = 0;
            if (upper == 'C')
            {
                first = {v[0] + ox, v[1] + oy};
                k = 2;
            }
            else
            {
                // The reflection of the last cubic's second control point.
                const bool follows = previous == 'C' || previous == 'S';
                // With current at 10, 10 and the last control point at 8, 6 the reflection is 12,
                // 14. After anything but a cubic, control is out of date or belongs to another
                // kind of curve, so current is used instead.
                first = follows ? PathPoint{2 * current.x - control.x, 2 * current.y - control.y} : current;
            }
            // k skips the first control point, which "C" has in its arguments and "S" does not.
            const PathPoint second{v[k] + ox, v[k + 1] + oy};
            const PathPoint end{v[k + 2] + ox, v[k + 3] + oy};
            sink.CubicTo(ToVector(first), ToVector(second), ToVector(end));
            control = second;
            current = end;
            break;
        }
        case 'Q':
        case 'T': {
            PathPoint middle;
            int k = 0;
            if (upper == 'Q')
            {
                middle = {v[0] + ox, v[1] + oy};
                k = 2;
            }
            else
            {
                const bool follows = previous == 'Q' || previous == 'T';
                // In "M0 0 Q5 10 10 0 T20 0" the control point 5, 10 is reflected about 10, 0 to
                // 15, -10.
                middle = follows ? PathPoint{2 * current.x - control.x, 2 * current.y - control.y} : current;
            }
            const PathPoint end{v[k] + ox, v[k + 1] + oy};
            sink.QuadTo(ToVector(middle), ToVector(end));
            // The reflected point is stored too, so a chain of "T" commands keeps reflecting the
            // one before.
            control = middle;
            current = end;
            break;
        }
        case 'A': {
            const PathPoint end{v[5] + ox, v[6] + oy};
            // Radii are sizes, so they lose their sign and are never offset for a relative arc.
            // The test for zero is made on the floats because a tiny double can become 0 in the
            // conversion.
            const Vector2 radii{float(std::fabs(v[0])), float(std::fabs(v[1]))};
            if (radii.x == 0.0f || radii.y == 0.0f)
                sink.LineTo(ToVector(end)); // an arc without a radius is a line
            else
                sink.ArcTo(radii, float(v[2] * 3.14159265358979323846 / 180.0), large, sweep, ToVector(end));
            current = end;
            break;
        }
        default:
            return;
        }
        // Reached only by segments that were sent. "S" and "T" look at it to decide whether
        // control may be reflected.
        previous = upper;
    }
}

} // namespace Pelvane
