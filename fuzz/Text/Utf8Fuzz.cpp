// Decodes arbitrary bytes as UTF-8, and parses them as a version number: the
// decoder must never read past the NUL, must always make progress, and must
// only answer scalar values.
#include "Core/Strings/Utf8.h"
#include "Core/VersionNumber.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const char* end = text.data() + size;
    const char* cursor = text.data();
    while (cursor < end)
    {
        const char* before = cursor;
        const uint32_t value = Pelvane::Utf8DecodeNext(&cursor);
        if (cursor > end)
            __builtin_trap();
        if (value == 0)
        {
            // Stopped on a NUL: step over it as a caller scanning on would.
            if (*cursor != '\0')
                __builtin_trap();
            cursor += 1;
            continue;
        }
        if (cursor == before || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            __builtin_trap();
    }
    Pelvane::VersionNumber version;
    Pelvane::VersionNumber::Parse(text.data(), version);
    return 0;
}
