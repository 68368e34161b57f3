// The signature check of a fetched remote configuration as the requests run
// it: begun once, then advanced in 500 µs slices, one a frame, until it
// answers. Reported: the whole check's time and its longest slice (what one
// frame pays), against libcrypto's one-shot EVP_PKEY_verify of the same
// SHA-512 PKCS#1 v1.5 signature over the same bytes.
#include "Crypto/RsaPublicKey.h"
#include "Crypto/SignatureCheck.h"

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// A fresh RSA-1024 key (exponent 65537), a document of a typical size and
// its signature, made once per run.
struct Fixture
{
    Fixture()
    {
        key = EVP_RSA_gen(1024);
        data.resize(4096);
        RAND_bytes(data.data(), static_cast<int>(data.size()));
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        signature.resize(128);
        size_t size = signature.size();
        if (EVP_DigestSignInit(md, nullptr, EVP_sha512(), nullptr, key) != 1 ||
            EVP_DigestSign(md, signature.data(), &size, data.data(), data.size()) != 1)
            std::abort();
        EVP_MD_CTX_free(md);
        modulus = Number(OSSL_PKEY_PARAM_RSA_N, 128);
        exponent = Number(OSSL_PKEY_PARAM_RSA_E, 3);
        publicKey = std::make_unique<Pelvane::RsaPublicKey>(modulus.data(), modulus.size(), exponent.data(),
                                                            exponent.size());
    }

    ~Fixture() { EVP_PKEY_free(key); }

    std::vector<uint8_t> Number(const char* name, size_t size) const
    {
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(key, name, &bn);
        std::vector<uint8_t> bytes(size);
        BN_bn2binpad(bn, bytes.data(), static_cast<int>(size));
        BN_free(bn);
        return bytes;
    }

    EVP_PKEY* key = nullptr;
    std::vector<uint8_t> data;
    std::vector<uint8_t> signature;
    std::vector<uint8_t> modulus;
    std::vector<uint8_t> exponent;
    std::unique_ptr<Pelvane::RsaPublicKey> publicKey;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_RemoteConfigCheckInSlices(benchmark::State& state)
{
    Fixture& f = Shared();
    // Each check's longest slice: their median is what a frame typically
    // pays, their maximum also holds whatever preemption the shared machine
    // added.
    std::vector<double> longest;
    int64_t slices = 0;
    for (auto _ : state)
    {
        Pelvane::SignatureCheck check;
        const auto begun = std::chrono::steady_clock::now();
        if (!check.BeginWithBytes(*f.publicKey, f.signature.data(), f.signature.size(), f.data.data(),
                                  f.data.size()))
        {
            state.SkipWithError("the check refused the signature");
            break;
        }
        // The first frame's slice carries the digest and the set-up too.
        auto sliceStart = begun;
        double checkLongest = 0;
        Pelvane::SignatureCheck::Status status;
        do
        {
            status = check.Continue(Pelvane::SignatureCheck::kFrameBudgetMicroseconds);
            const auto now = std::chrono::steady_clock::now();
            checkLongest = std::max(checkLongest, std::chrono::duration<double, std::micro>(now - sliceStart).count());
            sliceStart = now;
            ++slices;
        } while (status == Pelvane::SignatureCheck::Status::Pending);
        longest.push_back(checkLongest);
        if (status != Pelvane::SignatureCheck::Status::Accepted)
        {
            state.SkipWithError("the check did not accept the signature");
            break;
        }
    }
    if (longest.empty())
        return;
    std::sort(longest.begin(), longest.end());
    state.counters["median_longest_slice_us"] = longest[longest.size() / 2];
    state.counters["max_longest_slice_us"] = longest.back();
    state.counters["slices_per_check"] = static_cast<double>(slices) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RemoteConfigCheckInSlices)->Unit(benchmark::kMicrosecond);

void BM_LibcryptoOneShotVerify(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        uint8_t digest[64];
        unsigned int length = 0;
        EVP_Digest(f.data.data(), f.data.size(), digest, &length, EVP_sha512(), nullptr);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(f.key, nullptr);
        const bool ok = EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                        EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha512()) == 1 &&
                        EVP_PKEY_verify(ctx, f.signature.data(), f.signature.size(), digest, length) == 1;
        EVP_PKEY_CTX_free(ctx);
        if (!ok)
        {
            state.SkipWithError("libcrypto refused the signature");
            break;
        }
    }
}
BENCHMARK(BM_LibcryptoOneShotVerify)->Unit(benchmark::kMicrosecond);

} // namespace
