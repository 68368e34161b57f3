// Streaming SHA-512 as FIPS 180-4 defines it; it verifies signed downloads.
//
// Begin, then Hash any number of times, then End (or Final) once. Note the
// argument order: data and length before the context, output before it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

constexpr size_t kSha512BlockSize = 128;
constexpr size_t kSha512DigestSize = 64;

struct Sha512Context
{
    uint32_t count[4]; // 128-bit byte count, low word first
    uint64_t hash[8];
    uint8_t buffer[kSha512BlockSize];
};

void Sha512Begin(Sha512Context* ctx);
void Sha512Hash(const void* data, size_t len, Sha512Context* ctx);
// Writes the first outLen bytes (at most 64) of the digest.
void Sha512End(uint8_t* out, Sha512Context* ctx, size_t outLen);
void Sha512Final(uint8_t out[kSha512DigestSize], Sha512Context* ctx);

// One-shot digest of a buffer.
void Sha512Digest(const void* data, size_t len, uint8_t out[kSha512DigestSize]);

} // namespace Pelvane
