// The game modes 0 to 7 and their two name tables.
//
// Modes are looked up by name with one table ("VS_ZEN" is 4) and written
// into the save document and the statistic keys with another ("VS_CLASSIC"
// for 4): the two differ in entries 4, 5 and 7, and both are kept as they
// are because saved files and screens rely on each. Mode 8 stands for all
// modes.
#pragma once

#include <cstdint>

constexpr int32_t kGameModeCount = 8;
constexpr int32_t kAllGameModes = 8;

// The mode whose lookup name has the name hash (Pelvane::HashString, so
// case-insensitive): "CLASSIC" 0, "CASINO" 1, "ARCADE" 2, "ZEN" 3, "VS_ZEN" 4,
// "VS_CLASSIC" 5, "VS_P2P" 6, "VS_KOBBLETON" 7; 8 for any other hash.
int32_t GetGameModeFromName(uint32_t nameHash);

// The key name of a mode 0 to 7 in the save document and the statistics;
// the empty text for any other number.
const char* GetGameModeName(int32_t mode);

// The name a mode 0 to 7 is started by ("VS_ZEN" for 4), the one the
// trace and the logs give it; the empty text for any other number.
const char* GetGameModeLookupName(int32_t mode);

// 1 << mode; -1 (every mode) for 8 or any number outside 0 to 7.
int32_t GetGameModeMask(int32_t mode);
