/*
 * Reads numbers from XML attributes and formats floats with the locale-independent charconv
 * functions. A missing or unreadable attribute answers false and leaves the caller's value alone,
 * so defaults can be set beforehand.
 */
#include "Game/Waves/ConsumableXml.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace ConsumableXml
{

namespace
{

// std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over first.
const char* SkipLead(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    return text;
}

} // namespace

bool ReadInt(const TiXmlElement& element, const char* name, int32_t& value)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return false;
    text = SkipLead(text);
    long long parsed = 0;
    const auto result = std::from_chars(text, text + std::strlen(text), parsed);
    // Too large even for 64 bits: the sign picks the limit. Smaller overflows are clamped below,
    // so 3000000000 gives 2147483647.
    if (result.ec == std::errc::result_out_of_range)
        value = *text == '-' ? INT32_MIN : INT32_MAX;
    else if (result.ec == std::errc())
        value = static_cast<int32_t>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
    else
        return false;
    return true;
}

bool ReadFloat(const TiXmlElement& element, const char* name, float& value)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return false;
    text = SkipLead(text);
    float parsed = 0.0f;
    const auto result = std::from_chars(text, text + std::strlen(text), parsed);
    // Unlike ReadInt, an out-of-range number is refused here.
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

std::string FormatFloat(float value)
{
    // The longest float takes 47 characters: a sign, 39 digits, the point and 6 decimals.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0.000000";
    return std::string(buffer, result.ptr);
}

} // namespace ConsumableXml
