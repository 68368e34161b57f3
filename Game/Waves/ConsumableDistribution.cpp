// The consumables' spawn rules. Sections: 1. reading the element and the
// stored state, 2. the game (start, check, tick, game over), 3. blocks.
#include "Game/Waves/ConsumableDistribution.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/NumberText.h"
#include "IO/Documents/XmlFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

int32_t GetStored(const std::string& key)
{
    return game_work.saveData != nullptr ? game_work.saveData->GetValue(key.c_str()) : 0;
}

void SetStored(const std::string& key, int32_t value)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->SetValue(key.c_str(), value, true, false);
}

} // namespace

float ConsumableFraction()
{
    // The product's high part runs from 0 to 524286, so the quotient stays below 1 even as a
    // float, and a chance of 1 is met by every draw. A draw of 0x80000000 gives 262143 / 524287,
    // just under one half.
    const uint64_t high = Pelvane::RandomGenerator::Global().Next();
    return static_cast<float>(static_cast<double>((high * 0x7FFFFu) >> 32) / 524287.0);
}

// ---------------------------------------------------------------------------
// 1. Reading
// ---------------------------------------------------------------------------

ConsumableDistribution::ConsumableDistribution(const TiXmlElement& element)
{
    const char* type = element.Attribute("type");
    ruleType = type != nullptr && std::strcmp(type, "block") == 0 ? kBlockRule : kChanceRule;
    // The name comes first: the block part's stored values are keyed by it.
    if (const char* text = element.Attribute("name"))
        name = text;
    if (ruleType == kBlockRule)
        ReadBlockPart(element);
    // Read for block rules too: the block only decides whether a game may spawn, and the chance
    // and forced moments then decide when. It also serves a block rule that was just turned into a
    // chance rule.
    ReadChancePart(element);
}

void ConsumableDistribution::ReadBlockPart(const TiXmlElement& element)
{
    const TiXmlElement* counter = element.FirstChildElement("GameCounter");
    int32_t readBlock = 0;
    int32_t readHits = 0;
    int32_t readGap = 32;
    if (counter != nullptr)
    {
        NumberText::ReadInt(*counter, "block", readBlock);
        NumberText::ReadInt(*counter, "hits", readHits);
        for (const TiXmlElement* rule = counter->FirstChildElement("Rule"); rule != nullptr;
             rule = rule->NextSiblingElement("Rule"))
            NumberText::ReadInt(*rule, "value", readGap);
    }
    // An absent GameCounter leaves the block at 0 games, which fails here as well. The fields are
    // set only after this test, so NewBlock and EvenBlock can rely on a block of 1 to 32 games
    // that has a solution.
    if (!IsBlockPossible(readBlock, readHits, readGap))
    {
        PELVANE_LOG_WARNING("Consumables: rule \"%s\", line %d: no block of %d games with %d hits and no %d games "
                            "in a row without one; read as a chance rule",
                            name.CStr(), element.Row(), readBlock, readHits, readGap);
        ruleType = kChanceRule;
        return;
    }
    block = readBlock;
    hits = readHits;
    maxGap = readGap;

    const std::string key = std::string(name.CStr()) + "_block";
    blockBits = static_cast<uint32_t>(GetStored(key + "_value"));
    remaining = GetStored(key + "_remaining");
    // Zero also comes back when there is no save data. If the file gives nothing either, remaining
    // stays 0, and the next OnGameOver that uses up a game draws a fresh block.
    if (remaining == 0)
    {
        const std::string path = "Config/" + key + ".xml";
        TiXmlDocument document;
        if (Pelvane::XmlFile::Load(document, path.c_str()))
        {
            const TiXmlElement* root = document.RootElement();
            if (root != nullptr && std::strcmp(root->Value(), "Block") == 0)
            {
                int32_t value = 0;
                NumberText::ReadInt(*root, "value", value);
                NumberText::ReadInt(*root, "remaining", remaining);
                blockBits = static_cast<uint32_t>(value);
            }
        }
    }
    // A stored block is never longer than the rule's own.
    remaining = std::min(remaining, block);
}

void ConsumableDistribution::ReadChancePart(const TiXmlElement& element)
{
    NumberText::ReadFloat(element, "baseChance", baseChance);
    NumberText::ReadFloat(element, "chanceIncrease", chanceIncrease);
    NumberText::ReadFloat(element, "chanceIncreasePerSecond", chanceIncreasePerSecond);
    NumberText::ReadFloat(element, "adjustmentPerOtherPowerup", adjustmentPerOtherPowerup);
    NumberText::ReadFloat(element, "chanceIncreaseDecrease", chanceIncreaseDecrease);
    // The working copy: random hits in Check change it during a game, while chanceIncrease keeps
    // the value it returns to.
    increase = chanceIncrease;
    int32_t persist = 0;
    NumberText::ReadInt(element, "persistChance", persist);
    persistChance = persist != 0;
    specificMode = 8;
    if (const char* mode = element.Attribute("specificMode"))
        specificMode = GetGameModeFromName(Pelvane::HashString(mode, static_cast<unsigned>(std::strlen(mode))));

    // A forceSpawn without an offset or a range takes it from the one before;
    // the first one has none before it and takes 0.
    ForceSpawn previous;
    for (const TiXmlElement* child = element.FirstChildElement("forceSpawn"); child != nullptr;
         child = child->NextSiblingElement("forceSpawn"))
    {
        ForceSpawn entry;
        entry.timeOffset = previous.timeOffset;
        entry.timeRange = previous.timeRange;
        NumberText::ReadFloat(*child, "timeOffset", entry.timeOffset);
        NumberText::ReadFloat(*child, "timeRange", entry.timeRange);
        NumberText::ReadInt(*child, "fromEnd", entry.fromEnd);
        // Remembered before the skip below, so a dropped entry still hands its offset and range
        // on. After offset 20 and range 5, an entry with only offset 40 gets range 5; fromEnd is
        // not inherited.
        previous = entry;
        if (entry.fromEnd != 0 && specificMode == 0)
            continue;
        forcedSpawns.push_back(entry);
    }
}

// ---------------------------------------------------------------------------
// 2. The game
// ---------------------------------------------------------------------------

void ConsumableDistribution::Start(int32_t activeCount, bool active)
{
    // Each active consumable beyond the first applies the adjustment once: with 0.5 and three
    // active, the multiplier is 0.5 squared, 0.25.
    multiplier = activeCount - 1 >= 1 ? std::pow(adjustmentPerOtherPowerup, static_cast<float>(activeCount - 1)) : 1.0f;
    spawned = false;
    chance = baseChance;
    // The carried chance replaces the base chance; it is stored in thousandths, so 125 becomes
    // 0.125.
    if (persistChance)
        chance = static_cast<float>(GetStored(std::string(name.CStr()) + "_chance") / 1000.0);
    const float length = game_work.gameMode == 3 ? 90.0f : 60.0f;
    for (ForceSpawn& entry : forcedSpawns)
    {
        const float r = active ? ConsumableFraction() : 0.0f;
        // Mode 0 counts thrown fruit upwards; the others compare with a countdown. With offset 10,
        // range 5, r 0.5 and length 60, the moment is 12.5 fruit, 47.5 on the countdown, or 7.5
        // when fromEnd is set.
        if (specificMode == 0)
            entry.due = entry.timeOffset + entry.timeRange * r;
        else
            entry.due = (entry.fromEnd != 0 ? entry.timeOffset : length - entry.timeOffset) - entry.timeRange * r;
    }
}

bool ConsumableDistribution::Check(float countdown, float thrown)
{
    // These early exits neither draw nor raise the chance. A true answer does not set spawned
    // itself: until SetSpawned is called, a later call can answer true again.
    if (ruleType == kBlockRule && (blockBits & 1u) == 0)
        return false;
    if (spawned)
        return false;
    // This comes before the forced spawns, so in a timed mode one whose moment lies below 4 does
    // not fire.
    if (IsTimedMode() && countdown < 4.0f)
        return false;
    for (ForceSpawn& entry : forcedSpawns)
    {
        // Zero marks an entry as fired. Since the first match returns, two entries due together
        // fire on two successive calls.
        const bool fires = specificMode == 0 ? entry.due != 0.0f && entry.due <= thrown
                                             : entry.due != 0.0f && entry.due > countdown;
        if (fires)
        {
            entry.due = 0.0f;
            chance = baseChance;
            return true;
        }
    }
    // The multiplier scales only the comparison, not the stored chance. With chance 0.1, increase
    // 0.05 and multiplier 0.5, successive misses compare against 0.05, 0.075 and 0.1.
    const float r = ConsumableFraction();
    if (r < chance * multiplier)
    {
        chance = baseChance;
        // The change is added, so a negative setting slows later growth: 0.05 with -0.02 leaves
        // 0.03. The floor at 0 keeps misses from lowering the chance. Forced spawns leave the
        // increase alone.
        increase = std::max(0.0f, increase + chanceIncreaseDecrease);
        return true;
    }
    chance += increase;
    return false;
}

void ConsumableDistribution::Tick(float dt)
{
    if (game_work.paused != 0 || game_work.gameOver != 0)
        return;
    chance += chanceIncreasePerSecond * dt;
}

void ConsumableDistribution::OnGameOver()
{
    // Thousandths are cut, not rounded: 0.1239 is stored as 123 and comes back as 0.123.
    if (persistChance)
        SetStored(std::string(name.CStr()) + "_chance", static_cast<int32_t>(chance * 1000.0f));
    if (ruleType == kBlockRule)
    {
        // A granted spawn that was not used keeps its right for the next game.
        if ((blockBits & 1u) == 0)
        {
            // Moves the next game's bit into place: bits 0110 with 4 remaining become 011 with 3,
            // so the coming game may spawn.
            blockBits >>= 1;
            --remaining;
            if (remaining <= 0)
                NewBlock();
        }
        StoreBlock();
    }
    // Start does not reset the increase, so what random hits changed in this game is undone here.
    increase = chanceIncrease;
}

// ---------------------------------------------------------------------------
// 3. Blocks
// ---------------------------------------------------------------------------

bool ConsumableDistribution::IsBlockPossible(int32_t games, int32_t hitCount, int32_t gap)
{
    // For 10 games with 2 hits, a gap of 4 works, since 8 empty games fit into 3 runs of at most
    // 3; a gap of 3 leaves room for only 6.
    if (games < 1 || games > kMaxBlock || hitCount < 0 || hitCount > games || gap < 1)
        return false;
    // The games without a hit fall into hitCount + 1 runs, each shorter than gap.
    return games - hitCount <= (hitCount + 1) * (gap - 1);
}

bool ConsumableDistribution::HasLongGap(uint32_t bits) const
{
    // Holds the length of the empty run including game i, hence the start at 1 and the 0 on a hit.
    // With maxGap 3, bits 00100 reach only 2 on each side and pass. Runs crossing into the next
    // block are not seen.
    int32_t gap = 1;
    for (int32_t i = 0; i < block; ++i)
    {
        if ((bits >> i) & 1u)
            gap = 0;
        if (gap >= maxGap)
            return true;
        ++gap;
    }
    return false;
}

uint32_t ConsumableDistribution::EvenBlock() const
{
    const int32_t empty = block - hits;
    uint32_t bits = 0;
    // Splits the empty games into hits + 1 runs differing by at most one. For 10 games and 2 hits,
    // the bits are 8 / 3 + 0 = 2 and 16 / 3 + 1 = 6, leaving runs of 2, 3 and 3. IsBlockPossible
    // ensures the longest stays below maxGap.
    for (int32_t k = 0; k < hits; ++k)
        bits |= 1u << ((k + 1) * empty / (hits + 1) + k);
    return bits;
}

void ConsumableDistribution::NewBlock()
{
    remaining = block;
    if (ruleType != kBlockRule)
        return;
    // A block that breaks the gap rule is thrown away whole. Both loops are bounded, so a rule
    // that few arrangements meet still ends, at the even block.
    for (int32_t redraw = 0; redraw < kMaxRedraws; ++redraw)
    {
        uint32_t bits = 0;
        int32_t marked = 0;
        // Each draw hits a free game with a chance of at least 1 in 32.
        for (int32_t tries = 0; marked < hits && tries < 64 * kMaxBlock; ++tries)
        {
            const uint32_t h = Pelvane::RandomGenerator::Global().Next();
            // Scales the draw to 0 to block - 1, which keeps the shifts below 32: with 10 games,
            // 0x80000000 gives 5.
            const uint32_t i = static_cast<uint32_t>((static_cast<uint64_t>(h) * static_cast<uint32_t>(block)) >> 32);
            if ((bits >> i) & 1u)
                continue;
            bits |= 1u << i;
            ++marked;
        }
        if (marked == hits && !HasLongGap(bits))
        {
            blockBits = bits;
            return;
        }
    }
    blockBits = EvenBlock();
}

void ConsumableDistribution::StoreBlock() const
{
    const std::string key = std::string(name.CStr()) + "_block";
    // Bit 31 may be set, making the stored number negative; the cast back to unsigned on reading
    // restores the same bits.
    SetStored(key + "_value", static_cast<int32_t>(blockBits));
    SetStored(key + "_remaining", remaining);
}
