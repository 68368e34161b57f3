/*
 * Carries the player's record to and from its XML save document. A load picks the file, parses
 * text or binary XML, walks the tree into SaveData and then drops what belongs to another version;
 * a save builds the tree from the record, prints it and writes the file. The walk depends on
 * order: the root's version and the state's mode must be read before the elements that test them.
 * Bytes that cannot be parsed are stored under another name or, failing that, held in memory, and
 * saving is refused until they are stored. Other systems add their parts through the seams.
 */
#include "Game/Session/Progress/SaveDocument.h"

#include "Core/Log.h"
#include "Core/Math/Vector3.h"
#include "Core/Shell/PelvaneGame.h"
#include "Core/Strings/StringHash.h"
#include "Core/Strings/StringUtils.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Documents/BinaryXmlReader.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"

#include <tinyxml.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using Pelvane::File;

// ============================================================================
// Helpers: names, numbers
// ============================================================================

namespace
{

// Elements deeper than this are not read: the document itself nests five
// levels, and a hostile one must not run the reader out of stack.
constexpr int32_t kMaxReadDepth = 64;
// Unreadable documents kept beside the document at most: ".bad", ".bad.1"...
constexpr int32_t kMaxKeptDocuments = 3;

uint32_t HashName(const char* name)
{
    return name != nullptr ? Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))) : 0u;
}

// Hashed once, on first use; the file accesses below name their file system by this id.
uint32_t SaveFileSystemId()
{
    static const uint32_t id = HashName(kSaveFileSystemName);
    return id;
}

// Passes over blanks and the characters from tab to carriage return, the set that isspace knows in
// the "C" locale, without asking the locale. The text must not be null.
const char* SkipSpace(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return text;
}

// A value outside 32 bits stops at the nearest limit instead of wrapping: 3000000000 becomes
// 2147483647.
int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// atoi without the locale: white space, a sign, digits; anything else 0.
int32_t TextToInt(const char* text)
{
    return ClampToInt32(Pelvane::ParseLeadingInteger(text));
}

// A float at the front of text (white space and a '+' allowed, trailing
// text ignored); false for no number or one no finite f32 holds.
bool TextToFloat(const char* text, float& out)
{
    if (text == nullptr)
        return false;
    text = SkipSpace(text);
    // from_chars accepts neither white space nor a plus sign, so both are stepped over first. The
    // plus stays when another sign follows, and "+-5" is then refused as no number.
    if (text[0] == '+' && text[1] != '+' && text[1] != '-')
        ++text;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text, text + std::strlen(text), value);
    // from_chars also reads "inf" and "nan", and doubles such as 1e39 that a float cannot hold;
    // out is left alone for all of them.
    if (result.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > FLT_MAX)
        return false;
    out = static_cast<float>(value);
    return true;
}

// atof without the locale: 0 when the text holds no number.
float TextToFloatOrZero(const char* text)
{
    float value = 0.0f;
    return TextToFloat(text, value) ? value : 0.0f;
}

// The integer query: true and out set when the attribute holds a number
// (white space, a sign, at least one digit); a missing or malformed one
// leaves out as it was.
bool QueryInt(const TiXmlElement& element, const char* name, int32_t& out)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return false;
    text = SkipSpace(text);
    // TextToInt answers 0 for "0" and for no number alike, so the first digit is checked here.
    // "-12x" gives -12, while "- 5" and "x" leave out alone.
    const char* digits = text + ((text[0] == '+' || text[0] == '-') ? 1 : 0);
    if (*digits < '0' || *digits > '9')
        return false;
    out = TextToInt(text);
    return true;
}

bool QueryFloat(const TiXmlElement& element, const char* name, float& out)
{
    // A missing attribute arrives as null, which TextToFloat refuses, so the caller's default
    // survives.
    return TextToFloat(element.Attribute(name), out);
}

// True only for the exact text "true"; a missing attribute leaves out.
void QueryBool(const TiXmlElement& element, const char* name, uint8_t& out)
{
    if (const char* text = element.Attribute(name))
        out = std::strcmp(text, "true") == 0 ? 1 : 0;
}

bool IsEmpty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// Text the document can carry and read back: well-formed UTF-8 without
// control characters. A binary document can hold any bytes; a name that
// is not such text would make every later document unreadable.
bool IsDocumentText(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0)
    {
        const unsigned char c = *p;
        int follow = 0;
        if (c < 0x20)
        {
            if (c != '\t' && c != '\n' && c != '\r')
                return false;
        }
        else if (c >= 0x80)
        {
            // The first byte tells how many must follow: 0xC3 needs one, 0xE2 two and 0xF0 three.
            // Bytes from 0x80 to 0xC1 and those above 0xF4 cannot begin a character and are
            // refused.
            if (c >= 0xC2 && c <= 0xDF)
                follow = 1;
            else if (c >= 0xE0 && c <= 0xEF)
                follow = 2;
            else if (c >= 0xF0 && c <= 0xF4)
                follow = 3;
            else
                return false;
        }
        ++p;
        for (int i = 0; i < follow; ++i, ++p)
        {
            // A following byte must have 10 as its two top bits. The closing NUL does not, so a
            // sequence cut short by the end of the text is refused before p can move past it.
            if ((*p & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

// A list "3,,5": an entry at the start and after every ',' that more text
// follows, each the integer at its front (0 for none). Entries beyond
// capacity are dropped with a warning. Returns the count kept.
int32_t ReadList(const char* text, int32_t* out, int32_t capacity, const char* what)
{
    int32_t count = 0;
    int32_t dropped = 0;
    if (text[0] != '\0')
    {
        const char* at = text;
        while (true)
        {
            const int32_t value = TextToInt(at);
            // Entries over capacity are still counted for the warning: 13 numbers for 11 places
            // keep 11 and report 2 dropped.
            if (count < capacity)
                out[count++] = value;
            else
                ++dropped;
            const char* comma = std::strchr(at, ',');
            // A comma at the very end opens no further entry, so "3,5," holds two.
            if (comma == nullptr || comma[1] == '\0')
                break;
            at = comma + 1;
        }
    }
    if (dropped > 0)
        PELVANE_LOG_WARNING("The save document's \"%s\" holds %d entries; the %d beyond the first %d are dropped",
                            what, count + dropped, dropped, capacity);
    return count;
}

// The mode of a saved game's "mode" text. Documents carry the key names
// (GetGameModeName), so those are matched first: "VS_CLASSIC" is mode 4 as
// it was written. Other texts go through the lookup names.
int32_t ModeOfSavedName(const char* text)
{
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        if (std::strcmp(text, GetGameModeName(mode)) == 0)
            return mode;
    }
    return GetGameModeFromName(HashName(text));
}

// Counters kept for the player's lifetime even when a document forgot "u".
bool IsLifetimeCounter(uint32_t hash)
{
    // Built on the first call, so the names are hashed once. A counter listed here goes to the
    // lifetime map whatever its "u" attribute says.
    static const uint32_t kNames[] = {HashName("all"),         HashName("games"),   HashName("totalscore"),
                                      HashName("sessions"),    HashName("bomb"),    HashName("coming_soon"),
                                      HashName("unrated_games")};
    return std::find(std::begin(kNames), std::end(kNames), hash) != std::end(kNames);
}

// --- The neighbours' seams: nothing written, nothing read.

void WriteNothing(TiXmlElement&) {}
void ReadNothing(const TiXmlElement&) {}
void ReadNothingForMode(const TiXmlElement&, int32_t) {}
void WriteNoSuperFruitState(const SavedSuperFruitState&, TiXmlElement&) {}
std::unique_ptr<SavedSuperFruitState> ReadNoSuperFruitState(const TiXmlElement&)
{
    return nullptr;
}

// The initialisers go by position, in pairs of write and read, so they must follow the order of
// the struct's members. With a function in each place, the code below can call a seam without
// testing for null.
SaveDocumentSeams MakeDefaultSeams()
{
    return SaveDocumentSeams{WriteNothing, ReadNothing, WriteNothing, ReadNothingForMode, WriteNoSuperFruitState,
                             ReadNoSuperFruitState};
}

SaveDocumentSeams seams = MakeDefaultSeams();

} // namespace

// Hands out the table itself, so another system installs its functions by assigning to the
// members. They must be in place before a load or a save to take part in it.
SaveDocumentSeams& GetSaveDocumentSeams()
{
    return seams;
}

void ResetSaveDocumentSeams()
{
    // Puts back the functions that do nothing, rather than nulls, so that calls through the seams
    // stay valid.
    seams = MakeDefaultSeams();
}

// ============================================================================
// The file
// ============================================================================

char* GetSaveFilePath(char* out, const char* name, uint32_t size)
{
    if (out == nullptr || size == 0)
        return out;
    out[0] = '\0';
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    // An equal length is refused too, because the NUL needs a byte: a size of 8 takes at most 7
    // characters. A name that does not fit is not cut; the path stays empty.
    if (length >= size)
    {
        PELVANE_LOG_ERROR("The save file name %s does not fit a path of %u bytes", name, size);
        return out;
    }
    std::memcpy(out, name != nullptr ? name : "", length + 1);
    return out;
}

namespace
{

// The document's path, formed once per run.
const char* SaveFilePath()
{
    static char path[kSaveFilePathSize] = {};
    // An empty first byte means the path is not formed yet, so a name that did not fit is tried,
    // and logged, again at the next call.
    if (path[0] == '\0')
        GetSaveFilePath(path, kSaveFileName, sizeof(path));
    return path;
}

} // namespace

const char* GetRunningVersionText()
{
    // Peek may answer null; the empty text then parses to version 0, which matches no document.
    Pelvane::PelvaneGame* game = Pelvane::PelvaneGame::Peek();
    return game != nullptr ? game->GetVersionText() : "";
}

int32_t GetRunningVersionNumber()
{
    return ParseVersionNumber(GetRunningVersionText());
}

// Packs up to three parts into one number: major times 10000, minor times 100, then the patch.
// "1.49" gives 14900, "1.5" gives 15000 and "1.5.2" gives 15020, so releases compare in order
// while minor and patch have at most two digits. Null counts as version 1.
int32_t ParseVersionNumber(const char* text)
{
    if (text == nullptr)
        return 10000;
    // Each part within 32 bits, so that no sum below leaves 64 bits.
    const auto part = [](const char* at) {
        return std::clamp<int64_t>(Pelvane::ParseLeadingInteger(at), INT32_MIN, INT32_MAX);
    };
    const int64_t major = part(text);
    const char* dot = std::strchr(text, '.');
    if (dot == nullptr)
        return ClampToInt32(major * 10000);
    const char* minorText = dot + 1;
    int64_t minor = part(minorText);
    const char* second = std::strchr(minorText, '.');
    // The number of characters decides, not the value: the minor part of "1.05" has two, stays 5
    // and gives 10500.
    const size_t minorLength = second != nullptr ? static_cast<size_t>(second - minorText) : std::strlen(minorText);
    // One digit counts in tens: "1.5" is the release after "1.49".
    if (minorLength == 1)
        minor *= 10;
    if (second == nullptr)
        return ClampToInt32(major * 10000 + minor * 100);
    const char* patchText = second + 1;
    int64_t patch = part(patchText);
    // The patch follows the rule of the minor part: "1.6.2" gives 16020 and "1.6.12" gives 16012.
    if (std::strlen(patchText) == 1)
        patch *= 10;
    return ClampToInt32(major * 10000 + minor * 100 + patch);
}

// ============================================================================
// Reading
// ============================================================================

namespace
{

// What one walk over a document carries along: the record being filled, the running version, taken
// once for the whole walk, and whether the depth warning was already given.
struct ReadContext
{
    SaveData& data;
    int32_t runningVersion;
    bool depthWarned = false;

    // Looks at data.versionNumber at each call, so the answer is only right after ReadRoot has set
    // it. Version 0 stands for none and does not match, even when the running version is 0 as
    // well.
    bool VersionMatches() const { return data.versionNumber != 0 && data.versionNumber == runningVersion; }
};

void ReadRoot(const TiXmlElement& element, SaveData& data)
{
    if (const char* version = element.Attribute("version"))
        data.versionNumber = ParseVersionNumber(version);
    QueryInt(element, "highscore", data.highScore);
    // Mode 0 takes the overall score first, and its own attribute then replaces it when there is
    // one. A document that carries only "highscore" thus still gives mode 0 its best score.
    data.modeHighScores[0] = data.highScore;
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        QueryInt(element, FormatModeKey("%shighscore", mode).CStr(), data.modeHighScores[mode]);
        QueryInt(element, FormatModeKey("%s_unposted", mode).CStr(), data.unpostedScores[mode]);
        QueryInt(element, FormatModeKey("%s_dolg", mode).CStr(), data.lastGameDay[mode]);
    }
    QueryInt(element, "critical_chance", data.criticalChance);
    QueryBool(element, "rated", data.rated);
    QueryBool(element, "p2pCancelled", data.p2pCancelled);
    // Set to 0 first because a failed query leaves its target alone; otherwise a missing attribute
    // would keep the time the record already had.
    data.timeSinceStarfruitSpawn = 0.0f;
    QueryFloat(element, "time_since_starfruit_spawn", data.timeSinceStarfruitSpawn);
    data.gamesSinceStarfruitSpawn = 0;
    QueryInt(element, "games_since_starfruit_spawn", data.gamesSinceStarfruitSpawn);
}

void ReadTotal(const TiXmlElement& element, SaveData& data)
{
    const char* name = element.Attribute("type");
    const int32_t score = TextToInt(element.Attribute("score"));
    // Counters below 1 are not restored. At 0 this makes no difference to GetValue, which answers
    // 0 for an absent counter too.
    if (IsEmpty(name) || score < 1)
        return;
    if (!IsDocumentText(name))
    {
        PELVANE_LOG_WARNING("The save document's counter with a name that is not text is dropped");
        return;
    }
    const uint32_t hash = HashName(name);
    const char* lifetime = element.Attribute("u");
    // A counter without "u" belongs to the game map, unless its name is on the fixed list.
    const bool toLifetime = (lifetime != nullptr && std::strcmp(lifetime, "true") == 0) || IsLifetimeCounter(hash);
    // AddValue adds, so two elements with one name in the same map sum up: 3 and 4 give 7. notify
    // is false, so loading sets off no achievement checks.
    data.AddValue(name, hash, score, toLifetime, false);
}

// The state's own attributes (the mode is read before the version test).
void ReadStateAttributes(const TiXmlElement& element, SaveData& data)
{
    // Each query leaves its field as it is when the attribute is missing. The writer relies on
    // this: it leaves out a negative winner, empty lists and the speed values when desiredSpeed is
    // not above 0, and a fresh record's defaults then stand.
    QueryBool(element, "hasDropped", data.hasDropped);
    QueryInt(element, "score", data.savedScore);
    QueryInt(element, "misses", data.savedMisses);
    QueryInt(element, "score_p1", data.savedPlayerScores[0]);
    QueryInt(element, "misses_p1", data.savedPlayerMisses[0]);
    QueryInt(element, "score_p2", data.savedPlayerScores[1]);
    QueryInt(element, "misses_p2", data.savedPlayerMisses[1]);
    QueryInt(element, "consecutiveCount", data.consecutiveCount);
    QueryInt(element, "consecutiveType", data.consecutiveType);
    QueryFloat(element, "timer", data.timer);
    // The time goes to game_work, not into the record; WriteState takes it from there as well.
    QueryFloat(element, "gameTime", game_work.gameTime);
    QueryFloat(element, "globalWaveDt", data.globalWaveDt);
    // The list fills the front of the array, and places past the returned count keep what they
    // held.
    if (const char* types = element.Attribute("typesToPickFrom"))
        data.typesToPickFromCount = ReadList(types, data.typesToPickFrom, SaveData::kMaxPickTypes, "typesToPickFrom");
    if (const char* combo = element.Attribute("best_combo"))
        data.bestComboCount = ReadList(combo, data.bestComboTypes, SaveData::kMaxComboTypes, "best_combo");
    QueryInt(element, "go_state", data.goState);
    QueryFloat(element, "go_time", data.goTime);
    QueryFloat(element, "go_bombHitTime", data.goBombHitTime);
    QueryFloat(element, "go_transition", data.goTransition);
    QueryInt(element, "go_body", data.goBody);
    QueryInt(element, "go_head", data.goHead);
    QueryInt(element, "go_fruit", data.goFruit);
    QueryInt(element, "go_fact", data.goFact);
    QueryBool(element, "go_showHighScore", data.goShowHighScore);
    QueryBool(element, "go_setScore", data.goSetScore);
    QueryInt(element, "go_winner", data.goWinner);
    QueryFloat(element, "speedLossTime", data.speedLossTime);
    QueryFloat(element, "desiredSpeed", data.desiredSpeed);
    QueryFloat(element, "nextComboBonus", data.nextComboBonus);
    QueryFloat(element, "shake_time", data.shakeTime);
    QueryFloat(element, "shake_max_time", data.shakeMaxTime);
}

// false: the rest of the state and its children are not read.
bool ReadState(const TiXmlElement& element, ReadContext& context)
{
    SaveData& data = context.data;
    // Set for any document with a state element, even when its snapshot is refused below.
    game_work.saveLoaded = 1;
    data.savedEntities.clear();
    const char* mode = element.Attribute("mode");
    if (!IsEmpty(mode))
    {
        // The mode is taken over even when the snapshot is then refused, and ReadElement tests
        // savedMode for the elements that follow.
        data.savedMode = ModeOfSavedName(mode);
        game_work.gameMode = data.savedMode;
    }
    // Modes above 3 are not resumed, nor is a snapshot of another version. The answer false also
    // keeps the walk out of the entities and waves inside the element.
    if (data.savedMode > 3 || !context.VersionMatches())
        return false;
    // The record holds a game to resume, and writes it again when saved.
    data.savedGamePresent = 1;
    ReadStateAttributes(element, data);
    return true;
}

void CopyVector(float out[3], const char* text)
{
    Pelvane::Vector3 v;
    ParseVector3(v, text);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void ReadEntity(const TiXmlElement& element, SaveData& data)
{
    // Starts from the defaults, so an attribute the writer left out for a kind keeps its default,
    // such as -1 for sliceWait.
    SavedEntity entity;
    CopyVector(entity.position, element.Attribute("pos"));
    CopyVector(entity.velocity, element.Attribute("vel"));
    CopyVector(entity.gravity, element.Attribute("grav"));
    if (const char* wait = element.Attribute("wait"); !IsEmpty(wait))
        entity.wait = TextToFloatOrZero(wait);
    QueryBool(element, "hit", entity.hit);
    if (const char* type = element.Attribute("type"); !IsEmpty(type))
        entity.type = TextToInt(type);
    entity.player = TextToInt(element.Attribute("player"));
    QueryFloat(element, "sliceWait", entity.sliceWait);
    // Bombs always carry "hit", blasts the type -1; the rest is fruit.
    if (entity.type == -1)
        entity.kind = SavedEntity::Kind::Blast;
    else if (element.Attribute("hit") != nullptr)
        entity.kind = SavedEntity::Kind::Bomb;
    // The super fruit reads its own state through the seam; the default one answers null, and the
    // entity then carries no state.
    if (const TiXmlElement* state = element.FirstChildElement("superFruitState"))
        entity.superFruitState = seams.readSuperFruitState(*state);
    data.savedEntities.push_back(std::move(entity));
}

void ReadWaveCounts(const TiXmlElement& element, std::map<int32_t, int32_t>& counts)
{
    for (const TiXmlElement* entry = element.FirstChildElement("game_count"); entry != nullptr;
         entry = entry->NextSiblingElement("game_count"))
    {
        // A missing attribute leaves the -1 in place, which for games is also the value where
        // DecrementWaveCounts stops. A wave listed twice keeps its last count.
        int32_t wave = -1;
        int32_t games = -1;
        QueryInt(*entry, "waveIdx", wave);
        QueryInt(*entry, "games", games);
        counts[wave] = games;
    }
}

// The mode whose wave counts the element holds, or -1.
int32_t WaveCountsMode(const char* name)
{
    static const char kPrefix[] = "wave_counts_";
    // sizeof counts the NUL, so one less compares the 12 characters of the prefix. What follows
    // must be exactly a mode's key name, as WriteWaveCounts forms it.
    if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0)
        return -1;
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        if (std::strcmp(name + sizeof(kPrefix) - 1, GetGameModeName(mode)) == 0)
            return mode;
    }
    return -1;
}

// Reads one element by its name; false when its children are not to be
// walked.
bool ReadElement(const TiXmlElement& element, ReadContext& context)
{
    SaveData& data = context.data;
    const char* name = element.Value();
    if (std::strcmp(name, "save_file") == 0)
    {
        ReadRoot(element, data);
    }
    else if (std::strcmp(name, "que") == 0 || std::strcmp(name, "unlocked") == 0)
    {
        // The first letter is enough to tell the two names apart: "que" fills the queue,
        // "unlocked" the other map.
        ReadAchievementList(&element, data, name[0] == 'q');
    }
    else if (std::strcmp(name, "total") == 0)
    {
        ReadTotal(element, data);
    }
    else if (std::strcmp(name, "state") == 0)
    {
        return ReadState(element, context);
    }
    else if (std::strcmp(name, "ent") == 0)
    {
        // Depends on the root having set the version and on the state, which encloses the
        // entities, having set savedMode.
        if (data.savedMode <= 7 && context.VersionMatches())
            ReadEntity(element, data);
    }
    else if (std::strcmp(name, "powers") == 0)
    {
        if (data.savedMode <= 7 && context.VersionMatches())
            seams.readPowers(element, data.savedMode);
    }
    else if (std::strcmp(name, "consumables") == 0)
    {
        // There is no version test at this place, but consumables inside a refused state are not
        // reached, because ReadState has stopped the walk there.
        seams.readConsumables(element);
    }
    else if (std::strcmp(name, "wave_info") == 0)
    {
        if (data.savedMode < 8 && context.VersionMatches())
            ReadWaveInfo(&element, data);
        // The waves inside were either read by ReadWaveInfo or are not wanted, so the walk does
        // not enter them.
        return false;
    }
    else if (const int32_t mode = WaveCountsMode(name); mode >= 0)
    {
        ReadWaveCounts(element, data.waveCounts[mode]);
        return false;
    }
    // An unknown element changes nothing but is still walked, so known ones inside it are found.
    return true;
}

// Goes through the tree in document order, an element's own attributes before its children. That
// is what lets the root's version and the state's mode guide the elements below them.
void ReadNode(const TiXmlNode* node, ReadContext& context, int32_t depth)
{
    if (node == nullptr)
        return;
    // The document node is not an element and passes straight on to its children.
    if (const TiXmlElement* element = node->ToElement())
    {
        if (!ReadElement(*element, context))
            return;
    }
    // Tested after the element was read, so one at depth 64 still counts while its children do
    // not. The flag in the context keeps the warning to one per walk.
    if (depth >= kMaxReadDepth)
    {
        if (!context.depthWarned && node->FirstChild() != nullptr)
        {
            PELVANE_LOG_WARNING("The save document nests deeper than %d levels; the deeper elements are not read",
                                kMaxReadDepth);
            context.depthWarned = true;
        }
        return;
    }
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        ReadNode(child, context, depth + 1);
}

// Step 3 and 4 of the load: a document of the running version keeps all;
// otherwise (or without one) the snapshot's companions go.
void ApplyVersion(SaveData& data)
{
    const int32_t today = GetDayNumber();
    // A fresh record has version 0 and takes the lower path, even if the running version is
    // unknown and also 0.
    if (data.versionNumber != 0 && data.versionNumber == GetRunningVersionNumber())
    {
        data.ResetBrokenDayStreaks(today);
        return;
    }
    // ReadState has already refused a snapshot of another version; here go the counter, the wave
    // counts and the rating that the walk did read.
    data.RemoveValue(HashName("unrated_games"));
    for (auto& counts : data.waveCounts)
        counts.clear();
    data.rated = 0;
    data.ResetBrokenDayStreaks(today);
}

// Parses the bytes into document, as text or binary XML; false with the
// cause in why.
bool ParseDocument(const uint8_t* bytes, uint32_t size, TiXmlDocument& document, std::string& why)
{
    // Both are cleared so that neither nodes nor an error left from an earlier parse mix with this
    // one.
    document.Clear();
    document.ClearError();
    if (size == 0)
    {
        why = "the file is empty";
        return false;
    }
    // The form is told from the bytes, not from the file's name, so either form can sit under the
    // same name.
    if (Pelvane::IsBinaryXml(bytes, size))
    {
        Pelvane::ReadBinaryXml(document, bytes, size);
        if (document.Error())
        {
            why = "damaged binary XML";
            return false;
        }
    }
    else
    {
        // The parser reads up to a NUL; a few more keep a multi-byte
        // sequence cut at the end inside the buffer.
        const uint8_t* end = std::find(bytes, bytes + size, uint8_t{0});
        // The file's bytes need not end in a NUL, so they are copied into a string that does.
        // Anything after a NUL in the file is left out.
        std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(end - bytes));
        const size_t length = text.size();
        text.append(4, '\0');
        const char* stop = document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (document.Error())
        {
            char where[160];
            std::snprintf(where, sizeof(where), "%s at line %d, column %d", document.ErrorDesc(), document.ErrorRow(),
                          document.ErrorCol());
            why = where;
            return false;
        }
        // Parse tells where it stopped. White space from there to the end is accepted; any other
        // text makes the whole document unreadable.
        const char* textEnd = text.c_str() + length;
        if (stop != nullptr && stop < textEnd)
            stop = SkipSpace(stop);
        if (stop != nullptr && stop < textEnd)
        {
            why = "unreadable text after the document";
            return false;
        }
    }
    // Parsing without an error is not enough: a document of comments alone has no root, and one
    // with another root is not a save.
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
    {
        why = "no root element";
        return false;
    }
    if (std::strcmp(root->Value(), "save_file") != 0)
    {
        why = std::string("the root element is \"") + root->Value() + "\", not \"save_file\"";
        return false;
    }
    return true;
}

// The bytes of an unreadable document, while they could not be kept aside:
// the next save must not replace them.
struct UnkeptDocument
{
    // The entry the bytes came from; the copy kept later is named after it.
    std::string name;
    std::vector<uint8_t> bytes;
};
// Null while no bytes are waiting. LoadSaveFile clears it at the start and fills it when KeepAside
// fails, and KeepUnreadableDocument clears it once the bytes are stored.
std::unique_ptr<UnkeptDocument> unkeptDocument;

bool SameEntry(const char* path, const uint8_t* bytes, uint32_t size)
{
    File kept(path, Pelvane::FileModeRead, SaveFileSystemId());
    // The sizes are compared before the bytes, so memcmp stays within both buffers; at size 0 it
    // is not called.
    return kept.Load() && kept.GetSize() == size && (size == 0 || std::memcmp(kept.GetData(), bytes, size) == 0);
}

// Keeps the bytes of an unreadable document beside it in the container,
// under the first free name of "<name>.bad", "<name>.bad.1"... (or the one
// holding the same bytes already). The kept name in kept; false when none
// could be written.
bool KeepAside(const char* name, const uint8_t* bytes, uint32_t size, std::string& kept)
{
    for (int32_t index = 0; index < kMaxKeptDocuments; ++index)
    {
        // For a document named "a" the names tried are "a.bad", "a.bad.1" and "a.bad.2". When all
        // three hold other bytes the answer is false.
        kept = std::string(name) + ".bad";
        if (index > 0)
            kept += "." + std::to_string(index);
        if (File::Exists(kept.c_str(), SaveFileSystemId()))
        {
            // A damaged document that is loaded again finds its own copy here and uses up no
            // further name. A name with other bytes is passed over, so a copy kept earlier is not
            // overwritten.
            if (SameEntry(kept.c_str(), bytes, size))
                return true;
            continue;
        }
        File file(kept.c_str(), Pelvane::FileModeWriteNew, SaveFileSystemId());
        if (!file.Open())
            return false;
        const bool written = file.Write(bytes, size);
        // Close stands first so that it runs even after a failed write; the copy counts only when
        // both succeeded.
        return file.Close() && written;
    }
    return false;
}

// Answers 0 for a document of the running version and 1 for another one; the record has been
// filled in both cases.
int32_t ReadParsed(const TiXmlDocument& document, SaveData& data)
{
    ReadSaveElement(&document, data);
    // Done after the walk, so the tests on savedMode during it still saw the unknown mode and
    // refused its snapshot. From here on the mode is below 8.
    if (data.savedMode >= 8)
        data.savedMode = 0;
    const bool sameVersion = data.versionNumber != 0 && data.versionNumber == GetRunningVersionNumber();
    ApplyVersion(data);
    return sameVersion ? 0 : 1;
}

} // namespace

// Reads a whole tree or a part of one, but without the version step that ReadParsed adds. A part
// without the root leaves versionNumber as it was, and the snapshot tests go by that number.
void ReadSaveElement(const TiXmlNode* node, SaveData& data)
{
    ReadContext context{data, GetRunningVersionNumber()};
    ReadNode(node, context, 0);
}

void ReadAchievementList(const TiXmlElement* element, SaveData& data, bool queue)
{
    if (element == nullptr)
        return;
    std::map<uint32_t, QueuedAchievement>& list = queue ? data.queuedAchievements : data.unlockedAchievements;
    for (const TiXmlElement* entry = element->FirstChildElement("ach"); entry != nullptr;
         entry = entry->NextSiblingElement("ach"))
    {
        const char* id = entry->Attribute("name");
        if (IsEmpty(id))
            continue;
        if (!IsDocumentText(id))
        {
            PELVANE_LOG_WARNING("The save document's achievement id that is not text is dropped");
            continue;
        }
        const size_t length = std::strlen(id);
        if (length >= QueuedAchievement::kIdSize)
        {
            PELVANE_LOG_WARNING("The save document's achievement id of %zu characters (at most %u) is dropped",
                                length, QueuedAchievement::kIdSize - 1);
            continue;
        }
        QueuedAchievement achievement;
        std::memcpy(achievement.id, id, length + 1);
        // Without a time the entry stays at 0. In the queue, TickQueue then moves it to the
        // unlocked map when its turn comes, without a popup, since the time never crosses the
        // announce mark.
        QueryFloat(*entry, "time", achievement.time);
        // The key is worked out from the id, so the document needs no hash; an id listed twice
        // keeps its last entry.
        list[HashName(id)] = achievement;
    }
}

void ReadWaveInfo(const TiXmlElement* element, SaveData& data)
{
    if (element == nullptr)
        return;
    QueryInt(*element, "waveCount", data.waveCount);
    QueryInt(*element, "numberOfWavesSpawned", data.numberOfWavesSpawned);
    QueryFloat(*element, "waveDelay", data.waveDelay);
    QueryFloat(*element, "waveWait", data.waveWait);
    QueryInt(*element, "blitzSpawnedThisGame", data.blitzSpawnedThisGame);
    QueryInt(*element, "blitzForceSpawnedCounter", data.blitzForceSpawnedCounter);
    QueryFloat(*element, "blitzSpawnTime", data.blitzSpawnTime);
    // Emptied before the waves are added, so a second wave_info replaces the list instead of
    // growing it.
    data.savedWaves.clear();
    for (const TiXmlElement* wave = element->FirstChildElement("wave"); wave != nullptr;
         wave = wave->NextSiblingElement("wave"))
    {
        SavedWave saved;
        QueryFloat(*wave, "inc", saved.inc);
        QueryInt(*wave, "index", saved.index);
        for (const TiXmlElement* spawner = wave->FirstChildElement("spawner"); spawner != nullptr;
             spawner = spawner->NextSiblingElement("spawner"))
        {
            SavedSpawner entry;
            QueryInt(*spawner, "toSpawn", entry.toSpawn);
            QueryFloat(*spawner, "delay", entry.delay);
            saved.spawners.push_back(entry);
        }
        data.savedWaves.push_back(std::move(saved));
    }
}

// Works on bytes in memory and keeps nothing aside when they are unreadable; that is
// LoadSaveFile's part. Answers 0 for any readable document, whatever its version, and -1
// otherwise.
int32_t ReadSaveDocument(const uint8_t* bytes, uint32_t size, SaveData& data, const char* source)
{
    TiXmlDocument document(source != nullptr ? source : "");
    std::string why;
    if (!ParseDocument(bytes, size, document, why))
    {
        PELVANE_LOG_ERROR("The save document %s cannot be read: %s", source, why.c_str());
        // The version step runs after a failure too, so broken day streaks are dropped on this way
        // out as well.
        ApplyVersion(data);
        return -1;
    }
    ReadParsed(document, data);
    return 0;
}

// Answers 0 when a document was read, of whatever version, -1 when there is none and -2 when one
// exists but cannot be read. The record should come in fresh, since missing attributes keep the
// values it holds.
int32_t LoadSaveFile(SaveData& data)
{
    // Stays 1 when there is no file; one that exists but cannot be read still sets it to 0 below.
    game_work.noSaveFile = 1;
    unkeptDocument.reset();
    const uint32_t id = SaveFileSystemId();
    const char* name = SaveFilePath();
    // The older name is tried only when the current one is absent, so once a save has written the
    // current file the older one is no longer read.
    if (!File::Exists(name, id))
        name = File::Exists(kOldSaveFileName, id) ? kOldSaveFileName : nullptr;
    if (name == nullptr)
    {
        PELVANE_LOG_INFO("No save document in \"%s\": the game starts with a fresh record", kSaveFileSystemName);
        ApplyVersion(data);
        return -1;
    }

    game_work.noSaveFile = 0;
    File file(name, Pelvane::FileModeRead, id);
    const bool loaded = file.Load();
    TiXmlDocument document(name);
    // This cause stands when Load fails, because ParseDocument is then not called and cannot give
    // its own.
    std::string why = "the file cannot be read";
    if (!loaded || !ParseDocument(file.GetData(), file.GetSize(), document, why))
    {
        std::string kept;
        if (!loaded || file.GetSize() == 0)
        {
            PELVANE_LOG_ERROR("The save document %s cannot be read (%s): the game starts with a fresh record", name,
                              why.c_str());
        }
        else if (KeepAside(name, file.GetData(), file.GetSize(), kept))
        {
            PELVANE_LOG_ERROR("The save document %s cannot be read (%s): it is kept as %s and the game starts with "
                              "a fresh record",
                              name, why.c_str(), kept.c_str());
        }
        else
        {
            PELVANE_LOG_ERROR("The save document %s cannot be read (%s) and cannot be kept aside: the game starts "
                              "with a fresh record and will not save over it",
                              name, why.c_str());
            // The bytes are copied because the file object and its buffer end with this call.
            // WriteSaveFile tries again to store them and does not save before that works.
            unkeptDocument = std::make_unique<UnkeptDocument>();
            unkeptDocument->name = name;
            unkeptDocument->bytes.assign(file.GetData(), file.GetData() + file.GetSize());
        }
        ApplyVersion(data);
        return -2;
    }
    // The walk works on the parsed tree alone, so the raw bytes can go before the record is
    // filled.
    file.Unload();

    const bool sameVersion = ReadParsed(document, data) == 0;
    // name was set to this very pointer above, so comparing the pointers is enough.
    if (name == kOldSaveFileName)
        PELVANE_LOG_INFO("The save document is the older %s; the next save writes %s", kOldSaveFileName,
                         SaveFilePath());
    if (!sameVersion)
    {
        // Not null here, since ParseDocument has refused a document without a root.
        const TiXmlElement* root = document.RootElement();
        const char* version = root->Attribute("version");
        PELVANE_LOG_WARNING("The save document %s is of version \"%s\", not the running \"%s\": its statistics, "
                            "scores and achievements are kept, its game snapshot, wave counts and rating are not",
                            name, version != nullptr ? version : "", GetRunningVersionText());
    }
    return 0;
}

// ============================================================================
// Writing
// ============================================================================

namespace
{

// Attributes of one element, numbers formatted without the locale.
class Attributes
{
public:
    // Holds a reference only, so the element must outlive this object.
    explicit Attributes(TiXmlElement& target) : element(target) {}

    void Int(const char* name, int32_t value)
    {
        // The longest value, -2147483648, takes 11 characters. One byte is held back for the NUL,
        // which to_chars does not write.
        char text[16];
        *std::to_chars(text, text + sizeof(text) - 1, value).ptr = '\0';
        element.SetAttribute(name, text);
    }

    void Float(const char* name, float value)
    {
        // Fixed notation writes large values in full: the greatest float has 39 digits before the
        // point, and with a sign, the point and six decimals it takes 47 characters.
        char text[80];
        *FormatFloat(text, text + sizeof(text) - 1, value) = '\0';
        element.SetAttribute(name, text);
    }

    void Bool(const char* name, bool value) { element.SetAttribute(name, value ? "true" : "false"); }
    void Text(const char* name, const char* value) { element.SetAttribute(name, value); }

    void Vector(const char* name, const float value[3])
    {
        // Three floats of at most 47 characters and two commas come to 143, so neither the commas
        // nor the NUL can run past the end.
        char text[256];
        char* at = text;
        char* const end = text + sizeof(text) - 1;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
                *at++ = ',';
            at = FormatFloat(at, end, value[i]);
        }
        *at = '\0';
        element.SetAttribute(name, text);
    }

    void List(const char* name, const int32_t* values, int32_t count)
    {
        // Gives a list such as "3,0,5", the form ReadList takes apart. to_chars answers the end of
        // the digits, which tells append how many to take.
        std::string text;
        char number[16];
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                text += ',';
            text.append(number, std::to_chars(number, number + sizeof(number), values[i]).ptr);
        }
        element.SetAttribute(name, text.c_str());
    }

private:
    // Six decimals, as "%f" prints them in the "C" locale.
    static char* FormatFloat(char* at, char* end, float value)
    {
        // Six decimals bound what survives a save: 0.0000004 is written as 0.000000 and comes back
        // as 0.
        return std::to_chars(at, end, static_cast<double>(value), std::chars_format::fixed, 6).ptr;
    }

    TiXmlElement& element;
};

TiXmlElement* AddChild(TiXmlNode& parent, const char* name)
{
    // LinkEndChild makes the parent the owner of the new element, so the pointer stays good while
    // the tree lives and nothing here has to be deleted.
    return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

// Writes the names that ReadRoot asks for, so a name changed on one side must be changed on the
// other.
void WriteRoot(TiXmlElement& root, const SaveData& data)
{
    Attributes a(root);
    a.Text("version", GetRunningVersionText());
    a.Int("highscore", data.highScore);
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        a.Int(FormatModeKey("%shighscore", mode).CStr(), data.modeHighScores[mode]);
        // Left out when no score waits; reading then leaves the 0 of a fresh record in place.
        if (data.unpostedScores[mode] >= 1)
            a.Int(FormatModeKey("%s_unposted", mode).CStr(), data.unpostedScores[mode]);
        a.Int(FormatModeKey("%s_dolg", mode).CStr(), data.lastGameDay[mode]);
    }
    a.Int("critical_chance", data.criticalChance);
    a.Bool("rated", data.rated != 0);
    a.Bool("p2pCancelled", data.p2pCancelled != 0);
    a.Float("time_since_starfruit_spawn", data.timeSinceStarfruitSpawn);
    a.Int("games_since_starfruit_spawn", data.gamesSinceStarfruitSpawn);
}

// The hash is not written, because ReadTotal works it out again from the name. The two maps share
// one element name and are told apart by "u".
void WriteCounters(TiXmlElement& root, const std::map<uint32_t, StatCounter>& counters, bool lifetime)
{
    for (const auto& [hash, counter] : counters)
    {
        Attributes a(*AddChild(root, "total"));
        if (lifetime)
            a.Bool("u", true);
        a.Text("type", counter.name.CStr());
        a.Int("score", counter.value);
    }
}

// The enclosing element is written even for an empty list. Only the queue needs the time: an
// unlocked entry reads back as 0 without it.
void WriteAchievements(TiXmlElement& root, const char* name, const std::map<uint32_t, QueuedAchievement>& list,
                       bool withTime)
{
    TiXmlElement* element = AddChild(root, name);
    for (const auto& [hash, achievement] : list)
    {
        Attributes a(*AddChild(*element, "ach"));
        a.Text("name", achievement.id);
        if (withTime)
            a.Float("time", achievement.time);
    }
}

// Nests wave_info, wave and spawner in the shape that ReadWaveInfo's loops look for. Both lists
// are written in order, and the reader restores that order by appending.
void WriteWaveInfo(TiXmlElement& state, const SaveData& data)
{
    TiXmlElement* info = AddChild(state, "wave_info");
    Attributes a(*info);
    a.Int("waveCount", data.waveCount);
    a.Int("numberOfWavesSpawned", data.numberOfWavesSpawned);
    a.Float("waveDelay", data.waveDelay);
    a.Float("waveWait", data.waveWait);
    a.Int("blitzSpawnedThisGame", data.blitzSpawnedThisGame);
    a.Int("blitzForceSpawnedCounter", data.blitzForceSpawnedCounter);
    a.Float("blitzSpawnTime", data.blitzSpawnTime);
    for (const SavedWave& wave : data.savedWaves)
    {
        TiXmlElement* element = AddChild(*info, "wave");
        Attributes w(*element);
        // As stored: the value read back is the value written.
        w.Float("inc", wave.inc);
        w.Int("index", wave.index);
        for (const SavedSpawner& spawner : wave.spawners)
        {
            Attributes s(*AddChild(*element, "spawner"));
            s.Float("delay", spawner.delay);
            s.Int("toSpawn", spawner.toSpawn);
        }
    }
}

void WriteEntity(TiXmlElement& state, const SavedEntity& entity)
{
    TiXmlElement* element = AddChild(state, "ent");
    Attributes a(*element);
    // The kind itself is not written, so the attributes must show it to ReadEntity. A fruit must
    // not carry "hit", or it would come back as a bomb, and a blast gets the type -1 whatever its
    // own type field says.
    switch (entity.kind)
    {
    case SavedEntity::Kind::Fruit:
        a.Vector("pos", entity.position);
        a.Vector("vel", entity.velocity);
        a.Vector("grav", entity.gravity);
        a.Int("type", entity.type);
        a.Float("wait", entity.wait);
        a.Float("sliceWait", entity.sliceWait);
        // The seam is given the entity's element to write into; ReadEntity looks there for a child
        // named "superFruitState".
        if (entity.superFruitState != nullptr)
            seams.writeSuperFruitState(*entity.superFruitState, *element);
        if (entity.player != 0)
            a.Int("player", entity.player);
        break;
    case SavedEntity::Kind::Bomb:
        a.Vector("pos", entity.position);
        a.Vector("vel", entity.velocity);
        a.Vector("grav", entity.gravity);
        a.Int("type", entity.type);
        a.Bool("hit", entity.hit != 0);
        a.Float("wait", entity.wait);
        if (entity.player != 0)
            a.Int("player", entity.player);
        break;
    case SavedEntity::Kind::Blast:
        a.Vector("pos", entity.position);
        a.Float("wait", entity.wait);
        a.Int("type", -1);
        break;
    }
}

void WriteState(TiXmlElement& root, const SaveData& data)
{
    TiXmlElement* state = AddChild(root, "state");
    Attributes a(*state);
    a.Bool("hasDropped", data.hasDropped != 0);
    a.Int("score", data.savedScore);
    a.Int("misses", data.savedMisses);
    a.Int("score_p1", data.savedPlayerScores[0]);
    a.Int("misses_p1", data.savedPlayerMisses[0]);
    a.Int("score_p2", data.savedPlayerScores[1]);
    a.Int("misses_p2", data.savedPlayerMisses[1]);
    // The key name is what ModeOfSavedName matches first, so the mode comes back as the same
    // number.
    a.Text("mode", GetGameModeName(data.savedMode));
    a.Int("consecutiveCount", data.consecutiveCount);
    a.Int("consecutiveType", data.consecutiveType);
    a.Float("timer", data.timer);
    a.Float("gameTime", game_work.gameTime);
    a.Float("globalWaveDt", data.globalWaveDt);
    // The count is kept apart from the array, so it is held to the array's 32 places before List
    // reads that many.
    const int32_t types = std::clamp(data.typesToPickFromCount, 0, SaveData::kMaxPickTypes);
    if (types >= 1)
        a.List("typesToPickFrom", data.typesToPickFrom, types);
    const int32_t combo = std::clamp(data.bestComboCount, 0, SaveData::kMaxComboTypes);
    if (combo >= 1)
        a.List("best_combo", data.bestComboTypes, combo);
    a.Int("go_state", data.goState);
    a.Float("go_time", data.goTime);
    a.Float("go_bombHitTime", data.goBombHitTime);
    a.Float("go_transition", data.goTransition);
    a.Int("go_body", data.goBody);
    a.Int("go_head", data.goHead);
    a.Int("go_fruit", data.goFruit);
    a.Int("go_fact", data.goFact);
    a.Bool("go_showHighScore", data.goShowHighScore != 0);
    a.Bool("go_setScore", data.goSetScore != 0);
    // No attribute stands for no winner, the -1 a fresh record starts with.
    if (data.goWinner >= 0)
        a.Int("go_winner", data.goWinner);
    // The three values are written together; when they are left out, a fresh record keeps 0 in
    // each.
    if (data.desiredSpeed > 0.0f)
    {
        a.Float("speedLossTime", data.speedLossTime);
        a.Float("desiredSpeed", data.desiredSpeed);
        a.Float("nextComboBonus", data.nextComboBonus);
    }
    a.Float("shake_time", data.shakeTime);
    a.Float("shake_max_time", data.shakeMaxTime);

    // Waves, entities and consumables become children of the state, so one refusal in ReadState
    // keeps the walk away from all of them.
    WriteWaveInfo(*state, data);
    for (const SavedEntity& entity : data.savedEntities)
        WriteEntity(*state, entity);
    seams.writeConsumables(*state);
}

void WriteWaveCounts(TiXmlElement& root, const SaveData& data)
{
    for (int32_t mode = 0; mode < kGameModeCount; ++mode)
    {
        // Each mode gets its element, even with no counts in it. The loop stays within
        // kGameModeCount, so FormatModeKey does not answer the empty text here.
        TiXmlElement* element = AddChild(root, FormatModeKey("wave_counts_%s", mode).CStr());
        for (const auto& [wave, games] : data.waveCounts[mode])
        {
            Attributes a(*AddChild(*element, "game_count"));
            a.Int("waveIdx", wave);
            a.Int("games", games);
        }
    }
}

void BuildDocument(TiXmlDocument& document, const SaveData& data)
{
    TiXmlElement* root = AddChild(document, "save_file");
    WriteRoot(*root, data);
    WriteCounters(*root, data.gameCounters, false);
    WriteCounters(*root, data.lifetimeCounters, true);
    WriteAchievements(*root, "que", data.queuedAchievements, true);
    WriteAchievements(*root, "unlocked", data.unlockedAchievements, false);
    // A state is also written while goBombHitTime is above 0, even when no saved game is marked as
    // present. Reading it back marks one, if ReadState accepts the mode and the version.
    if (data.savedGamePresent != 0 || data.goBombHitTime > 0.0f)
        WriteState(*root, data);
    WriteWaveCounts(*root, data);
    // Comes after the state, because reading the powers tests and passes on the savedMode that the
    // state has set.
    seams.writePowers(*root);
}

// While an unreadable document could not be kept aside, it is kept now or
// the save is refused.
bool KeepUnreadableDocument()
{
    if (unkeptDocument == nullptr)
        return true;
    std::string kept;
    const std::vector<uint8_t>& bytes = unkeptDocument->bytes;
    // On failure the bytes stay in memory, so the next save tries again.
    if (!KeepAside(unkeptDocument->name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), kept))
        return false;
    PELVANE_LOG_INFO("The unreadable save document %s is now kept as %s", unkeptDocument->name.c_str(), kept.c_str());
    // Let go only after the copy is stored; later saves then pass the test at the top.
    unkeptDocument.reset();
    return true;
}

} // namespace

// Changes the record as well as printing it: day streaks broken by today are dropped first, so the
// text does not carry them.
std::string PrintSaveDocument(SaveData& data)
{
    data.ResetBrokenDayStreaks(GetDayNumber());
    TiXmlDocument document;
    BuildDocument(document, data);
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    return printer.Str();
}

// Answers 0 when the document was written, and -1 to -4 for the step that failed. The text is
// formed first, so broken streaks leave the record even when the save then fails.
int32_t WriteSaveFile(SaveData& data)
{
    const std::string text = PrintSaveDocument(data);
    const char* path = SaveFilePath();
    const uint32_t id = SaveFileSystemId();
    // Tested apart from Open, so that the log can name a missing file system as the cause.
    if (Pelvane::FileSystemRegistry::GetInstance().Find(id) == nullptr)
    {
        PELVANE_LOG_ERROR("Cannot save %s: no file system is mounted as \"%s\"", path, kSaveFileSystemName);
        return -1;
    }
    // Must come before the file is opened for writing, since the new document would take the place
    // of the unreadable one.
    if (!KeepUnreadableDocument())
    {
        PELVANE_LOG_ERROR("Not saving %s: the unreadable document there is not kept anywhere else yet", path);
        return -2;
    }
    // The current name is used even when the record came from the older file, which is not
    // touched.
    File file(path, Pelvane::FileModeWriteNew, id);
    if (!file.Open())
    {
        PELVANE_LOG_ERROR("Cannot open %s in \"%s\" to save; the previous document stays", path, kSaveFileSystemName);
        return -3;
    }
    const bool written = file.Write(text.data(), static_cast<uint32_t>(text.size()));
    // Close is called even after a failed write, and its answer is tested on its own, because a
    // write that went well can still fail here.
    const bool committed = file.Close();
    if (!written || !committed)
    {
        PELVANE_LOG_ERROR("Saving %s (%zu bytes) failed; the previous document stays", path, text.size());
        return -4;
    }
    return 0;
}
