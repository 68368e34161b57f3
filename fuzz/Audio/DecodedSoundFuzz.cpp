// Decoded sounds come from the data folder, which can be replaced: any bytes
// must be read or refused without touching memory out of bounds or
// allocating more than they hold. What is read must write back to the same
// bytes.
#include "Audio/Decoding/DecodedSound.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    Pelvane::SmartPtr<Pelvane::ISampleData> sound = Pelvane::ReadDecodedSound(data, uint32_t(size));
    if (!sound)
        return 0;
    std::vector<uint8_t> bytes;
    if (!Pelvane::WriteDecodedSound(*sound, bytes) || bytes != std::vector<uint8_t>(data, data + size))
        __builtin_trap();
    return 0;
}
