/*
 * Computes the checksum a byte at a time from a 256-entry table that the compiler builds before
 * the program runs.
 */
#include "Providers/Analytics/Crc64.h"

#include <array>

namespace Pelvane
{

namespace
{

constexpr uint64_t kPolynomial = 0xC96C5795D7870F42ull;

constexpr std::array<uint64_t, 256> MakeTable()
{
    std::array<uint64_t, 256> table{};
    for (uint64_t byte = 0; byte < 256; ++byte)
    {
        uint64_t crc = byte;
        // Eight steps fold one byte: each shifts right and mixes in the polynomial when the bit
        // shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ kPolynomial : crc >> 1;
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint64_t, 256> kTable = MakeTable();

} // namespace

uint64_t _crc64(const char* data, int length)
{
    if (data == nullptr || length <= 0)
        return 0;
    uint64_t crc = ~0ull;
    for (int i = 0; i < length; ++i)
        crc = kTable[(crc ^ static_cast<uint8_t>(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

} // namespace Pelvane
