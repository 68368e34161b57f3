/*
 * Runs SHA-256 through the DigestContext that the caller's context derives from.
 */
#include "Crypto/Sha256.h"

#include <openssl/evp.h>

namespace Pelvane
{

bool Sha256Begin(Sha256Context* ctx)
{
    return ctx->Begin(EVP_sha256(), "SHA-256");
}

bool Sha256Hash(const void* data, size_t len, Sha256Context* ctx)
{
    return ctx->Update(data, len);
}

bool Sha256End(uint8_t* out, Sha256Context* ctx, size_t outLen)
{
    // Capped at 32, because a failing DigestContext::End zeroes as many bytes as it is told.
    return ctx->End(out, outLen < kSha256DigestSize ? outLen : kSha256DigestSize);
}

bool Sha256Final(uint8_t out[kSha256DigestSize], Sha256Context* ctx)
{
    return Sha256End(out, ctx, kSha256DigestSize);
}

} // namespace Pelvane
