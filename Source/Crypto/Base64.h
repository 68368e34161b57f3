// Standard base64 (alphabet A-Z a-z 0-9 + /, '=' padding) for encrypted
// bodies and signatures.
//
// The encoder writes a NUL-terminated text into a caller's buffer; the decoder
// skips anything outside the alphabet (spaces, line breaks) and tells apart a
// buffer that is too small from text that is not base64.
#pragma once

#include <cstddef>

namespace Pelvane
{

// Base64Decode's answers besides a byte count.
constexpr int kBase64NoRoom = -1;
constexpr int kBase64Invalid = -2;

// The encoded length of n bytes plus the terminating NUL.
size_t Base64EncodedSize(size_t n);

// Writes the base64 of n bytes and a NUL into dst. Returns 1, or 0 without
// writing anything when dst (dstSize bytes) cannot hold the text and its NUL.
int Base64Encode(const void* src, size_t n, char* dst, size_t dstSize);

// Decodes the NUL-terminated text into dst. Returns the number of bytes
// written, kBase64NoRoom when dst cannot hold the next group, or
// kBase64Invalid when the text is malformed (a '=' inside a group, data after
// the padding, or a lone character that cannot make a byte). A null text
// decodes to nothing.
int Base64Decode(const char* text, void* dst, size_t dstSize);

} // namespace Pelvane
