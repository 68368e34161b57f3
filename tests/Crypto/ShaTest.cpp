/*
 * Checks the SHA-256 and SHA-512 functions against published digests and libcrypto, then their
 * behaviour when data arrives in pieces, when a digest is cut short and when calls come out of
 * order. A context goes through Begin, any number of Hash calls, and Final or End; after that it
 * needs another Begin. Digests are compared as lowercase hex, and LogCapture counts the lines that
 * misuse writes.
 */
#include "Crypto/CryptoTestUtil.h"
#include "Crypto/Sha256.h"
#include "Crypto/Sha512.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;
using CryptoTest::ToHex;

namespace
{
// Goes through the three context calls, whereas the SHA-512 helper below uses the one-call
// Sha512Digest. The split-feed test therefore also compares that one-call form with the context
// form.
std::string Sha256Hex(const void* data, size_t size)
{
    Sha256Context ctx;
    Sha256Begin(&ctx);
    Sha256Hash(data, size, &ctx);
    uint8_t out[kSha256DigestSize];
    Sha256Final(out, &ctx);
    return ToHex(out, sizeof out);
}

std::string Sha512Hex(const void* data, size_t size)
{
    uint8_t out[kSha512DigestSize];
    Sha512Digest(data, size, out);
    return ToHex(out, sizeof out);
}

std::string ReferenceHex(const EVP_MD* md, const std::vector<uint8_t>& data)
{
    // Large enough for either digest; EVP_Digest reports the real size, which sets the length of
    // the text.
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out, &size, md, nullptr);
    return ToHex(out, size);
}

// 56 characters plus the 0x80 byte and an 8-byte length make 65, one more than a 64-byte block
// holds. The SHA-512 text does the same with 112 + 1 + 16 = 129 against 128.
const std::string kTwoBlock256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string kTwoBlock512 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
                                 "lmnopqrsmnopqrstnopqrstu";
} // namespace

TEST(Sha, MatchesTheStandardExamples)
{
    EXPECT_EQ(Sha256Hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(kTwoBlock256.data(), kTwoBlock256.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha512Hex("abc", 3),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(Sha512Hex("", 0),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    EXPECT_EQ(Sha512Hex(kTwoBlock512.data(), kTwoBlock512.size()),
              "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
              "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");

    // A million bytes are exactly 15625 SHA-256 blocks, so the padding gets a block to itself; for
    // SHA-512 they end halfway through a block.
    const std::string million(1000000, 'a');
    EXPECT_EQ(Sha256Hex(million.data(), million.size()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(Sha512Hex(million.data(), million.size()),
              "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
              "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
}

TEST(Sha, SplitFeedsGiveTheDigestOfOneCall)
{
    const auto message = CryptoTest::PatternBytes(1000, 3);
    const std::string whole256 = Sha256Hex(message.data(), message.size());
    const std::string whole512 = Sha512Hex(message.data(), message.size());
    // One byte, then sizes just below, at and above the two block lengths, 64 and 128. Uneven
    // pieces make the buffered remainder drift: with 63, the second call completes a block after
    // one byte.
    for (size_t chunk : {1u, 63u, 64u, 65u, 127u, 128u, 129u})
    {
        Sha256Context c256;
        Sha512Context c512;
        Sha256Begin(&c256);
        Sha512Begin(&c512);
        for (size_t offset = 0; offset < message.size(); offset += chunk)
        {
            // The last piece is usually shorter: pieces of 129 leave 97 bytes after seven full
            // ones.
            const size_t n = std::min(chunk, message.size() - offset);
            Sha256Hash(message.data() + offset, n, &c256);
            Sha512Hash(message.data() + offset, n, &c512);
        }
        uint8_t out256[kSha256DigestSize];
        uint8_t out512[kSha512DigestSize];
        Sha256Final(out256, &c256);
        Sha512Final(out512, &c512);
        EXPECT_EQ(ToHex(out256, sizeof out256), whole256) << chunk;
        EXPECT_EQ(ToHex(out512, sizeof out512), whole512) << chunk;
    }
}

TEST(Sha, LengthsAroundThePaddingBoundariesMatchTheReference)
{
    // 55 bytes is the most that fits one SHA-256 block with its padding (55 + 1 + 8 = 64), and 56
    // spills into a second. For SHA-512 the step is from 111 to 112. 119/120 and 239/240 repeat
    // these steps one block later.
    for (size_t n : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 111u, 112u, 113u, 119u, 120u, 127u, 128u, 129u, 239u, 240u})
    {
        const auto message = CryptoTest::PatternBytes(n, static_cast<uint32_t>(n) + 100);
        EXPECT_EQ(Sha256Hex(message.data(), n), ReferenceHex(EVP_sha256(), message)) << n;
        EXPECT_EQ(Sha512Hex(message.data(), n), ReferenceHex(EVP_sha512(), message)) << n;
    }
}

TEST(Sha, EndWritesOnlyTheRequestedPrefix)
{
    Sha256Context ctx;
    Sha256Begin(&ctx);
    Sha256Hash("abc", 3, &ctx);
    uint8_t out[kSha256DigestSize];
    std::fill(std::begin(out), std::end(out), uint8_t(0xee));
    Sha256End(out, &ctx, 16);
    EXPECT_EQ(ToHex(out, 16), "ba7816bf8f01cfea414140de5dae2223");
    // The sixteen bytes past the requested size still hold the 0xee filler, two hex digits each.
    EXPECT_EQ(ToHex(out + 16, 16), std::string(32, 'e'));

    Sha512Context ctx512;
    Sha512Begin(&ctx512);
    Sha512Hash("abc", 3, &ctx512);
    uint8_t out512[kSha512DigestSize + 1];
    out512[kSha512DigestSize] = 0xee;
    // Asking for 65 bytes must yield only the 64 that exist; the marker behind them shows that
    // nothing more was written.
    Sha512End(out512, &ctx512, sizeof out512);
    EXPECT_EQ(ToHex(out512, 4), "ddaf35a1");
    EXPECT_EQ(out512[kSha512DigestSize], 0xee);
}

TEST(Sha, AContextMovesMidMessageAndMisuseFailsWithZeros)
{
    PelvaneTest::LogCapture log;
    const std::string abc256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    uint8_t out[kSha256DigestSize];

    Sha256Context first;
    ASSERT_TRUE(Sha256Begin(&first));
    ASSERT_TRUE(Sha256Hash("ab", 2, &first));
    // The move happens with "ab" already taken in, so the digest of "abc" proves that the partial
    // block went along.
    Sha256Context second = std::move(first);
    ASSERT_TRUE(Sha256Hash("c", 1, &second));
    ASSERT_TRUE(Sha256Final(out, &second));
    EXPECT_EQ(ToHex(out, sizeof out), abc256);
    // Proper use, the move included, logs nothing, so the count of three below comes from the
    // three refused calls alone.
    EXPECT_EQ(log.Count(), 0);

    // The moved-from context and the ended one take no more data; ending
    // again writes zeros rather than a digest of nothing in particular.
    EXPECT_FALSE(Sha256Hash("x", 1, &first));
    EXPECT_FALSE(Sha256Hash("x", 1, &second));
    EXPECT_FALSE(Sha256Final(out, &second));
    EXPECT_EQ(ToHex(out, sizeof out), std::string(64, '0'));
    EXPECT_EQ(log.Count(), 3);

    // Beginning again starts a new message on the same context.
    ASSERT_TRUE(Sha256Begin(&second));
    ASSERT_TRUE(Sha256Hash("abc", 3, &second));
    ASSERT_TRUE(Sha256Final(out, &second));
    EXPECT_EQ(ToHex(out, sizeof out), abc256);

    Sha512Context neverBegun;
    uint8_t out512[kSha512DigestSize + 1];
    std::fill(std::begin(out512), std::end(out512), uint8_t(0xee));
    // Failure clears the digest's 64 bytes but respects the same limit as success: byte 65 keeps
    // its marker.
    EXPECT_FALSE(Sha512End(out512, &neverBegun, sizeof out512));
    EXPECT_EQ(ToHex(out512, kSha512DigestSize), std::string(128, '0'));
    EXPECT_EQ(out512[kSha512DigestSize], 0xee);
}
