// The state of a streaming digest on libcrypto's EVP interface, behind
// Sha256Context and Sha512Context.
//
// A context owns libcrypto's digest state, so it is moved, never copied.
// Once any call on it has failed (or it was never begun, or already ended),
// the rest of the run fails too, so a caller checking only the end learns of
// a failure in the middle.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

class DigestContext
{
public:
    DigestContext() = default;
    ~DigestContext();
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
    DigestContext(DigestContext&& other) noexcept;
    DigestContext& operator=(DigestContext&& other) noexcept;

    // Starts a new message with the given algorithm, dropping any earlier one.
    bool Begin(const EVP_MD* algorithm, const char* name);
    bool Update(const void* data, size_t len);
    // Writes the first min(outLen, digest size) bytes of the digest and ends
    // the message. On failure the first outLen bytes are zero, so callers
    // pass at most the digest size.
    bool End(uint8_t* out, size_t outLen);

private:
    EVP_MD_CTX* context = nullptr;
    const char* name = "digest"; // for log lines
    bool running = false;        // begun, not ended, and nothing failed since
};

} // namespace Pelvane
