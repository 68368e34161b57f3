/*
 * Checks Base64 encoding and decoding against fixed pairs, malformed text, tight buffers and
 * libcrypto's own encoder. Encode and Decode wrap the buffer calls so that cases compare as plain
 * strings. The tests about capacity call the library directly, because the wrappers pick the
 * buffer size themselves.
 */
#include "Crypto/Base64.h"
#include "Crypto/CryptoTestUtil.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

using namespace Pelvane;

namespace
{
std::string Encode(const std::string& text)
{
    std::vector<char> out(Base64EncodedSize(text.size()));
    EXPECT_EQ(Base64Encode(text.data(), text.size(), out.data(), out.size()), 1);
    // The string ends at the first NUL, so this relies on the encoder having terminated its
    // output.
    return out.data();
}

// Decodes into a generous buffer; answers the bytes, or the error code as text.
std::string Decode(const char* text)
{
    char out[64];
    const int n = Base64Decode(text, out, sizeof out);
    return n < 0 ? "error " + std::to_string(n) : std::string(out, static_cast<size_t>(n));
}
} // namespace

TEST(Base64, MatchesTheStandardVectorsBothWays)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="},
    };
    for (const auto& [plain, encoded] : cases)
    {
        EXPECT_EQ(Encode(plain), encoded) << plain;
        EXPECT_EQ(Decode(encoded.c_str()), plain) << encoded;
    }
    // One byte takes four characters plus the NUL; empty input still needs room for the NUL.
    EXPECT_EQ(Base64EncodedSize(1), 5u);
    EXPECT_EQ(Base64EncodedSize(0), 1u);
}

TEST(Base64, EncodeRefusesABufferWithoutRoomForTheNul)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Base64Encode("abc", 3, out, sizeof out), 0);
    EXPECT_EQ(std::string(out, 4), "xxxx");
    char exact[5];
    EXPECT_EQ(Base64Encode("abc", 3, exact, sizeof exact), 1);
    EXPECT_STREQ(exact, "YWJj");
}

TEST(Base64, DecodeSkipsSpacesAndLineBreaksAndAcceptsMissingPadding)
{
    EXPECT_EQ(Decode("YW Jj"), "abc");
    EXPECT_EQ(Decode("Zm9v\r\nYmFy\n"), "foobar");
    // The breaks fall inside groups of four; without them 14 characters remain, three full groups
    // and "YQ", hence 9 + 1 bytes.
    EXPECT_EQ(Decode("YWJjY WJjYW\nJjYQ"), "abcabcabca");
    EXPECT_EQ(Decode("YQ"), "a");
    EXPECT_EQ(Decode("Zm9vYmE"), "fooba");
    EXPECT_EQ(Decode(nullptr), "");
}

TEST(Base64, DecodeReportsMisplacedPaddingAsInvalid)
{
    for (const char* text : {"Y=Q=", "=YWJ", "YQ==YWJj", "YQ==Zg==", "YWJj=", "YWJj====", "Y", "YWJjZ", "Y==="})
        EXPECT_EQ(Decode(text), "error " + std::to_string(kBase64Invalid)) << text;
}

TEST(Base64, DecodeReportsNoRoomForTheNextGroup)
{
    uint8_t out[4];
    // The first group fills three of the four bytes, and the second needs three more.
    EXPECT_EQ(Base64Decode("YWJjYWJj", out, 4), kBase64NoRoom);
    EXPECT_EQ(Base64Decode("YWJjYQ==", out, 3), kBase64NoRoom);
    // The padded last group yields one byte, so 3 + 1 fits exactly.
    EXPECT_EQ(Base64Decode("YWJjYQ==", out, 4), 4);
}

TEST(Base64, AgreesWithTheReferenceEncoderForEveryTailLength)
{
    for (size_t n = 0; n < 70; ++n)
    {
        const auto bytes = CryptoTest::PatternBytes(n, static_cast<uint32_t>(n));
        std::vector<char> ours(Base64EncodedSize(n));
        ASSERT_EQ(Base64Encode(bytes.data(), n, ours.data(), ours.size()), 1);
        std::vector<unsigned char> reference(Base64EncodedSize(n) + 1);
        EVP_EncodeBlock(reference.data(), bytes.data(), static_cast<int>(n));
        EXPECT_STREQ(ours.data(), reinterpret_cast<const char*>(reference.data())) << n;

        // The spare byte keeps the pointer valid at n = 0; it is cut off before the comparison.
        std::vector<uint8_t> back(n + 1);
        EXPECT_EQ(Base64Decode(ours.data(), back.data(), back.size()), static_cast<int>(n));
        back.resize(n);
        EXPECT_EQ(back, bytes) << n;
    }
}
