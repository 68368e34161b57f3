// A four-part version number (major, minor, build, revision), read from
// "major.minor.build.revision" or "1.2.3 (45)" and ordered part by part.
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

    VersionNumber() = default;
    VersionNumber(int32_t majorPart, int32_t minorPart, int32_t buildPart, int32_t revisionPart)
        : major(majorPart), minor(minorPart), build(buildPart), revision(revisionPart)
    {
    }

    // -1, 0 or 1 as this number comes before, equals or follows other,
    // comparing major, then minor, build and revision as signed numbers.
    int Compare(const VersionNumber& other) const;
    bool IsGreaterThan(const VersionNumber& other) const { return Compare(other) == 1; }

    // Parses text into out (numbers not given are 0). On failure the numbers
    // read so far are still stored.
    static bool Parse(const char* text, VersionNumber& out);
};

} // namespace Pelvane
