/*
 * Keeps the local id, the known aliases, the score boards, the friends and the achievement
 * percents in memory and moves them to and from one JSON file. Load empties the store, and Parse
 * then feeds the file's entries through SetAlias, RecordScore and the other setters, so their id
 * checks and limits hold for a file too. The setters change memory only; Save writes the whole
 * store out. A file that cannot be accepted is copied aside by KeepAside; when that fails, the
 * writable flag goes off and Save refuses until a later Load.
 */
#include "Providers/GameNet/GameNetStore.h"

#include "Core/Strings/StringHash.h"
#include "Core/Log.h"
#include "IO/Files/File.h"
#include "IO/Documents/JsonParse.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

using Pelvane::File;

namespace
{

// The store nests no deeper (the root, a board, a player).
constexpr int kMaxJsonDepth = 8;

uint32_t SaveFileSystemId()
{
    return Pelvane::HashString(GameNetStore::kFileSystemName,
                               static_cast<unsigned>(std::strlen(GameNetStore::kFileSystemName)));
}

// Highest first; equal scores keep the earlier date first.
bool Better(const GameNetStore::Score& a, const GameNetStore::Score& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    return a.date < b.date;
}

// The length of the UTF-8 character starting at text[index], or 0 when the
// bytes there are not one.
size_t Utf8Length(const std::string& text, size_t index)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(index);
    size_t length = 0;
    uint32_t value = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start an overlong form of a character below
    // 0x80. Bytes 80 to BF are continuation bytes, so they cannot lead either.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07;
    }
    else
        return 0;
    // A character cut off by the end of the text has to be caught before the loop reads its
    // missing bytes.
    if (index + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((byte(index + i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC. ED A0
        // 80 gives 0xD800, a surrogate, which the check below refuses.
        value = (value << 6) | (byte(index + i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond the last code point.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

GameNetStore::GameNetStore() : GameNetStore(SaveFileSystemId(), kFileName) {}

GameNetStore::GameNetStore(uint32_t fileSystemId, const char* fileName)
    : fileSystemId(fileSystemId), fileName(fileName != nullptr ? fileName : kFileName)
{
}

bool GameNetStore::IsValidId(const std::string& id)
{
    if (id.empty() || id.size() > kMaxTextBytes)
        return false;
    // Printable ASCII without quote or backslash needs no escaping in JSON. A byte of 0x80 or
    // above fails whether char is signed (negative, so not above the space) or unsigned (not below
    // 0x7F).
    return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7F && c != '"' && c != '\\'; });
}

// Puts "?" in place of each ASCII control character and each byte that starts no valid UTF-8
// character, so the result is valid UTF-8. The bytes C3 28 become "?(": C3 lacks its continuation
// byte, so it alone is consumed and 28 is read afresh.
std::string GameNetStore::CleanAlias(const std::string& alias)
{
    std::string out;
    for (size_t index = 0; index < alias.size();)
    {
        size_t length = Utf8Length(alias, index);
        std::string piece;
        if (length == 0)
        {
            piece = "?";
            length = 1;
        }
        else if (length == 1 && (static_cast<unsigned char>(alias[index]) < 0x20 || alias[index] == 0x7F))
            piece = "?";
        else
            piece = alias.substr(index, length);
        // The whole piece is measured, so the limit does not cut a character in half. The alias
        // ends at the first piece that does not fit.
        if (out.size() + piece.size() > kMaxTextBytes)
            break;
        out += piece;
        index += length;
    }
    return out;
}

bool GameNetStore::SetLocalId(const std::string& id)
{
    if (!IsValidId(id))
        return false;
    localId = id;
    return true;
}

// The pointer refers to the stored string: a later SetAlias for the same id changes what it shows,
// and Clear leaves it dangling.
const std::string* GameNetStore::FindAlias(const std::string& id) const
{
    const auto found = aliases.find(id);
    return found != aliases.end() ? &found->second : nullptr;
}

bool GameNetStore::SetAlias(const std::string& id, const std::string& alias)
{
    if (!IsValidId(id))
        return false;
    // A full store still takes a new alias for an id it knows; only an additional id is refused.
    if (aliases.size() >= kMaxPlayers && aliases.find(id) == aliases.end())
        return false;
    aliases[id] = CleanAlias(alias);
    return true;
}

// Keeps one score, the best, for each player on a board. True means that the board changed. False
// covers an invalid id, a new board beyond kMaxBoards, a score not above the player's own, and one
// too low for a full board.
bool GameNetStore::RecordScore(const std::string& board, const std::string& playerId, int64_t score, uint64_t date)
{
    if (!IsValidId(board) || !IsValidId(playerId))
        return false;
    if (boards.size() >= kMaxBoards && boards.find(board) == boards.end())
        return false;
    std::vector<Score>& scores = boards[board];
    const auto mine = std::find_if(scores.begin(), scores.end(), [&](const Score& s) { return s.playerId == playerId; });
    const Score entry{playerId, score, date};
    if (mine != scores.end())
    {
        // An equal score is no improvement, so the stored entry keeps its date.
        if (mine->score >= score)
            return false;
        *mine = entry;
    }
    else if (scores.size() < kMaxScoresPerBoard)
        scores.push_back(entry);
    else
    {
        // With Better's arguments swapped, min_element finds the entry that ranks last. If that is
        // 500 at date 10, a new 500 at date 20 is refused, while 500 at date 5 takes its place.
        const auto lowest = std::min_element(scores.begin(), scores.end(),
                                             [](const Score& a, const Score& b) { return Better(b, a); });
        if (!Better(entry, *lowest))
            return false;
        *lowest = entry;
    }
    // GetScores and Write pass the vector on as it stands, so the order has to be restored after
    // each change.
    std::stable_sort(scores.begin(), scores.end(), Better);
    return true;
}

std::vector<GameNetStore::Score> GameNetStore::GetScores(const std::string& board) const
{
    const auto found = boards.find(board);
    return found != boards.end() ? found->second : std::vector<Score>();
}

// Leaves out untouched when it answers false.
bool GameNetStore::FindScore(const std::string& board, const std::string& playerId, Score& out) const
{
    const auto found = boards.find(board);
    if (found == boards.end())
        return false;
    for (const Score& score : found->second)
    {
        if (score.playerId == playerId)
        {
            out = score;
            return true;
        }
    }
    return false;
}

bool GameNetStore::AddFriend(const std::string& id)
{
    if (!IsValidId(id) || id == localId)
        return false;
    // Removing the id first means that a known friend does not count against the limit: on a full
    // list it moves to the end and nobody is dropped. A new id on a full list pushes out the front
    // one, the friend added longest ago.
    friends.erase(std::remove(friends.begin(), friends.end(), id), friends.end());
    if (friends.size() >= kMaxFriends)
        friends.erase(friends.begin());
    friends.push_back(id);
    return true;
}

bool GameNetStore::IsFriend(const std::string& id) const
{
    return std::find(friends.begin(), friends.end(), id) != friends.end();
}

bool GameNetStore::SetPercent(const std::string& achievement, double percent)
{
    if (!IsValidId(achievement))
        return false;
    if (percents.size() >= kMaxPercents && percents.find(achievement) == percents.end())
        return false;
    // Values out of range are stored at the nearest end: 120 becomes 100 and -5 becomes 0.
    percents[achievement] = std::clamp(percent, 0.0, 100.0);
    return true;
}

bool GameNetStore::GetPercent(const std::string& achievement, double& out) const
{
    const auto found = percents.find(achievement);
    if (found == percents.end())
        return false;
    out = found->second;
    return true;
}

void GameNetStore::Clear()
{
    localId.clear();
    aliases.clear();
    boards.clear();
    friends.clear();
    percents.clear();
}

// --- The file

bool GameNetStore::Parse(const std::string& text, std::string& why)
{
    // On a failure, entries read so far stay in the store, so the caller has to Clear it, as Load
    // does. The reason goes to why for the log.
    Json::Value root;
    if (!Pelvane::ParseJsonBounded(text, kMaxJsonDepth, root, why))
        return false;
    if (!root.isObject())
    {
        why = "not an object";
        return false;
    }
    const auto fail = [&](const char* reason) {
        why = reason;
        return false;
    };
    // Read before the friends because AddFriend compares with it: a friend entry equal to the
    // local id makes the parse fail.
    if (root.isMember("localId"))
    {
        if (!root["localId"].isString() || !SetLocalId(root["localId"].asString()))
            return fail("the local id is not an id");
    }
    if (root.isMember("players"))
    {
        const Json::Value& players = root["players"];
        if (!players.isObject() || players.size() > kMaxPlayers)
            return fail("\"players\" is not a bounded list of aliases");
        for (const std::string& id : players.getMemberNames())
        {
            const Json::Value& alias = players[id];
            // The length is tested here because SetAlias would shorten a long alias instead of
            // refusing it.
            if (!IsValidId(id) || !alias.isString() || alias.asString().size() > kMaxTextBytes ||
                !SetAlias(id, alias.asString()))
                return fail("a player is not an id and an alias");
        }
    }
    if (root.isMember("boards"))
    {
        const Json::Value& list = root["boards"];
        if (!list.isObject() || list.size() > kMaxBoards)
            return fail("\"boards\" is not a bounded set of boards");
        for (const std::string& board : list.getMemberNames())
        {
            const Json::Value& scores = list[board];
            if (!IsValidId(board) || !scores.isArray() || scores.size() > kMaxScoresPerBoard)
                return fail("a board is not a bounded list of scores");
            for (const Json::Value& score : scores)
            {
                // The entry is const, so a missing member reads as null and fails its type test. A
                // negative date fails isUInt64.
                if (!score.isObject() || !score["id"].isString() || !IsValidId(score["id"].asString()) ||
                    !score["score"].isInt64() || !score["date"].isUInt64())
                    return fail("a score is not an id, a 64-bit score and a date");
                // The file's scores need not be sorted, and a player listed twice ends up with the
                // better entry. The answer is ignored because a repeated lower score is not
                // treated as damage.
                RecordScore(board, score["id"].asString(), score["score"].asInt64(), score["date"].asUInt64());
            }
        }
    }
    if (root.isMember("friends"))
    {
        const Json::Value& list = root["friends"];
        if (!list.isArray() || list.size() > kMaxFriends)
            return fail("\"friends\" is not a bounded list of ids");
        // Adding in file order keeps the oldest friend at the front, where AddFriend looks for the
        // one to drop.
        for (const Json::Value& id : list)
            if (!id.isString() || !IsValidId(id.asString()) || !AddFriend(id.asString()))
                return fail("a friend is not an id");
    }
    if (root.isMember("percents"))
    {
        const Json::Value& list = root["percents"];
        if (!list.isObject() || list.size() > kMaxPercents)
            return fail("\"percents\" is not a bounded set of percents");
        for (const std::string& name : list.getMemberNames())
            if (!list[name].isNumeric() || !SetPercent(name, list[name].asDouble()))
                return fail("a percent is not a name and a number");
    }
    return true;
}

std::string GameNetStore::Write() const
{
    Json::Value root(Json::objectValue);
    root["version"] = 1;
    // Left out when empty: Parse refuses an empty id and would reject the whole file.
    if (!localId.empty())
        root["localId"] = localId;
    // The explicit type makes an empty section come out as {} or []; an untouched value would be
    // written as null.
    Json::Value& players = root["players"] = Json::Value(Json::objectValue);
    for (const auto& [id, alias] : aliases)
        players[id] = alias;
    Json::Value& list = root["boards"] = Json::Value(Json::objectValue);
    for (const auto& [board, scores] : boards)
    {
        Json::Value& out = list[board] = Json::Value(Json::arrayValue);
        for (const Score& score : scores)
        {
            Json::Value item(Json::objectValue);
            item["id"] = score.playerId;
            item["score"] = Json::Int64(score.score);
            item["date"] = Json::UInt64(score.date);
            out.append(item);
        }
    }
    Json::Value& friendList = root["friends"] = Json::Value(Json::arrayValue);
    for (const std::string& id : friends)
        friendList.append(id);
    Json::Value& percentList = root["percents"] = Json::Value(Json::objectValue);
    for (const auto& [name, percent] : percents)
        percentList[name] = percent;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root) + "\n";
}

bool GameNetStore::KeepAside(std::string& keptName) const
{
    // Tries ".bad", then ".bad.1", ".bad.2" and so on, and takes the first free name, so files
    // kept earlier are not overwritten. With kMaxKeptFiles names in use the answer is false.
    for (int index = 0; index < kMaxKeptFiles; ++index)
    {
        const std::string name = fileName + ".bad" + (index > 0 ? "." + std::to_string(index) : "");
        if (File::Exists(name.c_str(), fileSystemId))
            continue;
        // Copied a piece at a time: a damaged file may be of any size.
        File source(fileName.c_str(), Pelvane::FileModeRead, fileSystemId);
        File kept(name.c_str(), Pelvane::FileModeWriteNew | Pelvane::FileModeOwnerOnly, fileSystemId);
        if (!source.Open() || !kept.Open())
            return false;
        std::vector<uint8_t> piece(64 * 1024);
        for (uint32_t left = source.GetSize(); left > 0;)
        {
            // The last piece may be shorter: 150000 bytes are copied as 65536, 65536 and 18928.
            const uint32_t count = std::min<uint32_t>(left, static_cast<uint32_t>(piece.size()));
            if (!source.Read(piece.data(), count) || !kept.Write(piece.data(), count))
                return false;
            left -= count;
        }
        // True is given only once the copy is closed without error, because Load then leaves the
        // store free to write over the original.
        if (!kept.Close())
            return false;
        keptName = name;
        return true;
    }
    return false;
}

bool GameNetStore::Load()
{
    Clear();
    // Each Load lifts an earlier write block. A file that does not exist counts as success with an
    // empty store.
    writable = true;
    if (!File::Exists(fileName.c_str(), fileSystemId))
        return true;
    std::string why;
    File file(fileName.c_str(), Pelvane::FileModeRead, fileSystemId);
    // The size is asked before the file is loaded, so an oversized one is not read into memory.
    // Each branch that fails leaves its reason in why, the last through Parse.
    if (File::GetFileSize(fileName.c_str(), fileSystemId) > kMaxFileBytes)
        why = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    else if (!file.Load())
        why = "it cannot be read";
    else if (Parse(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()), why))
        return true;
    // Parse may have stored part of the file before it failed.
    Clear();
    file.Unload();
    std::string kept;
    // With the copy made, writable stays true, so the next Save may replace the damaged file. Load
    // still answers false, although the store can be used.
    if (KeepAside(kept))
    {
        PELVANE_LOG_ERROR("Games network: %s is damaged (%s); it is kept as %s and the store starts empty",
                          fileName.c_str(), why.c_str(), kept.c_str());
        return false;
    }
    PELVANE_LOG_ERROR("Games network: %s is damaged (%s) and cannot be kept aside; nothing is written over it",
                      fileName.c_str(), why.c_str());
    // The damaged file is the only copy of its data here, so Save must not replace it.
    writable = false;
    return false;
}

bool GameNetStore::Save()
{
    if (!writable)
        return false;
    const std::string text = Write();
    File file(fileName.c_str(), Pelvane::FileModeWriteNew | Pelvane::FileModeOwnerOnly, fileSystemId);
    // Close is part of the test, so a failure that shows up only on closing is reported as well.
    if (file.Open() && file.Write(text.data(), static_cast<uint32_t>(text.size())) && file.Close())
        return true;
    PELVANE_LOG_ERROR("Games network: %s could not be written", fileName.c_str());
    return false;
}
