// UTF-8 decoding that never fails: bad input decodes as U+FFFD.
#pragma once

#include <cstdint>

namespace Pelvane
{

constexpr uint32_t Utf8ReplacementCharacter = 0xFFFD;

// Decodes the code point at *cursor and advances the cursor past it. A NUL
// (also inside a sequence) returns 0 and leaves the cursor on the NUL. A bad
// lead byte consumes one byte; a sequence cut short by a byte that is not a
// continuation leaves the cursor on that byte. Overlong forms, surrogates,
// U+FFFE, U+FFFF and values above U+10FFFF return U+FFFD.
uint32_t Utf8DecodeNext(const char** cursor);

} // namespace Pelvane
