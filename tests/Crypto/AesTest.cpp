/*
 * Tests AES-128 in CBC mode at two levels: the cipher object, which holds key and IV, and the
 * routines below it, which take a key schedule and a chain block from the caller. The object
 * starts every call from its IV, while the routines leave the chain ready for the next call.
 * Results are checked against fixed vectors, against OpenSSL and by decrypting back. A key has to
 * be set or expanded before any data is processed.
 */
#include "Crypto/AesCipher.h"
#include "Crypto/CryptoTestUtil.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <vector>

using namespace Pelvane;
using CryptoTest::FromHex;
using CryptoTest::ToHex;

namespace
{
struct AesCbc : ::testing::Test
{
    void SetKey(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv) { cipher.SetKey(key.data(), iv.data()); }

    std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain)
    {
        // Encryption writes whole blocks, so the output must have the padded size and not the
        // input's.
        std::vector<uint8_t> out(AesCipher::PaddedSize(plain.size()));
        cipher.Encrypt(plain.data(), plain.size(), out.data());
        return out;
    }

    std::vector<uint8_t> Decrypt(const std::vector<uint8_t>& encrypted)
    {
        // Same size as the input, so any zero padding added by Encrypt comes back with the data.
        std::vector<uint8_t> out(encrypted.size());
        cipher.Decrypt(encrypted.data(), encrypted.size(), out.data());
        return out;
    }

    AesCbcCipher cipher;
};

const std::vector<uint8_t> kZeroIv(16, 0);
} // namespace

TEST_F(AesCbc, SingleBlocksMatchTheStandardCipherExamples)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* encrypted;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const Case& c : cases)
    {
        // With a zero IV, one CBC block is the bare cipher.
        SetKey(FromHex(c.key), kZeroIv);
        EXPECT_EQ(ToHex(Encrypt(FromHex(c.plain))), c.encrypted);
        EXPECT_EQ(ToHex(Decrypt(FromHex(c.encrypted))), c.plain);
    }
}

TEST_F(AesCbc, MatchesTheCbcModeExampleBothWays)
{
    SetKey(FromHex("2b7e151628aed2a6abf7158809cf4f3c"), FromHex("000102030405060708090a0b0c0d0e0f"));
    // Four blocks, so each one after the first also depends on the ciphertext before it.
    const auto plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                               "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const char* encrypted = "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                            "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
    EXPECT_EQ(ToHex(Encrypt(plain)), encrypted);
    EXPECT_EQ(Decrypt(FromHex(encrypted)), plain);
}

TEST_F(AesCbc, APartialBlockIsZeroPaddedAndEveryCallRestartsFromTheIv)
{
    SetKey(FromHex("2b7e151628aed2a6abf7158809cf4f3c"), FromHex("000102030405060708090a0b0c0d0e0f"));
    const auto plain = CryptoTest::PatternBytes(20, 7);
    // 20 bytes fill one block and 4 bytes of a second, and 12 zeros complete it to 32.
    EXPECT_EQ(AesCipher::PaddedSize(20), 32u);
    EXPECT_EQ(AesCipher::PaddedSize(0), 0u);
    EXPECT_EQ(AesCipher::PaddedSize(16), 16u);

    const auto first = Encrypt(plain);
    ASSERT_EQ(first.size(), 32u);
    // Had the chain carried over from the first call, the same input would give other bytes here.
    EXPECT_EQ(Encrypt(plain), first);

    auto expected = plain;
    // The padding is not removed on decryption, so the 12 zeros are expected too.
    expected.resize(32, 0);
    EXPECT_EQ(Decrypt(first), expected);

    // In place, as the decryption routine allows.
    auto buffer = first;
    cipher.Decrypt(buffer.data(), buffer.size(), buffer.data());
    EXPECT_EQ(buffer, expected);
}

TEST_F(AesCbc, AgreesWithTheReferenceCipherOverManyLengths)
{
    const auto key = CryptoTest::PatternBytes(16, 1);
    const auto iv = CryptoTest::PatternBytes(16, 2);
    SetKey(key, iv);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Whole blocks only, since OpenSSL runs without padding here.
    for (size_t n : {16u, 32u, 48u, 160u, 4096u})
    {
        const auto plain = CryptoTest::PatternBytes(n, static_cast<uint32_t>(n));
        // One spare block, as OpenSSL may ask for that much room beyond the input.
        std::vector<uint8_t> reference(n + 16);
        int len = 0;
        ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()), 1);
        // Otherwise OpenSSL would work with its own padding scheme, which differs from zero
        // padding.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        ASSERT_EQ(EVP_EncryptUpdate(ctx, reference.data(), &len, plain.data(), static_cast<int>(n)), 1);
        // With whole blocks and no padding the update call has already produced everything, so no
        // final call is needed.
        reference.resize(static_cast<size_t>(len));
        EXPECT_EQ(Encrypt(plain), reference) << n;
        EXPECT_EQ(Decrypt(reference), plain) << n;
    }
    EVP_CIPHER_CTX_free(ctx);
}

TEST(AesRoutines, ChainingAcrossCallsEqualsOnePassAndBlocksAreTheBareCipher)
{
    const auto key = FromHex("000102030405060708090a0b0c0d0e0f");
    AesKeySchedule schedule;
    // Mode 1 prepares keys for both directions; mode 3, used further down, prepares only those for
    // encryption.
    ASSERT_TRUE(AesExpandKey(key.data(), 1, schedule));
    ASSERT_TRUE(schedule.HasDecrypt());

    uint8_t block[16];
    const auto plainBlock = FromHex("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(AesEncryptBlock(schedule, plainBlock.data(), block));
    EXPECT_EQ(ToHex(block, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
    // Input and output are the same buffer, so the block must be read fully before it is
    // overwritten.
    ASSERT_TRUE(AesDecryptBlock(schedule, block, block));
    EXPECT_EQ(ToHex(block, 16), "00112233445566778899aabbccddeeff");

    // The chain a routine leaves behind carries the next call on, so a block
    // at a time gives the bytes of one pass, in place too.
    const auto plain = CryptoTest::PatternBytes(80, 11);
    const auto iv = CryptoTest::PatternBytes(16, 12);
    std::vector<uint8_t> whole(plain.size());
    uint8_t chain[16];
    std::copy(iv.begin(), iv.end(), chain);
    ASSERT_TRUE(AesCbcEncrypt(schedule, chain, plain.data(), whole.data(), whole.size()));
    // After encryption the chain holds the last ciphertext block, which is what the next block is
    // mixed with.
    EXPECT_EQ(std::vector<uint8_t>(chain, chain + 16), std::vector<uint8_t>(whole.end() - 16, whole.end()));

    std::vector<uint8_t> stepped = plain;
    // The chain was overwritten by the pass above, so it has to start from the IV again.
    std::copy(iv.begin(), iv.end(), chain);
    for (size_t offset = 0; offset < stepped.size(); offset += 16)
        ASSERT_TRUE(AesCbcEncrypt(schedule, chain, stepped.data() + offset, stepped.data() + offset, 16));
    EXPECT_EQ(stepped, whole);

    std::copy(iv.begin(), iv.end(), chain);
    for (size_t offset = 0; offset < stepped.size(); offset += 32)
    {
        // 80 bytes in steps of 32 give 32, 32 and 16; the limit keeps the last call inside the
        // buffer.
        const size_t size = std::min<size_t>(32, stepped.size() - offset);
        // In place, the ciphertext needed as the next chain value must be saved before the
        // plaintext replaces it.
        ASSERT_TRUE(AesCbcDecrypt(schedule, chain, stepped.data() + offset, stepped.data() + offset, size));
    }
    EXPECT_EQ(stepped, plain);
}

TEST(AesRoutines, MisuseIsALoggedFailureNotACrash)
{
    PelvaneTest::LogCapture log;
    const auto key = CryptoTest::PatternBytes(16, 3);
    uint8_t chain[16] = {};
    uint8_t buffer[32] = {};

    AesKeySchedule encryptOnly;
    ASSERT_TRUE(AesExpandKey(key.data(), 3, encryptOnly));
    EXPECT_FALSE(encryptOnly.HasDecrypt());
    // Fails because the schedule has no decryption keys.
    EXPECT_FALSE(AesCbcDecrypt(encryptOnly, chain, buffer, buffer, 16));
    // Fails on the length: 20 is not a multiple of 16, and the routines do not pad.
    EXPECT_FALSE(AesCbcEncrypt(encryptOnly, chain, buffer, buffer, 20));

    const AesKeySchedule empty;
    // Fails because no key was ever expanded into this schedule.
    EXPECT_FALSE(AesEncryptBlock(empty, buffer, buffer));
    // One message for each of the three refused calls; the successful key expansion logs nothing.
    EXPECT_EQ(log.Count(), 3);
}

TEST(AesRoutines, ACipherWhoseModeBuildsNoDecryptionKeysStillDecrypts)
{
    struct EncryptOnlySchedule final : AesCipher
    {
        // The mode that left the schedule above without decryption keys, so Decrypt has to obtain
        // them in some other way than from this mode.
        int GetScheduleMode() const override { return 3; }
        AesCbcRoutine GetEncryptRoutine() const override { return &AesCbcEncrypt; }
        AesCbcRoutine GetDecryptRoutine() const override { return &AesCbcDecrypt; }
    };
    EncryptOnlySchedule cipher;
    const auto key = CryptoTest::PatternBytes(16, 5);
    const auto iv = CryptoTest::PatternBytes(16, 6);
    cipher.SetKey(key.data(), iv.data());
    const auto plain = CryptoTest::PatternBytes(48, 7);
    std::vector<uint8_t> encrypted(48);
    std::vector<uint8_t> decrypted(48);
    ASSERT_TRUE(cipher.Encrypt(plain.data(), plain.size(), encrypted.data()));
    ASSERT_TRUE(cipher.Decrypt(encrypted.data(), encrypted.size(), decrypted.data()));
    EXPECT_EQ(decrypted, plain);
}
