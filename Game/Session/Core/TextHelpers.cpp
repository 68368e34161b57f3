/*
 * Turns text from the game's data into numbers, colours, vectors, lists and mode masks, and
 * formats values back into text. The number-list readers share one pattern: ReadInt or ReadFloat
 * reads the number at a cursor, then AfterComma moves the cursor past the next comma or makes it
 * null, which ends the text. Results go mostly to out parameters, and empty input is treated
 * differently by each: ParseColour leaves out alone, ParseVector3 zeroes it. The one thing kept
 * between calls is the locale object used for formatting.
 */
#include "Game/Session/Core/TextHelpers.h"

#include "Core/Strings/StringHash.h"
#include "Core/Strings/StringUtils.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Progress/PriceAmount.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace
{

// Compares characters directly, so neither the process locale nor a negative char value matters.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number at the front of text as atof reads it (leading white space, a
// sign, digits with an optional '.' fraction and exponent, "inf", "nan"),
// but always with '.' as the decimal point. No number gives 0.
float ReadFloat(const char* text)
{
    while (IsSpace(*text))
        ++text;
    // from_chars takes a minus but no plus, so one plus is skipped here. "+-5" keeps its plus,
    // fails to parse and gives 0.
    if (text[0] == '+' && text[1] != '-' && text[1] != '+')
        ++text;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text, text + std::strlen(text), value);
    if (result.ec != std::errc())
        return 0.0f;
    // The language leaves a cast of a double beyond float's range undefined, so "1e39" is turned
    // into infinity here. A NaN fails this test and goes through the cast.
    if (std::fabs(value) > FLT_MAX)
        return value > 0.0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

int32_t ReadInt(const char* text)
{
    // The 64-bit value leaves room to clamp: 3000000000 becomes 2147483647 instead of wrapping.
    const int64_t value = Pelvane::ParseLeadingInteger(text);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// The text after the next comma, or null when there is none.
const char* AfterComma(const char* text)
{
    const char* comma = std::strchr(text, ',');
    return comma != nullptr ? comma + 1 : nullptr;
}

// The "C" locale, for formatting numbers the same way whatever the process
// locale is.
locale_t ClassicLocale()
{
    // Made on the first call and kept for the life of the program, so callers must not free it.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return classic;
}

} // namespace

void LoadTextureByBaseName(Pelvane::SmartPtr<Pelvane::Texture>& out, const char* baseName)
{
    if (baseName == nullptr)
    {
        out = nullptr;
        return;
    }
    Pelvane::AsciiString name(baseName);
    name.Append(".tex");
    LoadGameTexture(out, name.CStr());
}

void ParseColour(Pelvane::Colour& out, const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return;
    // Presetting covers missing components: "10,20" gives 10, 20, 255, 255.
    int32_t channels[4] = {255, 255, 255, 255}; // r, g, b, a
    const char* at = text;
    for (int i = 0; i < 4 && at != nullptr; ++i)
    {
        channels[i] = ReadInt(at);
        at = AfterComma(at);
    }
    // Components are meant to lie in 0 to 255; the cast keeps just the low eight bits.
    out.r = static_cast<uint8_t>(channels[0]);
    out.g = static_cast<uint8_t>(channels[1]);
    out.b = static_cast<uint8_t>(channels[2]);
    out.a = static_cast<uint8_t>(channels[3]);
}

void ParseFloatList(const char* text, float* out, int32_t count)
{
    if (text == nullptr || text[0] == '\0' || count < 1)
        return;
    const char* at = text;
    for (int32_t i = 0; i < count; ++i)
    {
        // The first float is always read, since empty text returned above, so out[i - 1] exists
        // whenever the other branch runs. "1,2" with count 4 gives 1, 2, 2, 2, and a trailing
        // comma counts as the end of the text.
        if (at != nullptr && at[0] != '\0')
        {
            out[i] = ReadFloat(at);
            at = AfterComma(at);
        }
        else
        {
            out[i] = out[i - 1];
        }
    }
}

void ParseVector3(Pelvane::Vector3& out, const char* text)
{
    // Cleared before the check, so null text also gives zero, and "1,2" leaves z at 0.
    out = Pelvane::Vector3{};
    if (text == nullptr || text[0] == '\0')
        return;
    float* components[3] = {&out.x, &out.y, &out.z};
    const char* at = text;
    for (int i = 0; i < 3 && at != nullptr; ++i)
    {
        *components[i] = ReadFloat(at);
        at = AfterComma(at);
    }
}

void RotateAboutZ(Pelvane::Vector3& out, const Pelvane::Vector3& v, float angle)
{
    // The new vector is complete before it is assigned, so out may be v itself. A quarter turn
    // takes (1, 0) to about (0, 1).
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    const double x = v.x;
    const double y = v.y;
    out = Pelvane::Vector3{static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c), v.z};
}

bool StringEquals(const char* a, const char* b)
{
    // Two empty strings do not match either, so an unset value equals nothing.
    if (a == nullptr || a[0] == '\0' || b == nullptr)
        return false;
    return std::strcmp(a, b) == 0;
}

void ToUpperAscii(char* text)
{
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
    {
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
    }
}

int32_t SplitCommaList(const char* text, std::vector<Pelvane::AsciiString>& out)
{
    if (text == nullptr)
        return 0;
    int32_t added = 0;
    const char* start = text;
    while (true)
    {
        const char* comma = std::strchr(start, ',');
        const char* end = comma != nullptr ? comma : start + std::strlen(start);
        // Doubled or trailing commas make empty pieces, which are neither added nor counted:
        // "a,,b," adds two.
        if (end > start)
        {
            out.emplace_back(start, static_cast<unsigned>(end - start));
            ++added;
        }
        if (comma == nullptr)
            return added;
        start = comma + 1;
        // Runs after a comma, so blanks at the very front of text stay in the first piece.
        while (*start == ' ')
            ++start;
    }
}

bool StartsWith(const char* text, const char* prefix)
{
    if (text == nullptr || prefix == nullptr)
        return false;
    // The length test keeps memcmp inside text; an empty prefix matches any text that is not null.
    const size_t length = std::strlen(prefix);
    return std::strlen(text) >= length && std::memcmp(text, prefix, length) == 0;
}

int32_t ParseGameModeMask(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return -1;
    int32_t mask = 0;
    const char* start = text;
    while (true)
    {
        while (*start == ' ')
            ++start;
        const char* comma = std::strchr(start, ',');
        const char* end = comma != nullptr ? comma : start + std::strlen(start);
        // Hashing by length needs no copy or terminator for the piece. An empty piece, as after a
        // trailing comma, is looked up too.
        const uint32_t hash = Pelvane::HashString(start, static_cast<unsigned>(end - start));
        // A mask of -1 has every bit set, so once one name yields it the other names cannot narrow
        // the result.
        mask |= GetGameModeMask(GetGameModeFromName(hash));
        if (comma == nullptr)
            return mask;
        start = comma + 1;
    }
}

void SampleColourRamp(Pelvane::Colour& out, float t, const Pelvane::Colour* ramp, uint32_t count)
{
    if (ramp == nullptr || count == 0)
        return;
    if (t >= 1.0f)
    {
        out = ramp[count - 1];
        return;
    }
    // Written as a negation so that a NaN t also takes the first colour instead of reaching the
    // integer cast below.
    if (!(t > 0.0f) || count == 1)
    {
        out = ramp[0];
        return;
    }
    // With 5 colours and t 0.375, x is 1.5: i is 1 and f is 0.5, halfway between ramp[1] and
    // ramp[2].
    const float x = static_cast<float>(count - 1) * t;
    const uint32_t i = static_cast<uint32_t>(x);
    // Past this check i is at most count - 2, which keeps ramp[i + 1] inside the ramp.
    if (i >= count - 1)
    {
        out = ramp[count - 1];
        return;
    }
    const float f = x - static_cast<float>(i);
    const Pelvane::Colour& a = ramp[i];
    const Pelvane::Colour& b = ramp[i + 1];
    // Going from 10 to 20 with f 0.25 gives 12.5, stored as 12.
    auto channel = [f](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(static_cast<int>(from + (static_cast<float>(to) - from) * f));
    };
    out = Pelvane::Colour{channel(a.b, b.b), channel(a.g, b.g), channel(a.r, b.r), channel(a.a, b.a)};
}

void FormatAsciiString(Pelvane::AsciiString& out, const char* format, ...)
{
    // Emptied before the arguments are read, so no argument may point into out's own text.
    out = Pelvane::AsciiString();
    if (format == nullptr || format[0] == '\0')
        return;
    // uselocale affects the calling thread alone; the previous locale must be put back before
    // returning.
    const locale_t previous = uselocale(ClassicLocale());
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring pass uses up its argument list, so the writing pass needs a copy of its own.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0)
    {
        // A zero length or a formatting error skips this and leaves out empty. The size given to
        // the second pass counts the terminator as well.
        out.Resize(static_cast<unsigned>(length));
        std::vsnprintf(out.GetWriteBuffer(), static_cast<size_t>(length) + 1, format, again);
    }
    va_end(again);
    uselocale(previous);
}

void ScreenToVirtualPoint(Pelvane::Vector3& out, const Pelvane::Vector3& pixels)
{
    // In a 960 by 640 viewport, pixel (0, 0) becomes (-480, 320) before the conversion to virtual
    // units.
    const float halfWidth = GetViewportWidth() / 2.0f;
    const float halfHeight = GetViewportHeight() / 2.0f;
    const Pelvane::Vector3 centred{pixels.x - halfWidth, -(pixels.y - halfHeight), pixels.z};
    ViewportToVirtual(&out, &centred);
}

void SetTextFromItem(Pelvane::AsciiString& out, const IPricedItem* item, int32_t withCurrency, IPriceSource* source)
{
    PriceAmount amount;
    const char* currency = nullptr;
    if (item != nullptr)
    {
        const char* price = item->GetPriceText();
        if (source != nullptr && price != nullptr)
            price = source->ConvertPrice(price);
        // Tested again because the conversion's answer has replaced the price; a null one adds
        // nothing to the amount.
        if (price != nullptr)
            amount.AddText(price);
        if (withCurrency == 1)
            currency = item->GetCurrencyText();
    }
    amount.Format(out, currency);
}

std::string ReplaceMarker(const std::string& text, const char* marker, const std::string& replacement,
                          bool firstOnly)
{
    // An empty marker would match without moving the search forward, and the loop would not end.
    const size_t markerLength = std::strlen(marker);
    if (markerLength == 0)
        return text;
    std::string result;
    result.reserve(text.size() + replacement.size());
    size_t from = 0;
    // The search runs over text, not result, so a replacement containing the marker is not
    // expanded again: "a%b" with "%" replaced by "%%" gives "a%%b".
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, from))
    {
        result.append(text, from, at - from);
        result.append(replacement);
        from = at + markerLength;
        if (firstOnly)
            break;
    }
    // Copies the rest after the last replacement, or the whole text when the marker was not found.
    result.append(text, from, std::string::npos);
    return result;
}
