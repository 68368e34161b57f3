// Streaming SHA-512 as FIPS 180-4 defines it; it verifies signed downloads.
// libcrypto computes it.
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

constexpr size_t kSha512BlockSize = 128;
constexpr size_t kSha512DigestSize = 64;

// Owns libcrypto's state: movable, not copyable.
class Sha512Context : public DigestContext
{
};

bool Sha512Begin(Sha512Context* ctx);
bool Sha512Hash(const void* data, size_t len, Sha512Context* ctx);
// Writes the first outLen bytes (at most 64) of the digest.
bool Sha512End(uint8_t* out, Sha512Context* ctx, size_t outLen);
bool Sha512Final(uint8_t out[kSha512DigestSize], Sha512Context* ctx);

// One-shot digest of a buffer; on failure out is zero.
bool Sha512Digest(const void* data, size_t len, uint8_t out[kSha512DigestSize]);

} // namespace Pelvane
