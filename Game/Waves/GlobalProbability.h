// The global probability rules: special fruit (the modes' super fruit) that
// join the fruit the waves throw every so many fruit, at a random time of
// the game, or every so many points, independently of the wave lists. They
// are read from "WaveManager/globalprobabilities.xml"; each keeps its count
// in a save-data counter of its own name.
//
// Random values here come from the game's shared generator (the one the
// critical hits use), never from the wave generator. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <memory>
#include <vector>

class TiXmlElement;
struct WaveInfo;

// What a rule reads of the running game, gathered by the wave manager.
struct GlobalProbabilityContext
{
    int32_t gameMode = 0;
    // Player 0's current wave, or null.
    const WaveInfo* currentWave = nullptr;
    // Player 0's wave counter.
    int32_t waveCounter = 0;
    // The session's game time, in seconds.
    float gameTime = 0.0f;
    // Player 0's score and the score board's base score.
    int32_t score = 0;
    int32_t baseScore = 0;
    // Live fruit that carry powers.
    int32_t powerFruitAlive = 0;
    // The power-up manager's power fraction now (2.0 when none runs).
    float powerFraction = 2.0f;
};

struct GlobalProbabilityFruit
{
    Pelvane::AsciiString type;
    int32_t chance = 100;
    int32_t cumulativeChance = 0;
};

class GlobalProbability
{
public:
    virtual ~GlobalProbability() = default;

    virtual bool CanSpawn(const GlobalProbabilityContext& context);
    virtual void ReadExtra(const TiXmlElement&) {}
    // Whether the rule throws its fruit now; type gets the fruit type.
    virtual bool TrySpawn(const GlobalProbabilityContext& context, int32_t& type);
    // The fruit the rule chose was not thrown after all.
    virtual void OnSpawned();
    // A new game.
    virtual void Reset() {}

    // Reads the common attributes and fruit entries, then ReadExtra.
    void Read(const TiXmlElement& element);
    // One fruit type of the entries (type 0 when none qualifies).
    int32_t PickFruit();

    int32_t totalChance = 0;
    std::vector<GlobalProbabilityFruit> fruit;
    Pelvane::AsciiString name;
    uint32_t nameHash = 0;
    uint32_t modeMask = 0xFFFFFFFFu;
    int32_t minWait = 0;
    int32_t maxWait = 0;
    bool canSpawnWithPowers = true;
    int32_t dontSpawnBeforeWave = 0;
};

class GlobalProbabilityTimed : public GlobalProbability
{
public:
    // The largest minWait or maxWait a file may give (seconds); further out
    // they are held to it, with a log line.
    static constexpr int32_t kMaxWait = 0x3FFFFFFF;

    void ReadExtra(const TiXmlElement& element) override;
    bool TrySpawn(const GlobalProbabilityContext& context, int32_t& type) override;
    void OnSpawned() override;
    void Reset() override;

private:
    // What the counter drops by when the rule fires, and rises by again
    // when its fruit was not thrown: 2 x maxWait.
    int32_t SpentShift() const;
};

class GlobalProbabilityPointBased : public GlobalProbability
{
public:
    void ReadExtra(const TiXmlElement& element) override;
    bool TrySpawn(const GlobalProbabilityContext& context, int32_t& type) override;
    void OnSpawned() override;
    void Reset() override;

    int32_t everyMin = 0;
    int32_t everyMax = 0;
    int32_t fromMin = 0;
    int32_t fromMax = 0;
};

// Reads the rules of the file's variant ("probabilityFile%i" of the save
// value "super_fruit_probability_system") into out, in the file's kind
// order. A missing file, root or variant leaves out empty (logged).
void ReadGlobalProbabilities(const char* path, std::vector<std::unique_ptr<GlobalProbability>>& out);
