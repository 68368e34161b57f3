/*
 * Copies bits one at a time into the next free positions of the key, moving bitCount along.
 */
#include "Picture/Atlas/AtlasKeyBuilder.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

void AtlasKeyBuilder::Reset()
{
    bitCount = 0;
    std::memset(key, 0, sizeof(key));
}

void AtlasKeyBuilder::AppendBits(const void* bytes, uint32_t n)
{
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    // With 90 bits used, a request for 10 takes only 6, so writes stay inside the key.
    const uint32_t count = std::min(n, KeyBytes * 8 - bitCount);
    for (uint32_t j = 0; j < count; ++j)
    {
        const uint32_t bit = (source[j / 8] >> (j % 8)) & 1u;
        key[bitCount / 8] = static_cast<uint8_t>((key[bitCount / 8] & ~(1u << (bitCount % 8))) | (bit << (bitCount % 8)));
        ++bitCount;
    }
}

} // namespace Pelvane
