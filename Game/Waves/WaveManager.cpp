// The wave manager's core: its generator's draws, start-up, the frame step,
// speed, the per-game reset, the saved state and the session's wave service.
//
// Sections:
//   1. The wave generator's draws
//   2. Start-up (Init)
//   3. The frame step (Update) and speed
//   4. The per-game reset and counting a game
//   5. Waves, pending objects and critical hits
//   6. The saved state
//   7. The session's wave service
#include "Game/Waves/WaveManager.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ProfileTimer.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/Consumables.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveHooks.h"
#include "Game/Waves/WaveTrace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// 1. The wave generator's draws
// ---------------------------------------------------------------------------

uint32_t WaveRandom::Below(Pelvane::RandomGenerator& random, int32_t n)
{
    // The draw comes before the test of n, so a call moves the generator on by one step whatever n
    // is. Testing first would shift all later draws whenever a count of zero came up.
    const uint32_t h = random.Next();
    if (n <= 0)
        return 0;
    // The high half of the 64-bit product scales h down to 0 to n - 1 without a division: h =
    // 0x80000000 and n = 10 give 5.
    return static_cast<uint32_t>((static_cast<uint64_t>(h) * static_cast<uint32_t>(n)) >> 32);
}

uint32_t WaveRandom::RawBelow(Pelvane::RandomGenerator& random, uint32_t n)
{
    return random.Below(n);
}

uint64_t WaveRandom::WideBelow(Pelvane::RandomGenerator& random, uint64_t n)
{
    if (n <= 0xFFFFFFFFu)
        return random.Below(static_cast<uint32_t>(n));
    // One draw supplies just 32 bits, so above that range some results cannot come up: n = 2^33
    // gives even numbers only.
    const uint64_t h = random.Next();
    // h x n = h x high x 2^32 + h x low; the result is below n.
    return h * (n >> 32) + ((h * (n & 0xFFFFFFFFu)) >> 32);
}

uint32_t WaveRandom::Percentage(Pelvane::RandomGenerator& random)
{
    // The result runs from 0 to 99: h = 0x80000000 gives 50.
    return static_cast<uint32_t>((static_cast<uint64_t>(random.Next()) * 100u) >> 32);
}

float WaveRandom::Fraction(Pelvane::RandomGenerator& random)
{
    // The largest h gives 0x7FFFE, so the quotient stays below 1 even after the cast to float.
    return static_cast<float>(static_cast<double>((static_cast<uint64_t>(random.Next()) * 0x7FFFFu) >> 32) /
                              524287.0);
}

WaveManager& WaveManager::GetInstance()
{
    static WaveManager instance;
    return instance;
}

WaveManager::WaveManager() = default;
WaveManager::~WaveManager() = default;

namespace
{

constexpr const char* kGlobalProbabilityFile = "WaveManager/globalprobabilities.xml";
// ResetForNewGame tests for this mode with a literal 6, so the two must change together.
constexpr int32_t kOnlineVersusMode = 6;

// The spawning step, exactly: a float accumulator holding 1/60 s (to its
// precision) runs no step, three frames' worth runs three.
constexpr double kStepExact = 1.0 / 60.0;

// Guards the use of game_work.gameMode as an index into modes; the manager does not set that value
// itself.
bool IsModeIndex(int32_t mode)
{
    return mode >= 0 && mode < kWaveModeCount;
}

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

float PowerFruitTime(Pelvane::RandomGenerator& random)
{
    // At least 10 and below 20, at the cost of one draw from the generator.
    return 10.0f + 10.0f * WaveRandom::Fraction(random);
}

} // namespace

// ---------------------------------------------------------------------------
// 2. Start-up
// ---------------------------------------------------------------------------

void WaveManager::Init()
{
    ScopedProfileTimer timer("WaveManager::Init");
    halt = 0;
    versusSequence.reset();
    versusSequenceEntry.reset();
    // Set before powerFruitTime is drawn below, since that draw goes through this pointer.
    generatorInUse = &generator;
    globalSpeed = 1.0f;
    timeMultiplier = 1.0f;
    timeScale = 1.0f;
    powerFruitThrown = 0;
    powerFruitStage = 0;
    powerFruitTime = PowerFruitTime(*generatorInUse);
    // The defaults go in before the lists are read, so that they cannot overwrite what a list
    // gives. With start and maximum at 1 and no increase, Update holds globalSpeed at 1.
    for (WaveModeList& list : modes)
    {
        list.globalDtInc = 0.0f;
        list.globalDtStart = 1.0f;
        list.globalDtMax = 1.0f;
    }
    // currentWave points into the wave vectors of modes. Reading the lists may move or replace
    // those waves, so the pointers are dropped first.
    ClearCurrentWaves();

    for (int32_t mode = 0; mode < kWaveModeCount; ++mode)
        ReadWaveList(WaveListFileName(mode), mode, modes[mode]);
    // Online versus fills its shared sequence with waves short enough for
    // the time left; a list without one could never be filled.
    WaveModeList& versus = modes[kOnlineVersusMode];
    if (!versus.waves[0].empty() && !HasShortVersusWave(versus.waves[0]))
    {
        PELVANE_LOG_ERROR("%s: no wave waits %.1f s or less, which online versus needs; the list is not used",
                          WaveListFileName(kOnlineVersusMode), static_cast<double>(kVersusShortWave));
        versus.Clear();
    }
    // The survival speeds are taken afresh from the lists just read.
    survivalSpeedKept = false;
    LoadGlobalProbabilities(kGlobalProbabilityFile);
    // Only the slots are emptied; the controls they pointed to are not deleted here.
    for (ComboBlitzControl*& control : speedControls)
        control = nullptr;
}

// ---------------------------------------------------------------------------
// 3. The frame step and speed
// ---------------------------------------------------------------------------

void WaveManager::Update(float dt)
{
    // The modifiers go back to 1 before the power-ups run, so each change lasts one frame unless
    // it is made again.
    objectScale = 1.0f;
    bombAllowance = 1.0f;
    fruitAllowance = 1.0f;
    criticalFactor = 1.0f;
    timeMultiplier = 1.0f;

    const int32_t mode = game_work.gameMode;
    const bool beforeVersusPlay = mode == kOnlineVersusMode && game_work.versusFlags[kVersusPlayStarted] == 0;
    // The clocks below run on this value. It holds timeScale but not timeMultiplier, so a power's
    // slow motion changes the speed GetSpeedScale reports and not the pace of game time or
    // spawning steps.
    const float scaled = (beforeVersusPlay ? 0.0f : dt) * timeScale;

    PowerUpManager& powers = PowerUpManager::GetInstance();
    // Powers advance only in mode 2 and only once introTimer is below 1; in all other frames their
    // modifiers are reset instead.
    if (game_work.introTimer < 1.0f && mode == 2)
    {
        powers.Update(scaled);
        timeMultiplier = powers.gameSpeed;
    }
    else
    {
        powers.ResetFrameModifiers();
    }

    // After the game is over only the blitz meter keeps moving, while game time, global speed and
    // spawning stand still. With a wave count of 0 or below the frame goes on as usual.
    if (game_work.gameOver != 0 && waveCount[0] >= 1)
    {
        UpdateBlitzMeter(scaled);
        return;
    }
    // An online match that has not started play leaves here, before game time or the step
    // accumulator is touched. The mode test protects the index into modes just below.
    if (beforeVersusPlay || !IsModeIndex(mode))
        return;
    const WaveModeList& list = modes[mode];

    // The speed grows by globalDtInc per scaled second and is then held between the list's start
    // and maximum. With start 1, increase 0.01 and maximum 1.5, it reaches 1.1 after 10 seconds
    // and stops at 1.5 after 50.
    globalSpeed += list.globalDtInc * scaled;
    if (globalSpeed <= list.globalDtStart)
        globalSpeed = list.globalDtStart;
    else
        globalSpeed = std::min(globalSpeed, list.globalDtMax);

    rampTimeLeft -= scaled;
    // Also keeps the division by rampDuration out of reach when no ramp was set and the duration
    // is 0.
    if (rampTimeLeft > 0.0f)
    {
        const double elapsed = static_cast<double>(rampDuration - rampTimeLeft);
        // The factor moves from rampStart to 1. With duration 2, start 0.5 and exponent 1, one
        // second in gives a share of 0.5 and a factor of 0.5 + 0.5 x 0.5 = 0.75.
        const double share = std::pow(elapsed / static_cast<double>(rampDuration), static_cast<double>(rampExponent));
        globalSpeed *= static_cast<float>(static_cast<double>(rampStart) + (1.0 - rampStart) * share);
    }

    // The time before the step is kept so that the test below sees the crossing of 10.5 seconds,
    // and the saved value is removed in that one frame instead of in every later one.
    const float before = game_work.gameTime;
    game_work.gameTime += scaled;
    if (game_work.gameTime > 10.5f && before <= 10.5f && game_work.saveData != nullptr)
        game_work.saveData->RemoveValue(Hash("retries_in_a_row"));
    // The protection set at the game's start ends after 5 seconds, but only in a frame where time
    // really moves and no pause timer is running.
    if (game_work.startProtection != 0 && game_work.gameTime > 5.0f && scaled > 0.0f && game_work.pauseTimer <= 0.0f)
        game_work.startProtection = 0;

    stepAccumulator += scaled;
    // Each pass uses up one fixed step and the rest is carried to the next frame: 0.04 s runs two
    // steps and leaves about 0.0067 s. The subtraction is done in double to match the comparison.
    while (static_cast<double>(stepAccumulator) > kStepExact)
    {
        for (int32_t player = 0; player < kWavePlayerCount; ++player)
        {
            if (!modes[mode].waves[player].empty())
                UpdateSpawning(kStep, player);
        }
        stepAccumulator = static_cast<float>(static_cast<double>(stepAccumulator) - kStepExact);
        ++stepCount;
    }
}

float WaveManager::GetSpeedScale(int32_t player)
{
    // An unknown player has no wave or global speed, so only the time scale applies.
    if (player < 0 || player >= kWavePlayerCount)
        return timeScale;
    float wave = 1.0f;
    // The wave's speed rises with its repeats and with the player's displayed heat. With dt 1,
    // dtInc 0.05, 4 repeats, dtSpInc 0.5 and heat 0.2 it is 1 + 0.2 + 0.1 = 1.3.
    if (const WaveInfo* info = currentWave[player])
        wave = info->dt + info->repeatCount * info->dtInc + info->dtSpInc * displayedHeat[player];
    // The global speed and the powers' multiplier act on player 0 alone; players 1 and 2 run at
    // their wave's own speed.
    const float own = player == 0 ? globalSpeed * timeMultiplier : 1.0f;
    const float speed = wave * own * timeScale;
    // Negative speeds are let through; only the size is limited, to 100 either way.
    if (speed <= -100.0f)
        return -100.0f;
    if (speed >= 100.0f)
        return 100.0f;
    return speed;
}

// Replaces a ramp already running and takes effect in the next Update. A duration of 0 or below
// gives no ramp.
void WaveManager::SetSpeedRamp(float duration, float start, float exponent)
{
    rampStart = start;
    rampDuration = duration;
    rampTimeLeft = duration;
    rampExponent = exponent;
}

void WaveManager::ResetSpeedScale(float speed)
{
    const int32_t mode = game_work.gameMode;
    if (IsModeIndex(mode))
    {
        for (std::vector<OverideProbability>& list : modes[mode].overrides)
        {
            // The records that stay keep their order, but pointers to records in this list do not
            // survive the call.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](const OverideProbability& record) { return record.numWaves >= 0; }),
                       list.end());
        }
    }
    // The speed is stored as given; the next Update that reaches the speed step brings it within
    // the list's start and maximum.
    globalSpeed = speed;
    // A part step left from before must not count towards the first step after the reset.
    stepAccumulator = 0.0f;
}

// ---------------------------------------------------------------------------
// 4. The per-game reset and counting a game
// ---------------------------------------------------------------------------

namespace
{

// The camera back at its start view: no blend, follow or shake; placed on
// the axis at the distance that shows half the virtual height, looking at
// the origin, y up.
void ResetCameraView(GameCamera& camera)
{
    camera.state = GameCamera::StateStill;
    camera.followTarget = nullptr;
    camera.blend = 0.0f;
    camera.blendPosition = Pelvane::Vector3{};
    camera.blendZoom = 1.0f;
    camera.blendRoll = 0.0f;
    camera.shakeTime = 0.0f;
    camera.shakeDuration = 0.0f;
    camera.shakeOffset = Pelvane::Vector2{};
    camera.shakeTarget = Pelvane::Vector2{};
    // The camera keeps its present distance when the view angle below is unusable.
    float distance = camera.position[2];
    const float halfAngle = camera.GetViewAngleY() * 3.14159265f / 180.0f;
    // The tangent nears 0 at one end and grows without limit towards a right angle, so the
    // distance is worked out only between 0 and 1.5 radians. An angle of 45 degrees and a virtual
    // height of 640 give 320.
    if (halfAngle > 0.0f && halfAngle < 1.5f)
        distance = GetVirtualScreenHeight() / 2.0f / std::tan(halfAngle);
    const float eye[3] = {0.0f, 0.0f, distance};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    camera.SetPosition(eye);
    camera.SetTarget(origin);
    camera.SetUp(up);
    camera.dirty = 1;
}

// The session's combo state for a new game: the same-fruit chain and the
// score-without-double tracking.
void ResetComboState()
{
    Fruit::Shared& shared = Fruit::GetShared();
    // No last type and an empty chain, so the new game's first cut does not continue the old
    // game's chain.
    shared.lastSlicedType = -1;
    shared.chainLength = 0;
    Fruit::ResetScoreWithoutDouble();
}

// Every fruit still about: leaving the playfield is no miss.
void ForgiveRemainingFruit()
{
    ObjectManager& objects = ObjectManager::GetInstance();
    // A reset may come before the object manager is set up; then there is no fruit to mark.
    if (!objects.IsSetUp())
        return;
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectFruit, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectFruit, cursor))
        static_cast<Fruit*>(obj)->leftOut = 1;
}

// Option 0 slows survival mode and option 2 speeds it up; 1 and all other values leave the loaded
// speeds as they are.
float SurvivalFactor(int32_t option)
{
    switch (option)
    {
    case 0:
        return 0.75f;
    case 2:
        return 1.3f;
    default:
        return 1.0f;
    }
}

} // namespace

void WaveManager::ResetPlayer(int32_t player)
{
    // One below the first wave, since starting a wave moves the count on by one; JumpToWave relies
    // on the same rule.
    waveCount[player] = -1;
    waveCounter[player] = 0;
    waitTimer[player] = 0.0f;
    displayedHeat[player] = 0.0f;
    heat[player] = 0.0f;
    meter[player] = 0.0f;
    blitzQuota[player] = 0.0f;
    // Goes through the setter instead of writing blitzLevel, so that a change for player 0 is
    // traced.
    SetBlitzLevel(player, 0);
    currentWave[player] = nullptr;
    waitingForObjects[player] = 1;
}

void WaveManager::ResetForNewGame(int32_t countGame)
{
    const int32_t mode = game_work.gameMode;

    generatorInUse = &generator;
    // In online versus both devices must draw the same numbers, so a local seed here would pull
    // their waves apart. The other modes get a new seed each game.
    if (mode != 6)
        generator.Seed(Pelvane::RandomGenerator::Global().Next());
    // Update resets these every frame in other modes, but not in mode 2 while powers are running,
    // so what the last game left is dropped here.
    if (mode == 2)
        PowerUpManager::GetInstance().ResetFrameModifiers();

    versusSynchronised = 1;
    versusWaiting = 0;
    versusReportReceived = 0;
    opponentWave = -1;
    balanceCounter = 0;
    ownScore = 0;
    opponentScore = 0;
    opponentTimeLeft = -1.0f;
    // An empty record has wave -1, so nothing sent in the last game can be taken for a message of
    // this one.
    versusSent = SentWave{};
    versusSentBefore = SentWave{};
    versusSequence.reset();
    versusSequenceEntry.reset();

    stepAccumulator = 0.0f;
    stepCount = 0;
    versusWaitTimer = 0.0f;
    versusResendTimer = 0.0f;
    versusAnswerTimer = 0.0f;
    versusMessagesSent = 0;
    game_work.gameOver = 0;
    powerFruitThrown = 0;
    powerFruitStage = 0;
    halt = 0;
    // This draw comes after the seeding and before the first waves are chosen; moving it would
    // change the waves a given seed produces.
    powerFruitTime = PowerFruitTime(generator);

    GetGameAppServices().ResetScore();
    ResetComboState();
    // Nothing of the last game's play is carried into this one: a game lost
    // by three misses would otherwise count no miss in the next.
    ResetGameValues();

    // Must come before the loop below that starts the waves, as it clears the current wave and the
    // counts.
    for (int32_t player = 0; player < kWavePlayerCount; ++player)
        ResetPlayer(player);

    game_work.startProtection = 1;
    game_work.gameTime = 0.0f;

    if (game_work.camera != nullptr)
        ResetCameraView(*game_work.camera);

    // The HUD controls start the game afresh; they stay listed, so that the
    // popup pool the list holds keeps being drawn.
    if (game_work.hudControls != nullptr)
        game_work.hudControls->ResetAll();
    // Fruit still waiting to be thrown are removed first; the ones that remain are then marked so
    // that leaving the playfield costs nothing.
    ClearPendingObjects();
    ForgiveRemainingFruit();

    // Runs before StartNextWave below, because a stored games count can bar a wave from the first
    // choice. Only a counted start lowers the counts.
    PrepareGameCounts(countGame == 1);

    for (int32_t player = 0; player < kWavePlayerCount; ++player)
    {
        ownerCounts[player] = 0;
        chosenTypeWave[player] = 0;
        // A single entry of -1, the value SpawnFruit takes as any type.
        chosenTypeCount[player] = 1;
        std::fill(std::begin(chosenTypes[player]), std::end(chosenTypes[player]), -1);
        if (!IsModeIndex(mode))
            continue;
        for (OverideProbability& record : modes[mode].overrides[player])
            record.ResolveTypes(mode);
        if (modes[mode].waves[player].empty())
            continue;
        // Online versus does not start its first wave here; Update also holds its spawning until
        // the play-started flag, cleared below, is set.
        if (mode != 6)
            StartNextWave(player);
        // One more second before the first throw. It is added after StartNextWave, which sets the
        // wave's delays.
        if (IsLocalVersusMode())
            beforeDelay[player] += 1.0f;
    }

    game_work.versusFlags[kVersusPlayStarted] = 0;

    WaveModeList& survival = modes[5];
    // The loaded speeds are remembered once, before any factor touches them. Each survival game
    // then scales these originals, so option 0 played twice gives 0.75 both times and not 0.5625.
    if (!survivalSpeedKept)
    {
        survivalDtStart = survival.globalDtStart;
        survivalDtInc = survival.globalDtInc;
        survivalDtMax = survival.globalDtMax;
        survivalSpeedKept = true;
    }
    if (mode == 5)
    {
        // Without save data the option counts as 1, which leaves the speeds unscaled.
        const int32_t option = game_work.saveData != nullptr ? game_work.saveData->GetValue("vs_option_survival") : 1;
        const float factor = SurvivalFactor(option);
        survival.globalDtStart = survivalDtStart * factor;
        survival.globalDtInc = survivalDtInc * factor;
        survival.globalDtMax = survivalDtMax * factor;
    }

    timeMultiplier = 1.0f;
    // Read after the survival scaling above, so that mode 5 begins at its scaled start speed.
    globalSpeed = IsModeIndex(mode) ? modes[mode].globalDtStart : 1.0f;
    timeScale = 1.0f;

    for (const std::unique_ptr<GlobalProbability>& rule : globalProbabilities)
        rule->Reset();

    if (countGame == 1)
        CountGamePlayed();
}

void WaveManager::CountGamePlayed()
{
    // Replaces the start speed ResetForNewGame has just set; Update raises it to the list's start
    // again if that is higher. It also drops the temporary overrides.
    ResetSpeedScale(1.0f);
    PowerUpManager::GetInstance().Reset(1);
    GetWaveHooks().consumablesGameStart();
    fruitThrown = 0;
    bombCutThisGame = false;
    // The player's games over every run: the saved count of started games.
    if (game_work.saveData != nullptr)
        game_work.gamesPlayed =
            game_work.saveData->AddValue("analytic_games_played", Hash("analytic_games_played"), 1, true, false);
    else
        ++game_work.gamesPlayed;
}

// ---------------------------------------------------------------------------
// 5. Waves, pending objects and critical hits
// ---------------------------------------------------------------------------

void WaveManager::ClearCurrentWaves()
{
    for (WaveInfo*& wave : currentWave)
        wave = nullptr;
}

void WaveManager::JumpToWave(int32_t wave, float extraDelay, int32_t player)
{
    ClearPendingObjects();
    // A player out of range is moved to the nearest valid one, so 5 becomes 2.
    const int32_t p = std::clamp(player, 0, kWavePlayerCount - 1);
    waveCount[p] = wave - 1;
    StartNextWave(0);
    // Added after the wave has started, since the start sets the delay. A negative extraDelay
    // shortens the wait but never below 0: 0.5 with -2 gives 0.
    beforeDelay[p] = std::max(0.0f, beforeDelay[p] + extraDelay);
}

void WaveManager::ClearPendingObjects()
{
    Fruit::RemoveAllFruit(false);
    Bomb::CancelPendingBombs();
}

float WaveManager::GetCriticalFactor(int32_t player)
{
    // Without a valid player or a current wave the wave's share is 1, leaving just the frame's
    // criticalFactor. A wave chance of 2 and a frame factor of 1.5 give 3.
    const WaveInfo* wave = player >= 0 && player < kWavePlayerCount ? currentWave[player] : nullptr;
    return (wave != nullptr ? wave->criticalChance : 1.0f) * criticalFactor;
}

bool WaveManager::CriticalChanceExceedsHalf(int32_t player)
{
    // The halving is done in the setting's own type before the cast to float, and a factor equal
    // to the half does not count as exceeding it.
    return GetCriticalFactor(player) > static_cast<float>(Fruit::GetCriticalSettings().chance / 2);
}

std::vector<OverideProbability>& WaveManager::GetOverrideList(int32_t player)
{
    static std::vector<OverideProbability> none;
    const int32_t mode = game_work.gameMode;
    if (!IsModeIndex(mode) || player < 0 || player >= kWavePlayerCount)
    {
        // All callers without a valid list share this one, so records a caller added to it are
        // removed before it is handed out again.
        none.clear();
        return none;
    }
    return modes[mode].overrides[player];
}

void WaveManager::Render(int32_t player)
{
    // The power-ups are shared by the players, so they are drawn in player 0's call only.
    if (player == 0)
        PowerUpManager::GetInstance().Render();
}

// ---------------------------------------------------------------------------
// 6. The saved state
// ---------------------------------------------------------------------------

bool WaveManager::SaveState(SaveData& save)
{
    // These fields and the saved waves are cleared before the test for a finished game, so a
    // refused save leaves no old waves behind. The other fields keep their values in that case.
    save.speedLossTime = 0.0f;
    save.desiredSpeed = 0.0f;
    save.nextComboBonus = 0.0f;
    save.savedWaves.clear();
    if (game_work.gameOver != 0 && waveCount[0] >= 0)
        return false;

    save.globalWaveDt = globalSpeed;
    const int32_t mode = game_work.gameMode;
    const int32_t count = waveCount[0];
    if (IsModeIndex(mode))
    {
        const std::vector<WaveInfo>& list = modes[mode].waves[0];
        for (size_t i = 0; i < list.size(); ++i)
        {
            const WaveInfo& wave = list[i];
            // A wave is saved while the count lies within its range, both ends included: waveNo 3
            // and until 8 cover counts 3 to 8. kUntilForever means no upper end.
            if (wave.waveNo > count || (count > wave.until && wave.until != kUntilForever))
                continue;
            SavedWave saved;
            saved.inc = wave.repeatCount;
            // Skipped waves leave gaps in savedWaves, so each record carries its place in the
            // mode's list. Changing the order of the list would make old records point to other
            // waves.
            saved.index = static_cast<int32_t>(i);
            // Compared by address, as currentWave points into this same list. Only the wave being
            // played has spawn progress to keep.
            if (&wave == currentWave[0])
            {
                for (const Spawn& spawn : wave.spawns)
                    saved.spawners.push_back(SavedSpawner{spawn.remaining, spawn.launchCursor});
            }
            save.savedWaves.push_back(std::move(saved));
        }
    }
    // From here on only player 0's values are saved.
    save.waveCount = count;
    save.numberOfWavesSpawned = waveCounter[0];
    save.waveDelay = beforeDelay[0];
    save.waveWait = waitTimer[0];
    // The blitz values go into fields with other names: the meter into speedLossTime, the quota
    // into nextComboBonus and the heat into desiredSpeed. Code that restores them must use the
    // same pairs.
    save.speedLossTime = meter[0];
    save.nextComboBonus = blitzQuota[0];
    save.desiredSpeed = heat[0];
    save.typesToPickFromCount = chosenTypeCount[0];
    // The whole array is copied, not just the chosenTypeCount entries in use, so typesToPickFrom
    // needs room for kMaxChosenTypes values.
    std::copy(std::begin(chosenTypes[0]), std::end(chosenTypes[0]), std::begin(save.typesToPickFrom));
    return true;
}

// ---------------------------------------------------------------------------
// 7. The session's wave service
// ---------------------------------------------------------------------------

void WaveManager::SaveState()
{
    if (game_work.saveData != nullptr)
        SaveState(*game_work.saveData);
}

// pattern counts from 1: patterns 1 to 3 pick presets 0 to 2, and any other value falls back to
// preset 0.
void WaveManager::SpawnExtraFruit(int32_t count, int32_t pattern)
{
    // Extra fruit are outside the game's bookkeeping and throw no extras of
    // their own: otherwise each generation would throw the next, a chain
    // that grows for as long as the fruit count factor is above 1.
    const Spawn& preset = GetSpawnPreset(pattern - 1);
    // The fruit are thrown one by one because SpawnFruit returns only the last one it made, and
    // each needs its own isExtra mark.
    for (int32_t i = 0; i < count; ++i)
    {
        if (Fruit* fruit = SpawnFruit(1, -1, &preset, 0))
            fruit->isExtra = 1;
    }
}

void WaveManager::SetWavesPaused(bool paused)
{
    const uint8_t wanted = paused ? 1 : 0;
    // Repeated calls with the same state end here, so the trace gets one record per change.
    if (halt == wanted)
        return;
    halt = wanted;
    if (WaveTrace* trace = WaveTrace::Get())
        trace->Pause(stepCount, paused);
}

void WaveManager::CancelRunningPowerUps()
{
    PowerUpManager::GetInstance().EndTimedPowers();
}

bool WaveManager::IsPowerActive(uint32_t nameHash)
{
    return PowerUpManager::GetInstance().IsPowerRunning(nameHash);
}

void WaveManager::ActivatePower(uint32_t nameHash, float x, float y)
{
    PowerUpManager::GetInstance().ActivatePower(nameHash, Pelvane::Vector3{x, y, 0.0f}, nullptr);
}

float WaveManager::GetPowerTimeMultiplier()
{
    // The power-ups' own speed, whatever the mode; timeMultiplier takes it over only in mode 2.
    return PowerUpManager::GetInstance().gameSpeed;
}

float WaveManager::GetTimedPowerFraction(float lookAhead)
{
    return PowerUpManager::GetInstance().GetTimedPowerFraction(lookAhead);
}

// No power sets the bounce flag (0x20) of the fruit.
uint32_t WaveManager::GetPowerEffectFlags()
{
    return 0;
}

WaveSessionState& GetWaveSessionState()
{
    static WaveSessionState state;
    return state;
}

// ---------------------------------------------------------------------------
// The consumables' side
// ---------------------------------------------------------------------------

void WaveManager::UpdateConsumables(float dt)
{
    // The consumables are optional. Without them the calls below that pass work on do nothing and
    // answer false or kNone.
    if (game_work.consumables != nullptr)
        game_work.consumables->Update(dt);
}

void WaveManager::OnGameEnded()
{
    if (game_work.consumables != nullptr)
        game_work.consumables->OnGameOver();
}

bool WaveManager::WasBombFree()
{
    // The flag is cleared when a game is counted, so a reset that does not count the game keeps an
    // earlier bomb cut.
    return IsArcadeMode() && !bombCutThisGame;
}

bool WaveManager::OnBombSliced(Bomb* bomb, GameObject*, const Pelvane::Vector3* direction)
{
    // Set before the consumables are asked, so the cut counts even if one of them deals with the
    // bomb.
    bombCutThisGame = true;
    return game_work.consumables != nullptr && game_work.consumables->OnBombSliced(bomb, direction);
}

bool WaveManager::ModifySpawn(int32_t& type, int32_t& baseType)
{
    // Without consumables both types stay as the caller passed them.
    return game_work.consumables != nullptr && game_work.consumables->ModifySpawn(type, baseType);
}

int32_t WaveManager::FindBySpecialType(int32_t type)
{
    return game_work.consumables != nullptr ? game_work.consumables->FindBySpecialType(type) : Consumable::kNone;
}

bool WaveManager::OnFruitSliced(Fruit* fruit, GameObject* slicer)
{
    return game_work.consumables != nullptr && game_work.consumables->OnFruitSliced(fruit, slicer);
}

bool WaveManager::OnFruitCut(Fruit* fruit)
{
    return game_work.consumables != nullptr && game_work.consumables->OnFruitCut(fruit);
}

void WaveManager::OnFruitRemoved(Fruit* fruit)
{
    if (game_work.consumables != nullptr)
        game_work.consumables->OnFruitRemoved(fruit);
}
