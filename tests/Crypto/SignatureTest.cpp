/*
 * Tests RSA signature checking from the key arithmetic up to the accept or reject decision.
 * Libcrypto makes a key and signs; RsaPublicKey receives only the public numbers, and
 * SignatureCheck judges signatures made from them, either in one call or in time-limited slices.
 * The Signature fixture shares one key among its tests, while the RsaPublicKeyNumbers tests use
 * numbers small enough to work out by hand. For the sliced runs, ClockOverride replaces the tick
 * source so that progress depends on the number of clock reads and not on the machine's speed.
 */
#include "Crypto/Base64.h"
#include "Crypto/CryptoTestUtil.h"
#include "Crypto/RsaPublicKey.h"
#include "Crypto/Sha512.h"
#include "Core/Time/Clock.h"
#include "Crypto/SignatureCheck.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;

namespace
{
// A fresh RSA-1024 key per run, made by the reference library; the engine
// sees only its public numbers, in the form the program holds them: a
// 129-byte modulus with a leading zero and a 3-byte exponent.
class Signature : public ::testing::Test
{
protected:
    // Runs once before the fixture's first test, as generating a key is slow; the tests then share
    // the static members.
    static void SetUpTestSuite()
    {
        privateKey = EVP_RSA_gen(1024);
        ASSERT_NE(privateKey, nullptr);
        // A 1024-bit modulus fills 128 bytes, so asking for 129 produces the leading zero. The
        // default exponent 65537 fills its three bytes as 01 00 01.
        modulusBytes = PublicNumber(OSSL_PKEY_PARAM_RSA_N, 129);
        exponentBytes = PublicNumber(OSSL_PKEY_PARAM_RSA_E, 3);
    }

    static void TearDownTestSuite()
    {
        EVP_PKEY_free(privateKey);
        privateKey = nullptr;
    }

    // Reads from whatever key privateKey holds at the moment; the small-exponent test relies on
    // this when it swaps another key in.
    static std::vector<uint8_t> PublicNumber(const char* name, size_t size)
    {
        // Starting from null makes libcrypto allocate the number, which is why it is freed here.
        BIGNUM* bn = nullptr;
        EXPECT_EQ(EVP_PKEY_get_bn_param(privateKey, name, &bn), 1);
        std::vector<uint8_t> bytes(size);
        // Pads with zeros on the left up to size, and fails if the number needs more bytes.
        EXPECT_EQ(BN_bn2binpad(bn, bytes.data(), static_cast<int>(size)), static_cast<int>(size));
        BN_free(bn);
        return bytes;
    }

    // A standard PKCS#1 v1.5 SHA-512 signature.
    static std::vector<uint8_t> Sign(const std::string& message)
    {
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        std::vector<uint8_t> signature(128);
        // Capacity on the way in, bytes written on the way out.
        size_t size = signature.size();
        // No padding mode is set, since PKCS#1 v1.5 is libcrypto's default for RSA keys.
        EXPECT_EQ(EVP_DigestSignInit(md, nullptr, EVP_sha512(), nullptr, privateKey), 1);
        EXPECT_EQ(EVP_DigestSign(md, signature.data(), &size,
                                 reinterpret_cast<const uint8_t*>(message.data()), message.size()), 1);
        EVP_MD_CTX_free(md);
        EXPECT_EQ(size, 128u);
        return signature;
    }

    // The raw private operation on an encoded message of our own making.
    static std::vector<uint8_t> SignRaw(const std::vector<uint8_t>& encoded)
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(privateKey, nullptr);
        std::vector<uint8_t> signature(128);
        size_t size = signature.size();
        EXPECT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
        // Without padding, decryption is the bare private-key power. It lets a test sign a
        // deliberately malformed block, which the normal signing call would never produce. The
        // block must be 128 bytes long and, as a number, below the modulus.
        EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING), 1);
        EXPECT_EQ(EVP_PKEY_decrypt(ctx, signature.data(), &size, encoded.data(), encoded.size()), 1);
        EVP_PKEY_CTX_free(ctx);
        signature.resize(size);
        return signature;
    }

    // Builds the block a correct signature turns back into: 00 01, then 0xff in bytes 2 to 43, a
    // zero at 44, the 19-byte header at 45 to 63 and the SHA-512 digest at 64 to 127. The spoiling
    // cases further down depend on these positions.
    static std::vector<uint8_t> WellFormedMessage(const std::string& message)
    {
        const auto header = CryptoTest::FromHex("3051300d060960864801650304020305000440");
        // Filled with 0xff first, so the bytes not overwritten below are the padding.
        std::vector<uint8_t> encoded(128, 0xff);
        encoded[0] = 0x00;
        encoded[1] = 0x01;
        encoded[128 - 64 - header.size() - 1] = 0x00;
        std::memcpy(encoded.data() + 128 - 64 - header.size(), header.data(), header.size());
        Sha512Digest(message.data(), message.size(), encoded.data() + 64);
        return encoded;
    }

    static std::string Base64(const std::vector<uint8_t>& bytes)
    {
        std::vector<char> text(Base64EncodedSize(bytes.size()));
        EXPECT_EQ(Base64Encode(bytes.data(), bytes.size(), text.data(), text.size()), 1);
        return text.data();
    }

    RsaPublicKey MakeKey() const
    {
        return RsaPublicKey(modulusBytes.data(), modulusBytes.size(), exponentBytes.data(), exponentBytes.size());
    }

    static inline EVP_PKEY* privateKey = nullptr;
    static inline std::vector<uint8_t> modulusBytes;
    static inline std::vector<uint8_t> exponentBytes;
    const std::string message = "version=42\nurl=https://example.invalid/content.zip\n";
};

// Time that moves only when read, so a budget buys a known number of steps.
// A tick source that moves `step` microseconds every time it is read.
uint64_t fakeNow = 0;
uint64_t fakeStep = 0;
uint64_t FakeTicks()
{
    // fakeStep is in microseconds and ticks are in nanoseconds: a step of 100 advances the clock
    // by 100,000 per read. It advances before returning, so even the first read is not zero.
    fakeNow += fakeStep * 1000;
    return fakeNow;
}

// Installs the fake clock for one scope. The destructor puts the previous source back even when a
// failed ASSERT leaves the test early. The counters are shared globals, so two overrides must not
// overlap.
struct ClockOverride
{
    explicit ClockOverride(uint64_t step)
    {
        fakeNow = 0;
        fakeStep = step;
        previous = Pelvane::SetTickSource(&FakeTicks);
    }
    ~ClockOverride() { Pelvane::SetTickSource(previous); }
    Pelvane::TickSource previous;
};
} // namespace

TEST_F(Signature, AcceptsAGoodSignatureInOneCall)
{
    const RsaPublicKey key = MakeKey();
    EXPECT_TRUE(SignatureCheck::Verify(key, Base64(Sign(message)).c_str(), message.data(), message.size()));
}

TEST_F(Signature, AcceptsAGoodSignatureInSlicesAcrossFrames)
{
    const RsaPublicKey key = MakeKey();
    const std::string signature = Base64(Sign(message));

    // Each clock read costs 100 µs, so a 500 µs slice runs a few steps only.
    ClockOverride clock(100);
    SignatureCheck check;
    ASSERT_TRUE(check.Begin(key, signature.c_str(), message.data(), message.size()));
    int frames = 0;
    SignatureCheck::Status status = SignatureCheck::Status::Pending;
    // The limit of 100 frames turns a check that never completes into a failure instead of an
    // endless loop.
    while (status == SignatureCheck::Status::Pending && frames < 100)
    {
        status = check.Continue(SignatureCheck::kFrameBudgetMicroseconds);
        ++frames;
    }
    EXPECT_EQ(status, SignatureCheck::Status::Accepted);
    // Shows that the work really was spread over several slices and not done in the first.
    EXPECT_GT(frames, 2);
    // Finish on a check already decided only repeats the verdict.
    EXPECT_EQ(check.Finish(), SignatureCheck::Status::Accepted);
}

TEST_F(Signature, ASliceWithNoBudgetNeverFinishesButFinishApplyCompletesTheJob)
{
    const RsaPublicKey key = MakeKey();
    const auto signature = Sign(message);
    uint8_t once[128];
    const size_t onceSize = key.Apply(signature.data(), signature.size(), once, sizeof once);
    // The recovered block starts with a zero byte, which a number does not keep, so 127 bytes
    // remain and the first is 0x01.
    ASSERT_EQ(onceSize, 127u);
    EXPECT_EQ(once[0], 0x01);

    auto job = key.BeginApply(signature.data(), signature.size());
    // With a budget of 0, fifty calls still leave the job open.
    for (int frame = 0; frame < 50; ++frame)
        ASSERT_FALSE(key.ContinueApply(*job, 0));
    uint8_t stepped[128];
    // FinishApply takes over the job and completes it regardless of any budget; the bytes must
    // match those of the single call.
    ASSERT_EQ(key.FinishApply(std::move(job), stepped, sizeof stepped), onceSize);
    EXPECT_EQ(std::memcmp(once, stepped, onceSize), 0);
}

TEST_F(Signature, RejectsAChangedMessageOrAChangedSignature)
{
    const RsaPublicKey key = MakeKey();
    auto signature = Sign(message);
    std::string changed = message;
    // Flips a single bit, turning the "s" of "version" into "r".
    changed[3] ^= 1;
    EXPECT_FALSE(SignatureCheck::Verify(key, Base64(signature).c_str(), changed.data(), changed.size()));

    // First, middle and last byte, so that no part of the signature goes unchecked.
    for (size_t byte : {0u, 64u, 127u})
    {
        auto altered = signature;
        altered[byte] ^= 0x10;
        EXPECT_FALSE(SignatureCheck::Verify(key, Base64(altered).c_str(), message.data(), message.size())) << byte;
    }
}

TEST_F(Signature, RejectsWrongPaddingEvenWhenTheDigestBytesAreRight)
{
    const RsaPublicKey key = MakeKey();
    const auto good = WellFormedMessage(message);
    // Our own encoding is the one the reference signs with.
    EXPECT_EQ(SignRaw(good), Sign(message));

    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"block type 2", [](std::vector<uint8_t>& m) { m[1] = 0x02; }},
        {"a padding byte not 0xFF", [](std::vector<uint8_t>& m) { m[20] = 0x7f; }},
        {"no zero separator", [](std::vector<uint8_t>& m) { m[44] = 0xff; }},
        {"another hash's identifier", [](std::vector<uint8_t>& m) { m[63 - 4] = 0x01; }},
        {"garbage instead of the identifier", [](std::vector<uint8_t>& m) { std::fill(m.begin() + 45, m.begin() + 64, 0x5a); }},
    };
    for (const Case& c : cases)
    {
        auto encoded = good;
        c.spoil(encoded);
        // The digest half must be untouched, so the rejection can only be due to the bytes in
        // front of it.
        ASSERT_EQ(std::vector<uint8_t>(encoded.begin() + 64, encoded.end()),
                  std::vector<uint8_t>(good.begin() + 64, good.end()));
        EXPECT_FALSE(SignatureCheck::Verify(key, Base64(SignRaw(encoded)).c_str(), message.data(), message.size()))
            << c.name;
    }

    // A result with 128 significant bytes puts the digest one byte later.
    auto full = good;
    full[0] = 0x01;
    full[1] = 0x00;
    // Afterwards the first 127 bytes equal the good block without its leading zero, and one zero
    // byte follows. A check that compared only those 127 bytes and ignored the length would accept
    // it.
    std::memmove(full.data() + 1, good.data() + 2, 126);
    full[127] = 0x00;
    EXPECT_FALSE(SignatureCheck::Verify(key, Base64(SignRaw(full)).c_str(), message.data(), message.size()));
}

TEST_F(Signature, RejectsSignaturesThatAreNotTheModulusSize)
{
    const RsaPublicKey key = MakeKey();
    const auto signature = Sign(message);
    const std::vector<uint8_t> shorter(signature.begin() + 1, signature.end());
    auto longer = signature;
    longer.push_back(0);
    // The modulus itself, without its leading zero: the right length of 128 bytes, but a valid
    // signature has to be smaller than the modulus.
    const std::vector<uint8_t> aboveModulus(modulusBytes.begin() + 1, modulusBytes.end());

    for (const std::string& text : {Base64(shorter), Base64(longer), Base64(aboveModulus),
                                    std::string("not base64 at all ="), std::string()})
    {
        SignatureCheck check;
        EXPECT_FALSE(check.Begin(key, text.c_str(), message.data(), message.size())) << text;
        // Begin settles the verdict itself, and a later Continue must not bring the check back to
        // life.
        EXPECT_EQ(check.GetStatus(), SignatureCheck::Status::Rejected);
        EXPECT_EQ(check.Continue(500), SignatureCheck::Status::Rejected);
    }
}

// A key with a small public exponent signs correctly, and yet the check
// refuses it, in one call and in slices alike.
TEST_F(Signature, RefusesKeysWithAnExponentBelow65537)
{
    // RSA exponents are odd, so 65535 is the closest one below the limit.
    for (unsigned exponent : {3u, 17u, 65535u})
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        BIGNUM* e = BN_new();
        ASSERT_EQ(BN_set_word(e, exponent), 1);
        EVP_PKEY* small = nullptr;
        ASSERT_EQ(EVP_PKEY_keygen_init(ctx), 1);
        ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024), 1);
        ASSERT_EQ(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e), 1);
        ASSERT_EQ(EVP_PKEY_keygen(ctx, &small), 1);
        // The set1 call above copied the number, so this one can be freed.
        BN_free(e);
        EVP_PKEY_CTX_free(ctx);

        // PublicNumber and Sign work on the static privateKey, so the small key stands in for it
        // briefly. It is swapped back before being freed, and nothing in between may return early,
        // or later tests would run with the wrong key.
        std::swap(small, privateKey);
        const auto modulus = PublicNumber(OSSL_PKEY_PARAM_RSA_N, 129);
        const auto exponentBytes = PublicNumber(OSSL_PKEY_PARAM_RSA_E, 3);
        const auto signature = Sign(message);
        std::swap(small, privateKey);
        EVP_PKEY_free(small);

        const RsaPublicKey key(modulus.data(), modulus.size(), exponentBytes.data(), exponentBytes.size());
        uint8_t raw[128];
        ASSERT_EQ(key.Apply(signature.data(), signature.size(), raw, sizeof raw), 127u) << "the signature is sound";
        // Starts only now, so the line about the exponent must come from the checks and not from
        // Apply.
        PelvaneTest::LogCapture log;
        EXPECT_FALSE(SignatureCheck::VerifyBytes(key, signature.data(), signature.size(), message.data(),
                                                 message.size()))
            << exponent;
        SignatureCheck check;
        EXPECT_FALSE(check.Begin(key, Base64(signature).c_str(), message.data(), message.size()));
        EXPECT_EQ(check.Continue(500), SignatureCheck::Status::Rejected);
        EXPECT_TRUE(log.Contains("exponent"));
    }
}

TEST_F(Signature, TheByteFormAcceptsWhatTheTextFormAccepts)
{
    const RsaPublicKey key = MakeKey();
    const auto signature = Sign(message);
    EXPECT_TRUE(SignatureCheck::VerifyBytes(key, signature.data(), signature.size(), message.data(), message.size()));
    PelvaneTest::LogCapture log;
    // One byte short is refused, as is a null signature with a plausible length.
    EXPECT_FALSE(SignatureCheck::VerifyBytes(key, signature.data(), 127, message.data(), message.size()));
    EXPECT_FALSE(SignatureCheck::VerifyBytes(key, nullptr, 128, message.data(), message.size()));
}

TEST(RsaPublicKeyNumbers, SmallKeysGiveTheExactPowerInEveryForm)
{
    struct Case
    {
        std::vector<uint8_t> modulus;
        std::vector<uint8_t> exponent;
        std::vector<uint8_t> base;
        std::vector<uint8_t> expected; // empty for zero, which has no bytes
    };
    // Worked by hand: 3^7 = 2187 = 28 × 77 + 31, and 7^5 = 16807 leaves 7 modulo 100. The base 80
    // reduces to 3 modulo 77, and 3^3 = 27.
    const Case cases[] = {
        {{77}, {7}, {3}, {31}},
        {{0, 0, 0x01, 0xf1}, {13}, {4}, {0x01, 0xbd}}, // 4^13 mod 497 = 445
        {{100}, {5}, {7}, {7}},                       // an even modulus
        {{77}, {}, {5}, {1}},                         // exponent 0
        {{77}, {3}, {80}, {27}},                      // a base above the modulus is still exact
        {{1}, {3}, {5}, {}},                          // everything mod 1 is 0
    };
    for (const Case& c : cases)
    {
        RsaPublicKey original(c.modulus.data(), c.modulus.size(), c.exponent.data(), c.exponent.size());
        // The computations run on a moved-to key, so they also show that the move carries its
        // numbers along.
        const RsaPublicKey key = std::move(original);
        uint8_t out[8] = {};
        ASSERT_EQ(key.Apply(c.base.data(), c.base.size(), out, sizeof out), c.expected.size());
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.expected.size()), c.expected);

        // A few steps a slice: each clock read costs 1 µs against a 3 µs budget.
        ClockOverride clock(1);
        auto job = key.BeginApply(c.base.data(), c.base.size());
        int slices = 0;
        // If the limit is reached first, FinishApply still completes the job, so the result is
        // exact either way.
        while (!key.ContinueApply(*job, 3) && slices < 100)
            ++slices;
        uint8_t stepped[8] = {};
        ASSERT_EQ(key.FinishApply(std::move(job), stepped, sizeof stepped), c.expected.size());
        EXPECT_EQ(std::vector<uint8_t>(stepped, stepped + c.expected.size()), c.expected);

        uint8_t direct[8] = {};
        // A job may go straight to FinishApply without a single ContinueApply.
        ASSERT_EQ(key.FinishApply(key.BeginApply(c.base.data(), c.base.size()), direct, sizeof direct),
                  c.expected.size());
        EXPECT_EQ(std::vector<uint8_t>(direct, direct + c.expected.size()), c.expected);
    }
}

TEST(RsaPublicKeyNumbers, AZeroModulusAnswersZeroWithALogLine)
{
    PelvaneTest::LogCapture log;
    const uint8_t zero[] = {0, 0};
    const uint8_t three[] = {3};
    const RsaPublicKey key(zero, sizeof zero, three, sizeof three);
    uint8_t out[4] = {};
    EXPECT_EQ(key.Apply(three, sizeof three, out, sizeof out), 0u);
    auto job = key.BeginApply(three, sizeof three);
    // A zero modulus still gives a job, so callers can go through the usual steps; it counts as
    // complete at once and yields no bytes.
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(key.ContinueApply(*job, 500));
    EXPECT_EQ(key.FinishApply(std::move(job), out, sizeof out), 0u);
    // At least two lines, because both the direct call and the job are exercised.
    EXPECT_GE(log.Count(), 2);
}
