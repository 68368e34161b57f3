// Numbers of the wave, power-up and consumable files and of the saved
// "powers" and "consumables" elements, read and written without the locale:
// the decimal point is always '.', whatever LC_NUMERIC says. Written
// decimals have six places, as "%f" gives them in the C locale.
#pragma once

#include <tinyxml.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace NumberText
{

inline const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return p;
}

// A leading decimal number; none without one.
inline std::optional<float> ParseFloat(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    const char* p = SkipBlanks(text);
    if (*p == '+')
        ++p;
    float value = 0.0f;
    const auto result = std::from_chars(p, p + std::strlen(p), value);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

// A leading whole number, held to the 32-bit range; none without one.
inline std::optional<int32_t> ParseInt(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    const char* p = SkipBlanks(text);
    if (*p == '+')
        ++p;
    long long value = 0;
    const auto result = std::from_chars(p, p + std::strlen(p), value);
    if (result.ec == std::errc::result_out_of_range)
        return *p == '-' ? INT32_MIN : INT32_MAX;
    if (result.ec != std::errc())
        return std::nullopt;
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The attribute readers leave value alone when the attribute is absent or
// not a number; true when a number was read.
inline bool ReadFloat(const TiXmlElement& element, const char* name, float& value)
{
    const auto parsed = ParseFloat(element.Attribute(name));
    if (parsed)
        value = *parsed;
    return parsed.has_value();
}

inline bool ReadInt(const TiXmlElement& element, const char* name, int32_t& value)
{
    const auto parsed = ParseInt(element.Attribute(name));
    if (parsed)
        value = *parsed;
    return parsed.has_value();
}

// True only for the text "true".
inline bool ReadTrue(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return text != nullptr && std::strcmp(text, "true") == 0;
}

// value with six decimal places.
inline std::string FormatFixed(float value)
{
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0.000000";
    return std::string(text, result.ptr);
}

} // namespace NumberText
