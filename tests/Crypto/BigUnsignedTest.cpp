/*
 * Compares BigUnsigned arithmetic with libcrypto's BIGNUM on the same big-endian input bytes, and
 * pins the small edge cases by hand. Bytes and BnBytes bring both sides to a byte vector without
 * leading zeros, so equal numbers give equal vectors. The last test moves values between
 * BigUnsigned and digit arrays in other bases.
 */
#include "Crypto/BigUnsigned.h"
#include "Crypto/BigUnsignedInABase.h"
#include "Crypto/CryptoTestUtil.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <memory>
#include <vector>

using namespace Pelvane;

namespace
{
std::vector<uint8_t> Bytes(const BigUnsigned& value)
{
    std::vector<uint8_t> out(value.GetByteLength());
    EXPECT_EQ(value.ToBytes(out.data(), out.size()), out.size());
    return out;
}

using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

Bn ToBn(const std::vector<uint8_t>& bytes)
{
    // Passing nullptr makes libcrypto allocate the number, which the returned Bn then owns and
    // frees.
    return Bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr), &BN_free);
}

std::vector<uint8_t> BnBytes(const BIGNUM* bn)
{
    // BN_num_bytes counts significant bytes only, so zero becomes an empty vector.
    std::vector<uint8_t> out(static_cast<size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    return out;
}
} // namespace

TEST(BigUnsigned, BytesConvertWithoutLeadingZerosAndLeaveTheRestUntouched)
{
    const uint8_t one[] = {0, 0, 1};
    const BigUnsigned value = BigUnsigned::FromBytes(one, sizeof one);
    EXPECT_EQ(BigUnsigned::Compare(value, BigUnsigned(1u)), 0);

    uint8_t out[4] = {0xaa, 0xaa, 0xaa, 0xaa};
    EXPECT_EQ(value.ToBytes(out, sizeof out), 1u);
    EXPECT_EQ(out[0], 1);
    // Only the returned count of bytes is written, from the front; there is no padding up to the
    // capacity.
    EXPECT_EQ(out[1], 0xaa);
    EXPECT_EQ(value.ToBytes(nullptr, 4), 0u);

    auto wide = CryptoTest::PatternBytes(129, 5);
    // A nonzero top byte makes the value really need 129 bytes. ToBytes must then refuse the
    // 128-byte buffer as a whole and not store a truncated number.
    wide[0] = 0x80;
    std::vector<uint8_t> narrow(128, 0xaa);
    EXPECT_EQ(BigUnsigned::FromBytes(wide.data(), wide.size()).ToBytes(narrow.data(), narrow.size()), 0u);
    EXPECT_EQ(narrow, std::vector<uint8_t>(128, 0xaa));
    EXPECT_EQ(Bytes(BigUnsigned::FromBytes(wide.data(), wide.size())), wide);
}

TEST(BigUnsigned, SmallValuesAndTheirEdges)
{
    EXPECT_TRUE(BigUnsigned(-5).IsZero());
    EXPECT_TRUE(BigUnsigned(0).IsZero());
    EXPECT_EQ(BigUnsigned(65535).ToUShort(), 65535);
    // 65536 is the first value that no longer fits 16 bits.
    EXPECT_EQ(BigUnsigned(65536).ToUShort(), 0);
    EXPECT_EQ(BigUnsigned::Compare(BigUnsigned(3), BigUnsigned(7u)), -1);
    EXPECT_EQ(BigUnsigned::Compare(BigUnsigned(7u), BigUnsigned(3)), 1);

    BigUnsigned a(7);
    BigUnsigned q(99);
    // The first argument is the dividend on entry and the remainder on return: 7 / 2 leaves 1 in a
    // and puts 3 in q, replacing the old 99.
    BigUnsigned::DivideWithRemainder(a, BigUnsigned(2), q);
    EXPECT_EQ(q.ToUShort(), 3);
    EXPECT_EQ(a.ToUShort(), 1);

    a = BigUnsigned(7);
    // Division by zero has a defined result: quotient zero, with the dividend left as the
    // remainder.
    BigUnsigned::DivideWithRemainder(a, BigUnsigned(0), q);
    EXPECT_TRUE(q.IsZero());
    EXPECT_EQ(a.ToUShort(), 7);

    BigUnsigned shifted;
    // A negative count shifts the other way: 3 moved right by one is 1, and below 3 moved left by
    // 33 is 6 × 2^32, five bytes long.
    BigUnsigned::ShiftLeft(shifted, BigUnsigned(3), -1);
    EXPECT_EQ(shifted.ToUShort(), 1);
    BigUnsigned::ShiftRight(shifted, BigUnsigned(3), -33);
    EXPECT_EQ(Bytes(shifted), CryptoTest::FromHex("0600000000"));
}

TEST(BigUnsigned, ArithmeticAgreesWithTheReferenceAndToleratesAliasing)
{
    BN_CTX* ctx = BN_CTX_new();
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        // Sizes chosen to cross word boundaries and give one-digit divisors.
        const size_t sizeA = 1 + (seed * 37) % 140;
        // Seed 51, for example, pairs a 68-byte a with a 2-byte b.
        const size_t sizeB = 1 + (seed * 11) % 70;
        auto bytesA = CryptoTest::PatternBytes(sizeA, seed);
        auto bytesB = CryptoTest::PatternBytes(sizeB, seed + 1000);
        if (seed % 5 == 0)
            bytesB.assign(sizeB, 0xff); // a divisor whose top word is all ones
        if (seed % 7 == 0)
            bytesB[0] = 0x01;
        const BigUnsigned a = BigUnsigned::FromBytes(bytesA.data(), bytesA.size());
        const BigUnsigned b = BigUnsigned::FromBytes(bytesB.data(), bytesB.size());
        Bn ra = ToBn(bytesA), rb = ToBn(bytesB), r = Bn(BN_new(), &BN_free), rq = Bn(BN_new(), &BN_free);

        BigUnsigned sum = a;
        // The output is also an operand here, as in the multiplication and the right shift below,
        // so a result written too early would spoil its own input.
        BigUnsigned::Add(sum, sum, b);
        BN_add(r.get(), ra.get(), rb.get());
        EXPECT_EQ(Bytes(sum), BnBytes(r.get())) << seed;

        BigUnsigned product = a;
        BigUnsigned::Multiply(product, product, b);
        BN_mul(r.get(), ra.get(), rb.get(), ctx);
        EXPECT_EQ(Bytes(product), BnBytes(r.get())) << seed;

        BigUnsigned remainder = product;
        BigUnsigned quotient;
        BigUnsigned::Add(remainder, remainder, a); // a×b + a, divided by b
        Bn dividend(BN_new(), &BN_free);
        // r still holds a×b from the multiplication; the dividend has to be built before BN_div
        // overwrites r with the remainder.
        BN_add(dividend.get(), r.get(), ra.get());
        BN_div(rq.get(), r.get(), dividend.get(), rb.get(), ctx);
        BigUnsigned::DivideWithRemainder(remainder, b, quotient);
        EXPECT_EQ(Bytes(quotient), BnBytes(rq.get())) << seed;
        EXPECT_EQ(Bytes(remainder), BnBytes(r.get())) << seed;

        const int shift = static_cast<int>(seed * 13 % 100);
        BigUnsigned left;
        BigUnsigned::ShiftLeft(left, a, shift);
        BN_lshift(r.get(), ra.get(), shift);
        EXPECT_EQ(Bytes(left), BnBytes(r.get())) << seed;
        // Shifting left by s and right by s + 7 must leave a shifted right by 7, so no bits may be
        // lost on the way up.
        BigUnsigned::ShiftRight(left, left, shift + 7);
        BN_rshift(r.get(), r.get(), shift + 7);
        EXPECT_EQ(Bytes(left), BnBytes(r.get())) << seed;
    }
    BN_CTX_free(ctx);
}

TEST(BigUnsigned, DividingANumberByItselfLeavesZeroAndQuotientOne)
{
    const auto bytes = CryptoTest::PatternBytes(40, 9);
    BigUnsigned a = BigUnsigned::FromBytes(bytes.data(), bytes.size());
    BigUnsigned q;
    // Dividend and divisor are one object, so writing the remainder also changes the divisor.
    BigUnsigned::DivideWithRemainder(a, a, q);
    EXPECT_TRUE(a.IsZero());
    EXPECT_EQ(q.ToUShort(), 1);
}

TEST(BigUnsignedInABase, ConvertsBetweenBasesBothWays)
{
    const auto bytes = CryptoTest::PatternBytes(33, 4);
    const BigUnsigned value = BigUnsigned::FromBytes(bytes.data(), bytes.size());
    // 65536 is the largest base whose digits, up to 65535, still fit 16 bits.
    for (uint32_t base : {2u, 10u, 256u, 1000u, 65536u})
    {
        const BigUnsignedInABase digits(value, base);
        EXPECT_EQ(BigUnsigned::Compare(digits.ToBigUnsigned(), value), 0) << base;
        for (uint32_t i = 0; i < digits.GetLength(); ++i)
            ASSERT_LT(digits.GetDigit(i), base);
    }

    const uint16_t decimal[] = {1, 2, 3}; // 321, least significant first
    EXPECT_EQ(BigUnsignedInABase(decimal, 3, 10).ToBigUnsigned().ToUShort(), 321);
    EXPECT_EQ(BigUnsignedInABase(BigUnsigned(321), 10).GetDigit(2), 3);
    // An invalid base or a digit not below the base gives a number of length zero.
    EXPECT_EQ(BigUnsignedInABase(decimal, 3, 1).GetLength(), 0u);
    const uint16_t tooLarge[] = {10};
    EXPECT_EQ(BigUnsignedInABase(tooLarge, 1, 10).GetLength(), 0u);
}
