/*
 * Turns property values into text and back, number by number. Each parser starts from its type's
 * default and passes a cursor through small scanners that overwrite a component only once its
 * number has been read, so a text that breaks off keeps defaults from there on. The scanners move
 * the cursor only on success, which lets lists and colours chain number, comma, number on one
 * pointer. In the other direction numbers are written to stack buffers and copied out by length,
 * with float components all going through FormatFloat. The only state kept between calls is the
 * constant defaults.
 */
#include "UI/Values/UIValue.h"

#include "UI/Animation/LerpType.h"

#include "Core/Strings/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace KestUI
{

namespace
{

// The type names by id; index 0 is unused.
constexpr const char* kTypeNames[] = {"Invalid", "bool", "string", "vector3", "vector2",
                                      "float",   "rotation", "int", "colour"};
// Runs parallel to kTypeNames: both are indexed directly by type id, so a new id needs an entry at
// the same position in each.
constexpr const char* kTypeOtherNames[] = {"UIPT_Invalid", "UIPT_bool",     "UIPT_string", "UIPT_vector3",
                                           "UIPT_vector2", "UIPT_float",    "UIPT_rotation", "UIPT_int",
                                           "UIPT_colour"};

bool IsEmptyText(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// White space as the C scanner skips it in the "C" locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A plain range test, independent of the locale and valid for a char with a negative value, which
// std::isdigit is not.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The scanner's handling of a float that lies beyond the float range: the
// parse through double tells overflow (an infinity) from underflow (zero).
float OutOfRangeFloat(const char* first, const char* last, bool hex)
{
    // std::from_chars leaves its output untouched when the number is out of range, so the digits
    // are read a second time at double width. 1e-50 fits a double and narrows to 0.
    double wide = 0.0;
    const auto result = std::from_chars(first, last, wide, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc())
        return static_cast<float>(wide);
    // Beyond double too: the exponent's sign decides.
    for (const char* p = first; p < last; ++p)
        if (*p == (hex ? 'p' : 'e') || *p == (hex ? 'P' : 'E'))
            return p + 1 < last && p[1] == '-' ? 0.0f : std::numeric_limits<float>::infinity();
    return std::numeric_limits<float>::infinity();
}

// Reads one number as the C scanner's "%f" does, without the locale: white
// space, an optional sign, then a decimal or hexadecimal number, "inf",
// "infinity" or "nan". False when nothing was read (p left alone).
bool ScanFloat(const char*& p, float& out)
{
    // Work goes on in a copy of the cursor, so every early return leaves the caller's p where it
    // was.
    const char* s = p;
    while (IsSpace(*s))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
    {
        negative = *s == '-';
        ++s;
    }
    // std::from_chars accepts a minus sign of its own, so without this test "--5" or "+-5" would
    // be read as a number.
    if (*s == '+' || *s == '-')
        return false;
    const char* last = s + std::strlen(s);
    float value = 0.0f;
    std::from_chars_result result{};
    bool hex = false;
    // std::from_chars takes no "0x" prefix in hex format, so the prefix is stepped over by hand.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    {
        result = std::from_chars(s + 2, last, value, std::chars_format::hex);
        // The end pointer stays at the start when no hex digit was read. "0xg" then falls through
        // to the decimal branch, which reads the 0 and leaves the cursor on the x.
        hex = result.ptr != s + 2;
        if (hex && result.ec == std::errc::result_out_of_range)
            value = OutOfRangeFloat(s + 2, result.ptr, true);
    }
    if (!hex)
    {
        // "0x" without hexadecimal digits reads as the 0.
        result = std::from_chars(s, last, value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument)
            return false;
        if (result.ec == std::errc::result_out_of_range)
            value = OutOfRangeFloat(s, result.ptr, false);
    }
    // The sign goes on last, so it also reaches zeros and infinities: "-0" gives -0.0 and "-1e50"
    // gives minus infinity.
    out = negative ? -value : value;
    p = result.ptr;
    return true;
}

// Reads one number as the C scanner's "%d" does: white space, an optional
// sign, decimal digits. The magnitude holds at max once it passes it.
bool ScanInteger(const char*& p, bool& negative, uint64_t& magnitude, uint64_t max)
{
    // On failure p and magnitude are unchanged, though negative may already have been written.
    const char* s = p;
    while (IsSpace(*s))
        ++s;
    negative = false;
    if (*s == '+' || *s == '-')
    {
        negative = *s == '-';
        ++s;
    }
    if (!IsDigit(*s))
        return false;
    magnitude = 0;
    // Clamping at each digit keeps the product far from 64-bit overflow, given the 32-bit sized
    // limits the callers pass. Digits past the limit are still consumed, so the cursor ends after
    // the whole number and a following comma can be found.
    for (; IsDigit(*s); ++s)
        magnitude = std::min(max, magnitude * 10 + static_cast<uint64_t>(*s - '0'));
    p = s;
    return true;
}

bool ScanInt(const char*& p, int32_t& out)
{
    bool negative = false;
    uint64_t magnitude = 0;
    // The limit is 2^31, one more than the largest int32_t, because that is the magnitude of the
    // smallest one. "-2147483648" is thus exact, while "2147483648" is lowered to 2147483647
    // below.
    if (!ScanInteger(p, negative, magnitude, uint64_t{1} << 31))
        return false;
    // Negated in 64 bits, since 2^31 itself does not fit an int32_t.
    if (negative)
        out = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    else
        out = static_cast<int32_t>(std::min<uint64_t>(magnitude, std::numeric_limits<int32_t>::max()));
    return true;
}

// A literal character of the format: matched exactly, no white space.
bool ScanChar(const char*& p, char c)
{
    // At the end of the text the terminator fails this comparison, so the cursor never steps past
    // it.
    if (*p != c)
        return false;
    ++p;
    return true;
}

// Reads "%f,%f,..." into count floats; stops at the first that does not
// read, leaving it and the rest as they were.
void ScanFloatList(const char* text, float* const values[], int count)
{
    // White space is skipped before a number but not before a comma: "10, 20" gives both values,
    // "10 ,20" only the first. An empty place ends the list too, so "1,,3" sets just the first.
    const char* p = text;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && !ScanChar(p, ','))
            return;
        if (!ScanFloat(p, *values[i]))
            return;
    }
}

// The floats as FormatFloat writes them, separated by commas.
void FormatFloatList(Pelvane::AsciiString& out, std::initializer_list<float> values)
{
    // The list is built by appending, so old text has to go first. {1, 2.5, 0} becomes "1,2.5,0".
    out = "";
    Pelvane::AsciiString component;
    bool first = true;
    for (const float value : values)
    {
        if (!first)
            out.AppendChar(',');
        first = false;
        UIValue::FormatFloat(component, value);
        out.Append(component);
    }
}

// std::to_chars writes no terminator, so the text is handed over as a range with its length.
void AssignChars(Pelvane::AsciiString& out, const char* first, const char* last)
{
    out.Assign(first, static_cast<unsigned>(last - first));
}

} // namespace

// --- Type ids and names

const char* UIValue::TypeName(uint32_t typeId)
{
    // The range test comes before the indexing because UIPT_Invalid is 255, far beyond the table.
    return typeId >= UIPT_bool && typeId <= UIPT_colour ? kTypeNames[typeId] : "Invalid";
}

uint32_t UIValue::PropertyTypeFromName(const char* name)
{
    if (name == nullptr)
        return UIPT_Invalid;
    // The search starts at 1, so the placeholder names at index 0 take part in no match.
    for (uint32_t id = UIPT_bool; id <= UIPT_colour; ++id)
        if (std::strcmp(name, kTypeNames[id]) == 0 || std::strcmp(name, kTypeOtherNames[id]) == 0)
            return id;
    return UIPT_Invalid;
}

void UIValue::NextPropertyType(uint32_t& typeId)
{
    typeId = typeId >= UIPT_bool && typeId < UIPT_colour ? typeId + 1 : UIPT_Invalid;
}

// --- Defaults

const bool& UIValue::DefaultBool()
{
    // Like the other defaults, a function-local static: it is built on first use, so static
    // initialisers elsewhere can ask for it, and the returned reference stays valid while the
    // program runs.
    static const bool value = false;
    return value;
}

const Pelvane::AsciiString& UIValue::DefaultString()
{
    static const Pelvane::AsciiString value;
    return value;
}

const Pelvane::Vector3& UIValue::DefaultVector3()
{
    static const Pelvane::Vector3 value{};
    return value;
}

const Pelvane::Vector2& UIValue::DefaultVector2()
{
    static const Pelvane::Vector2 value{};
    return value;
}

const float& UIValue::DefaultFloat()
{
    static const float value = 0.0f;
    return value;
}

const UIRotation& UIValue::DefaultRotation()
{
    static const UIRotation value{};
    return value;
}

const int32_t& UIValue::DefaultInt()
{
    static const int32_t value = 0;
    return value;
}

const Pelvane::Colour& UIValue::DefaultColour()
{
    // All four bytes are 255, so the channel order of the packed form makes no difference here.
    static const Pelvane::Colour value = Pelvane::Colour::FromPacked(0xFFFFFFFFu);
    return value;
}

const uint32_t& UIValue::DefaultUnsigned()
{
    static const uint32_t value = 0;
    return value;
}

// --- Parsing

bool UIValue::ParseBool(const char* text)
{
    return !IsEmptyText(text) && Pelvane::StrCompareNoCase(text, "True") == 0;
}

Pelvane::AsciiString UIValue::ParseString(const char* text)
{
    return IsEmptyText(text) ? DefaultString() : Pelvane::AsciiString(text);
}

Pelvane::Vector3 UIValue::ParseVector3(const char* text)
{
    Pelvane::Vector3 value = DefaultVector3();
    if (IsEmptyText(text))
        return value;
    // The comma count picks the reading: without one the text goes through the integer reader,
    // otherwise through the float list.
    const auto commas = std::count(text, text + std::strlen(text), ',');
    if (commas == 0)
    {
        // The leading integer only, as atoi reads it: "5.7" is 5.
        value.x = static_cast<float>(Pelvane::ParseLeadingInteger(text));
        return value;
    }
    float* const components[] = {&value.x, &value.y, &value.z};
    // Numbers after the third are ignored: "1,2,3,4" gives (1, 2, 3).
    ScanFloatList(text, components, commas == 1 ? 2 : 3);
    return value;
}

Pelvane::Vector2 UIValue::ParseVector2(const char* text)
{
    Pelvane::Vector2 value = DefaultVector2();
    if (IsEmptyText(text))
        return value;
    // Unlike ParseVector3 there is no integer case for a lone number: "5.7" gives (5.7, 0).
    float* const components[] = {&value.x, &value.y};
    ScanFloatList(text, components, 2);
    return value;
}

float UIValue::ParseFloat(const char* text)
{
    float value = DefaultFloat();
    if (IsEmptyText(text))
        return value;
    float* const components[] = {&value};
    ScanFloatList(text, components, 1);
    return value;
}

UIRotation UIValue::ParseRotation(const char* text)
{
    UIRotation value = DefaultRotation();
    if (IsEmptyText(text))
        return value;
    float* const components[] = {&value.x, &value.y, &value.z};
    ScanFloatList(text, components, 3);
    return value;
}

int32_t UIValue::ParseInt(const char* text)
{
    int32_t value = DefaultInt();
    if (IsEmptyText(text))
        return value;
    // The result can be ignored, because a failed scan leaves the default in value. Text after the
    // digits is ignored as well: "7.9" gives 7.
    ScanInt(text, value);
    return value;
}

uint32_t UIValue::ParseUnsigned(const char* text)
{
    if (IsEmptyText(text))
        return DefaultUnsigned();
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ScanInteger(text, negative, magnitude, std::numeric_limits<uint32_t>::max()))
        return DefaultUnsigned();
    const auto value = static_cast<uint32_t>(magnitude);
    // Unsigned subtraction wraps modulo 2^32, so "-2" gives 4294967294.
    return negative ? 0u - value : value;
}

Pelvane::Colour UIValue::ParseColour(const char* text)
{
    Pelvane::Colour value = DefaultColour();
    if (IsEmptyText(text))
        return value;
    // Red, green, blue, alpha in the text; stored blue, green, red, alpha.
    uint8_t* const channels[] = {&value.r, &value.g, &value.b, &value.a};
    const char* p = text;
    for (int i = 0; i < 4; ++i)
    {
        // Scanned into a local first, so a channel is written only after its comma and number were
        // both read. ScanInt clamps before the low byte is taken: "4294967296" becomes 2147483647
        // and so gives 255, not 0.
        int32_t number = 0;
        if ((i > 0 && !ScanChar(p, ',')) || !ScanInt(p, number))
            break;
        *channels[i] = static_cast<uint8_t>(static_cast<uint32_t>(number) & 0xFFu);
    }
    return value;
}

int32_t UIValue::ParseLerpType(const char* text)
{
    return GetLerpTypeFromName(text);
}

// --- Formatting

void UIValue::FormatBool(Pelvane::AsciiString& out, bool value)
{
    out = value ? "True" : "False";
}

void UIValue::FormatString(Pelvane::AsciiString& out, const Pelvane::AsciiString& value)
{
    out = value;
}

void UIValue::FormatVector3(Pelvane::AsciiString& out, const Pelvane::Vector3& value)
{
    FormatFloatList(out, {value.x, value.y, value.z});
}

void UIValue::FormatVector2(Pelvane::AsciiString& out, const Pelvane::Vector2& value)
{
    FormatFloatList(out, {value.x, value.y});
}

void UIValue::FormatFloat(Pelvane::AsciiString& out, float value)
{
    // Five decimals do not hold every float, so formatting and parsing again can change a value:
    // 0.123456 is written as "0.12346".
    FormatFloatTrimmed(out, value, 5);
}

void UIValue::FormatRotation(Pelvane::AsciiString& out, const UIRotation& value)
{
    FormatFloatList(out, {value.x, value.y, value.z});
}

void UIValue::FormatInt(Pelvane::AsciiString& out, int32_t value)
{
    // The longest value, "-2147483648", takes 11 characters, so the conversion cannot run out of
    // room.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    AssignChars(out, digits, result.ptr);
}

void UIValue::FormatColour(Pelvane::AsciiString& out, const Pelvane::Colour& value)
{
    // The longest text, "255,255,255,255", has 15 characters.
    char text[24];
    char* p = text;
    const uint8_t channels[] = {value.r, value.g, value.b, value.a};
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            *p++ = ',';
        // uint8_t selects an integer overload of std::to_chars, so the channel is written as a
        // number and not as a character.
        p = std::to_chars(p, text + sizeof(text), channels[i]).ptr;
    }
    AssignChars(out, text, p);
}

void UIValue::FormatLerpType(Pelvane::AsciiString& out, int32_t lerpType)
{
    out = GetLerpTypeName(lerpType);
}

void UIValue::FormatFloatTrimmed(Pelvane::AsciiString& out, float value, unsigned decimals)
{
    // The text is at most 63 characters; a float in fixed notation has at
    // most 39 digits before the point, so 64 decimals always overflow that
    // limit and are cut anyway.
    constexpr unsigned kMaxText = 63;
    // A sign, 39 digits, the point and 64 decimals make 105 characters, so the full text fits
    // before it is cut.
    char text[128];
    // One byte is held back for the terminator that TrimTrailingZeros needs.
    const auto result = std::to_chars(text, text + sizeof(text) - 1, static_cast<double>(value),
                                      std::chars_format::fixed, static_cast<int>(std::min(decimals, 64u)));
    char* end = result.ec == std::errc() ? result.ptr : text;
    // The cut drops characters without rounding and comes before the trimming, so zeros that it
    // leaves at the end are removed too.
    if (end - text > static_cast<std::ptrdiff_t>(kMaxText))
        end = text + kMaxText;
    *end = '\0';
    const unsigned length = TrimTrailingZeros(text);
    out.Assign(text, length);
}

unsigned UIValue::TrimTrailingZeros(char* text)
{
    if (text == nullptr)
        return 0;
    size_t length = std::strlen(text);
    const char* point = std::strchr(text, '.');
    // Without a point the zeros at the end are part of the integer, so "100" must stay whole.
    if (point == nullptr)
        return static_cast<unsigned>(length);
    const size_t pointIndex = static_cast<size_t>(point - text);
    // The bound stops the loop once the point itself is gone, which protects the integer digits:
    // "100.000" shrinks to "100" and no further, and "1.50" stops at "1.5".
    while (length > pointIndex && (text[length - 1] == '0' || text[length - 1] == '.'))
        --length;
    text[length] = '\0';
    return static_cast<unsigned>(length);
}

} // namespace KestUI
