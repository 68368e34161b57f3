// Reading the wave lists into their records.
//
// Sections, in order:
//   1. Numbers and flags of the lists (locale-free)
//   2. Names: files, placements, fruit types, tags
//   3. Records: Spawn, OverideProbability, WaveInfo, coin chances
//   4. Reading a list (ReadWaveList)
#include "Game/Waves/WaveList.h"

#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Waves/NumberText.h"
#include "IO/Documents/XmlFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

using Pelvane::AsciiString;

// ---------------------------------------------------------------------------
// 1. Numbers and flags of the lists (locale-free)
// ---------------------------------------------------------------------------

namespace
{

using NumberText::ParseFloat;
using NumberText::ParseInt;
using NumberText::ReadFloat;
using NumberText::ReadInt;

// False only for the exact text "false"; absent or empty gives true.
bool ReadWaitFlag(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return text == nullptr || std::strcmp(text, "false") != 0;
}

// The flag only when the attribute is there.
void ReadWaitFlagIfPresent(const TiXmlElement& element, const char* name, bool& value)
{
    // ReadWaitFlag alone would turn a missing attribute into true and so undo a false taken from
    // the list's defaults.
    if (element.Attribute(name) != nullptr)
        value = ReadWaitFlag(element, name);
}

uint32_t Hash(const char* text)
{
    // Measures the text with strlen, so callers must rule out null first.
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

void ReadNames(const char* text, std::vector<AsciiString>& out)
{
    out.clear();
    SplitCommaList(text, out);
}

} // namespace

// ---------------------------------------------------------------------------
// 2. Names: files, placements, fruit types, tags
// ---------------------------------------------------------------------------

const char* WaveListFileName(int32_t mode)
{
    // Indexed by mode, so the order is fixed. Modes 3 and 4 read the same file.
    static const char* const kFiles[kWaveModeCount] = {
        "WaveManager/originalwavelist.xml", "WaveManager/combowavelist.xml",
        "WaveManager/arcadewavelist.xml",   "WaveManager/zenwavelist.xml",
        "WaveManager/zenwavelist.xml",      "WaveManager/survivalwavelist.xml",
        "WaveManager/zenvswavelist.xml",    "WaveManager/kobbletonWaveList.xml",
    };
    return mode >= 0 && mode < kWaveModeCount ? kFiles[mode] : nullptr;
}

SpawnPlacement ParsePlacement(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return SpawnPlacement::BOTTOM;
    const uint32_t hash = Hash(name);
    // The position of a name is cast straight to SpawnPlacement, so this order must match the
    // enum: "LEFT" is found at 2, which is LEFT. A new placement needs an entry here, one in the
    // enum and a higher loop bound.
    static const char* const kNames[] = {"BOTTOM", "TOP", "LEFT", "RIGHT", "LEFT_RIGHT"};
    for (int32_t i = 0; i < 5; ++i)
        if (hash == Hash(kNames[i]))
            return static_cast<SpawnPlacement>(i);
    return SpawnPlacement::BOTTOM;
}

int32_t ResolveTypeName(const AsciiString& name, int32_t mode)
{
    if (name == "bomb" || name == "Bomb")
        return kTypeBomb;
    // Draws anew on each call, so resolving the same name twice can give two different types.
    if (name == "1fruit")
        return Fruit::PickRandomType(mode);
    return Fruit::FindInfoIndex(name.CStr(), 0);
}

std::unique_ptr<TagList> TagList::Parse(const char* text)
{
    // The result is never null: a text without names gives an empty list, which then intersects
    // with nothing.
    auto list = std::make_unique<TagList>();
    std::vector<AsciiString> names;
    SplitCommaList(text, names);
    for (const AsciiString& name : names)
        list->hashes.push_back(Pelvane::HashString(name.CStr(), name.Length()));
    return list;
}

bool TagList::Intersects(const TagList* a, const TagList* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // Tags are compared by hash only, as the names are not kept. An empty list falls through to
    // false.
    for (const uint32_t hash : a->hashes)
        if (std::find(b->hashes.begin(), b->hashes.end(), hash) != b->hashes.end())
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// 3. Records: Spawn, OverideProbability, WaveInfo, coin chances
// ---------------------------------------------------------------------------

bool Spawn::Read(const TiXmlElement& element)
{
    // Checked before any field is written, so a foreign element leaves the spawn as it was. The
    // null test must come first because Hash measures its text.
    if (element.Value() == nullptr || Hash(element.Value()) != Hash("Spawn"))
        return false;
    ReadNames(element.Attribute("type"), typeNames);
    // A fresh array, so reading never writes into one shared with another spawn. It starts with
    // one kTypeUnknown per name, and the real indices come from ResolveTypes.
    typeIndices = std::make_shared<std::vector<int32_t>>(typeNames.size(), kTypeUnknown);
    ReadFloat(element, "min", min);
    ReadFloat(element, "max", max);
    ReadFloat(element, "mininc", minInc);
    ReadFloat(element, "maxinc", maxInc);
    ReadFloat(element, "delay", delay);
    ReadFloat(element, "delayinc", delayInc);
    ReadFloat(element, "horizmin", horizmin);
    ReadFloat(element, "horizmax", horizmax);
    // Sets both axes at once and must precede the two reads below, which let a single axis differ:
    // velscale 2 with velYscale 3 gives 2 across and 3 up.
    if (const auto scale = ParseFloat(element.Attribute("velscale")))
        velXscale = velYscale = *scale;
    ReadFloat(element, "velXscale", velXscale);
    ReadFloat(element, "velYscale", velYscale);
    ReadFloat(element, "dt", dt);
    const char* gravityText = element.Attribute("gravity");
    // Without a text the vector keeps its initial value, straight down with length 1.
    if (gravityText != nullptr && gravityText[0] != '\0')
        ParseVector3(gravity, gravityText);
    placement = ParsePlacement(element.Attribute("placement"));
    const char* mirrorText = element.Attribute("mirror");
    // Only the exact text "true" mirrors, so a missing attribute means false, the reverse of the
    // wait flags.
    mirror = mirrorText != nullptr && std::strcmp(mirrorText, "true") == 0;
    return true;
}

void Spawn::ResolveTypes(int32_t mode)
{
    // Keeps the indices parallel to the names. The array is written through the shared pointer, so
    // resolving a spawn also changes the types seen by its copy for a second player, and resolving
    // both draws any "1fruit" twice, the later draw standing for both.
    typeIndices->resize(typeNames.size(), kTypeUnknown);
    for (size_t i = 0; i < typeNames.size(); ++i)
        (*typeIndices)[i] = ResolveTypeName(typeNames[i], mode);
}

void OverideProbability::Read(const TiXmlElement& element)
{
    ReadInt(element, "percentageChance", percentageChance);
    ReadInt(element, "waveCount", waveCount);
    ReadNames(element.Attribute("types"), typeNames);
    ReadInt(element, "perWave", perWave);
    ReadFloat(element, "disableWhenPowered", disableWhenPowered);
    ReadInt(element, "numWaves", numWaves);
    for (const TiXmlElement* child = element.FirstChildElement("PowerAllowance"); child != nullptr;
         child = child->NextSiblingElement("PowerAllowance"))
    {
        // Starts at 0 for each child, so an element without the attribute still adds an entry and
        // the entries stay in step with the children. They are appended, so a record is meant to
        // be read once.
        int32_t allow = 0;
        ReadInt(*child, "allowPercentage", allow);
        allowPercentage.push_back(allow);
    }
}

void OverideProbability::ResolveTypes(int32_t mode)
{
    // With 25 names only the first 20 are resolved, and PickType can never return one of the other
    // five.
    const size_t count = std::min<size_t>(typeNames.size(), kMaxResolved);
    resolvedTypes.assign(count, kTypeUnknown);
    for (size_t i = 0; i < count; ++i)
        resolvedTypes[i] = ResolveTypeName(typeNames[i], mode);
}

int32_t OverideProbability::PickType(Pelvane::RandomGenerator& random) const
{
    // One draw whatever the count, so that the sequence does not depend on
    // whether any name resolved; none resolved means no override.
    const uint64_t h = random.Next();
    if (resolvedTypes.empty())
        return kTypeUnknown;
    // Scales the draw to an index without a division: with 3 types, a draw of 0x80000000 gives
    // 0x180000000, and the shift leaves 1. The product is 64 bits wide, and the index stays below
    // the size as long as the draw is below 2^32.
    return resolvedTypes[(h * resolvedTypes.size()) >> 32];
}

// Takes the defaults by value, so a later "defaults" element does not change waves already built.
// Fields not listed here, such as the wave numbers and the games range, keep their initialisers
// until ReadWave fills them.
WaveInfo::WaveInfo(const WaveDefaults& defaults, int32_t index)
    : dt(defaults.dt), dtInc(defaults.dtInc), dtSpInc(defaults.dtSpInc), speedLoss(defaults.speedLoss),
      delay(defaults.beforeDelay), delayInc(defaults.beforeDelayInc), wait(defaults.nextDelay),
      waitInc(defaults.nextDelayInc), waitSpinc(defaults.nextDelaySpInc), waitForEntities(defaults.waitForEntities),
      waitForProcessing(defaults.waitForProcessing), chance(defaults.waveChance),
      chanceRegrowth(defaults.waveChanceRegrowth), regrowthInUse(defaults.waveChanceRegrowth),
      criticalChance(defaults.criticalChance), index(index), overideProbabiltyPool(defaults.overideProbabiltyPool)
{
}

WaveInfo WaveInfo::Clone() const
{
    // The unique_ptr members make the record move-only, so it is copied field by field. A field
    // added to WaveInfo must be added here too, or the second player's wave silently gets its
    // initial value.
    WaveInfo copy;
    copy.waveNo = waveNo;
    copy.until = until;
    copy.spawns = spawns;
    // Marks the spawns whose type index array belongs to another wave's spawn as well; copying the
    // vector copied only the shared pointers.
    for (Spawn& spawn : copy.spawns)
        spawn.copy = true;
    copy.dt = dt;
    copy.dtInc = dtInc;
    copy.dtSpInc = dtSpInc;
    copy.speedLoss = speedLoss;
    copy.delay = delay;
    copy.delayInc = delayInc;
    copy.wait = wait;
    copy.waitInc = waitInc;
    copy.waitSpinc = waitSpinc;
    copy.repeatCount = repeatCount;
    copy.waitForEntities = waitForEntities;
    copy.waitForProcessing = waitForProcessing;
    copy.chance = chance;
    copy.currentChance = currentChance;
    copy.chanceRegrowth = chanceRegrowth;
    copy.regrowthInUse = regrowthInUse;
    copy.gamesMin = gamesMin;
    copy.gamesMax = gamesMax;
    copy.chooseFrom = chooseFrom;
    copy.criticalChance = criticalChance;
    copy.index = index;
    // Stays null when the wave has no table of its own, so that the copy keeps the difference
    // between no table and an empty one.
    if (coinChances)
        copy.coinChances = std::make_unique<std::vector<CoinChance>>(*coinChances);
    copy.overideProbabiltyPool = overideProbabiltyPool;
    copy.objectEstimate = objectEstimate;
    if (excludeTags)
        copy.excludeTags = std::make_unique<TagList>(*excludeTags);
    return copy;
}

std::unique_ptr<std::vector<CoinChance>> ReadCoinChances(const TiXmlElement& element)
{
    // Never null, so an element without entries gives an empty table, while a list or wave without
    // the element keeps a null pointer.
    auto table = std::make_unique<std::vector<CoinChance>>();
    for (const TiXmlElement* child = element.FirstChildElement("coin_chance"); child != nullptr;
         child = child->NextSiblingElement("coin_chance"))
    {
        // Begins as 1 to 1 with chance 100, the values an entry keeps for attributes it does not
        // give.
        CoinChance entry;
        ReadInt(*child, "min", entry.min);
        ReadInt(*child, "max", entry.max);
        ReadInt(*child, "chance", entry.chance);
        table->push_back(entry);
    }
    return table;
}

void WaveModeList::Clear()
{
    for (int32_t player = 0; player < kWavePlayerCount; ++player)
    {
        waves[player].clear();
        overrides[player].clear();
    }
    // Back to null, meaning no table. The three numbers below repeat the member initialisers in
    // WaveModeList, and both places must change together.
    coinChances.reset();
    globalDtInc = 0.0f;
    globalDtStart = 1.0f;
    globalDtMax = 1.0f;
}

// ---------------------------------------------------------------------------
// 4. Reading a list (ReadWaveList)
// ---------------------------------------------------------------------------

namespace
{

void ReadDefaults(const TiXmlElement& element, WaveDefaults& defaults, WaveModeList& out)
{
    // Nothing carries over from an earlier "defaults" element: a value that this one does not name
    // returns to its initial value, not to the previous setting.
    defaults = WaveDefaults{};
    ReadInt(element, "waveChance", defaults.waveChance);
    ReadFloat(element, "waveChanceRegrowth", defaults.waveChanceRegrowth);
    ReadFloat(element, "criticalChance", defaults.criticalChance);
    ReadFloat(element, "dt", defaults.dt);
    ReadFloat(element, "dtInc", defaults.dtInc);
    ReadFloat(element, "dtSpInc", defaults.dtSpInc);
    ReadFloat(element, "beforeDelay", defaults.beforeDelay);
    ReadFloat(element, "beforeDelayInc", defaults.beforeDelayInc);
    ReadFloat(element, "nextDelay", defaults.nextDelay);
    ReadFloat(element, "nextDelayInc", defaults.nextDelayInc);
    ReadFloat(element, "nextDelaySpInc", defaults.nextDelaySpInc);
    ReadFloat(element, "speedLoss", defaults.speedLoss);
    ReadInt(element, "overideProbabiltyPool", defaults.overideProbabiltyPool);
    // A missing flag becomes true here, which is also the initial value in WaveDefaults.
    defaults.waitForEntities = ReadWaitFlag(element, "waitForEntities");
    defaults.waitForProcessing = ReadWaitFlag(element, "waitForProcessing");
    const char* players = element.Attribute("players");
    // Only this exact text moves the following elements to lists 1 and 2; any other value, such as
    // "1, 2" with a space, leaves them in list 0.
    if (players != nullptr && std::strcmp(players, "1,2") == 0)
    {
        defaults.players[0] = 1;
        defaults.players[1] = 2;
        defaults.players[2] = -1;
    }
    // These belong to the whole mode and are written directly to the list. They are not reset
    // above, so a value from an earlier "defaults" element remains when this one does not name it.
    ReadFloat(element, "globalDtInc", out.globalDtInc);
    ReadFloat(element, "globalDtStart", out.globalDtStart);
    ReadFloat(element, "globalDtMax", out.globalDtMax);
}

void ReadWaveChildren(const TiXmlElement& element, WaveInfo& wave)
{
    float estimate = 0.0f;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const char* name = child->Value();
        if (std::strcmp(name, "coin_chances") == 0)
        {
            wave.coinChances = ReadCoinChances(*child);
        }
        else if (std::strcmp(name, "Spawn") == 0)
        {
            Spawn spawn;
            spawn.Read(*child);
            // Adds the middle of the spawn's range and drops the fraction after every spawn, not
            // once at the end. Two spawns of 1 to 2 objects give 1, then 2.5 cut to 2, where a
            // plain sum would give 3.
            estimate = static_cast<float>(static_cast<int32_t>(estimate + (spawn.min + spawn.max) * 0.5f));
            wave.spawns.push_back(std::move(spawn));
        }
        else if (std::strcmp(name, "Wave_dt") == 0)
        {
            ReadFloat(*child, "dt", wave.dt);
            ReadFloat(*child, "inc", wave.dtInc);
            ReadFloat(*child, "spinc", wave.dtSpInc);
        }
        else if (std::strcmp(name, "NextWaveDelay") == 0)
        {
            ReadFloat(*child, "wait", wave.wait);
            ReadFloat(*child, "waitSpinc", wave.waitSpinc);
            ReadFloat(*child, "speedLoss", wave.speedLoss);
            // A wave that waits after itself starts the next one at once.
            if (wave.wait > 0.0f)
            {
                wave.delay = 0.0f;
                wave.delayInc = 0.0f;
            }
            ReadFloat(*child, "delay", wave.delay);
            ReadFloat(*child, "inc", wave.delayInc);
            // A flag that is not given keeps the value the wave took from the list's defaults.
            ReadWaitFlagIfPresent(*child, "waitForEntities", wave.waitForEntities);
            ReadWaitFlagIfPresent(*child, "waitForProcessing", wave.waitForProcessing);
        }
        else if (std::strcmp(name, "ChooseFrom") == 0)
        {
            ReadNames(child->Attribute("types"), wave.chooseFrom);
        }
    }
    wave.objectEstimate = static_cast<int32_t>(estimate);
}

WaveInfo ReadWave(const TiXmlElement& element, const WaveDefaults& defaults, int32_t index, int32_t mode)
{
    WaveInfo wave(defaults, index);
    // Only the arcade list starts waves before 0 (and without a number).
    constexpr int32_t kArcadeMode = 2;
    const auto waveNo = ParseInt(element.Attribute("waveNo"));
    // In arcade a missing number becomes -1 and negative numbers are kept. In the other modes a
    // missing, unreadable or negative number leaves the initial 0.
    if (mode == kArcadeMode)
        wave.waveNo = waveNo.value_or(-1);
    else if (waveNo && *waveNo >= 0)
        wave.waveNo = *waveNo;
    ReadInt(element, "overideProbabiltyPool", wave.overideProbabiltyPool);
    if (const char* until = element.Attribute("until"))
    {
        if (std::strcmp(until, "forever") == 0)
            wave.until = kUntilForever;
        else if (const auto last = ParseInt(until); last && *last >= 0 && *last >= wave.waveNo)
            wave.until = *last;
    }
    // A negative chance is ignored and the default stays, but 0 is accepted.
    if (const auto chance = ParseInt(element.Attribute("chance")); chance && *chance >= 0)
        wave.chance = *chance;
    ReadFloat(element, "criticalChance", wave.criticalChance);
    // Both values are set so that the regrowth in use starts out equal to the one given, as the
    // constructor does with the default.
    if (const auto regrowth = ParseFloat(element.Attribute("chanceRegrowth")))
        wave.chanceRegrowth = wave.regrowthInUse = *regrowth;
    // "games" is a short form of "gamesMin", which wins when both are given. A bound that is still
    // negative then takes the other one: games 3 alone gives 3 to 3, games 3 with gamesMax 6 gives
    // 3 to 6, and gamesMax 5 alone gives 5 to 5. With none given both stay -1.
    ReadInt(element, "games", wave.gamesMin);
    ReadInt(element, "gamesMin", wave.gamesMin);
    ReadInt(element, "gamesMax", wave.gamesMax);
    if (wave.gamesMin < 0)
        wave.gamesMin = wave.gamesMax;
    if (wave.gamesMax < 0)
        wave.gamesMax = wave.gamesMin;
    if (const char* tags = element.Attribute("excludeTag"))
        wave.excludeTags = TagList::Parse(tags);
    // Comes after the constructor has applied the defaults, since the child elements replace some
    // of them.
    ReadWaveChildren(element, wave);
    return wave;
}

// A wave without a last number lasts until the wave before the next higher
// first number of its list, or forever.
void CloseOpenWaves(std::vector<WaveInfo>& waves)
{
    for (WaveInfo& wave : waves)
    {
        if (wave.until != kUntilUnset)
            continue;
        wave.until = kUntilForever;
        // Serves as the mark for no higher number found, so first numbers have to stay below it.
        int32_t next = 1000000;
        // Searches the whole list, so the order in the file does not matter, and waves with the
        // same first number do not end each other. Open waves starting at 0, 5, 5 and 10 end at 4,
        // 9, 9 and never.
        for (const WaveInfo& other : waves)
            if (other.waveNo > wave.waveNo)
                next = std::min(next, other.waveNo);
        if (next != 1000000)
            wave.until = next - 1;
    }
}

void LogListError(const char* path, const TiXmlDocument& document)
{
    // The document may hold no parse error, for example when the path was null, and a general text
    // is logged then.
    PELVANE_LOG_ERROR("Wave list %s, line %d: %s; the mode throws nothing", path, document.ErrorRow(),
                      document.Error() ? document.ErrorDesc() : "cannot be read");
}

} // namespace

bool ReadWaveList(const char* path, int32_t mode, WaveModeList& out)
{
    // Done before anything can fail, so each early return leaves an empty list instead of the
    // previous contents.
    out.Clear();
    TiXmlDocument document;
    if (path == nullptr || !Pelvane::XmlFile::Load(document, path))
    {
        LogListError(path != nullptr ? path : "(none)", document);
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "waveManagerFile") != 0)
    {
        PELVANE_LOG_ERROR("Wave list %s, line %d: the root element is not \"waveManagerFile\"; the mode throws nothing",
                          path, root != nullptr ? root->Row() : 0);
        return false;
    }

    // Lives across the loop, so the elements are handled in file order and each one uses the
    // latest "defaults" before it, or the initial values if there was none.
    WaveDefaults defaults;
    int32_t index = 0;
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
    {
        const char* name = element->Value();
        if (std::strcmp(name, "defaults") == 0)
        {
            ReadDefaults(*element, defaults, out);
        }
        else if (std::strcmp(name, "WaveInfo") == 0)
        {
            // The index counts the "WaveInfo" elements of the whole file, not those of one player,
            // so a wave and its copy carry the same index and a player's indices can have gaps.
            WaveInfo wave = ReadWave(*element, defaults, index++, mode);
            // The copy must be made before the move below, which empties the wave's spawns and
            // tables. With players 1 and 2, list 2 gets the copy and list 1 the original.
            if (defaults.players[1] >= 0)
                out.waves[defaults.players[1]].push_back(wave.Clone());
            out.waves[defaults.players[0]].push_back(std::move(wave));
        }
        else if (std::strcmp(name, "coin_chances") == 0)
        {
            // A later table at this level replaces an earlier one, and it applies to the mode,
            // whatever players are set.
            out.coinChances = ReadCoinChances(*element);
        }
        else if (std::strcmp(name, "OverideProbability") == 0)
        {
            OverideProbability record;
            record.Read(*element);
            // Stops at the first negative player, so the default of 0, -1, -1 adds the record to
            // list 0 only. Each list gets a full copy, and its use count and resolved types are
            // separate from there on.
            for (int32_t i = 0; i < kWavePlayerCount && defaults.players[i] >= 0; ++i)
                out.overrides[defaults.players[i]].push_back(record);
        }
    }
    // Has to wait until all elements are read, because a wave's end can depend on one that comes
    // later in the file. Each player's list is closed on its own.
    for (std::vector<WaveInfo>& waves : out.waves)
        CloseOpenWaves(waves);
    return true;
}
