// SHA-256 as an object: Begin, Add any number of times, Finish once.
//
// The running state lives inside the hasher, so hashing allocates nothing of
// its own. Begin while a hash runs starts over. Failures (libcrypto's, or
// Add and Finish without a Begin) answer false with a log line, and Finish
// then writes zeros.
#pragma once

#include "Crypto/Sha256.h"

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

class Sha256Hasher
{
public:
    Sha256Hasher() = default;
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    bool Begin();
    bool Add(const void* bytes, size_t length);
    // Writes the 32-byte digest and ends the hash.
    bool Finish(uint8_t out[kSha256DigestSize]);

private:
    Sha256Context context;
};

} // namespace Pelvane
