// A dotted version number: "major.minor.build.revision", or "1.2.3 (45)".
#pragma once

#include <cstdint>

namespace Pelvane
{

struct VersionNumber
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t revision = 0;

    // Parses text into out (numbers not given are 0). On failure the numbers
    // read so far are still stored.
    static bool Parse(const char* text, VersionNumber& out);
};

} // namespace Pelvane
