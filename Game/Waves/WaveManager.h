// The wave manager: what is thrown into the game and when.
//
// It owns the wave lists of every game mode (WaveList.h), its own random
// generator, the global speed, each player's current wave and the frame
// modifiers that power-ups and consumables change. The game task calls
// Update once a frame; spawning runs inside it in fixed steps of 1/60 s, so
// the throw pattern does not depend on the frame rate. Fruit and bombs ask
// it for their speed and critical factors; the game start and end reset it.
//
// Players are 0 (the one-player modes and the local player of online
// versus), 1 and 2 (the two sides of the two-player modes on one device).
// Every per-player value exists three times.
//
// The work is spread over: WaveManager.cpp (the frame step, speed, the
// per-game reset, the saved state, reading the lists), WaveChoice.cpp (the
// choice and the run of a wave), WaveThrow.cpp (throwing fruit and bombs),
// ComboBlitz.cpp (heat, blitz and meter), GlobalProbability.cpp (the
// special-fruit rules) and VersusWaves.cpp (the waves both devices of an
// online match share). Main thread only; nothing is allocated per frame
// except when a HUD control is made or an online match's sequence is built.
#pragma once

#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Waves/GlobalProbability.h"
#include "Game/Waves/WaveList.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class ComboBlitzControl;
class Fruit;
class SaveData;
class VersusWavePacket;

// The wave generator's draws (all one step of the generator, using the high
// 32 bits h of the new state).
struct WaveRandom
{
    // h x n >> 32. Counts of zero or below give 0 (the draw is still made);
    // the raw h of the generator for n = 0 is RawBelow's business.
    static uint32_t Below(Pelvane::RandomGenerator& random, int32_t n);
    // The generator's own rule: n = 0 and n = 0xFFFFFFFF give h itself.
    static uint32_t RawBelow(Pelvane::RandomGenerator& random, uint32_t n);
    // RawBelow for n up to 0xFFFFFFFF; above, one step's h scaled to n:
    // (h x n) >> 32 over 96 bits.
    static uint64_t WideBelow(Pelvane::RandomGenerator& random, uint64_t n);
    // (h x 100) >> 32.
    static uint32_t Percentage(Pelvane::RandomGenerator& random);
    // ((h x 0x7FFFF) >> 32) / 524287.0, in [0, 1).
    static float Fraction(Pelvane::RandomGenerator& random);
};

// One wave of the sequence both devices of an online match play.
struct VersusSequenceEntry
{
    // One owner per expected object of the wave, in throw order, as match
    // player 1 sees them: 1 or 2 (a player), 3 (both players).
    std::vector<int32_t> owners;
    // How many owners are 0, 1, 2 and 3.
    int32_t counts[4] = {};
    // The wave's position in player 0's list of online versus.
    int32_t waveIndex = 0;
};

using VersusSequence = std::deque<VersusSequenceEntry>;

// What the online versus waves need of the match. The default goes to the
// match in play (VersusMatch); tests give two wave managers a side each.
class VersusWaveLink
{
public:
    virtual ~VersusWaveLink() = default;
    // A match is in play: the wait and resend clocks run.
    virtual bool IsMatchOn();
    // 1 or 2 in a match, 0 without one.
    virtual int32_t GetLocalPlayerNumber();
    // Sends the wave message reliably; false when nothing went out.
    virtual bool Send(VersusWavePacket& message);
    // The opponent stayed silent too long: the match is given up.
    virtual void GiveUp();
};

class WaveManager : public WaveService
{
public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int32_t kMaxChosenTypes = 32;
    // A thrown object waits this much longer than its spawn's launch
    // cursor.
    static constexpr float kLaunchLead = 0.21f;
    // Blitz quota of one level, in combo units.
    static constexpr float kBlitzQuota = 2.5f;

    static WaveManager& GetInstance();

    WaveManager();
    ~WaveManager() override;
    WaveManager(const WaveManager&) = delete;
    WaveManager& operator=(const WaveManager&) = delete;

    // --- Start-up and the frame (WaveManager.cpp)

    // Reads the eight wave lists and the global probability rules (through
    // the mounted file systems). Lists that fail are logged with file and
    // line; their modes throw nothing.
    void Init() override;
    void Update(float dt) override;
    float GetSpeedScale(int32_t player) override;
    // Starts a speed ramp: the speed goes from start x itself to itself over
    // duration seconds, along (elapsed / duration)^exponent.
    void SetSpeedRamp(float duration, float start, float exponent);
    // Drops the temporary overrides (wave limit not negative) of every
    // player's list of the current mode, sets the global speed, clears the
    // spawn step accumulator.
    void ResetSpeedScale(float speed);
    // The per-game reset; countGame 1 also counts the game played.
    void ResetForNewGame(int32_t countGame);
    void CountGamePlayed();
    void ClearCurrentWaves();
    // Removes the waiting objects, sets the wave count to wave - 1, starts
    // player 0's next wave and adds extraDelay to the player's before-delay.
    void JumpToWave(int32_t wave, float extraDelay, int32_t player);
    // Removes the fruit still waiting to be thrown and defuses the bombs
    // still waiting.
    void ClearPendingObjects();
    bool CriticalChanceExceedsHalf(int32_t player);
    float GetCriticalFactor(int32_t player) override;
    std::vector<OverideProbability>& GetOverrideList(int32_t player);
    // Writes the running game's wave state into save; false (after clearing
    // it) when the game is over and waves have run.
    bool SaveState(SaveData& save);
    void Render(int32_t player);

    // --- Wave choice and the run of a wave (WaveChoice.cpp)

    // The index (in the player's list) of the new current wave; -1 when the
    // list is empty.
    int32_t StartNextWave(int32_t player) override;
    void UpdateSpawning(float dt, int32_t player);
    bool IsWaitingForObjects(int32_t player);
    // The games rule at each game start (player 0's list of the mode). A
    // stored games count blocks its wave and, when countDown is set (a
    // counted game start), goes down by one; at 0 the wave is back.
    void PrepareGameCounts(bool countDown = true);
    // One of the built-in throw records drawn at random: of all three, or
    // of the two side ones.
    const Spawn& PickSpawnPreset(bool all);
    static void StartSpawn(Spawn& spawn, float repeat, int32_t mode, Pelvane::RandomGenerator& random);
    static int32_t ChooseSpawnCount(const Spawn& spawn, float repeat, Pelvane::RandomGenerator& random);
    // Follows a fruit a global probability rule chose: removed while still
    // waiting, or thrown when the rule no longer allows it (then removed,
    // not as a miss), it hands the rule back its chance (OnSpawned). The
    // watch ends with the fruit's throw or removal, and is ignored once the
    // rule is no longer loaded.
    void WatchRuleFruit(Fruit& fruit, GlobalProbability& rule);

    // The waves eligible at one choice; kept to spare an allocation per
    // wave start.
    std::vector<WaveInfo*> waveCandidates;
    // The fruit the rules chose that are still waiting to be thrown. The
    // manager listens to every fruit's launch and removal (registered once,
    // on the first watch), so watching a fruit allocates nothing.
    struct RuleFruitWatch
    {
        Fruit* fruit;
        GlobalProbability* rule;
    };
    std::vector<RuleFruitWatch> ruleFruitWatches;

    // --- Throwing (WaveThrow.cpp)

    // The built-in throw records: 0 a drop from the top, 1 from the right,
    // 2 from the left (indices outside 0-2 give 0).
    static const Spawn& GetSpawnPreset(int32_t index);
    // The records of a fruit both players of an online match may slice
    // (owner 3): 0 a drop from the top, 1 from the left, 2 from the right
    // (indices outside 0-2 give 0).
    static const Spawn& GetSharedFruitRecord(int32_t index);
    // The owner of the next fruit: the online sequence's next owner while
    // its current entry has one (1 and 2 swapped on match player 2's side),
    // else the local player or the other, keeping the two players' shares
    // within 4 of each other.
    int32_t NextFruitOwner();

    // Throws count fruit (type -1: any) with the record's parameters (null:
    // the defaults) for player; the last one made, or null.
    Fruit* SpawnFruit(int32_t count, int32_t type, const Spawn* spawn, int32_t player);
    void SpawnBombs(int32_t count, const Spawn* spawn, int32_t player);

    // --- Combo blitz (ComboBlitz.cpp)

    void UpdateBlitz(float amount, int32_t player);
    void AdvanceBlitzMeter(float amount, int32_t player);
    void UpdateBlitzMeter(float dt);
    float GetSmoothedHeat(int32_t player) const;
    float GetBlitzProgress(int32_t player) const;
    // Sets the player's blitz level (its blitz count); a change of player
    // 0's is traced as "blitz" with the new level.
    void SetBlitzLevel(int32_t player, int32_t level);
    // The control's removal callback: clears the slot that holds it.
    static void OnSpeedControlRemoved(ComboBlitzControl* control);

    // --- Online versus waves (VersusWaves.cpp)
    //
    // Both devices seed the generator alike, build the same sequence of
    // waves (each played twice, the sides exchanged the first time), take
    // the fruit owners from it and wait for each other at each wave start
    // through the wave message.

    // Online versus needs a wave that waits this long or less to fill its
    // sequence.
    static constexpr float kVersusShortWave = 2.0f;
    // Seconds of waves the sequence is filled with, before its closing.
    static constexpr float kVersusFillSeconds = 27.0f;
    // A drawn wave too long for what is left is drawn again this many times
    // at most; then the shortest wave is taken.
    static constexpr int32_t kVersusRedraws = 64;
    // The opponent's silence before a wave message is sent again, and
    // before the match is given up.
    static constexpr float kVersusResendSeconds = 1.0f;
    static constexpr float kVersusGiveUpSeconds = 15.0f;
    // The waiting notice shows after this much silence.
    static constexpr float kVersusNoticeSeconds = 3.0f;
    // The longest online versus game: an opponent's time left is taken
    // within 0 and this.
    static constexpr float kVersusGameSeconds = 60.9f;

    // Whether a list can fill the sequence: it holds a wave that waits
    // kVersusShortWave or less.
    static bool HasShortVersusWave(const std::vector<WaveInfo>& waves);
    // The sequence, from the generator as it stands; nothing (and a log
    // line) when player 0's list of online versus cannot fill one.
    void BuildVersusWaveSequence();
    void AppendSequenceEntry(VersusSequence& list, int32_t waveIndex, bool closing);
    void AddSharedObjects(VersusSequence& list);
    static void InterleaveMirroredEntries(VersusSequence& list);
    // Moves the front entry into current; false when the list is empty.
    static bool PopSequenceEntry(VersusSequence& list, VersusSequenceEntry& current);
    // Takes the entry's next owner; false when none is left.
    static bool PopFrontOwner(VersusSequenceEntry& entry, int32_t& owner);
    // With match player 1 at a points and player 2 at b, one object of the
    // leader may go to the other player; true when one did.
    bool BalanceVersusSpawns(VersusSequenceEntry& entry, int32_t a, int32_t b);
    // True while the spawning of an online game waits for the opponent
    // (the step is then held); synchronises the wave once the opponent's
    // report for it is in, sends it again while the opponent is silent.
    bool WaitForVersusSync(int32_t player);
    // The wave message for player 0's wave count; the score and time it
    // carries are this wave's first, resent as they were.
    void SendVersusWave();
    // The opponent's wave message: its wave count and time left (the
    // score board's player 2 already holds its score).
    void OnOpponentWave(uint32_t wave, float timeLeft);
    // A match is on, the wave is not synchronised and the opponent has
    // been silent for kVersusNoticeSeconds: the waiting notice shows.
    bool IsWaitingForOpponent();
    // The whole seconds left before the match is given up.
    int32_t GetVersusTimeoutSeconds() const;
    // The link in use (the match in play unless one was set).
    VersusWaveLink& GetVersusLink();
    void SetVersusLink(VersusWaveLink* link) { versusLink = link; }

    // --- Global probability rules (GlobalProbability.cpp)

    void LoadGlobalProbabilities(const char* path);
    // The first rule that agrees, with its fruit type in type; null when
    // none does.
    GlobalProbability* PickGlobalProbability(int32_t& type);
    // What the rules read of the game now.
    GlobalProbabilityContext MakeProbabilityContext() const;

    // --- The session's wave service

    void SetSpeedFactor(float speed) override { ResetSpeedScale(speed); }
    void ClearSpeedState() override { ClearCurrentWaves(); }
    void Stop() override {}
    void Restart() override { ResetForNewGame(1); }
    void SaveState() override;
    bool SaveStateInto(SaveData& save) override { return SaveState(save); }
    void DrawIndicator(int32_t player) override { Render(player); }
    float GetDisplayedBlitzHeat(int32_t player) override { return GetSmoothedHeat(player); }
    Pelvane::RandomGenerator& GetGenerator() override { return *generatorInUse; }
    bool CriticalChanceExceedsHalf() override { return CriticalChanceExceedsHalf(0); }
    float GetFruitCountFactor() override { return fruitAllowance; }
    void SpawnExtraFruit(int32_t count, int32_t pattern) override;
    bool IsPowerActive(uint32_t nameHash) override;
    void ActivatePower(uint32_t nameHash, float x, float y) override;
    uint32_t GetPowerEffectFlags() override;
    void AdvanceBlitz(int32_t player, float amount) override { AdvanceBlitzMeter(amount, player); }
    void AddComboBlitz(float amount, int32_t player) override { UpdateBlitz(amount, player); }
    float GetPowerTimeMultiplier() override;
    float GetTimeScale() override { return timeScale; }
    int32_t GetWaveNumber() override { return waveCount[0]; }
    float GetBombFigure() override { return bombAllowance; }
    void SpawnBombs(int32_t count) override { SpawnBombs(count, nullptr, 0); }
    void ResetBlitz(int32_t player) override;
    void CancelRunningPowerUps() override;
    // The consumables of game_work.consumables (nothing without one).
    void UpdateConsumables(float dt) override;
    void OnGameEnded() override;
    bool WasBombFree() override;
    bool OnBombSliced(Bomb* bomb, GameObject* slicer, const Pelvane::Vector3* direction) override;
    bool ModifySpawn(int32_t& type, int32_t& baseType) override;
    int32_t FindBySpecialType(int32_t type) override;
    bool OnFruitSliced(Fruit* fruit, GameObject* slicer) override;
    bool OnFruitCut(Fruit* fruit) override;
    void OnFruitRemoved(Fruit* fruit) override;
    // Traced when it changes.
    void SetWavesPaused(bool paused) override;
    bool AreWavesPaused() override { return halt != 0; }
    void SetTimeScale(float scale) override { timeScale = scale; }
    Fruit* SpawnFruit(int32_t count, int32_t type) override { return SpawnFruit(count, type, nullptr, 0); }
    float GetTimedPowerFraction(float lookAhead) override;
    // The online versus messages of the local player's cuts and combos, and
    // the match flow's notices (VersusWaveService.cpp).
    void SendVersusSlice(uint16_t fruitId, uint32_t angle, float speed, int32_t points) override;
    void SendVersusCombo(int32_t waveNumber, int32_t value, int32_t x, int32_t y) override;
    void OnVersusTimeout() override;
    void OnMatchEnded() override;
    void CloseVersusControl() override;

    // --- Accessors

    WaveModeList& GetModeList(int32_t mode) { return modes[mode]; }
    WaveInfo* GetCurrentWave(int32_t player) const { return currentWave[player]; }
    int32_t GetWaveCount(int32_t player) const { return waveCount[player]; }

    // --- The fields (public: the power-ups, consumables, versus flow and
    // tests read and write them)

    uint8_t halt = 0;
    ComboBlitzControl* speedControls[kWavePlayerCount] = {};
    Pelvane::RandomGenerator generator;
    Pelvane::RandomGenerator* generatorInUse = &generator;

    // Online versus: the current entry and the rest of the sequence, both
    // null outside an online game; the entry is null again once the
    // sequence is used up.
    std::unique_ptr<VersusSequenceEntry> versusSequenceEntry;
    std::unique_ptr<VersusSequence> versusSequence;
    int32_t balanceCounter = 0;
    int32_t ownerCounts[kWavePlayerCount] = {};
    // The exchange at each wave start: synchronised (spawning), waiting for
    // the opponent's report, the report in (its wave and time left; a
    // negative time: none usable), the seconds since the last report and
    // since the last send, the sends since the last report.
    uint8_t versusSynchronised = 1;
    uint8_t versusWaiting = 0;
    uint8_t versusReportReceived = 0;
    int32_t opponentWave = -1;
    float opponentTimeLeft = -1.0f;
    float versusWaitTimer = 0.0f;
    float versusResendTimer = 0.0f;
    int32_t versusMessagesSent = 0;
    // The seconds since this side last answered an opponent who repeats a
    // wave it is past.
    float versusAnswerTimer = 0.0f;
    // The wave messages as first sent: this wave's (-1: none yet) and the
    // one before, answered to an opponent still waiting for it.
    struct SentWave
    {
        int32_t wave = -1;
        int32_t score = 0;
        float timeLeft = 0.0f;
    };
    SentWave versusSent;
    SentWave versusSentBefore;
    // The link to the match; null: the match in play.
    VersusWaveLink* versusLink = nullptr;

    // The blitz, per player.
    float meter[kWavePlayerCount] = {};
    float displayedHeat[kWavePlayerCount] = {};
    float heat[kWavePlayerCount] = {};
    int32_t blitzLevel[kWavePlayerCount] = {};
    float blitzQuota[kWavePlayerCount] = {};

    // Frame modifiers: 1.0 at the start of every update.
    float objectScale = 1.0f;
    float bombAllowance = 1.0f;
    float fruitAllowance = 1.0f;
    float criticalFactor = 1.0f;
    float timeMultiplier = 1.0f;

    float globalSpeed = 1.0f;
    float timeScale = 1.0f;

    WaveModeList modes[kWaveModeCount];

    WaveInfo* currentWave[kWavePlayerCount] = {};
    int32_t waveCount[kWavePlayerCount] = {-1, -1, -1};
    float beforeDelay[kWavePlayerCount] = {};
    float waitTimer[kWavePlayerCount] = {};
    uint8_t waitingForObjects[kWavePlayerCount] = {};

    uint8_t powerFruitThrown = 0;
    uint8_t powerFruitStage = 0;
    float powerFruitTime = 0.0f;

    int32_t chosenTypes[kWavePlayerCount][kMaxChosenTypes] = {};
    int32_t chosenTypeWave[kWavePlayerCount] = {};
    int32_t chosenTypeCount[kWavePlayerCount] = {1, 1, 1};

    int32_t fruitThrown = 0;
    // A blade cut a bomb since the last counted game start.
    bool bombCutThisGame = false;
    // The scores at the last versus exchange: this side's as its wave
    // message first went out, the opponent's as its report came in.
    int32_t ownScore = 0;
    int32_t opponentScore = 0;
    float stepAccumulator = 0.0f;
    int32_t waveCounter[kWavePlayerCount] = {};

    std::vector<std::unique_ptr<GlobalProbability>> globalProbabilities;

    float rampStart = 1.0f;
    float rampDuration = 0.0f;
    float rampTimeLeft = 0.0f;
    float rampExponent = 1.0f;

    // Mode 5's loaded global speed values, remembered at the first reset.
    bool survivalSpeedKept = false;
    float survivalDtStart = 1.0f;
    float survivalDtInc = 0.0f;
    float survivalDtMax = 1.0f;

    // Spawning steps run since the game started (the trace's clock).
    int64_t stepCount = 0;
    // The spawning step in progress is held: the wave does not end in it.
    bool stepHeld = false;

private:
    void ResetPlayer(int32_t player);

    // WaveChoice.cpp: the rule-fruit watches' handlers and helpers.
    void OnRuleFruitRemoved(Fruit* fruit);
    void OnRuleFruitLaunched(Fruit* fruit);
    bool TakeRuleFruitWatch(Fruit* fruit, GlobalProbability*& rule);
    void ListenToFruit();
    bool IsRuleLoaded(const GlobalProbability* rule) const;

    // WaveChoice.cpp: the drawn choice of a player's next wave among the
    // eligible ones (its games rule applied), and the start of the chosen
    // wave (delays, spawns, the overrides' wave counts).
    WaveInfo* ChooseWave(int32_t player, int32_t mode, const TagList* excluded);
    void StartWave(WaveInfo& wave, int32_t player, int32_t mode);

    // VersusWaves.cpp: one wave message out, as first sent.
    void SendWaveMessage(const SentWave& sent);
    // Steps 4 to 6 of one object's type: the power-fruit timing and the
    // override choice; the spawn record may become a built-in one.
    int32_t ApplyOverrides(int32_t type, int32_t player, float launchCursor, const Spawn*& throwRecord,
                           bool& overridden);
};

// The session's flags that the waves read and set and no other layer owns
// yet: cleared at each game start.
struct WaveSessionState
{
    // A one-shot request for a power fruit (the session's tutorial or tests).
    uint8_t powerFruitRequest = 0;
    // The toy versus side (1 or 2).
    int32_t toySide = 1;
};
WaveSessionState& GetWaveSessionState();
