// Attribute readers shared by the item list's readers: numbers without the
// locale, flags that are on only for the exact text "true".
#pragma once

#include <tinyxml.h>

#include <charconv>
#include <cstdint>
#include <cstring>

namespace ItemXml
{

// The attribute's number in value (leading blanks and a plus sign skipped,
// trailing text ignored); false when it is missing or holds no number.
template <typename Number>
bool ParseNumber(const TiXmlElement& element, const char* name, Number& value)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    return std::from_chars(text, text + std::strlen(text), value).ec == std::errc();
}

// The attribute as a float; fallback when it is missing or holds no number.
inline float ReadFloat(const TiXmlElement& element, const char* name, float fallback)
{
    float value = 0.0f;
    return ParseNumber(element, name, value) ? value : fallback;
}

// The attribute as an int in the manner of atoi: fallback when it is
// missing, 0 when it holds no number.
inline int32_t ReadInt(const TiXmlElement& element, const char* name, int32_t fallback)
{
    if (element.Attribute(name) == nullptr)
        return fallback;
    int32_t value = 0;
    return ParseNumber(element, name, value) ? value : 0;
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
