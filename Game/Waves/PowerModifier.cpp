// The power modifiers.
//
// Sections, in order:
//   1. The base: reading, the frame step, the start and its limit
//   2. TimeModifier
//   3. ScoreModifier
//   4. WaveModifier
//   5. FruitTypeModifier
#include "Game/Waves/PowerModifier.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/GameVariableTasks.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/NumberText.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace
{

// Compared with the game mode in WaveModifier::End, which makes no wave jump in this mode.
constexpr int32_t kOnlineVersusMode = 6;

uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// The save data's remaining game time: what the arcade countdown shows.
float GameClock()
{
    // Without save data the clock reads 0. A modifier waiting for a time of 0 or above then starts
    // at once, and Start cuts a timed one to 0.1 unless "overtime" or "freeze" raises the limit.
    return game_work.saveData != nullptr ? game_work.saveData->timer : 0.0f;
}

// Callers widen one operand to 64 bits before the sum or product, so the exact result exists
// before it is clamped here.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// ---------------------------------------------------------------------------
// 1. The base
// ---------------------------------------------------------------------------

std::unique_ptr<PowerModifier> PowerModifier::Create(const char* elementName)
{
    if (elementName == nullptr)
        return nullptr;
    if (std::strcmp(elementName, "time_mod") == 0)
        return std::make_unique<TimeModifier>();
    if (std::strcmp(elementName, "score_mod") == 0)
        return std::make_unique<ScoreModifier>();
    if (std::strcmp(elementName, "wave_mod") == 0)
        return std::make_unique<WaveModifier>();
    if (std::strcmp(elementName, "fruitType_mod") == 0)
        return std::make_unique<FruitTypeModifier>();
    return nullptr;
}

void PowerModifier::Read(const TiXmlElement& element)
{
    NumberText::ReadFloat(element, "length", length);
    NumberText::ReadFloat(element, "waitUntilTime", waitUntilTime);
    // The default of -1 means no wait; anything above it holds the modifier back until Update sees
    // the clock reach that time.
    waiting = waitUntilTime > -1.0f;
    ReadXml(element);
}

// The caller must drop the modifier once this returns true: remaining is then 0 or less, and a
// further call would treat it as one without a time limit.
bool PowerModifier::Update(float dt)
{
    if (waiting)
    {
        // The clock counts down, so a waitUntilTime of 30 waits while more than 30 is left. The
        // modifier then starts with its own length and takes its first step in the same frame.
        if (GameClock() > waitUntilTime)
            return false;
        Start(false, nullptr);
        waiting = false;
    }
    // A modifier with remaining 0 has no time limit and ends only when UpdateEffect says so. In
    // the frame the time runs out, UpdateEffect is not called.
    if (remaining > 0.0f)
    {
        remaining -= dt;
        if (remaining <= 0.0f)
            return true;
    }
    return UpdateEffect(dt);
}

void PowerModifier::Start(bool, float* syncTime)
{
    // A restart extends: 3 left and a length of 10 give 13. A sync time replaces that sum, with a
    // floor of 0.01 for timed modifiers, because 0 would mean no time limit.
    remaining = remaining > 0.0f ? remaining + length : length;
    if (syncTime != nullptr && extend)
        remaining = std::max(*syncTime, length > 0.0f ? 0.01f : 0.0f);

    PowerUpManager& manager = PowerUpManager::GetInstance();
    // A modifier should not outlast the game clock, so its time is held to what the clock has
    // left, plus an allowance while "overtime" or "freeze" is in effect.
    float limit = GameClock();
    if (const PowerInfo* overtime = manager.FindRunningSingle(Hash("overtime")); overtime != nullptr)
        limit += 5.0f;
    const uint32_t freeze = Hash("freeze");
    // The modifier's own power is tested too, so the allowance does not depend on the manager
    // already listing that power as running.
    if ((power != nullptr && power->nameHash == freeze) || manager.FindRunningSingle(freeze) != nullptr)
        limit += 50.0f;

    // A factor of 0 or below (a "powerUpDtMod" of 0) would divide by zero:
    // it counts as 1.
    float factor = manager.committedPowerTimeFactor;
    // The negated comparison also catches a factor that is not a number.
    if (!(factor > 0.0f))
        factor = 1.0f;
    // Dividing by the factor turns power time into clock time. With a limit of 20 and a factor of
    // 0.5, a remaining time of 15 would last 30, so it becomes 20 * 0.5 - 0.333 = 9.667. The floor
    // of 0.1 keeps it above 0, so it still expires.
    if (remaining / factor > limit)
        remaining = std::max(limit * factor - 0.333f, 0.1f);
}

// ---------------------------------------------------------------------------
// 2. TimeModifier
// ---------------------------------------------------------------------------

void TimeModifier::ReadXml(const TiXmlElement& element)
{
    stopClock = NumberText::ReadTrue(element, "stopClock");
    NumberText::ReadFloat(element, "slowClock", slowClock);
    NumberText::ReadFloat(element, "addClock", addClock);
    // Clones copy this flag from the definition, so each running power adds its clock time once.
    clockAdditionPending = addClock != 0.0f ? 1 : 0;
    if (const TiXmlElement* speed = element.FirstChildElement("dt_speed"))
    {
        NumberText::ReadFloat(*speed, "transitionTime", transitionTime);
        NumberText::ReadFloat(*speed, "dt", dtTarget);
    }
}

bool TimeModifier::UpdateEffect(float dt)
{
    PowerUpManager& manager = PowerUpManager::GetInstance();
    // Adding clock time is a single act: returning true ends the modifier here, and its other
    // settings are not applied.
    if (clockAdditionPending != 0)
    {
        clockAdditionPending = 0;
        manager.AddCountdownTime(addClock);
        return true;
    }
    if (stopClock)
        manager.AddStopClockTime(remaining);
    if (slowClock != 1.0f)
        manager.clockSpeed *= slowClock;

    if (transitionTime > 0.0f)
    {
        // Fades back to normal speed over the last transitionTime: target 0.5, transition 2 and 1
        // left give 0.75, and 0 left gives 1. The length test keeps modifiers without a time
        // limit, whose remaining is 0, out of this branch.
        if (remaining <= transitionTime && length > 0.0f)
        {
            const float v = (dtTarget - 1.0f) * remaining / transitionTime + 1.0f;
            // Min or max lets the speed move only towards 1 here. If the fade-in was cut short at
            // 0.9, it stays there until the ramp passes it, instead of dropping to the ramp.
            currentSpeed = dtTarget > 1.0f ? std::min(currentSpeed, v) : std::max(currentSpeed, v);
            manager.gameSpeed *= currentSpeed;
            return false;
        }
        // The speed changes by 1 per transitionTime, whatever the target: with a transition of 2,
        // going from 1 to 0.5 takes 1 second. The min and max below stop it at the target.
        const float step = dt / transitionTime;
        if (currentSpeed < dtTarget)
            currentSpeed = std::min(currentSpeed + step, dtTarget);
        else
            currentSpeed = std::max(currentSpeed - step, dtTarget);
    }
    else
    {
        currentSpeed = dtTarget;
    }
    manager.gameSpeed *= currentSpeed;
    return false;
}

// ---------------------------------------------------------------------------
// 3. ScoreModifier
// ---------------------------------------------------------------------------

void ScoreModifier::ResetValues()
{
    // Adding 0 and multiplying by 1 change nothing, so attributes missing from the element have no
    // effect on the score.
    gainAdd = 0;
    gainMultiply = 1;
    lossAdd = 0;
    lossMultiply = 1;
}

void ScoreModifier::ReadXml(const TiXmlElement& element)
{
    ResetValues();
    if (const TiXmlElement* multiplier = element.FirstChildElement("multiplier"))
    {
        NumberText::ReadInt(*multiplier, "gainAdd", gainAdd);
        NumberText::ReadInt(*multiplier, "gainMultiply", gainMultiply);
        NumberText::ReadInt(*multiplier, "lossAdd", lossAdd);
        NumberText::ReadInt(*multiplier, "lossMultiply", lossMultiply);
        deferPoints = NumberText::ReadTrue(*multiplier, "deferPoints");
    }
}

void ScoreModifier::Start(bool restoring, float* syncTime)
{
    PowerModifier::Start(restoring, syncTime);
    if (deferPoints)
    {
        if (power != nullptr)
            power->AddDeferredPoints(0);
        // The filter holds a pointer to this modifier, so End must run before a deferring modifier
        // is destroyed.
        PowerUpManager::GetInstance().SetScoreFilter(Pelvane::Delegate1<int, int>(this, &ScoreModifier::OnScore));
    }
    // Counts restarts so that UpdateEffect can stack the factors; it stops at the maximum instead
    // of overflowing.
    if (starts < INT32_MAX)
        ++starts;
}

bool ScoreModifier::UpdateEffect(float)
{
    // While points are deferred, OnScore takes them whole and the factors below are not applied.
    if (deferPoints)
        return false;
    PowerUpManager& manager = PowerUpManager::GetInstance();
    // Each start counts once: with 3 starts, a gainAdd of 5 adds 15 and a gainMultiply of 2
    // multiplies by 8.
    manager.gainAdd = Saturate(static_cast<int64_t>(manager.gainAdd) + static_cast<int64_t>(starts) * gainAdd);
    manager.lossAdd = Saturate(static_cast<int64_t>(manager.lossAdd) + static_cast<int64_t>(starts) * lossAdd);
    for (int32_t i = 0; i < starts; ++i)
    {
        manager.gainMultiply = Saturate(static_cast<int64_t>(manager.gainMultiply) * gainMultiply);
        manager.lossMultiply = Saturate(static_cast<int64_t>(manager.lossMultiply) * lossMultiply);
        // Past 0, 1 or -1 the product is held at an end after a few rounds.
        if (i >= 64)
            break;
    }
    return false;
}

void ScoreModifier::End()
{
    // Only a deferring modifier clears the filter, so that ending an ordinary one leaves the
    // filter of another in place.
    if (deferPoints)
        PowerUpManager::GetInstance().SetScoreFilter(Pelvane::Delegate1<int, int>());
}

int ScoreModifier::OnScore(int points)
{
    if (power != nullptr)
        power->AddDeferredPoints(points);
    // The running total may go below 0 while the board shows no less than 0: 10 and then -15 give
    // -5, shown as 0, and a further 8 gives 3. The board's total is twice the banked value, so 40
    // shows 80.
    deferredTotal = Saturate(static_cast<int64_t>(deferredTotal) + points);
    if (auto* board = static_cast<MultiplierBoardTask*>(game_work.multiplierBoard))
    {
        const int32_t banked = std::max(0, deferredTotal);
        board->score.Set(banked);
        board->total.Set(Saturate(static_cast<int64_t>(banked) * 2));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// 4. WaveModifier
// ---------------------------------------------------------------------------

void WaveModifier::ReadXml(const TiXmlElement& element)
{
    NumberText::ReadFloat(element, "fruitMultiplyer", fruitMultiplyer);
    NumberText::ReadFloat(element, "bombMultiplyer", bombMultiplyer);
    NumberText::ReadFloat(element, "bombScale", bombScale);
    NumberText::ReadFloat(element, "criticalChance", criticalChance);
    NumberText::ReadFloat(element, "powerUpDtMod", powerUpDtMod);
    NumberText::ReadInt(element, "waveOveride", waveOveride);
    for (const TiXmlElement* child = element.FirstChildElement("OverideProbability"); child != nullptr;
         child = child->NextSiblingElement("OverideProbability"))
    {
        overrides.emplace_back();
        overrides.back().Read(*child);
        // Counted apart from the vector because Start empties it, and End still needs to know how
        // many records to remove.
        ++overrideCount;
    }
}

void WaveModifier::Start(bool restoring, float* syncTime)
{
    PowerModifier::Start(restoring, syncTime);
    WaveManager& waves = WaveManager::GetInstance();
    // The default of 10000 lies above kNoWaveJump and means no jump. Otherwise it jumps only
    // downwards, from a count above the target, and not when a saved power is restored.
    if (waveOveride <= kNoWaveJump && !restoring && waves.waveCount[0] > waveOveride)
        waves.JumpToWave(waveOveride, -1.0f, 0);
    if (!overrides.empty())
    {
        // Types are resolved for the current game mode before the records go into the wave
        // manager's list. They go to the front, where End removes them; clearing the vector keeps
        // a restart from inserting them twice.
        for (OverideProbability& record : overrides)
            record.ResolveTypes(game_work.gameMode);
        std::vector<OverideProbability>& list = waves.GetOverrideList(0);
        list.insert(list.begin(), std::make_move_iterator(overrides.begin()), std::make_move_iterator(overrides.end()));
        overrides.clear();
    }
}

bool WaveModifier::UpdateEffect(float)
{
    WaveManager& waves = WaveManager::GetInstance();
    // The factors default to 1 and are multiplied in, so several running wave modifiers combine
    // and unset ones change nothing.
    waves.fruitAllowance *= fruitMultiplyer;
    waves.bombAllowance *= bombMultiplyer;
    waves.objectScale *= bombScale;
    waves.criticalFactor *= criticalChance;
    PowerUpManager::GetInstance().powerTimeFactor *= powerUpDtMod;
    return false;
}

void WaveModifier::End()
{
    WaveManager& waves = WaveManager::GetInstance();
    const int32_t count = waves.waveCount[0];
    // Leaves the negative waves this modifier jumped to: with waveOveride -10 and a count of -7 it
    // goes on to wave 5. With the default of 10000, no negative count passes the test.
    if (count < 0 && count >= waveOveride && game_work.gameMode != kOnlineVersusMode)
        waves.JumpToWave(5, 0.25f, 0);
    std::vector<OverideProbability>& list = waves.GetOverrideList(0);
    // Bounded by the list's size, in case it holds fewer records than were read; erasing past the
    // end would be undefined.
    const size_t drop = std::min(list.size(), static_cast<size_t>(std::max(overrideCount, 0)));
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
}

// ---------------------------------------------------------------------------
// 5. FruitTypeModifier
// ---------------------------------------------------------------------------

void FruitTypeModifier::ReadXml(const TiXmlElement& element)
{
    NumberText::ReadFloat(element, "scale", scale);
    if (const char* type = element.Attribute("type"))
        typeName = type;
    exemptNames.clear();
    exemptCount = SplitCommaList(element.Attribute("exempt"), exemptNames);
}

// Runs every frame, so fruit that appears while the power lasts is converted too. A negative type
// index means there is nothing to convert to.
bool FruitTypeModifier::UpdateEffect(float)
{
    if (!typeName.IsEmpty())
        fruitTypeIndex = Fruit::FindInfoIndex(typeName.CStr(), 0);
    if (fruitTypeIndex < 0)
        return false;

    ObjectManager& objects = ObjectManager::GetInstance();
    if (!objects.IsSetUp())
        return false;
    ObjectManager::Cursor cursor;
    for (GameObject* object = objects.GetFirstObject(kObjectFruit, cursor); object != nullptr;
         object = objects.GetNextObject(kObjectFruit, cursor))
    {
        if ((object->flags & GameObject::kFlagRemove) != 0)
            continue;
        Fruit& fruit = *static_cast<Fruit*>(object);
        // Sliced or splitting fruit keeps its type. Fruit already of the wanted type is passed
        // over, so SetType is not repeated on it each frame.
        if (fruit.sliced != 0 || fruit.splitTimer >= 0.0f || fruit.typeIndex == fruitTypeIndex)
            continue;
        const uint32_t hash = Fruit::GetNameHash(fruit.typeIndex);
        bool exempt = false;
        // Exempt names are matched by hash against the fruit's current type; one match is enough
        // to leave it alone.
        for (const Pelvane::AsciiString& name : exemptNames)
            exempt = exempt || Hash(name.CStr()) == hash;
        if (!exempt)
            fruit.SetType(fruitTypeIndex, 1.0f);
    }
    return false;
}
