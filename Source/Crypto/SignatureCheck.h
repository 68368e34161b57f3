// Checks the signature carried by downloaded configuration and content: an
// RSA PKCS#1 v1.5 signature over the SHA-512 digest of the data, sent as
// base64.
//
// The whole encoded message is compared (block type, padding, the SHA-512
// algorithm identifier and the digest), so a signature whose digest bytes are
// right but whose padding is not is refused, and so is every key whose public
// exponent is below 65537 (small exponents make forgeries far easier). The
// check runs in one call, or in slices across frames: Begin, then Continue
// once a frame (with 500 µs), then Finish once Continue has answered
// something other than Pending. The key must outlive the check.
#pragma once

#include "Crypto/RsaPublicKey.h"
#include "Crypto/Sha512.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Pelvane
{

class SignatureCheck
{
public:
    enum class Status
    {
        Idle,
        Pending,
        Accepted,
        Rejected,
    };

    // The budget the callers give the check each frame.
    static constexpr uint64_t kFrameBudgetMicroseconds = 500;
    // The smallest public exponent accepted.
    static constexpr uint32_t kMinimumExponent = 65537;

    SignatureCheck();
    ~SignatureCheck();

    SignatureCheck(const SignatureCheck&) = delete;
    SignatureCheck& operator=(const SignatureCheck&) = delete;

    // Decodes the signature and digests the data at once, so neither needs to
    // outlive the call. Returns false, and the status becomes Rejected, when
    // the signature is not base64 of exactly the modulus size or is not below
    // the modulus, or when the data cannot be digested.
    bool Begin(const RsaPublicKey& key, const char* signatureBase64, const void* data, size_t size);
    // The same with the signature's bytes, already decoded.
    bool BeginWithBytes(const RsaPublicKey& key, const uint8_t* signature, size_t signatureSize, const void* data,
                        size_t size);
    // One frame's share of the work; answers Pending while steps remain.
    Status Continue(uint64_t budgetMicroseconds);
    // Completes the work without a budget and answers Accepted or Rejected.
    Status Finish();
    Status GetStatus() const { return status; }

    // The whole check in one call.
    static bool Verify(const RsaPublicKey& key, const char* signatureBase64, const void* data, size_t size);
    static bool VerifyBytes(const RsaPublicKey& key, const uint8_t* signature, size_t signatureSize, const void* data,
                            size_t size);

    // Whether the key can take part in a check at all: an exponent of at
    // least kMinimumExponent and a modulus large enough for the message.
    // Logs why not.
    static bool IsUsableKey(const RsaPublicKey& key);

    // How many checks of this process have reached the public-key arithmetic
    // (diagnostics: a caller that skips known signatures can show it did).
    static uint64_t GetArithmeticCount();

private:
    void Reject();

    const RsaPublicKey* key;
    std::unique_ptr<RsaApplyJob> job;
    uint8_t digest[kSha512DigestSize];
    Status status;
};

} // namespace Pelvane
