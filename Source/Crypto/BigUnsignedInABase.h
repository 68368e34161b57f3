// A number written as 16-bit digits in a base from 2 to 65536, least
// significant first; with base 256 it is a byte string, which is how numbers
// enter and leave the signature check.
#pragma once

#include "Crypto/BigUnsigned.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pelvane
{

class BigUnsignedInABase
{
public:
    // A base outside 2 to 65536, or a digit not below the base, is logged and
    // gives an empty number.
    BigUnsignedInABase(const uint16_t* digits, size_t length, uint32_t base);
    BigUnsignedInABase(const BigUnsigned& value, uint32_t base);

    BigUnsigned ToBigUnsigned() const;

    uint32_t GetBase() const { return base; }
    uint32_t GetLength() const { return static_cast<uint32_t>(digits.size()); }
    uint16_t GetDigit(uint32_t i) const { return i < digits.size() ? digits[i] : uint16_t(0); }

private:
    static bool IsValidBase(uint32_t base);
    void Normalise();

    std::vector<uint16_t> digits;
    uint32_t base;
};

} // namespace Pelvane
