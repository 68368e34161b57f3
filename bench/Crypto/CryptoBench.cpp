// The engine's cryptography beside the reference library's, in one program so
// the ratios come from one run on one machine.
#include "Crypto/AesCipher.h"
#include "Crypto/Base64.h"
#include "Crypto/RsaPublicKey.h"
#include "Crypto/Sha256.h"
#include "Crypto/Sha512.h"

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <vector>

using namespace Pelvane;

namespace
{
constexpr size_t kMegabyte = 1 << 20;

// Pseudo-random input shared by the benchmarks, built on the first call and the same in every run
// because the seed is fixed.
const std::vector<uint8_t>& Data()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(kMegabyte);
        uint32_t state = 12345;
        for (auto& b : bytes)
        {
            // Unsigned arithmetic wraps modulo 2^32. From 12345 the first state is 87628868, whose
            // top byte is 5.
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after very
            // short periods.
            b = static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    }();
    return data;
}

const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const uint8_t kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void Sha256_Engine(benchmark::State& state)
{
    uint8_t out[kSha256DigestSize];
    for (auto _ : state)
    {
        // A fresh context for each pass, since Sha256Final ends the digest; begin and final are
        // therefore timed too.
        Sha256Context ctx;
        Sha256Begin(&ctx);
        Sha256Hash(Data().data(), Data().size(), &ctx);
        Sha256Final(out, &ctx);
        benchmark::DoNotOptimize(out);
    }
    // Widened to 64 bits before multiplying, as 2048 passes of 1048576 bytes already exceed a
    // 32-bit int.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

void Sha512_Engine(benchmark::State& state)
{
    uint8_t out[kSha512DigestSize];
    for (auto _ : state)
    {
        Sha512Digest(Data().data(), Data().size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

// Shared body of the reference digests. The buffer has the library's greatest digest size, so it
// fits the 32 bytes of SHA-256 and the 64 of SHA-512.
void Digest_Reference(benchmark::State& state, const EVP_MD* md)
{
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state)
    {
        EVP_Digest(Data().data(), Data().size(), out, &size, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

void Sha256_Reference(benchmark::State& state) { Digest_Reference(state, EVP_sha256()); }
void Sha512_Reference(benchmark::State& state) { Digest_Reference(state, EVP_sha512()); }

void AesEncrypt_Engine(benchmark::State& state)
{
    AesCbcCipher cipher;
    // Done once ahead of the loop, so key setup is not in the engine's time; Aes_Reference sets
    // its key inside the loop.
    cipher.SetKey(kKey, kIv);
    std::vector<uint8_t> out(kMegabyte);
    for (auto _ : state)
    {
        cipher.Encrypt(Data().data(), kMegabyte, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

void AesDecrypt_Engine(benchmark::State& state)
{
    AesCbcCipher cipher;
    cipher.SetKey(kKey, kIv);
    std::vector<uint8_t> out(kMegabyte);
    for (auto _ : state)
    {
        // The input is the plain test data, not real ciphertext: CBC decryption does the same work
        // whatever the blocks hold.
        cipher.Decrypt(Data().data(), kMegabyte, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

void Aes_Reference(benchmark::State& state, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // EVP_CipherUpdate may write up to one block more than its input, hence the 16 spare bytes.
    std::vector<uint8_t> out(kMegabyte + 16);
    for (auto _ : state)
    {
        int len = 0;
        // Initialising in every pass restarts the chain from kIv, so that each pass does identical
        // work.
        EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0);
        // Without padding the update call handles all 65536 whole blocks and no final call is
        // needed. With padding on, decryption would hold back the last block. The setting follows
        // the initialisation, which has to come first.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_CipherUpdate(ctx, out.data(), &len, Data().data(), static_cast<int>(kMegabyte));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

void AesEncrypt_Reference(benchmark::State& state) { Aes_Reference(state, true); }
void AesDecrypt_Reference(benchmark::State& state) { Aes_Reference(state, false); }

void Base64Encode_Engine(benchmark::State& state)
{
    std::vector<char> out(Base64EncodedSize(kMegabyte));
    for (auto _ : state)
    {
        Base64Encode(Data().data(), kMegabyte, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

void Base64Encode_Reference(benchmark::State& state)
{
    // One megabyte is 349525 groups of three and one byte over, so the text is 349526 * 4 =
    // 1398104 characters, and EVP_EncodeBlock adds a terminating zero after them.
    std::vector<unsigned char> out(Base64EncodedSize(kMegabyte));
    for (auto _ : state)
    {
        EVP_EncodeBlock(out.data(), Data().data(), static_cast<int>(kMegabyte));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

// Text for both decoders, made once by the engine's own encoder so that they read the same
// characters.
const std::vector<char>& EncodedData()
{
    static const std::vector<char> text = [] {
        std::vector<char> t(Base64EncodedSize(kMegabyte));
        Base64Encode(Data().data(), kMegabyte, t.data(), t.size());
        return t;
    }();
    return text;
}

void Base64Decode_Engine(benchmark::State& state)
{
    std::vector<uint8_t> out(kMegabyte);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Base64Decode(EncodedData().data(), out.data(), out.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

void Base64Decode_Reference(benchmark::State& state)
{
    // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero
    // bytes: 349526 * 3 = 1048578, two more than the data.
    std::vector<unsigned char> out(kMegabyte + 3);
    // Leaves out the terminator, because EVP_DecodeBlock accepts only a length that is a multiple
    // of four.
    const int textSize = static_cast<int>(EncodedData().size() - 1);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(EncodedData().data()), textSize));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMegabyte));
}

// One RSA-1024 key and a signature over a fixed message, shared by both sides.
struct RsaFixture
{
    RsaFixture()
    {
        // The key comes first: Number reads from it, and the signing context is made for it.
        key = EVP_RSA_gen(1024);
        // A 1024-bit modulus fills 128 bytes, so a width of 129 puts a zero byte in front.
        modulus = Number(OSSL_PKEY_PARAM_RSA_N, 129);
        // The generated key has the public exponent 65537, which is 01 00 01 in three bytes.
        exponent = Number(OSSL_PKEY_PARAM_RSA_E, 3);
        EVP_Digest(Data().data(), 1024, digest, nullptr, EVP_sha512(), nullptr);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_sign_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        // Naming the digest makes the signature cover its algorithm identifier as well as its
        // bytes; the verifying side must set the same.
        EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha512());
        signature.resize(128);
        // Holds the buffer's capacity going in and the signature's length coming out.
        size_t size = signature.size();
        EVP_PKEY_sign(ctx, signature.data(), &size, digest, sizeof digest);
        EVP_PKEY_CTX_free(ctx);
    }

    // Gives a key parameter as big-endian bytes, padded with zeros on the left to exactly size
    // bytes.
    std::vector<uint8_t> Number(const char* name, int size) const
    {
        // Starting from null makes EVP_PKEY_get_bn_param allocate the number, which is then ours
        // to free.
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(key, name, &bn);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        BN_bn2binpad(bn, bytes.data(), size);
        BN_free(bn);
        return bytes;
    }

    EVP_PKEY* key;
    std::vector<uint8_t> modulus;
    std::vector<uint8_t> exponent;
    std::vector<uint8_t> signature;
    // SHA-512 of the first 1024 data bytes. The reference needs it to verify; the engine's side
    // takes only the signature.
    uint8_t digest[64];
};

// Built on the first call. Both RSA benchmarks call it before their loops, so key generation is
// never timed.
RsaFixture& Rsa()
{
    static RsaFixture fixture;
    return fixture;
}

void RsaPublic_Engine(benchmark::State& state)
{
    const RsaFixture& rsa = Rsa();
    // Takes the big-endian modulus, leading zero included, and the exponent; it is constructed
    // once, outside the timing.
    const RsaPublicKey key(rsa.modulus.data(), rsa.modulus.size(), rsa.exponent.data(), rsa.exponent.size());
    uint8_t out[128];
    for (auto _ : state)
        benchmark::DoNotOptimize(key.Apply(rsa.signature.data(), rsa.signature.size(), out, sizeof out));
}

void RsaPublic_Reference(benchmark::State& state)
{
    RsaFixture& rsa = Rsa();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(rsa.key, nullptr);
    // Verifying applies the public key and then also checks the padding and compares the digest,
    // all of which is in the reference's time. The context is set up once and reused for every
    // pass.
    EVP_PKEY_verify_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha512());
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_PKEY_verify(ctx, rsa.signature.data(), rsa.signature.size(), rsa.digest, sizeof rsa.digest));
    EVP_PKEY_CTX_free(ctx);
}
} // namespace

// Each engine benchmark is registered just before its reference, which puts the two results on
// neighbouring rows.
BENCHMARK(Sha256_Engine);
BENCHMARK(Sha256_Reference);
BENCHMARK(Sha512_Engine);
BENCHMARK(Sha512_Reference);
BENCHMARK(AesEncrypt_Engine);
BENCHMARK(AesEncrypt_Reference);
BENCHMARK(AesDecrypt_Engine);
BENCHMARK(AesDecrypt_Reference);
BENCHMARK(Base64Encode_Engine);
BENCHMARK(Base64Encode_Reference);
BENCHMARK(Base64Decode_Engine);
BENCHMARK(Base64Decode_Reference);
BENCHMARK(RsaPublic_Engine);
BENCHMARK(RsaPublic_Reference);
