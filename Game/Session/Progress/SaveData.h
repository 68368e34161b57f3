// The player's record: statistics counters, high scores, scores still to be
// posted, achievements earned and announced, wave counts, the best combo,
// the day of the last game per mode, and the snapshot of a game in
// progress.
//
// One instance lives while the program runs (game_work.saveData). It starts
// empty, is filled from the save document, and is written back through a
// copy that the game task fills with the session's state. Almost every part
// of the game counts through it; counter changes that ask for it are passed
// to the achievements (AchievementService). Once a frame Tick announces the
// next queued achievement and, while the social providers are signed in,
// posts waiting scores.
//
// Sections: the record's types; counters; achievements; per-mode values and
// the tick; the snapshot fields. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/GameModes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A named statistic. The name is the one given when the counter was first
// changed; the key of its map is nameHash (HashString of the name).
struct StatCounter
{
    Pelvane::AsciiString name;
    uint32_t nameHash = 0;
    int32_t value = 0;
};

// Places for counters first seen in play: the game counters are emptied at
// each start and filled again as fruit are cut, and a counter's place is a
// map node. Nodes let go of come back here; a fresh pool holds kInitial.
// A copy of the record (one made for saving) starts with an empty pool.
class StatCounterPool
{
public:
    using Node = std::map<uint32_t, StatCounter>::node_type;
    static constexpr uint32_t kInitial = 64;

    StatCounterPool();
    StatCounterPool(const StatCounterPool&) {}
    StatCounterPool& operator=(const StatCounterPool&) { return *this; }

    void Keep(Node node);
    // An empty node when none is kept.
    Node Take();
    size_t GetCount() const { return nodes.size(); }

private:
    std::vector<Node> nodes;
};

// An earned achievement: its id text and, while it waits in the queue, the
// seconds it has left there (0 once unlocked).
struct QueuedAchievement
{
    // The id and its NUL: ids of kIdSize characters or more are refused.
    static constexpr uint32_t kIdSize = 128;
    char id[kIdSize] = {};
    float time = 0.0f;
};

// The super fruit's own state inside a saved game, written and read by the
// super fruit; the save data only keeps and copies it.
class SavedSuperFruitState
{
public:
    virtual ~SavedSuperFruitState() = default;
    virtual std::unique_ptr<SavedSuperFruitState> Clone() const = 0;
};

// One fruit, bomb or blast of a saved game.
struct SavedEntity
{
    // Which object it was: each kind keeps its own attributes in the save
    // document (a bomb carries "hit", a blast only its place and time).
    enum class Kind : uint8_t
    {
        Fruit,
        Bomb,
        Blast,
    };

    SavedEntity() = default;
    SavedEntity(const SavedEntity& other);
    SavedEntity& operator=(const SavedEntity& other);
    SavedEntity(SavedEntity&&) noexcept = default;
    SavedEntity& operator=(SavedEntity&&) noexcept = default;

    float velocity[3] = {};
    float position[3] = {};
    float gravity[3] = {};
    // A fruit's owner or a bomb's kind.
    int32_t player = 0;
    uint8_t hit = 0;
    // A fruit type index; the number of fruit types for a bomb; -1 for a blast.
    int32_t type = 0;
    float wait = 0.0f;
    float sliceWait = -1.0f;
    Kind kind = Kind::Fruit;
    std::unique_ptr<SavedSuperFruitState> superFruitState;
};

struct SavedSpawner
{
    int32_t toSpawn = 0;
    float delay = 0.0f;
};

struct SavedWave
{
    std::vector<SavedSpawner> spawners;
    float inc = 0.0f;
    int32_t index = 0;
};

class SaveData
{
public:
    static constexpr int32_t kMaxPickTypes = 32;
    static constexpr int32_t kMaxComboTypes = 11;
    // Seconds a fresh achievement waits in an empty queue, and behind others.
    static constexpr float kFirstQueueTime = 2.9f;
    static constexpr float kQueueTime = 3.0f;
    // An achievement is announced when its time falls below this.
    static constexpr float kAnnounceTime = 2.89f;
    // Entries at this time or above are never taken from the queue.
    static constexpr float kParkedTime = 100.0f;
    // Seconds signed in before waiting scores and achievements are posted.
    static constexpr float kPostingDelay = 1.0f;

    SaveData() = default;
    SaveData(const SaveData&) = default;
    SaveData& operator=(const SaveData&) = default;

    // --- Counters

    // Adds delta to the counter of the lifetime or the game map, making it
    // with the given name when absent; with notify the new value goes to the
    // achievements. Returns the new value.
    int32_t AddValue(const char* name, uint32_t nameHash, int32_t delta, bool lifetime, bool notify);
    // Sets the counter of the name to value through AddValue on the chosen
    // map, with the difference from the value GetValueByHash answers (which
    // may come from the other map). Returns that old value.
    int32_t SetValue(const char* name, int32_t value, bool lifetime, bool notify);
    // The game map's value, else the lifetime map's, else 0.
    int32_t GetValueByHash(uint32_t nameHash) const;
    int32_t GetValue(const char* name) const;
    bool HasValue(const char* name) const;
    bool HasValueByHash(uint32_t nameHash) const;
    // Erases the counter from both maps.
    void RemoveValue(uint32_t nameHash);
    // Every lifetime counter, then every game counter, to the achievements.
    void NotifyAchievements();
    // Empties the game counters; posts "all" when signed in.
    void ClearGameValues();

    // --- Achievements

    // 2 when queued, 1 when unlocked, 0 otherwise.
    int32_t GetAchievementState(uint32_t idHash) const;
    // Queues a freshly earned achievement; false when it is already queued
    // or unlocked, or when its id does not fit.
    bool QueueAchievement(const char* id, uint32_t idHash);
    // Records an achievement as unlocked without announcing it; false when
    // its id does not fit.
    bool MarkAchievementUnlocked(const char* id, uint32_t idHash);
    // Reports every unlocked achievement of the provider (ids beginning with
    // a digit) when a social provider is signed in.
    void ResubmitUnlockedAchievements();

    // --- Per-mode values and the tick

    // Every wave count of 0 or more goes down by 1.
    void DecrementWaveCounts();
    void ResetBestCombo();
    // The player's network opt-out, kept as the lifetime counter
    // "preferredNetwork" (1 opted out; no counter otherwise), so that the
    // save document carries it between runs.
    bool GetNetworkOptOut() const;
    void SetNetworkOptOut(bool optOut);
    // Drops the "%s_days" streak of every mode whose last game was neither
    // on today nor on the day before (today is a running day count).
    void ResetBrokenDayStreaks(int32_t today);
    // The end of a game played to its end on a day (a running day count) at
    // a local hour: the night counter and the mode's day streak.
    void RecordNormalEnd(int32_t gameMode, int32_t hour, int32_t today);
    // Once a frame: the achievement queue and score posting.
    void Tick(float dt);

    // --- The record (the save document's fields)

    std::map<uint32_t, StatCounter> gameCounters;
    std::map<uint32_t, StatCounter> lifetimeCounters;
    uint8_t savedGamePresent = 0;
    uint8_t rated = 0;
    std::vector<SavedEntity> savedEntities;
    uint8_t p2pCancelled = 0;
    int32_t highScore = 0;
    int32_t modeHighScores[kGameModeCount] = {};
    int32_t unpostedScores[kGameModeCount] = {};
    int32_t savedScore = 0;
    int32_t savedPlayerScores[2] = {};
    int32_t savedMisses = 0;
    int32_t savedPlayerMisses[2] = {};
    int32_t savedMode = 0;
    uint8_t hasDropped = 0;
    int32_t consecutiveType = -1;
    int32_t consecutiveCount = 0;
    int32_t typesToPickFromCount = 0;
    int32_t typesToPickFrom[kMaxPickTypes] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    float speedLossTime = 0.0f;
    float desiredSpeed = 0.0f;
    float nextComboBonus = 0.0f;
    float timer = -1.0f;
    // Seconds played since a starfruit was last thrown (the frame step adds
    // the play time here).
    float timeSinceStarfruitSpawn = 0.0f;
    int32_t gamesSinceStarfruitSpawn = 0;
    int32_t criticalChance = 70;
    // The game-over sequence.
    int32_t goState = -1;
    float goTime = -1.0f;
    int32_t goBody = -1;
    int32_t goHead = -1;
    int32_t goFruit = -1;
    int32_t goFact = -1;
    uint8_t goShowHighScore = 0;
    uint8_t goSetScore = 0;
    int32_t goWinner = -1;
    float goBombHitTime = 0.0f;
    float goTransition = -1.0f;
    float shakeTime = 0.0f;
    float shakeMaxTime = 1.0f;
    // The wave manager.
    int32_t waveCount = 0;
    int32_t numberOfWavesSpawned = 0;
    float waveDelay = 0.0f;
    float waveWait = 0.0f;
    float globalWaveDt = 1.0f;
    std::vector<SavedWave> savedWaves;
    std::map<uint32_t, QueuedAchievement> queuedAchievements;
    std::map<uint32_t, QueuedAchievement> unlockedAchievements;
    int32_t blitzSpawnedThisGame = 0;
    int32_t blitzForceSpawnedCounter = 0;
    float blitzSpawnTime = 0.0f;
    // Per mode: wave index -> games since the wave was last used.
    std::map<int32_t, int32_t> waveCounts[kGameModeCount];
    // Packed version of the program that wrote the loaded document.
    int32_t versionNumber = 0;
    // Per mode: the day number of the last game.
    int32_t lastGameDay[kGameModeCount] = {};
    int32_t bestComboCount = 0;
    int32_t bestComboTypes[kMaxComboTypes] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // Set in the frames in which the game itself ran (no explosion); not
    // part of the save document.
    uint8_t frameFlag = 0;

private:
    // Announces the queue's next achievement, moves a finished one to the
    // unlocked map.
    void TickQueue(float dt);
    void PostUnpostedScores();

    // Seconds signed in, up to kPostingDelay: the achievement provider, and
    // the social networks. Each restarts at 0 when signed out. Only the live
    // record ticks; a copy made for saving carries them along unused.
    float m_providerDelay = 0.0f;
    float m_networkDelay = 0.0f;
    StatCounterPool m_counterPool;
};

// The per-mode key of a form such as "%shighscore" or "%s_days" for modes 0
// to 7 (GetGameModeName); the empty text for any other mode.
Pelvane::AsciiString FormatModeKey(const char* format, int32_t mode);

// Makes the save data's entries of the game task's update order, and the
// counters the UI scripts' expressions read, work on game_work.saveData
// (each does nothing, or finds nothing, while there is none).
void InstallSaveDataHooks();

// The session's calls on game_work.saveData; each does nothing (or answers
// 0) while there is none.
// The save data's winner of the current game.
void SetSaveWinner(int32_t winner);
// Adds amount to a named counter (a lifetime statistic).
void AddSaveCounter(const char* name, int32_t amount);
// The value of a named counter (0 when it has none).
int32_t ReadSaveCounter(const char* name);
// The game-over sequence's words back to "not shown yet" (-1).
void ResetResultWords();
