/*
 * Turns mode numbers into names and bits, and name hashes back into numbers, by tables indexed
 * with the mode.
 */
#include "Game/Session/Core/GameModes.h"

#include "Core/Strings/StringHash.h"
#include "Core/Strings/StringUtils.h"

namespace
{

const char* const kLookupNames[kGameModeCount] = {
    "CLASSIC", "CASINO", "ARCADE", "ZEN", "VS_ZEN", "VS_CLASSIC", "VS_P2P", "VS_KOBBLETON",
};

// Not to be read back through GetGameModeFromName: the key of mode 4, VS_CLASSIC, would come back
// as 5.
const char* const kKeyNames[kGameModeCount] = {
    "CLASSIC", "CASINO", "ARCADE", "ZEN", "VS_CLASSIC", "VS_ZEN", "VS_P2P", "VS_KOBBLETONALL",
};

} // namespace

int32_t GetGameModeFromName(uint32_t nameHash)
{
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        const char* name = kLookupNames[mode];
        if (Pelvane::HashString(name, Pelvane::StrLength(name)) == nameHash)
            return mode;
    }
    return kAllGameModes;
}

const char* GetGameModeName(int32_t mode)
{
    return mode >= 0 && mode < kGameModeCount ? kKeyNames[mode] : "";
}

const char* GetGameModeLookupName(int32_t mode)
{
    return mode >= 0 && mode < kGameModeCount ? kLookupNames[mode] : "";
}

int32_t GetGameModeMask(int32_t mode)
{
    // -1 has all bits set, so it overlaps every mode's bit; mode 4 alone gives 16.
    if (mode < 0 || mode >= kGameModeCount)
        return -1;
    return static_cast<int32_t>(1u << mode);
}
