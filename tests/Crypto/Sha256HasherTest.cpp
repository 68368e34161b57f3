#include "Core/Math/RandomGenerator.h"
#include "Crypto/CryptoTestUtil.h"
#include "Crypto/Sha256Hasher.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

using namespace Pelvane;
using CryptoTest::ToHex;

namespace
{

std::string LibcryptoSha256(const std::vector<uint8_t>& data)
{
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out, &size, EVP_sha256(), nullptr);
    return ToHex(out, size);
}

} // namespace

TEST(Sha256Hasher, DigestsOfRandomSplitsEqualLibcryptos)
{
    RandomGenerator random;
    random.Seed(20261215);
    Sha256Hasher hasher;
    for (int round = 0; round < 60; ++round)
    {
        // Lengths around the 64-byte block and well past it.
        const uint32_t length = round < 20 ? random.Below(130) : random.Below(5000);
        std::vector<uint8_t> message(length);
        for (uint8_t& byte : message)
            byte = uint8_t(random.Below(256));

        // The same hasher serves every round: Finish ends one hash, Begin
        // starts the next.
        ASSERT_TRUE(hasher.Begin());
        for (uint32_t at = 0; at < length;)
        {
            const uint32_t piece = random.Below(length - at + 1); // empty pieces too
            ASSERT_TRUE(hasher.Add(message.data() + at, piece));
            at += piece;
        }
        uint8_t digest[kSha256DigestSize];
        ASSERT_TRUE(hasher.Finish(digest));
        EXPECT_EQ(ToHex(digest, sizeof digest), LibcryptoSha256(message)) << "round " << round << ", " << length;
    }
}

TEST(Sha256Hasher, TheEmptyMessageAndMisuse)
{
    Sha256Hasher hasher;
    uint8_t digest[kSha256DigestSize];
    ASSERT_TRUE(hasher.Begin());
    ASSERT_TRUE(hasher.Finish(digest));
    EXPECT_EQ(ToHex(digest, sizeof digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // Begin again drops a hash under way.
    ASSERT_TRUE(hasher.Begin());
    ASSERT_TRUE(hasher.Add("zz", 2));
    ASSERT_TRUE(hasher.Begin());
    ASSERT_TRUE(hasher.Add("abc", 3));
    ASSERT_TRUE(hasher.Finish(digest));
    EXPECT_EQ(ToHex(digest, sizeof digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // After Finish, or before any Begin, nothing is hashed: a failure and zeros.
    PelvaneTest::LogCapture log;
    EXPECT_FALSE(hasher.Add("x", 1));
    EXPECT_FALSE(hasher.Finish(digest));
    EXPECT_EQ(ToHex(digest, sizeof digest), std::string(64, '0'));
    Sha256Hasher fresh;
    EXPECT_FALSE(fresh.Finish(digest));
    EXPECT_EQ(log.Count(), 3);
}
