// Attribute readers shared by the item list's readers: numbers without the
// locale, flags that are on only for the exact text "true".
#pragma once

#include <tinyxml.h>

#include <charconv>
#include <cstdint>
#include <cstring>

namespace ItemXml
{

// The attribute as a float (leading blanks skipped, trailing text ignored);
// fallback when it is missing or holds no number.
inline float ReadFloat(const TiXmlElement& element, const char* name, float fallback)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return fallback;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(text, text + std::strlen(text), value);
    return result.ec == std::errc() ? value : fallback;
}

// The attribute as an int in the manner of atoi: 0 when it holds no number.
inline int32_t ReadInt(const TiXmlElement& element, const char* name, int32_t fallback)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return fallback;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    int32_t value = 0;
    const std::from_chars_result result = std::from_chars(text, text + std::strlen(text), value);
    return result.ec == std::errc() ? value : 0;
}

inline bool IsTrue(const char* text)
{
    return text != nullptr && std::strcmp(text, "true") == 0;
}

inline bool ReadFlag(const TiXmlElement& element, const char* name)
{
    return IsTrue(element.Attribute(name));
}

} // namespace ItemXml
