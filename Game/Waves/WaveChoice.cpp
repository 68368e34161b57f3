// The choice of a player's next wave and the run of a wave: delays, spawns,
// the type of every object, overrides, the global probability rules, bombs,
// and the end of the wave.
#include "Game/Waves/WaveManager.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveHooks.h"
#include "Game/Waves/WaveTrace.h"

#include <algorithm>
#include <map>

namespace
{

// Seconds an arcade game lasts: the power-fruit timing counts from its start.
constexpr float kArcadeGameLength = 60.9f;
constexpr int32_t kArcadeMode = 2;
constexpr int32_t kOnlineVersusMode = 6;
// Power fruit are drawn again this many more times while their power runs.
constexpr int32_t kPowerRedraws = 29;
// Room for the rule fruit waiting at once before the watch list grows.
constexpr size_t kRuleFruitWatchReserve = 32;

// A mode outside 0 to kWaveModeCount - 1 becomes mode 0, so the result can index the modes array
// directly.
int32_t CurrentMode()
{
    const int32_t mode = game_work.gameMode;
    return mode >= 0 && mode < kWaveModeCount ? mode : 0;
}

// Modes 4 to 7, both ends included; online versus, mode 6, is one of them.
bool IsVersus(int32_t mode)
{
    return mode >= 4 && mode <= 7;
}

uint32_t FreezeHash()
{
    static const uint32_t hash = Pelvane::HashString("freeze", 6);
    return hash;
}

// A fruit without powers counts as not running, so callers need no null test of their own.
bool PowerRunsFor(const FruitInfo& info)
{
    return info.powers != nullptr && Fruit::AnyPowerActive(*info.powers);
}

// Bombs of any owner still waiting to be thrown.
bool AnyBombWaiting()
{
    ObjectManager& objects = ObjectManager::GetInstance();
    ObjectManager::Cursor cursor;
    for (GameObject* object = objects.GetFirstObject(1, cursor); object != nullptr;
         object = objects.GetNextObject(1, cursor))
    {
        // The cast has no check: it relies on list 1 of the object manager holding only bombs.
        if (static_cast<Bomb*>(object)->launchDelay > 0.0f)
            return true;
    }
    return false;
}

// Players are 0, 1 and 2; any other number is refused with a log line.
bool ValidPlayer(int32_t player, const char* what)
{
    if (player >= 0 && player < kWavePlayerCount)
        return true;
    PELVANE_LOG_ERROR("WaveManager::%s: no player %d (players are 0 to %d)", what, static_cast<int>(player),
                      static_cast<int>(kWavePlayerCount - 1));
    return false;
}

// True for an empty list as well; UpdateSpawning has turned such spawns away before it asks.
bool AllBombs(const std::vector<int32_t>& types)
{
    return std::all_of(types.begin(), types.end(), [](int32_t type) { return type == kTypeBomb; });
}

// "1fruit", in any case: a fruit of the weighted choice, thrown as drawn.
bool IsAnyFruitName(const Pelvane::AsciiString& name)
{
    // With the length fixed at six, the prefix test compares the whole name, so "1fruits" does not
    // match.
    return name.Length() == 6 && name.StartsWithNoCase("1fruit", 6);
}

} // namespace

// Moves the player on to the next wave and returns its index in the list, or -1 for a refused
// player or an empty list. The wave comes from the shared sequence when there is an entry for it,
// else from ChooseWave; StartWave then sets its timers and spawns. The counters have already moved
// on when an empty list returns -1.
int32_t WaveManager::StartNextWave(int32_t player)
{
    if (!ValidPlayer(player, "StartNextWave"))
        return -1;
    const int32_t mode = CurrentMode();
    WaveHooks& hooks = GetWaveHooks();

    if (game_work.saveData != nullptr)
        game_work.saveData->NotifyAchievements();
    hooks.checkWaveAchievements(GetGameAppServices().GetScore(0), game_work.gamesPlayed);

    // Online versus plays the sequence both devices built from the same
    // seed, one entry a wave, until it is used up.
    const bool sharedWaves = mode == kOnlineVersusMode && player == 0;
    if (sharedWaves)
    {
        // Built at the first wave that needs it. The build can leave both pointers null, when the
        // list is empty or has no short wave; the waves are then drawn by ChooseWave and the build
        // is tried again at the next wave.
        if (versusSequence == nullptr)
            BuildVersusWaveSequence();
        // When the queue has run out, the entry of the last wave must go too, or that wave and its
        // owners would be used again. The empty queue itself stays, so the sequence is not built a
        // second time.
        if (versusSequenceEntry != nullptr &&
            (versusSequence == nullptr || !PopSequenceEntry(*versusSequence, *versusSequenceEntry)))
            versusSequenceEntry.reset();
    }

    const int32_t previous = waveCount[player];
    waveCount[player] = previous + 1;
    ++waveCounter[player];
    const TagList* excluded = nullptr;
    // The wave that just ended is counted before the next one starts, so if the same wave is
    // chosen again its delays and spawn counts already use the higher repeatCount. The first wave
    // has none before it to count.
    if (previous >= 1 && currentWave[player] != nullptr)
    {
        currentWave[player]->repeatCount += 1.0f;
        excluded = currentWave[player]->excludeTags.get();
    }

    std::vector<WaveInfo>& list = modes[mode].waves[player];
    if (list.empty())
    {
        currentWave[player] = nullptr;
        return -1;
    }

    const int32_t count = waveCount[player];
    // The sequence's entry names its wave; otherwise the wave is drawn.
    const int32_t entryWave = sharedWaves && versusSequenceEntry != nullptr ? versusSequenceEntry->waveIndex : -1;
    // The entry's index is checked against the list before use; one out of range falls back to the
    // draw. A wave taken from an entry skips ChooseWave, so its chance is not spent.
    WaveInfo* chosen = entryWave >= 0 && entryWave < static_cast<int32_t>(list.size())
                           ? &list[static_cast<size_t>(entryWave)]
                           : ChooseWave(player, mode, excluded);
    StartWave(*chosen, player, mode);

    currentWave[player] = chosen;
    const int32_t index = static_cast<int32_t>(chosen - list.data());
    if (IsVersus(mode))
    {
        // Sending marks this side as waiting and not synchronised, which in online versus holds
        // UpdateSpawning until the opponent reports the same wave. The timer is cleared after the
        // send because the send compares the old value with the give-up limit.
        SendVersusWave();
        versusWaitTimer = 0.0f;
    }
    if (WaveTrace* trace = WaveTrace::Get())
        trace->WaveStart(stepCount, player, count, index);
    return index;
}

// Draws a wave by weight. One pass over the list lets spent chances grow back and collects the
// candidates, then the front candidate may fix the player's chosen types, and last the weighted
// draw is made and the winner's chance is spent. The list must not be empty: with no candidate at
// all its first wave is played, eligible or not.
WaveInfo* WaveManager::ChooseWave(int32_t player, int32_t mode, const TagList* excluded)
{
    std::vector<WaveInfo>& list = modes[mode].waves[player];
    const int32_t count = waveCount[player];
    WaveInfo* chosen = &list.front();
    waveCandidates.clear();
    uint64_t sum = 0;
    for (WaveInfo& wave : list)
    {
        if (wave.regrowthInUse > 0.0f)
        {
            if (wave.currentChance < wave.chance)
            {
                // A spent wave regains a share of its full chance at each choice, at least 1. With
                // chance 40 and regrowth 0.25 it goes 0, 10, 20, 30, 40; with chance 3 the share
                // of 0.75 is raised to 1. Waves that are not eligible now grow back too.
                const float grown = static_cast<float>(wave.currentChance) +
                                    std::max(1.0f, wave.regrowthInUse * static_cast<float>(wave.chance));
                wave.currentChance = std::min(wave.chance, static_cast<int32_t>(grown));
            }
            else
            {
                wave.currentChance = wave.chance;
            }
        }
        // Both ends count: waveNo 3 and until 5 allow waves 3, 4 and 5. A wave that shares an
        // exclude tag with the one just played is left out as well.
        const bool eligible = wave.waveNo <= count && (count <= wave.until || wave.until == kUntilForever);
        if (eligible && !TagList::Intersects(wave.excludeTags.get(), excluded))
        {
            waveCandidates.push_back(&wave);
            sum += static_cast<uint64_t>(std::max(wave.currentChance, 0));
        }
    }

    if (!waveCandidates.empty())
    {
        chosen = waveCandidates.front();
        const WaveInfo& first = *waveCandidates.front();
        // Only the front candidate can set the chosen types, and only when its waveNo is higher
        // than that of the last set. The types therefore stay the same while waves of the same
        // waveNo keep coming.
        if (!first.chooseFrom.empty() && first.waveNo > chosenTypeWave[player])
        {
            chosenTypeWave[player] = first.waveNo;
            const int32_t chosenCount = std::min<int32_t>(static_cast<int32_t>(first.chooseFrom.size()), kMaxChosenTypes);
            chosenTypeCount[player] = chosenCount;
            const int32_t typeCount = Fruit::GetInfoCount();
            for (int32_t i = 0; i < chosenCount; ++i)
            {
                int32_t type = Fruit::FindInfoIndex(first.chooseFrom[i].CStr(), 0);
                if (type < 0)
                {
                    const int32_t* begin = chosenTypes[player];
                    do
                    {
                        // A name that is not found stands for a random type, drawn again while it
                        // repeats an earlier slot. The bound on i lets the loop end when few types
                        // are left: with 10 types, slots 0 to 7 are kept different and later ones
                        // may repeat.
                        type = Fruit::PickRandomType(mode);
                    } while (i < typeCount - 2 && std::find(begin, begin + i, type) != begin + i);
                }
                chosenTypes[player][i] = type;
            }
        }
    }
    if (waveCandidates.size() >= 2)
    {
        // A zero sum keeps the raw draw: no running total exceeds it and the
        // first candidate stays. Totals past 32 bits (chances near the i32
        // limit) are drawn over the whole total rather than wrapped.
        const uint64_t r = WaveRandom::WideBelow(*generatorInUse, 10u * sum);
        uint64_t running = 0;
        // Each candidate owns a stretch of the draw as wide as ten times its chance. With chances
        // 30 and 10 the draw is below 400: 0 to 299 takes the first, 300 to 399 the second. A
        // candidate at chance 0 adds nothing and is passed over.
        for (WaveInfo* candidate : waveCandidates)
        {
            running += 10u * static_cast<uint64_t>(std::max(candidate->currentChance, 0));
            if (running > r)
            {
                chosen = candidate;
                break;
            }
        }
    }

    WaveInfo& wave = *chosen;
    // A wave with gamesMin is rationed over games. Playing it stores how many games it must now
    // sit out, which PrepareGameCounts reads at later starts; minimum 3 and maximum 7 give 3 to 6.
    // Clearing the regrowth keeps its chance from growing back in this game.
    if (wave.gamesMin >= 1)
    {
        int32_t games = wave.gamesMin;
        // A maximum below the minimum draws below a negative number: 0.
        if (wave.gamesMax != wave.gamesMin)
        {
            const int64_t spread = static_cast<int64_t>(wave.gamesMax) - wave.gamesMin;
            games += static_cast<int32_t>(
                WaveRandom::Below(*generatorInUse, static_cast<int32_t>(std::max<int64_t>(spread, 0))));
        }
        if (game_work.saveData != nullptr)
            game_work.saveData->waveCounts[mode][wave.index] = games;
        wave.regrowthInUse = 0.0f;
    }
    // The wave cannot win a weighted draw again until its chance has regrown. It stays a
    // candidate, though, and still plays if it is the only one, or the first when all chances are
    // 0.
    wave.currentChance = 0;
    return chosen;
}

// Sets the timers, spawns and overrides of a wave for its player. waveCount must already be that
// of the new wave, because the expiry of overrides looks at it.
void WaveManager::StartWave(WaveInfo& wave, int32_t player, int32_t mode)
{
    const int32_t count = waveCount[player];
    // A wave without a delay starts at once; one with a delay never drops below 0.05 s however far
    // a negative delayInc pulls it. Delay 2 with delayInc -0.5 gives 0.5 s at repeatCount 3 and
    // the floor of 0.05 s at 4.
    beforeDelay[player] = wave.delay > 0.0f ? std::max(0.05f, wave.delay + wave.delayInc * wave.repeatCount) : 0.0f;
    waitTimer[player] = wave.wait;
    if (wave.waitSpinc != 0.0f)
        waitTimer[player] = std::max(0.05f, wave.wait + wave.waitSpinc * displayedHeat[player]);

    for (Spawn& spawn : wave.spawns)
        StartSpawn(spawn, wave.repeatCount, mode, *generatorInUse);

    std::vector<OverideProbability>& overrides = modes[mode].overrides[player];
    for (auto it = overrides.begin(); it != overrides.end();)
    {
        // An override with numWaves 3 is erased at the third wave start that counts it. One that
        // begins at 0 or less has no limit and stays.
        if (it->numWaves >= 1 && count != 0)
        {
            --it->numWaves;
            if (it->numWaves < 1)
            {
                it = overrides.erase(it);
                continue;
            }
        }
        // The perWave limit starts afresh with each wave.
        it->used = 0;
        ++it;
    }
}

// Decides what a spawn throws in place of its own type. A weighted draw over the override records,
// or a due power fruit, picks a record; several later checks can still drop it and leave the
// spawn's type. throwRecord is changed only for side and power fruit, and overridden tells the
// caller to leave out the global rules. The player's currentWave must not be null.
int32_t WaveManager::ApplyOverrides(int32_t type, int32_t player, float launchCursor, const Spawn*& throwRecord,
                                    bool& overridden)
{
    const int32_t mode = CurrentMode();
    PowerUpManager& powers = PowerUpManager::GetInstance();
    overridden = false;

    bool due = false;
    if (mode == kArcadeMode)
    {
        const float timeLeft = game_work.saveData != nullptr ? game_work.saveData->timer : 0.0f;
        // Time runs down in the save, so 45 s left means 15.9 s played. The first due time forces
        // a power fruit only if none has been thrown, and sets the second one 35 s or more into
        // the game; the second forces one only if exactly one has been thrown. After that the
        // stage is 2 and nothing more falls due.
        const float elapsed = kArcadeGameLength - timeLeft;
        if (elapsed >= powerFruitTime)
        {
            if (powerFruitStage == 0)
            {
                powerFruitStage = 1;
                powerFruitTime = 35.0f + 10.0f * WaveRandom::Fraction(*generatorInUse);
                due = powerFruitThrown == 0;
            }
            else if (powerFruitStage == 1)
            {
                due = powerFruitThrown == 1;
                powerFruitStage = 2;
            }
        }
    }
    WaveSessionState& session = GetWaveSessionState();
    if (session.powerFruitRequest != 0)
    {
        due = true;
        // The request is used up here, even if no record turns out able to answer it.
        session.powerFruitRequest = 0;
    }

    const WaveInfo& wave = *currentWave[player];
    // The pool may be larger than the chances together, and the rest means no override. With a
    // pool of 100 and records of 10 and 15, draws 0 to 9 take the first, 10 to 24 the second and
    // 25 to 99 none. A skipped record adds nothing, so those after it move down.
    const int32_t draw = static_cast<int32_t>(WaveRandom::Below(*generatorInUse, wave.overideProbabiltyPool));
    const float fraction = powers.GetTimedPowerFraction(launchCursor < 0.0f ? kLaunchLead : launchCursor + kLaunchLead);
    OverideProbability* taken = nullptr;
    int32_t running = 0;
    for (OverideProbability& record : modes[mode].overrides[player])
    {
        // A due power fruit goes to the first record with a chance of at least 1, past the limits
        // on uses, running power and wave number.
        const bool forced = due && record.percentageChance >= 1;
        if (!forced)
        {
            if (record.used >= record.perWave && record.perWave >= 1)
                continue;
            if (!(record.disableWhenPowered < fraction))
                continue;
            if (waveCount[player] >= 0 && waveCount[player] < record.waveCount)
                continue;
        }
        // Once more than five power fruit have been counted, each chance is halved and rounded
        // down: 15 becomes 7.
        running += powerFruitThrown > 5 ? record.percentageChance >> 1 : record.percentageChance;
        if (draw < running || forced)
        {
            taken = &record;
            break;
        }
    }

    if (taken != nullptr && !taken->allowPercentage.empty())
    {
        const int32_t last = static_cast<int32_t>(taken->allowPercentage.size()) - 1;
        // The list is indexed by the number of powers running, and its last entry serves all
        // higher numbers: with 80, 40 and 10, three running powers use the 10.
        const int32_t k = std::clamp(powers.CountRunningPowers(), 0, last);
        if (static_cast<int32_t>(WaveRandom::Percentage(*generatorInUse)) >= taken->allowPercentage[k])
            taken = nullptr;
    }
    int32_t result = type;
    if (taken != nullptr)
    {
        int32_t picked = taken->PickType(*generatorInUse);
        // The redraws are bounded because all the types of a record may have their power running.
        // If the last draw still does, the check on the result below goes back to the spawn's own
        // type.
        for (int32_t i = 0; i < kPowerRedraws; ++i)
        {
            const FruitInfo* info = Fruit::GetInfoByIndex(picked);
            if (info == nullptr || !PowerRunsFor(*info))
                break;
            picked = taken->PickType(*generatorInUse);
        }
        // An override whose types are all unknown throws the spawn's own.
        if (picked >= 0 || picked == kTypeBomb)
        {
            result = picked;
            overridden = true;
        }
        else
        {
            taken = nullptr;
        }
    }

    if (const FruitInfo* info = Fruit::GetInfoByIndex(result))
    {
        if (info->onSide != 0)
            throwRecord = &PickSpawnPreset(false);
        if (info->powers != nullptr)
        {
            if (PowerRunsFor(*info))
            {
                result = type;
                overridden = false;
                taken = nullptr;
            }
            else
            {
                // This replaces a side preset picked just above, so a power fruit can come from
                // any of the three presets.
                throwRecord = &PickSpawnPreset(true);
                const bool freeze = !info->powers->powers.empty() && info->powers->powers[0].powerHash == FreezeHash();
                const float timeLeft = game_work.saveData != nullptr ? game_work.saveData->timer : 0.0f;
                // The count steers both the timed power fruit and the halving of chances. It
                // leaves out a fruit drawn while another power fruit is in play, or with less than
                // 8 s left unless its first power is freeze.
                if (fruitAllowance > 0.0f && Fruit::CountPowerFruits() == 0 && !(timeLeft < 8.0f && !freeze))
                    ++powerFruitThrown;
            }
        }
    }
    // Counted last, after every check that can drop the record, so a dropped override does not use
    // up its perWave limit.
    if (taken != nullptr)
        ++taken->used;
    return result;
}

// Runs one step of a player's wave: the opponent's sync, the delay before the wave, the throws,
// the wait for the objects to go, the wait time, and then the next wave. stepHeld marks a step
// stopped by the sync or the delay, which must not reach the wait time.
void WaveManager::UpdateSpawning(float dt, int32_t player)
{
    stepHeld = false;
    if (halt != 0 || !ValidPlayer(player, "UpdateSpawning"))
        return;

    UpdateBlitzMeter(dt);
    if (GetVersusLink().IsMatchOn())
    {
        versusWaitTimer += dt;
        versusResendTimer += dt;
        versusAnswerTimer += dt;
    }

    const int32_t mode = CurrentMode();
    WaveInfo* wave = currentWave[player];
    // WaitForVersusSync returns true even in the step that completes the sync, so throwing begins
    // one step later. Modes other than online versus do not call it.
    const bool waitForOpponent = mode == kOnlineVersusMode && versusSynchronised == 0 && WaitForVersusSync(player);
    if (!waitForOpponent && wave != nullptr)
    {
        if (beforeDelay[player] > 0.0f)
        {
            beforeDelay[player] -= dt;
            stepHeld = true;
        }
        else
        {
            beforeDelay[player] = 0.0f;
            // A timeMultiplier below 1 counts as 1: it can speed the spawns up but not slow them
            // down.
            const float cursorStep = dt * std::max(1.0f, timeMultiplier);
            for (Spawn& spawn : wave->spawns)
            {
                spawn.launchCursor -= cursorStep;
                // At most half of the spawn, rounded down, may be bombs of its own choice: 5
                // objects allow 2. Bombs that come from overrides count towards the cap but are
                // not stopped by it.
                const int32_t bombCap = spawn.remaining / 2;
                int32_t bombs = 0;
                // The loop does not wait for the launch cursor: the whole spawn is created in this
                // step, and the cursor moving on after each object is what spaces them. From 0.2
                // with a delay of 0.5 the objects get 0.2, 0.7 and 1.2.
                while (spawn.remaining >= 1)
                {
                    // The slot drawn below indexes both the types and the names, so the two lists
                    // must have the same length. A spawn where they differ, or with no names, is
                    // dropped whole.
                    if (spawn.typeNames.empty() || spawn.typeIndices->size() != spawn.typeNames.size())
                    {
                        spawn.remaining = 0;
                        spawn.launchCursor = 0.0f;
                        break;
                    }
                    const std::vector<int32_t>& types = *spawn.typeIndices;
                    const int32_t typeCount = static_cast<int32_t>(types.size());
                    uint32_t slot = WaveRandom::Below(*generatorInUse, typeCount);
                    int32_t type = types[slot];
                    // A spawn of bombs only has no cap.
                    if (typeCount >= 2 && bombs >= bombCap && !AllBombs(types))
                    {
                        // This ends because AllBombs has shown that another type exists. The slot
                        // is redrawn along with the type, since the name test below reads it.
                        while (type == kTypeBomb)
                        {
                            slot = WaveRandom::Below(*generatorInUse, typeCount);
                            type = types[slot];
                        }
                    }

                    const Spawn* record = &spawn;
                    bool overridden = false;
                    const bool anyFruit = type != kTypeUnknown && IsAnyFruitName(spawn.typeNames[slot]);
                    if (!anyFruit)
                        type = ApplyOverrides(type, player, spawn.launchCursor, record, overridden);

                    if (type == kTypeBomb)
                    {
                        // A bomb or fruit whose allowance is 0 is not made but still uses up its
                        // place in the spawn, so the wave can finish.
                        ++bombs;
                        if (bombAllowance > 0.0f)
                            SpawnBombs(1, record, player);
                    }
                    else if (fruitAllowance > 0.0f)
                    {
                        GlobalProbability* rule = nullptr;
                        if (!overridden)
                            rule = PickGlobalProbability(type);
                        Fruit* fruit = SpawnFruit(1, type, record, player);
                        if (rule != nullptr && fruit != nullptr)
                            WatchRuleFruit(*fruit, *rule);
                    }

                    waitingForObjects[player] = 1;
                    --spawn.remaining;
                    ++spawn.thrown;
                    spawn.launchCursor += std::max(0.0f, spawn.delay + spawn.delayInc * wave->repeatCount);
                }
            }
        }
    }

    // The object check comes first because it also clears the player's waiting flag. The wait time
    // starts to run only when nothing is left to wait for.
    if (IsWaitingForObjects(player) || stepHeld)
        return;
    if (currentWave[player] != nullptr && waitTimer[player] > 0.0f)
    {
        waitTimer[player] -= dt;
        if (waitTimer[player] > 0.0f)
            return;
    }
    // After the game is over no new wave starts unless a freeze is still running; online versus
    // goes on regardless.
    if (mode != kOnlineVersusMode && game_work.gameOver != 0 &&
        !PowerUpManager::GetInstance().IsPowerRunning(FreezeHash()))
        return;
    StartNextWave(player);
}

// Tells whether objects of the wave still hold up the next one. Player 0's wave may wait for
// nothing, for fruit and bombs not yet thrown, or for everything in play; the other players wait
// for their own fruit and bombs. Once nothing is left the flag is cleared, and the answer stays
// false until the next throw.
bool WaveManager::IsWaitingForObjects(int32_t player)
{
    if (!ValidPlayer(player, "IsWaitingForObjects") || waitingForObjects[player] == 0)
        return false;
    ObjectManager& objects = ObjectManager::GetInstance();
    bool waiting = false;
    const WaveInfo* wave = currentWave[player];
    if (player == 0 && wave != nullptr && !wave->waitForProcessing)
        waiting = false;
    else if (player == 0 && wave != nullptr && !wave->waitForEntities)
        waiting = Fruit::CountFruits(0, false) > 0 || AnyBombWaiting();
    else if (player == 0)
        waiting = objects.CountObjects(0) > 0 ||
                  (IsVersus(CurrentMode()) ? Bomb::Count(-1, true) > 0 : objects.CountObjects(1) > 0);
    else
        waiting = Fruit::CountFruits(player, true) > 0 || Bomb::Count(player, true) > 0;
    if (!waiting)
        waitingForObjects[player] = 0;
    return waiting;
}

// Resets player 0's waves of the current mode for a new game and blocks those that must still sit
// games out. Without countDown the stored counts do not go down.
void WaveManager::PrepareGameCounts(bool countDown)
{
    const int32_t mode = CurrentMode();
    for (WaveInfo& wave : modes[mode].waves[0])
    {
        wave.repeatCount = 1.0f;
        wave.currentChance = wave.chance;
        wave.regrowthInUse = wave.chanceRegrowth;
        if (wave.gamesMin < 1 || game_work.saveData == nullptr)
            continue;
        std::map<int32_t, int32_t>& counts = game_work.saveData->waveCounts[mode];
        auto found = counts.find(wave.index);
        if (found != counts.end())
        {
            // A count of 0 leaves the wave free. A stored 3 blocks three counted starts, which
            // take it to 2, 1 and 0, and the fourth finds it free.
            if (found->second < 1)
                continue;
            // Blocked for this game; each counted start it blocks brings it
            // one game nearer.
            int32_t games = std::min(found->second, wave.gamesMax);
            if (countDown)
                games = std::max(games - 1, 0);
            found->second = games;
        }
        else
        {
            // Both are at most the i32 limit: their sum needs 64 bits, its
            // quarter and eighth fit in 32.
            const int64_t s = static_cast<int64_t>(wave.gamesMin) + wave.gamesMax;
            const int32_t q = static_cast<int32_t>(s / 4);
            int32_t games = static_cast<int32_t>(s / 8);
            // A wave with no stored count starts with a smaller one than after a play. Minimum 4
            // and maximum 12 give a base of 2 and a quarter of 4, and the nested draws add 0 to 2.
            // The wave is blocked for this game even if the count comes out as 0.
            const int32_t a = static_cast<int32_t>(WaveRandom::Below(*generatorInUse, q));
            if (a != 0)
            {
                const int32_t b = static_cast<int32_t>(WaveRandom::Below(*generatorInUse, q));
                games += static_cast<int32_t>(WaveRandom::Below(*generatorInUse, b));
            }
            counts[wave.index] = games;
            PELVANE_LOG_INFO("GAMECOUNT:%i", games);
        }
        // Both must be cleared: with regrowth left on, ChooseWave would bring the chance back
        // during the game.
        wave.currentChance = 0;
        wave.regrowthInUse = 0.0f;
    }
}

// With all set it draws from presets 0 to 2, otherwise only from 1 and 2.
const Spawn& WaveManager::PickSpawnPreset(bool all)
{
    if (all)
        return GetSpawnPreset(static_cast<int32_t>(WaveRandom::Below(*generatorInUse, 3)));
    return GetSpawnPreset(1 + static_cast<int32_t>(WaveRandom::Below(*generatorInUse, 2)));
}

// Readies a spawn for its wave: the number of objects, the type indices for this mode and the
// first launch time, which is kept from going negative.
void WaveManager::StartSpawn(Spawn& spawn, float repeat, int32_t mode, Pelvane::RandomGenerator& random)
{
    const int32_t count = ChooseSpawnCount(spawn, repeat, random);
    spawn.remaining = count;
    spawn.total = count;
    spawn.thrown = 0;
    spawn.ResolveTypes(mode);
    spawn.launchCursor = std::max(0.0f, spawn.delay + spawn.delayInc * repeat);
}

// The upper end is not reached: min 2 and max 5, each growing by 0.5, give 3.5 and 6.5 at repeat
// 3, cut to 3 and 6, so the result is 3, 4 or 5. When the range is empty or reversed the lower end
// is returned without a draw.
int32_t WaveManager::ChooseSpawnCount(const Spawn& spawn, float repeat, Pelvane::RandomGenerator& random)
{
    const int32_t lo = std::max(0, static_cast<int32_t>(spawn.min + spawn.minInc * repeat));
    const int32_t hi = std::max(0, static_cast<int32_t>(spawn.max + spawn.maxInc * repeat));
    if (hi - lo < 1)
        return lo;
    return lo + static_cast<int32_t>(WaveRandom::Below(random, hi - lo));
}

// --- The fruit a rule chose

void WaveManager::WatchRuleFruit(Fruit& fruit, GlobalProbability& rule)
{
    // A fruit made again from the pool drops the watch of its last life.
    GlobalProbability* stale = nullptr;
    TakeRuleFruitWatch(&fruit, stale);
    ListenToFruit();
    ruleFruitWatches.push_back({&fruit, &rule});
}

void WaveManager::ListenToFruit()
{
    // The fruit's shared events are cleared when the fruit code starts
    // afresh; registering again then is the only allocation.
    Fruit::Shared& shared = Fruit::GetShared();
    const Fruit::FruitEvent::DelegateType removed(this, &WaveManager::OnRuleFruitRemoved);
    const Fruit::FruitEvent::DelegateType launched(this, &WaveManager::OnRuleFruitLaunched);
    if (!shared.removed.IsRegistered(removed))
        shared.removed.Register(removed);
    if (!shared.launched.IsRegistered(launched))
        shared.launched.Register(launched);
    if (ruleFruitWatches.capacity() == 0)
        ruleFruitWatches.reserve(kRuleFruitWatchReserve);
}

// Hands over the rule and ends the watch in one go, so a fruit's watch is answered once. Without a
// match the rule argument is left as it was.
bool WaveManager::TakeRuleFruitWatch(Fruit* fruit, GlobalProbability*& rule)
{
    for (auto it = ruleFruitWatches.begin(); it != ruleFruitWatches.end(); ++it)
    {
        if (it->fruit == fruit)
        {
            rule = it->rule;
            ruleFruitWatches.erase(it);
            return true;
        }
    }
    return false;
}

// Compares addresses only and never reads through the pointer, so it can be asked about a rule
// that has since been unloaded.
bool WaveManager::IsRuleLoaded(const GlobalProbability* rule) const
{
    for (const std::unique_ptr<GlobalProbability>& loaded : globalProbabilities)
    {
        if (loaded.get() == rule)
            return true;
    }
    return false;
}

void WaveManager::OnRuleFruitRemoved(Fruit* fruit)
{
    GlobalProbability* rule = nullptr;
    if (!TakeRuleFruitWatch(fruit, rule))
        return;
    // A fruit that goes before its launch still reports to its rule, provided the rule is loaded.
    if (fruit->launched == 0 && IsRuleLoaded(rule))
        rule->OnSpawned();
}

void WaveManager::OnRuleFruitLaunched(Fruit* fruit)
{
    GlobalProbability* rule = nullptr;
    if (!TakeRuleFruitWatch(fruit, rule) || !IsRuleLoaded(rule))
        return;
    // The rule was picked when the fruit was made, and the state of the game may have changed by
    // its launch, so it is asked again. If it now refuses, the fruit is taken away. The watch is
    // already gone by then, so a removed event from this call would not report to the rule a
    // second time.
    if (!rule->CanSpawn(MakeProbabilityContext()))
    {
        fruit->Remove(false);
        rule->OnSpawned();
    }
}
