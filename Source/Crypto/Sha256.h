// Streaming SHA-256 as FIPS 180-4 defines it, for the online-service client's
// hash object.
//
// Begin, then Hash any number of times, then End (or Final) once. Note the
// argument order: data and length before the context, output before it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

constexpr size_t kSha256BlockSize = 64;
constexpr size_t kSha256DigestSize = 32;

struct Sha256Context
{
    uint32_t count[2]; // bytes hashed so far, low word first
    uint32_t hash[8];
    uint8_t buffer[kSha256BlockSize];
};

void Sha256Begin(Sha256Context* ctx);
void Sha256Hash(const void* data, size_t len, Sha256Context* ctx);
// Writes the first outLen bytes (at most 32) of the digest.
void Sha256End(uint8_t* out, Sha256Context* ctx, size_t outLen);
void Sha256Final(uint8_t out[kSha256DigestSize], Sha256Context* ctx);

} // namespace Pelvane
