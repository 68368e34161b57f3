/*
 * Forwards each call to the Sha256 functions on one context, which a new Begin can reuse.
 */
#include "Crypto/Sha256Hasher.h"

namespace Pelvane
{

bool Sha256Hasher::Begin()
{
    return Sha256Begin(&context);
}

bool Sha256Hasher::Add(const void* bytes, size_t length)
{
    return Sha256Hash(bytes, length, &context);
}

bool Sha256Hasher::Finish(uint8_t out[kSha256DigestSize])
{
    return Sha256Final(out, &context);
}

} // namespace Pelvane
