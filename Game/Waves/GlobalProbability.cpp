// The global probability rules: their counters, their choice of fruit and
// reading them from their file.
//
// Sections, in order:
//   1. Counters and random values
//   2. The plain rule (every so many fruit)
//   3. The timed rule (once a game, at a random time)
//   4. The point-based rule (every so many points)
//   5. Reading the file, and the wave manager's side
#include "Game/Waves/GlobalProbability.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveManager.h"
#include "IO/Documents/XmlFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// 1. Counters and random values
// ---------------------------------------------------------------------------

namespace
{

// A value from a to b: the truncation of a + (b - a) x fraction, the
// fraction drawn from the game's shared generator (one draw, even when a
// equals b, so the sequence does not depend on the data).
int32_t RandomBetween(int32_t a, int32_t b)
{
    // The shift scales the draw to 0 to 524286, so the fraction stays below 1 and b is not reached
    // when 0 <= a < b. For 10 and 20, a draw of 0x80000000 gives 262143, then 14.99999, then 14.
    const uint32_t h = Pelvane::RandomGenerator::Global().Next();
    const double fraction = static_cast<double>((static_cast<uint64_t>(h) * 0x7FFFFu) >> 32) / 524287.0;
    const double value = static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * fraction;
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// The rule's counter: per game (timed and point-based rules) or lifetime
// (plain rules, reported to the achievements).
int32_t GetCounter(const GlobalProbability& rule)
{
    return game_work.saveData != nullptr ? game_work.saveData->GetValueByHash(rule.nameHash) : 0;
}

// The counter is written by name but read by nameHash, so the two must match; Read sets them
// together.
void SetCounter(const GlobalProbability& rule, int32_t value, bool lifetime)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->SetValue(rule.name.CStr(), value, lifetime, lifetime);
}

bool ModeAllowed(const GlobalProbability& rule, int32_t mode)
{
    // The range is tested first because a shift by a negative count or by 32 and more is
    // undefined.
    return mode >= 0 && mode < 32 && ((rule.modeMask >> mode) & 1u) != 0;
}

// A leading whole number of an attribute, held at the ends of the i32 range;
// absent or not a number leaves value alone.
void ReadInt(const TiXmlElement& element, const char* name, int32_t& value)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return;
    // std::from_chars accepts neither leading blanks nor a plus sign. Text after the digits is
    // ignored: "12 s" reads as 12.
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    long long parsed = 0;
    const auto result = std::from_chars(text, text + std::strlen(text), parsed);
    // On overflow parsed is left at 0, so the sign in the text picks the end of the range.
    // 3000000000 still fits 64 bits and is clamped below to 2147483647.
    if (result.ec == std::errc::result_out_of_range)
        value = *text == '-' ? INT32_MIN : INT32_MAX;
    else if (result.ec == std::errc())
        value = static_cast<int32_t>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
}

} // namespace

// The order of the tests matters: a current wave with gamesMin 0 passes before the wave and power
// limits are looked at. The three TrySpawn methods ask this only once their own count is due, so a
// refusal postpones the fruit and does not lose it.
bool GlobalProbability::CanSpawn(const GlobalProbabilityContext& context)
{
    if (context.currentWave != nullptr && context.currentWave->gamesMin == 0)
        return true;
    // With dontSpawnBeforeWave 3, a waveCounter of 3 is still refused and 4 passes.
    if (context.waveCounter <= dontSpawnBeforeWave)
        return false;
    if (canSpawnWithPowers)
        return true;
    if (context.powerFruitAlive > 0)
        return false;
    return context.powerFraction >= 2.0f;
}

// Takes the first entry whose running total lies above one draw r, so an entry's slice is as wide
// as its chance. With chances 30 and 70 the totals are 30 and 100: r 29 takes the first entry, r
// 30 the second.
int32_t GlobalProbability::PickFruit()
{
    // A total of 0 keeps the generator's raw draw (its whole 32-bit output),
    // compared unsigned against the entries' running totals.
    const uint32_t r = Pelvane::RandomGenerator::Global().Below(static_cast<uint32_t>(totalChance));
    for (const GlobalProbabilityFruit& entry : fruit)
    {
        if (static_cast<int64_t>(entry.cumulativeChance) <= static_cast<int64_t>(r))
            continue;
        // A type that gives no index is passed over, and its share goes to the next entry whose
        // total is above r and whose type is found.
        const int32_t type = Fruit::FindInfoIndex(entry.type.CStr(), 0);
        if (type >= 0)
            return type;
    }
    return 0;
}

// Number attributes that are absent keep the fields' present values. ReadExtra comes last because
// the timed rule's version corrects the waits read here and logs the name.
void GlobalProbability::Read(const TiXmlElement& element)
{
    const char* nameText = element.Attribute("name");
    name = nameText != nullptr ? nameText : "";
    nameHash = Pelvane::HashString(name.CStr(), name.Length());
    modeMask = static_cast<uint32_t>(ParseGameModeMask(element.Attribute("mode")));
    ReadInt(element, "minWait", minWait);
    ReadInt(element, "maxWait", maxWait);
    ReadInt(element, "dontSpawnBeforeWave", dontSpawnBeforeWave);
    if (const char* text = element.Attribute("canSpawnWithPowers"))
        canSpawnWithPowers = std::strcmp(text, "true") == 0;

    fruit.clear();
    totalChance = 0;
    for (const TiXmlElement* child = element.FirstChildElement("fruit"); child != nullptr;
         child = child->NextSiblingElement("fruit"))
    {
        GlobalProbabilityFruit entry;
        const char* type = child->Attribute("type");
        entry.type = type != nullptr ? type : "";
        ReadInt(*child, "chance", entry.chance);
        // Added as unsigned because a signed sum past the 32-bit range would be undefined.
        totalChance = static_cast<int32_t>(static_cast<uint32_t>(totalChance) + static_cast<uint32_t>(entry.chance));
        entry.cumulativeChance = totalChance;
        fruit.push_back(std::move(entry));
    }
    ReadExtra(element);
}

// ---------------------------------------------------------------------------
// 2. The plain rule (every so many fruit)
// ---------------------------------------------------------------------------

bool GlobalProbability::TrySpawn(const GlobalProbabilityContext& context, int32_t& type)
{
    if (!ModeAllowed(*this, context.gameMode) || game_work.saveData == nullptr)
        return false;
    // The counter holds the calls left: 0 means no wait is drawn yet, 1 means due, and a negative
    // value keeps the rule silent. If 5 is drawn, the first call stores it, four more bring it to
    // 1, and the sixth fires if CanSpawn agrees.
    const int32_t counter = GetCounter(*this);
    if (counter == 0)
    {
        game_work.saveData->AddValue(name.CStr(), nameHash, RandomBetween(minWait, maxWait), true, true);
        return false;
    }
    if (counter < 0)
        return false;
    if (counter == 1)
    {
        // A refusal leaves the counter at 1, so the rule asks again at the next call.
        if (!CanSpawn(context))
            return false;
        SetCounter(*this, 0, true);
        type = PickFruit();
        return true;
    }
    game_work.saveData->AddValue(name.CStr(), nameHash, -1, true, true);
    return false;
}

// TrySpawn has set the counter to 0, which would mean a whole new wait. From 3, two calls count
// down to 1 and the third tries again.
void GlobalProbability::OnSpawned()
{
    SetCounter(*this, 3, true);
}

// ---------------------------------------------------------------------------
// 3. The timed rule (once a game, at a random time)
// ---------------------------------------------------------------------------

bool GlobalProbabilityTimed::TrySpawn(const GlobalProbabilityContext& context, int32_t& type)
{
    if (!ModeAllowed(*this, context.gameMode) || game_work.saveData == nullptr)
        return false;
    const int32_t counter = GetCounter(*this);
    // The counter is the game second that must have passed; below zero, the rule is spent for this
    // game.
    if (counter < 0 || !(context.gameTime > static_cast<float>(counter)) || !CanSpawn(context))
        return false;
    type = PickFruit();
    // Marks the rule spent but keeps its time recoverable. With maxWait 60, a counter of 45
    // becomes -75; if the fruit is not thrown, OnSpawned adds the 120 back, and the time of 45,
    // already past, makes the rule due at once.
    game_work.saveData->AddValue(name.CStr(), nameHash, -SpentShift(), false, false);
    return true;
}

void GlobalProbabilityTimed::OnSpawned()
{
    if (game_work.saveData != nullptr)
        game_work.saveData->AddValue(name.CStr(), nameHash, SpentShift(), false, false);
}

void GlobalProbabilityTimed::ReadExtra(const TiXmlElement& element)
{
    // The spent shift is twice maxWait: both waits are held to a range
    // where it fits in 32 bits (about 34 years of game time).
    for (int32_t* wait : {&minWait, &maxWait})
    {
        const int32_t held = std::clamp(*wait, -kMaxWait, kMaxWait);
        if (held != *wait)
        {
            PELVANE_LOG_ERROR("Global probabilities, line %d: rule \"%s\" waits %d s, held to %d s", element.Row(),
                              name.CStr(), static_cast<int>(*wait), static_cast<int>(held));
            *wait = held;
        }
    }
}

int32_t GlobalProbabilityTimed::SpentShift() const
{
    // The low end is -INT32_MAX, not INT32_MIN, because TrySpawn negates the result and INT32_MIN
    // has no positive counterpart.
    return static_cast<int32_t>(std::clamp<int64_t>(2 * static_cast<int64_t>(maxWait), -INT32_MAX, INT32_MAX));
}

void GlobalProbabilityTimed::Reset()
{
    SetCounter(*this, RandomBetween(minWait, maxWait), false);
}

// ---------------------------------------------------------------------------
// 4. The point-based rule (every so many points)
// ---------------------------------------------------------------------------

void GlobalProbabilityPointBased::ReadExtra(const TiXmlElement& element)
{
    // "every" and "from" set both ends; the single ends read after them win.
    if (element.Attribute("every") != nullptr)
    {
        ReadInt(element, "every", everyMin);
        everyMax = everyMin;
    }
    if (element.Attribute("from") != nullptr)
    {
        ReadInt(element, "from", fromMin);
        fromMax = fromMin;
    }
    ReadInt(element, "everyMin", everyMin);
    ReadInt(element, "everyMax", everyMax);
    ReadInt(element, "fromMin", fromMin);
    ReadInt(element, "fromMax", fromMax);
}

bool GlobalProbabilityPointBased::TrySpawn(const GlobalProbabilityContext& context, int32_t& type)
{
    if (!ModeAllowed(*this, context.gameMode) || game_work.saveData == nullptr)
        return false;
    // The counter is the score above baseScore at which the next fruit is due. A negative one
    // marks a fruit still owed, set by OnSpawned.
    int32_t counter = GetCounter(*this);
    // For this one name, 0 counts as not set: the call stores a mark 50 above the score and throws
    // nothing.
    if (counter == 0 && name == "super_fruit_gp_classic")
    {
        SetCounter(*this, context.score + 50, false);
        return false;
    }
    // A negative counter passes whenever the score is not below baseScore, which is how an owed
    // fruit gets its new try.
    if (static_cast<int64_t>(context.score) - context.baseScore < counter || !CanSpawn(context))
        return false;
    if (counter < 0)
        counter = counter == INT32_MIN ? INT32_MAX : -counter;
    type = PickFruit();
    // The step is added to the old mark, not to the score, so a jump in score is caught up one
    // fruit per call. At 650 points above the base, with a mark of 300 and steps of 100, four
    // calls fire and leave it at 700.
    const int64_t next = static_cast<int64_t>(counter) + RandomBetween(everyMin, everyMax);
    SetCounter(*this, static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)), false);
    return true;
}

void GlobalProbabilityPointBased::OnSpawned()
{
    // A mark of 400 becomes -400. Counters below 1 stay as they are, so a second call does not
    // flip the sign back.
    const int32_t counter = GetCounter(*this);
    if (counter >= 1)
        SetCounter(*this, -counter, false);
}

void GlobalProbabilityPointBased::Reset()
{
    SetCounter(*this, RandomBetween(fromMin, fromMax), false);
}

// ---------------------------------------------------------------------------
// 5. Reading the file, and the wave manager's side
// ---------------------------------------------------------------------------

void ReadGlobalProbabilities(const char* path, std::vector<std::unique_ptr<GlobalProbability>>& out)
{
    // Cleared before anything can fail, so an early return leaves no rules from a previous load.
    out.clear();
    TiXmlDocument document;
    if (path == nullptr || !Pelvane::XmlFile::Load(document, path))
    {
        PELVANE_LOG_ERROR("Global probabilities %s, line %d: %s; no special fruit rules", path != nullptr ? path : "(none)",
                          document.ErrorRow(), document.Error() ? document.ErrorDesc() : "cannot be read");
        return;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "probabilityFile") != 0)
    {
        PELVANE_LOG_ERROR("Global probabilities %s, line %d: the root element is not \"probabilityFile\"; no special "
                          "fruit rules",
                          path, root != nullptr ? root->Row() : 0);
        return;
    }
    const int32_t system =
        game_work.saveData != nullptr ? game_work.saveData->GetValue("super_fruit_probability_system") : 0;
    char variantName[32];
    std::snprintf(variantName, sizeof(variantName), "probabilityFile%d", static_cast<int>(system));
    const TiXmlElement* variant = root->FirstChildElement(variantName);
    if (variant == nullptr)
    {
        PELVANE_LOG_ERROR("Global probabilities %s: no variant \"%s\"; no special fruit rules", path, variantName);
        return;
    }

    // Groups the rules by kind, not by their place in the file. Each is built as its own class
    // before Read, so the virtual ReadExtra reaches the right version.
    auto readAll = [&](const char* element, auto make) {
        for (const TiXmlElement* child = variant->FirstChildElement(element); child != nullptr;
             child = child->NextSiblingElement(element))
        {
            std::unique_ptr<GlobalProbability> rule = make();
            rule->Read(*child);
            out.push_back(std::move(rule));
        }
    };
    readAll("globalProbability", [] { return std::make_unique<GlobalProbability>(); });
    readAll("globalProbabilityPointBased", [] { return std::make_unique<GlobalProbabilityPointBased>(); });
    readAll("globalProbabilityTimed", [] { return std::make_unique<GlobalProbabilityTimed>(); });
}

// Loading destroys the rules held before, so a pointer from PickGlobalProbability must not be kept
// across it.
void WaveManager::LoadGlobalProbabilities(const char* path)
{
    ReadGlobalProbabilities(path, globalProbabilities);
}

// Asks the rules in list order and stops at the first that fires. Those after it are not asked, so
// a plain rule there does not count this call down. The list keeps ownership of the rule returned,
// and type is untouched when the result is null.
GlobalProbability* WaveManager::PickGlobalProbability(int32_t& type)
{
    if (globalProbabilities.empty())
        return nullptr;
    const GlobalProbabilityContext context = MakeProbabilityContext();
    for (const std::unique_ptr<GlobalProbability>& rule : globalProbabilities)
    {
        int32_t picked = 0;
        if (rule->TrySpawn(context, picked))
        {
            type = picked;
            return rule.get();
        }
    }
    return nullptr;
}

GlobalProbabilityContext WaveManager::MakeProbabilityContext() const
{
    GlobalProbabilityContext context;
    context.gameMode = game_work.gameMode;
    context.currentWave = currentWave[0];
    context.waveCounter = waveCounter[0];
    context.gameTime = game_work.gameTime;
    context.score = GetGameAppServices().GetScore(0);
    context.baseScore = GetGameAppServices().GetBaseScore(0);
    context.powerFruitAlive = Fruit::CountPowerFruits();
    context.powerFraction = PowerUpManager::GetInstance().GetTimedPowerFraction(0.0f);
    return context;
}
