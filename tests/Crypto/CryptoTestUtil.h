// Hexadecimal helpers for the cryptography tests' vectors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CryptoTest
{

// Reads two digits per byte, so "1f" gives 1 × 16 + 15 = 31. An odd last digit is dropped.
inline std::vector<uint8_t> FromHex(std::string_view hex)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        // Anything that is not a decimal digit or a lowercase letter is taken as A to F without a
        // check, so callers must pass hexadecimal text only.
        return c - 'A' + 10;
    };
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(value(hex[i]) * 16 + value(hex[i + 1])));
    return bytes;
}

inline std::string ToHex(const uint8_t* data, size_t size)
{
    // Lowercase digits, because the tests compare the text with lowercase literals.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i)
    {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 15];
    }
    return hex;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}

// Deterministic filler bytes, so a failing case can be rerun as it was.
inline std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1u;
    for (auto& b : bytes)
    {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after very short
        // periods.
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

} // namespace CryptoTest
