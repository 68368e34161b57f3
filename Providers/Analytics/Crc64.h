// The CRC-64 that turns a device id into the analytics user number: the
// reflected ECMA-182 polynomial (0xC96C5795D7870F42), all ones in, the result
// inverted (the "XZ" variant). "123456789" gives 0x995DC9BBDF1939FA.
#pragma once

#include <cstdint>

namespace Pelvane
{

// The CRC of length bytes of data; 0 for a length of 0 or less.
uint64_t _crc64(const char* data, int length);

} // namespace Pelvane
