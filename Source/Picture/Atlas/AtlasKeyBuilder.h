// Composes a 12-byte atlas key bit by bit (the font manager packs glyph
// properties this way). Bits beyond the 96th are dropped.
#pragma once

#include <cstdint>

namespace Pelvane
{

struct AtlasKeyBuilder
{
    static constexpr uint32_t KeyBytes = 12;

    void Reset();
    // Appends the first n bits of bytes, lowest bit of each byte first.
    void AppendBits(const void* bytes, uint32_t n);

    uint32_t bitCount = 0;
    uint8_t key[KeyBytes] = {};
};

} // namespace Pelvane
