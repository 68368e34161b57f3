/*
 * Signs a request by hashing its body, joining that digest to the other fields with newlines and
 * taking the HMAC of the text. Nonces come from the same library, and both results are lowercase
 * hex.
 */
#include "Crypto/PartnerSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace Pelvane
{

namespace
{

// High half of each byte first, so 0x3f becomes "3f".
std::string Hex(const unsigned char* bytes, size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

} // namespace

std::string PartnerSignature(std::string_view key, std::string_view method, std::string_view target, int64_t time,
                             std::string_view nonce, std::string_view body)
{
    unsigned char bodyDigest[SHA256_DIGEST_LENGTH];
    if (SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), bodyDigest) == nullptr)
        return std::string();
    std::string message;
    // The 96 covers 64 hex characters, four newlines and at most 20 characters of time, so the
    // appends need no reallocation.
    message.reserve(method.size() + target.size() + nonce.size() + 96);
    message.append(method).append("\n").append(target).append("\n").append(std::to_string(time)).append("\n");
    message.append(nonce).append("\n").append(Hex(bodyDigest, sizeof bodyDigest));

    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &macLength) == nullptr)
        return std::string();
    // SHA-256 sets macLength to 32, giving 64 characters.
    return Hex(mac, macLength);
}

std::string NewPartnerNonce()
{
    unsigned char bytes[16];
    // RAND_bytes answers 1 only on success; otherwise the buffer must not be used as a nonce.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::string();
    return Hex(bytes, sizeof bytes);
}

} // namespace Pelvane
