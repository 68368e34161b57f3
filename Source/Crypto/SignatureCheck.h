// Checks the signature carried by downloaded configuration and content: an
// RSA PKCS#1 v1.5 signature over the SHA-512 digest of the data, sent as
// base64.
//
// The whole encoded message is compared (block type, padding, the SHA-512
// algorithm identifier and the digest), so a signature whose digest bytes are
// right but whose padding is not is refused. The check runs in one call, or
// in slices across frames: Begin, then Continue once a frame (with 500 µs),
// then Finish once Continue has answered something other than Pending. The
// key must outlive the check.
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

    SignatureCheck();
    ~SignatureCheck();

    SignatureCheck(const SignatureCheck&) = delete;
    SignatureCheck& operator=(const SignatureCheck&) = delete;

    // Decodes the signature and digests the data at once, so neither needs to
    // outlive the call. Returns false, and the status becomes Rejected, when
    // the signature is not base64 of exactly the modulus size or is not below
    // the modulus, or when the data cannot be digested.
    bool Begin(const RsaPublicKey& key, const char* signatureBase64, const void* data, size_t size);
    // One frame's share of the work; answers Pending while steps remain.
    Status Continue(uint64_t budgetMicroseconds);
    // Completes the work without a budget and answers Accepted or Rejected.
    Status Finish();
    Status GetStatus() const { return status; }

    // The whole check in one call.
    static bool Verify(const RsaPublicKey& key, const char* signatureBase64, const void* data, size_t size);

private:
    void Reject();

    const RsaPublicKey* key;
    std::unique_ptr<RsaApplyJob> job;
    uint8_t digest[kSha512DigestSize];
    Status status;
};

} // namespace Pelvane
