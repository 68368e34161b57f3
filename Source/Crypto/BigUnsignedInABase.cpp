/*
 * Converts numbers between BigUnsigned's 32-bit words and 16-bit digits in a chosen base. A
 * power-of-two base moves bits with shifts and masks, while any other base goes through repeated
 * small divisions or multiplications. Results leave through Normalise, so the top digit is not
 * zero and zero has no digits.
 */
#include "Crypto/BigUnsignedInABase.h"

#include "Core/Log.h"

#include <bit>

namespace Pelvane
{

bool BigUnsignedInABase::IsValidBase(uint32_t base)
{
    return base >= 2 && base <= 65536;
}

void BigUnsignedInABase::Normalise()
{
    while (!digits.empty() && digits.back() == 0)
        digits.pop_back();
}

BigUnsignedInABase::BigUnsignedInABase(const uint16_t* source, size_t length, uint32_t b) : base(b)
{
    if (!IsValidBase(base))
    {
        PELVANE_LOG_ERROR("BigUnsignedInABase: base %u is outside 2 to 65536", base);
        return;
    }
    // A null source gives zero, whatever length says.
    if (source != nullptr)
        digits.assign(source, source + length);
    for (uint16_t digit : digits)
    {
        if (digit >= base)
        {
            PELVANE_LOG_ERROR("BigUnsignedInABase: digit %u is not below base %u", digit, base);
            digits.clear();
            return;
        }
    }
    Normalise();
}

BigUnsignedInABase::BigUnsignedInABase(const BigUnsigned& value, uint32_t b) : base(b)
{
    if (!IsValidBase(base))
    {
        PELVANE_LOG_ERROR("BigUnsignedInABase: base %u is outside 2 to 65536", base);
        return;
    }
    if (std::has_single_bit(base))
    {
        // A power-of-two base reads its digits straight from the bits.
        const int bitsPerDigit = std::countr_zero(base);
        const size_t totalBits = value.digits.size() * 32;
        for (size_t bit = 0; bit < totalBits; bit += bitsPerDigit)
        {
            uint32_t digit = value.digits[bit / 32] >> (bit % 32);
            // A digit can straddle two words: in base 2048 (11 bits) the digit at bit 22 takes 10
            // bits here and 1 from the next word. The test also keeps the left shift below 32,
            // where it would be undefined.
            if (bit % 32 + bitsPerDigit > 32 && bit / 32 + 1 < value.digits.size())
                digit |= value.digits[bit / 32 + 1] << (32 - bit % 32);
            digits.push_back(static_cast<uint16_t>(digit & (base - 1)));
        }
    }
    else
    {
        // Division consumes the number, hence the copy. Remainders come least significant first:
        // 123 in base 10 gives 3, 2, 1.
        BigUnsigned rest = value;
        while (!rest.IsZero())
            digits.push_back(static_cast<uint16_t>(rest.DivideSmall(base)));
    }
    Normalise();
}

BigUnsigned BigUnsignedInABase::ToBigUnsigned() const
{
    BigUnsigned value;
    if (std::has_single_bit(base))
    {
        const int bitsPerDigit = std::countr_zero(base);
        // Rounded up to whole words, so three 11-bit digits (33 bits) get two and the carry into
        // the next word below stays in range.
        value.digits.assign((digits.size() * bitsPerDigit + 31) / 32, 0u);
        for (size_t i = 0; i < digits.size(); ++i)
        {
            const size_t bit = i * bitsPerDigit;
            value.digits[bit / 32] |= uint32_t(digits[i]) << (bit % 32);
            if (bit % 32 + bitsPerDigit > 32)
                value.digits[bit / 32 + 1] |= uint32_t(digits[i]) >> (32 - bit % 32);
        }
        value.Normalise();
        return value;
    }
    // Runs from the top digit down: 3, 2, 1 in base 10 builds 1, 12, 123.
    for (size_t i = digits.size(); i-- > 0;)
        value.MultiplyAddSmall(base, digits[i]);
    return value;
}

} // namespace Pelvane
