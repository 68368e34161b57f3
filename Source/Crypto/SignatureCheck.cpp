#include "Crypto/SignatureCheck.h"

#include "Crypto/Base64.h"
#include "Core/Log.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace Pelvane
{

namespace
{
// DER of the DigestInfo header for SHA-512 (algorithm identifier with NULL
// parameters, then the 64-byte octet string header).
constexpr uint8_t kSha512DigestInfo[] = {
    0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
    0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40,
};

std::atomic<uint64_t> arithmeticCount{0};

// Block type 1 needs at least eight bytes of 0xFF padding.
constexpr size_t kMinimumPadding = 8;
constexpr size_t kMinimumModulusSize = 3 + kMinimumPadding + sizeof kSha512DigestInfo + kSha512DigestSize;

// 00 01 FF..FF 00 DigestInfo digest, k bytes.
std::vector<uint8_t> EncodedMessage(size_t k, const uint8_t digest[kSha512DigestSize])
{
    std::vector<uint8_t> message(k, 0xff);
    message[0] = 0x00;
    message[1] = 0x01;
    const size_t tail = sizeof kSha512DigestInfo + kSha512DigestSize;
    message[k - tail - 1] = 0x00;
    std::memcpy(message.data() + k - tail, kSha512DigestInfo, sizeof kSha512DigestInfo);
    std::memcpy(message.data() + k - kSha512DigestSize, digest, kSha512DigestSize);
    return message;
}
} // namespace

SignatureCheck::SignatureCheck() : key(nullptr), digest(), status(Status::Idle)
{
}

SignatureCheck::~SignatureCheck() = default;

void SignatureCheck::Reject()
{
    job.reset();
    status = Status::Rejected;
}

uint64_t SignatureCheck::GetArithmeticCount()
{
    return arithmeticCount.load(std::memory_order_relaxed);
}

bool SignatureCheck::IsUsableKey(const RsaPublicKey& rsaKey)
{
    const size_t k = rsaKey.GetModulus().GetByteLength();
    if (k < kMinimumModulusSize)
    {
        PELVANE_LOG_ERROR("SignatureCheck: a %zu-byte modulus cannot hold a SHA-512 signature", k);
        return false;
    }
    if (BigUnsigned::Compare(rsaKey.GetExponent(), BigUnsigned(kMinimumExponent)) < 0)
    {
        PELVANE_LOG_ERROR("SignatureCheck: the public exponent is below %u", kMinimumExponent);
        return false;
    }
    return true;
}

bool SignatureCheck::Begin(const RsaPublicKey& rsaKey, const char* signatureBase64, const void* data, size_t size)
{
    // Room for more than the modulus size, so a longer signature shows as a
    // wrong size.
    std::vector<uint8_t> signature(rsaKey.GetModulus().GetByteLength() + 3);
    const int decoded = Base64Decode(signatureBase64, signature.data(), signature.size());
    if (decoded < 0)
    {
        key = &rsaKey;
        job.reset();
        PELVANE_LOG_ERROR("SignatureCheck: the signature is not base64 of %zu bytes", signature.size() - 3);
        Reject();
        return false;
    }
    return BeginWithBytes(rsaKey, signature.data(), static_cast<size_t>(decoded), data, size);
}

bool SignatureCheck::BeginWithBytes(const RsaPublicKey& rsaKey, const uint8_t* signature, size_t signatureSize,
                                    const void* data, size_t size)
{
    key = &rsaKey;
    job.reset();
    if (!IsUsableKey(rsaKey))
    {
        Reject();
        return false;
    }
    const size_t k = rsaKey.GetModulus().GetByteLength();
    if (signature == nullptr || signatureSize != k)
    {
        PELVANE_LOG_ERROR("SignatureCheck: the signature is not %zu bytes long", k);
        Reject();
        return false;
    }
    if (BigUnsigned::Compare(BigUnsigned::FromBytes(signature, k), rsaKey.GetModulus()) >= 0)
    {
        PELVANE_LOG_ERROR("SignatureCheck: the signature is not below the modulus");
        Reject();
        return false;
    }

    if (!Sha512Digest(data, size, digest))
    {
        Reject();
        return false;
    }
    job = rsaKey.BeginApply(signature, k);
    arithmeticCount.fetch_add(1, std::memory_order_relaxed);
    status = Status::Pending;
    return true;
}

SignatureCheck::Status SignatureCheck::Continue(uint64_t budgetMicroseconds)
{
    if (status != Status::Pending)
        return status;
    if (!key->ContinueApply(*job, budgetMicroseconds))
        return Status::Pending;
    return Finish();
}

SignatureCheck::Status SignatureCheck::Finish()
{
    if (status != Status::Pending)
        return status;

    // The leading zero byte of the encoded message is not written, so a good
    // result is k - 1 bytes long and matches the message from its second byte.
    const size_t k = key->GetModulus().GetByteLength();
    std::vector<uint8_t> result(k);
    const size_t written = key->FinishApply(std::move(job), result.data(), result.size());
    const std::vector<uint8_t> expected = EncodedMessage(k, digest);
    const bool match = written == k - 1 && std::memcmp(result.data(), expected.data() + 1, k - 1) == 0;
    // A mismatch is the answer, not an error of the check: the caller says
    // what it means for its data.
    status = match ? Status::Accepted : Status::Rejected;
    return status;
}

bool SignatureCheck::Verify(const RsaPublicKey& key, const char* signatureBase64, const void* data, size_t size)
{
    SignatureCheck check;
    if (!check.Begin(key, signatureBase64, data, size))
        return false;
    return check.Finish() == Status::Accepted;
}

bool SignatureCheck::VerifyBytes(const RsaPublicKey& key, const uint8_t* signature, size_t signatureSize,
                                 const void* data, size_t size)
{
    SignatureCheck check;
    if (!check.BeginWithBytes(key, signature, signatureSize, data, size))
        return false;
    return check.Finish() == Status::Accepted;
}

} // namespace Pelvane
