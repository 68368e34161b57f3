// A consumable's spawn rule: whether the fruit about to be thrown becomes the
// consumable's special fruit. A growing chance per asked fruit, forced spawn
// moments (after a number of thrown fruit in classic, at countdown times in
// the timed modes), a chance that may carry from game to game, and for block
// rules a plan over a block of up to 32 games of which games may spawn at all.
//
// The rule's state between games lives in the save data's counters: name +
// "_chance" (chance x 1000), name + "_block_value" (the block's bits, bit 0
// the coming game) and name + "_block_remaining". A block rule whose
// "GameCounter" no block can satisfy (more hits than games, a block outside
// 1 to 32, a gap rule no arrangement meets) is read as a chance rule, with a
// log line. Draws come from the game's shared generator. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

class TiXmlElement;

struct ForceSpawn
{
    float timeOffset = 0.0f;
    float timeRange = 0.0f;
    int32_t fromEnd = 0;
    // A thrown-fruit count (classic) or a countdown value (other modes); 0
    // once fired.
    float due = 0.0f;
};

class ConsumableDistribution
{
public:
    static constexpr int32_t kChanceRule = 0;
    static constexpr int32_t kBlockRule = 1;
    static constexpr int32_t kMaxBlock = 32;
    // Whole redraws of a block before the evenly spread block is taken.
    static constexpr int32_t kMaxRedraws = 1000;

    // Reads the "distribution" element; a block rule also takes its stored
    // block, or the block file when the stored one has run out.
    explicit ConsumableDistribution(const TiXmlElement& element);

    // A new game with activeCount active consumables that have rules. The
    // forced spawns draw their moments only for an active consumable: an
    // inactive one never asks its rule, and its draws would only move the
    // game's shared generator.
    void Start(int32_t activeCount, bool active = true);
    // Whether the fruit being typed becomes the special fruit.
    bool Check(float countdown, float thrown);
    void Tick(float dt);
    void OnGameOver();
    // Draws a new block of hits games among block.
    void NewBlock();

    // Whether some block of hits among block games has no run of maxGap
    // games without a hit.
    static bool IsBlockPossible(int32_t block, int32_t hits, int32_t maxGap);

    float GetChance() const { return chance; }
    void SetChance(float value) { chance = value; }
    void SetSpawned(bool value) { spawned = value; }
    bool IsSpawned() const { return spawned; }
    void ClearCurrentGameBit() { blockBits &= ~1u; }

    int32_t ruleType = kChanceRule;
    int32_t specificMode = 8;
    std::vector<ForceSpawn> forcedSpawns;
    Pelvane::AsciiString name;
    float baseChance = 0.0f;
    float increase = 0.0f;
    float chanceIncreasePerSecond = 0.0f;
    float adjustmentPerOtherPowerup = 1.0f;
    bool persistChance = false;
    bool spawned = false;
    float chanceIncrease = 0.0f;
    float chanceIncreaseDecrease = 0.0f;
    float chance = 0.0f;
    float multiplier = 1.0f;
    int32_t remaining = 0;
    uint32_t blockBits = 0;
    int32_t block = 0;
    int32_t hits = 0;
    int32_t maxGap = 32;

private:
    void ReadBlockPart(const TiXmlElement& element);
    void ReadChancePart(const TiXmlElement& element);
    void StoreBlock() const;
    // Whether the bits hold a run of maxGap games without a hit.
    bool HasLongGap(uint32_t bits) const;
    // The bits of hits games spread as evenly as the block allows.
    uint32_t EvenBlock() const;
};

// One step of the game's generator as a fraction in [0, 1).
float ConsumableFraction();
