// Schoolbook multiplication and word-wise long division (Knuth's algorithm D):
// exact, and fast enough for a handful of 1024-bit products per frame.
#include "Crypto/BigUnsigned.h"

#include "Crypto/BigUnsignedInABase.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace Pelvane
{

BigUnsigned::BigUnsigned(uint32_t value)
{
    // Words are stored least significant first, and zero is the empty vector.
    if (value != 0)
        digits.push_back(value);
}

BigUnsigned::BigUnsigned(int value)
{
    // Negative values become zero.
    if (value > 0)
        digits.push_back(static_cast<uint32_t>(value));
}

// Drops zero words from the top. Compare and GetByteLength depend on this form, so each operation
// that may leave zeros on top ends with it.
void BigUnsigned::Normalise()
{
    while (!digits.empty() && digits.back() == 0)
        digits.pop_back();
}

BigUnsigned BigUnsigned::FromBytes(const void* data, size_t len)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint16_t> byteDigits(len);
    // The last byte of data becomes digit 0, the reverse of the order in which ToBytes writes.
    for (size_t i = 0; i < len; ++i)
        byteDigits[i] = bytes[len - 1 - i];
    return BigUnsignedInABase(byteDigits.data(), byteDigits.size(), 256).ToBigUnsigned();
}

size_t BigUnsigned::ToBytes(void* out, size_t size) const
{
    const BigUnsignedInABase bytes(*this, 256);
    const size_t count = bytes.GetLength();
    // A null or undersized buffer is left untouched and answered with 0. On success exactly count
    // bytes are written from the start of out, without padding up to size.
    if (out == nullptr || count > size)
        return 0;
    uint8_t* p = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>(bytes.GetDigit(static_cast<uint32_t>(count - 1 - i)));
    return count;
}

size_t BigUnsigned::GetByteLength() const
{
    if (digits.empty())
        return 0;
    // Only the top word can be partly filled: words {0, 0x1FF} have 9 top bits, which need 2
    // bytes, so the length is 4 + 2 = 6.
    const int topBits = 32 - std::countl_zero(digits.back());
    return (digits.size() - 1) * 4 + static_cast<size_t>((topBits + 7) / 8);
}

int BigUnsigned::Compare(const BigUnsigned& a, const BigUnsigned& b)
{
    // With no zero words on top, the number with more words is the larger one.
    if (a.digits.size() != b.digits.size())
        return a.digits.size() < b.digits.size() ? -1 : 1;
    for (size_t i = a.digits.size(); i-- > 0;)
    {
        if (a.digits[i] != b.digits[i])
            return a.digits[i] < b.digits[i] ? -1 : 1;
    }
    return 0;
}

void BigUnsigned::Add(BigUnsigned& out, const BigUnsigned& a, const BigUnsigned& b)
{
    const std::vector<uint32_t>& longer = a.digits.size() >= b.digits.size() ? a.digits : b.digits;
    const std::vector<uint32_t>& shorter = a.digits.size() >= b.digits.size() ? b.digits : a.digits;
    // One spare word takes the final carry. The sum is built apart from out, so out may be the
    // same object as a or b.
    std::vector<uint32_t> sum(longer.size() + 1);
    uint64_t carry = 0;
    for (size_t i = 0; i < longer.size(); ++i)
    {
        const uint64_t s = uint64_t(longer[i]) + (i < shorter.size() ? shorter[i] : 0u) + carry;
        sum[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
    sum[longer.size()] = static_cast<uint32_t>(carry);
    out.digits = std::move(sum);
    out.Normalise();
}

void BigUnsigned::Multiply(BigUnsigned& out, const BigUnsigned& a, const BigUnsigned& b)
{
    if (a.IsZero() || b.IsZero())
    {
        out.digits.clear();
        return;
    }
    const size_t na = a.digits.size();
    const size_t nb = b.digits.size();
    std::vector<uint32_t> product(na + nb, 0u);
    for (size_t i = 0; i < na; ++i)
    {
        const uint64_t ai = a.digits[i];
        uint64_t carry = 0;
        for (size_t j = 0; j < nb; ++j)
        {
            // The largest case, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1, so this sum
            // cannot overflow.
            const uint64_t t = ai * b.digits[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        // Earlier rows reached only index i + nb - 1, so this word is still unused and can be
        // assigned rather than added to.
        product[i + nb] = static_cast<uint32_t>(carry);
    }
    out.digits = std::move(product);
    out.Normalise();
}

// Leaves the remainder in a and the quotient in q. These must be different objects, since q is
// written last and would replace the remainder.
void BigUnsigned::DivideWithRemainder(BigUnsigned& a, const BigUnsigned& b, BigUnsigned& q)
{
    // When a has fewer words than b it is already the remainder and the quotient is zero. A zero
    // divisor takes the same path and leaves a unchanged.
    if (b.IsZero() || a.digits.size() < b.digits.size())
    {
        q.digits.clear();
        return;
    }
    // b may be the same object as a or q, both of which change below.
    const std::vector<uint32_t> divisor = b.digits;
    const size_t n = divisor.size();
    const size_t m = a.digits.size() - n;
    std::vector<uint32_t> quotient(m + 1, 0u);

    if (n == 1)
    {
        uint64_t remainder = 0;
        for (size_t i = a.digits.size(); i-- > 0;)
        {
            // The remainder is below the divisor, so each quotient word fits in 32 bits.
            const uint64_t cur = (remainder << 32) | a.digits[i];
            quotient[i] = static_cast<uint32_t>(cur / divisor[0]);
            remainder = cur % divisor[0];
        }
        a.digits.assign(1, static_cast<uint32_t>(remainder));
        a.Normalise();
        q.digits = std::move(quotient);
        q.Normalise();
        return;
    }

    // Scale both so the divisor's top digit has its high bit set; then each
    // estimated quotient digit is at most two too large.
    const int shift = std::countl_zero(divisor.back());
    std::vector<uint32_t> v(n);
    // The extra top word receives the bits shifted out of a, and gives the first pass, at j = m, a
    // word to read at u[m + n].
    std::vector<uint32_t> u(a.digits.size() + 1);
    // The shift != 0 tests matter because shifting a 32-bit word by 32 is undefined.
    for (size_t i = n; i-- > 0;)
        v[i] = (divisor[i] << shift) | (shift != 0 && i > 0 ? divisor[i - 1] >> (32 - shift) : 0u);
    u[a.digits.size()] = shift != 0 ? a.digits.back() >> (32 - shift) : 0u;
    for (size_t i = a.digits.size(); i-- > 0;)
        u[i] = (a.digits[i] << shift) | (shift != 0 && i > 0 ? a.digits[i - 1] >> (32 - shift) : 0u);

    constexpr uint64_t kBase = uint64_t(1) << 32;
    // Each pass yields one quotient word, from the highest down, and leaves the running remainder
    // in u.
    for (size_t j = m + 1; j-- > 0;)
    {
        const uint64_t top = (uint64_t(u[j + n]) << 32) | u[j + n - 1];
        uint64_t qhat = top / v[n - 1];
        uint64_t rhat = top % v[n - 1];
        // Corrects the estimate with the divisor's second word. In base ten, 412 / 59 starts with
        // 41 / 5 = 8, rest 1; 8 * 9 > 12 lowers it to 7, rest 6; 7 * 9 > 62 lowers it to 6, rest
        // 11, which ends the loop. Once the rest reaches the base, the test can no longer hold and
        // rhat << 32 would overflow.
        while (qhat >= kBase || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2]))
        {
            --qhat;
            rhat += v[n - 1];
            if (rhat >= kBase)
                break;
        }

        // u[j .. j+n] -= qhat × v
        uint64_t carry = 0;
        int64_t borrow = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const uint64_t p = qhat * v[i] + carry;
            carry = p >> 32;
            // Signed arithmetic lets a negative result show the borrow, while the cast keeps the
            // low 32 bits.
            const int64_t t = int64_t(u[i + j]) - borrow - int64_t(p & 0xffffffffu);
            u[i + j] = static_cast<uint32_t>(t);
            borrow = t < 0 ? 1 : 0;
        }
        const int64_t t = int64_t(u[j + n]) - borrow - int64_t(carry);
        u[j + n] = static_cast<uint32_t>(t);

        if (t < 0)
        {
            // The estimate was one too large: add the divisor back.
            --qhat;
            uint64_t c = 0;
            for (size_t i = 0; i < n; ++i)
            {
                const uint64_t s = uint64_t(u[i + j]) + v[i] + c;
                u[i + j] = static_cast<uint32_t>(s);
                c = s >> 32;
            }
            // The carry cancels the borrow left in the top word, which wraps back to zero.
            u[j + n] += static_cast<uint32_t>(c);
        }
        quotient[j] = static_cast<uint32_t>(qhat);
    }

    std::vector<uint32_t> remainder(n);
    // Scaling multiplied the remainder by 2^shift but left the quotient as it was, so only the
    // remainder is shifted back.
    for (size_t i = 0; i < n; ++i)
        remainder[i] = (u[i] >> shift) | (shift != 0 ? u[i + 1] << (32 - shift) : 0u);
    a.digits = std::move(remainder);
    a.Normalise();
    q.digits = std::move(quotient);
    q.Normalise();
}

void BigUnsigned::ShiftLeft(BigUnsigned& out, const BigUnsigned& a, int n)
{
    if (n < 0)
    {
        // -n overflows for the most negative int; that shift empties any number anyway.
        ShiftRight(out, a, n == INT32_MIN ? INT32_MAX : -n);
        return;
    }
    if (a.IsZero())
    {
        out.digits.clear();
        return;
    }
    // A shift by 40 is one whole word plus 8 bits: the word 0x01000001 becomes 0x00000100 at index
    // 1 and 0x01 at index 2.
    const size_t words = static_cast<size_t>(n) / 32;
    const int bits = n % 32;
    std::vector<uint32_t> result(a.digits.size() + words + 1, 0u);
    for (size_t i = 0; i < a.digits.size(); ++i)
    {
        // The OR keeps the bits that the previous word spilled into this one.
        result[i + words] |= a.digits[i] << bits;
        if (bits != 0)
            result[i + words + 1] = a.digits[i] >> (32 - bits);
    }
    out.digits = std::move(result);
    out.Normalise();
}

void BigUnsigned::ShiftRight(BigUnsigned& out, const BigUnsigned& a, int n)
{
    if (n < 0)
    {
        ShiftLeft(out, a, n == INT32_MIN ? INT32_MAX : -n);
        return;
    }
    const size_t words = static_cast<size_t>(n) / 32;
    const int bits = n % 32;
    // Every word is shifted out, which also covers a zero input.
    if (words >= a.digits.size())
    {
        out.digits.clear();
        return;
    }
    std::vector<uint32_t> result(a.digits.size() - words);
    for (size_t i = 0; i < result.size(); ++i)
    {
        const uint32_t low = a.digits[i + words] >> bits;
        // The low bits of the next word up fill the gap at the top; the highest word has none
        // above it.
        const uint32_t high = bits != 0 && i + words + 1 < a.digits.size() ? a.digits[i + words + 1] << (32 - bits) : 0u;
        result[i] = low | high;
    }
    out.digits = std::move(result);
    out.Normalise();
}

// Answers 0 for zero and also for anything above 65535, so a caller cannot tell the two apart.
uint16_t BigUnsigned::ToUShort() const
{
    if (digits.size() == 1 && digits[0] < 65536u)
        return static_cast<uint16_t>(digits[0]);
    return 0;
}

// Replaces the number with number * factor + addend in place. An empty number simply takes on a
// nonzero addend, and a factor of 0 leaves zero words for Normalise to drop.
void BigUnsigned::MultiplyAddSmall(uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (uint32_t& d : digits)
    {
        const uint64_t t = uint64_t(d) * factor + carry;
        d = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0)
        digits.push_back(static_cast<uint32_t>(carry));
    Normalise();
}

// Divides in place and returns the remainder, so 1234 divided by 10 leaves 123 and returns 4.
// Repeated calls peel off digits from the least significant end. The divisor must not be zero.
uint32_t BigUnsigned::DivideSmall(uint32_t divisor)
{
    uint64_t remainder = 0;
    for (size_t i = digits.size(); i-- > 0;)
    {
        const uint64_t cur = (remainder << 32) | digits[i];
        digits[i] = static_cast<uint32_t>(cur / divisor);
        remainder = cur % divisor;
    }
    Normalise();
    return static_cast<uint32_t>(remainder);
}

} // namespace Pelvane
