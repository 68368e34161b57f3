// Arbitrary-precision unsigned integers, sized for the signature check's
// 1024-bit public-key operation.
//
// Digits are 32-bit words, least significant first, kept normalised (no zero
// top digit; zero has no digits). Every operation is exact, and its output may
// be the same object as an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pelvane
{

class BigUnsigned
{
public:
    BigUnsigned() = default;
    BigUnsigned(uint32_t value);
    // A negative value gives 0.
    BigUnsigned(int value);

    // The big-endian byte string as a number; leading zero bytes are allowed.
    static BigUnsigned FromBytes(const void* data, size_t len);

    // Writes the big-endian bytes without leading zeros from out[0], leaving
    // the rest of out untouched. Returns the count, or 0 when it exceeds size
    // or out is null (zero itself has no bytes and also answers 0).
    size_t ToBytes(void* out, size_t size) const;

    // -1, 0 or 1.
    static int Compare(const BigUnsigned& a, const BigUnsigned& b);
    static void Add(BigUnsigned& out, const BigUnsigned& a, const BigUnsigned& b);
    static void Multiply(BigUnsigned& out, const BigUnsigned& a, const BigUnsigned& b);
    // q = a / b and a becomes a mod b. When b is 0, or a has fewer digits
    // than b, q is 0 and a is unchanged.
    static void DivideWithRemainder(BigUnsigned& a, const BigUnsigned& b, BigUnsigned& q);
    // a × 2^n and a / 2^n; a negative n shifts the other way.
    static void ShiftLeft(BigUnsigned& out, const BigUnsigned& a, int n);
    static void ShiftRight(BigUnsigned& out, const BigUnsigned& a, int n);

    // The value when it is below 65536, else 0.
    uint16_t ToUShort() const;

    bool IsZero() const { return digits.empty(); }
    bool IsOdd() const { return !digits.empty() && (digits[0] & 1u) != 0; }
    uint32_t GetLength() const { return static_cast<uint32_t>(digits.size()); }
    uint32_t GetDigit(uint32_t i) const { return i < digits.size() ? digits[i] : 0u; }
    // Significant bytes of the value (0 for zero).
    size_t GetByteLength() const;

private:
    friend class BigUnsignedInABase;

    void Normalise();
    // this = this × factor + addend.
    void MultiplyAddSmall(uint32_t factor, uint32_t addend);
    // this = this / divisor (non-zero); returns the remainder.
    uint32_t DivideSmall(uint32_t divisor);

    std::vector<uint32_t> digits;
};

} // namespace Pelvane
