// The wave lists: one XML file per game mode ("waveManagerFile") that says
// which objects each wave throws, how fast, after which delays, from which
// wave number on, how likely it is and which fruit types it may override.
// ReadWaveList fills a WaveModeList with the records below; the wave manager
// owns one per mode and the wave choice and throwing read them.
//
// A list that cannot be opened or parsed is logged with its file name and
// line; the mode then holds no waves and throws nothing.
#pragma once

#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <memory>
#include <vector>

class TiXmlElement;

namespace Pelvane
{
struct RandomGenerator;
}

constexpr int32_t kWaveModeCount = 8;
constexpr int32_t kWavePlayerCount = 3;
// until: not given yet (while reading), and no last wave number.
constexpr int32_t kUntilUnset = -1;
constexpr int32_t kUntilForever = -2;
// Spawn type indices: a name that is no fruit type, and a bomb.
constexpr int32_t kTypeUnknown = -1;
constexpr int32_t kTypeBomb = -2;

enum class SpawnPlacement : int32_t
{
    BOTTOM = 0,
    TOP = 1,
    LEFT = 2,
    RIGHT = 3,
    LEFT_RIGHT = 4,
};

// The file of a mode's list ("WaveManager/...xml"); null outside 0-7.
const char* WaveListFileName(int32_t mode);

// BOTTOM for an unknown, empty or null name.
SpawnPlacement ParsePlacement(const char* name);

// Names resolved to fruit type indices: "bomb" or "Bomb" a bomb, "1fruit" a
// type drawn by the fruit's weighted choice for the mode, any other name its
// fruit type (kTypeUnknown when there is none).
int32_t ResolveTypeName(const Pelvane::AsciiString& name, int32_t mode);

// Hashes of a comma list of tag names.
struct TagList
{
    std::vector<uint32_t> hashes;

    static std::unique_ptr<TagList> Parse(const char* text);
    // False when either list is missing or empty.
    static bool Intersects(const TagList* a, const TagList* b);
};

struct CoinChance
{
    int32_t max = 1;
    int32_t min = 1;
    int32_t chance = 100;
};

// One child "coin_chance" per entry (min, max, chance).
std::unique_ptr<std::vector<CoinChance>> ReadCoinChances(const TiXmlElement& element);

// The defaults the following elements of a list take; reset by each
// "defaults" element.
struct WaveDefaults
{
    int32_t waveChance = 10;
    float waveChanceRegrowth = 0.25f;
    float criticalChance = 1.0f;
    float dt = 1.0f;
    float dtInc = 0.0f;
    float dtSpInc = 0.0f;
    float beforeDelay = 2.0f;
    float beforeDelayInc = 0.0f;
    float nextDelay = 0.0f;
    float nextDelayInc = 0.0f;
    float nextDelaySpInc = 0.0f;
    bool waitForEntities = true;
    bool waitForProcessing = true;
    float speedLoss = 0.0f;
    int32_t overideProbabiltyPool = 100;
    // Ends at the first negative entry.
    int32_t players[kWavePlayerCount] = {0, -1, -1};
};

// One group of objects a wave throws.
struct Spawn
{
    // One per name, resolved at each wave start; a copy made for a second
    // player shares its original's array.
    std::shared_ptr<std::vector<int32_t>> typeIndices = std::make_shared<std::vector<int32_t>>();
    std::vector<Pelvane::AsciiString> typeNames;
    float dt = 1.0f;
    Pelvane::Vector3 gravity{0.0f, -1.0f, 0.0f};
    float velXscale = 1.0f;
    float velYscale = 1.0f;
    float horizmin = -1.0f;
    float horizmax = 1.0f;
    SpawnPlacement placement = SpawnPlacement::BOTTOM;
    float min = 0.0f;
    float minInc = 0.0f;
    float max = 0.0f;
    float maxInc = 0.0f;
    float delay = 0.0f;
    float delayInc = 0.0f;
    // Run-time counts of the wave in progress.
    int32_t remaining = 0;
    int32_t total = 0;
    int32_t thrown = 0;
    float launchCursor = 0.0f;
    bool mirror = false;
    bool copy = false;

    // Reads an element named "Spawn"; any other element is left alone
    // (false).
    bool Read(const TiXmlElement& element);
    void ResolveTypes(int32_t mode);
};

// An override of the fruit types a wave throws; built from the lists and
// by the power-ups' wave modifier.
struct OverideProbability
{
    int32_t percentageChance = 0;
    int32_t perWave = 0;
    int32_t used = 0;
    std::vector<Pelvane::AsciiString> typeNames;
    // At most kMaxResolved names are resolved; the rest stay unresolved.
    static constexpr int32_t kMaxResolved = 20;
    std::vector<int32_t> resolvedTypes;
    float disableWhenPowered = 0.0f;
    int32_t waveCount = -1000000;
    int32_t numWaves = -1;
    std::vector<int32_t> allowPercentage;

    void Read(const TiXmlElement& element);
    void ResolveTypes(int32_t mode);
    // One of the resolved types at random; kTypeUnknown (no override) when
    // none is resolved.
    int32_t PickType(Pelvane::RandomGenerator& random) const;
};

// One wave of a list.
struct WaveInfo
{
    int32_t waveNo = 0;
    int32_t until = kUntilUnset;
    std::vector<Spawn> spawns;
    float dt = 1.0f;
    float dtInc = 0.0f;
    float dtSpInc = 0.0f;
    float speedLoss = 0.0f;
    float delay = 2.0f;
    float delayInc = 0.0f;
    float wait = 0.0f;
    float waitInc = 0.0f;
    float waitSpinc = 0.0f;
    float repeatCount = 0.0f;
    bool waitForEntities = true;
    bool waitForProcessing = true;
    int32_t chance = 10;
    int32_t currentChance = 0;
    float chanceRegrowth = 0.25f;
    float regrowthInUse = 0.25f;
    int32_t gamesMin = -1;
    int32_t gamesMax = -1;
    std::vector<Pelvane::AsciiString> chooseFrom;
    float criticalChance = 1.0f;
    int32_t index = 0;
    std::unique_ptr<std::vector<CoinChance>> coinChances;
    int32_t overideProbabiltyPool = 100;
    int32_t objectEstimate = 0;
    std::unique_ptr<TagList> excludeTags;

    WaveInfo() = default;
    // A wave with the list's current defaults, at its position in the file.
    WaveInfo(const WaveDefaults& defaults, int32_t index);
    WaveInfo(WaveInfo&&) = default;
    WaveInfo& operator=(WaveInfo&&) = default;

    // A copy for a second player: the tag list, coin table and spawns are
    // copied, the spawns keep sharing their type index arrays.
    WaveInfo Clone() const;
};

// Everything one mode's list holds.
struct WaveModeList
{
    std::vector<WaveInfo> waves[kWavePlayerCount];
    std::vector<OverideProbability> overrides[kWavePlayerCount];
    std::unique_ptr<std::vector<CoinChance>> coinChances;
    // Given only by a "defaults" element that names them.
    float globalDtInc = 0.0f;
    float globalDtStart = 1.0f;
    float globalDtMax = 1.0f;

    void Clear();
};

// Reads the list at path (through the engine's file systems) for mode into
// out, which is cleared first. False, with an error naming the file and
// line, when the file is missing, malformed or has another root element;
// out then holds no waves.
bool ReadWaveList(const char* path, int32_t mode, WaveModeList& out);
