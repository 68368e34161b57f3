// Streaming SHA-256 as FIPS 180-4 defines it, for the online-service client's
// hash object; libcrypto computes it.
//
// Begin, then Hash any number of times, then End (or Final) once. Note the
// argument order: data and length before the context, output before it. Each
// call answers false, with a log line, when libcrypto fails or the context was
// not begun; End then writes zeros.
#pragma once

#include "Crypto/DigestContext.h"

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

constexpr size_t kSha256BlockSize = 64;
constexpr size_t kSha256DigestSize = 32;

// Owns libcrypto's state: movable, not copyable.
class Sha256Context : public DigestContext
{
};

bool Sha256Begin(Sha256Context* ctx);
bool Sha256Hash(const void* data, size_t len, Sha256Context* ctx);
// Writes the first outLen bytes (at most 32) of the digest.
bool Sha256End(uint8_t* out, Sha256Context* ctx, size_t outLen);
bool Sha256Final(uint8_t out[kSha256DigestSize], Sha256Context* ctx);

} // namespace Pelvane
