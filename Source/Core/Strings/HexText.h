// Bytes as lower-case hexadecimal text, two digits a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Pelvane
{

inline std::string HexLower(const uint8_t* bytes, size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (size_t i = 0; i < count; ++i)
    {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return text;
}

} // namespace Pelvane
