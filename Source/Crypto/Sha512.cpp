/*
 * Offers SHA-512 as a stream over the caller's context and, in Sha512Digest, as a single call that
 * needs none.
 */
#include "Crypto/Sha512.h"

#include "Crypto/CryptoError.h"

#include <openssl/evp.h>

#include <cstring>

namespace Pelvane
{

bool Sha512Begin(Sha512Context* ctx)
{
    return ctx->Begin(EVP_sha512(), "SHA-512");
}

bool Sha512Hash(const void* data, size_t len, Sha512Context* ctx)
{
    return ctx->Update(data, len);
}

bool Sha512End(uint8_t* out, Sha512Context* ctx, size_t outLen)
{
    // Keeps the zeroing on failure within 64 bytes.
    return ctx->End(out, outLen < kSha512DigestSize ? outLen : kSha512DigestSize);
}

bool Sha512Final(uint8_t out[kSha512DigestSize], Sha512Context* ctx)
{
    return Sha512End(out, ctx, kSha512DigestSize);
}

bool Sha512Digest(const void* data, size_t len, uint8_t out[kSha512DigestSize])
{
    // The null argument declines the digest's length, which is fixed at 64 bytes.
    if (EVP_Digest(data, len, out, nullptr, EVP_sha512(), nullptr) != 1)
    {
        LogCryptoFailure("SHA-512");
        // Matches the streaming form, which also leaves zeros on failure.
        std::memset(out, 0, kSha512DigestSize);
        return false;
    }
    return true;
}

} // namespace Pelvane
