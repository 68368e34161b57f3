// What the games network keeps on this device, in "gamenet.json" of the save
// folder: the local player's id, each known player's alias, the best score
// and its date of each player on each board, the friends (the opponents the
// player has met) and each achievement's reported percent.
//
//   {"version": 1,
//    "localId": "3f0c...",                       32 hexadecimal digits
//    "players": {"3f0c...": "Player 1234", ...},  id -> alias
//    "boards": {"MULTIPLAYER_WINS": [{"id": "...", "score": 3000000000, "date": 1700000000}, ...]},
//    "friends": ["9ab2...", ...],                 oldest first
//    "percents": {"FIRST_WIN": 66.66666666666667, ...}}
//
// Players are told apart by id only: two players with the same alias stay
// two. Scores are 64-bit; dates are seconds since 1970. Bounds: 200 scores a
// board (a full board keeps the best), 100 friends (the oldest goes), 500
// percents (a new one beyond is refused), 64-byte ids, aliases and names
// (aliases cut at a whole UTF-8 character).
//
// Save replaces the file as a whole (a temporary file renamed over it,
// readable by its owner only). A file that is too large or does not read as
// a store is kept aside as "gamenet.json.bad" (".bad.1" ... when taken), one
// log line says so, and the store starts empty; when it cannot be kept
// aside nothing is written over it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GameNetStore
{
public:
    static constexpr const char* kFileName = "gamenet.json";
    static constexpr const char* kFileSystemName = "save";
    static constexpr uint32_t kMaxFileBytes = 1u << 20;
    static constexpr size_t kMaxScoresPerBoard = 200;
    static constexpr size_t kMaxBoards = 32;
    static constexpr size_t kMaxFriends = 100;
    static constexpr size_t kMaxPercents = 500;
    // Players the store keeps an alias of: every board's players and the
    // friends fit.
    static constexpr size_t kMaxPlayers = kMaxBoards * kMaxScoresPerBoard + kMaxFriends + 1;
    static constexpr size_t kMaxTextBytes = 64;
    static constexpr int kMaxKeptFiles = 16;

    struct Score
    {
        std::string playerId;
        int64_t score = 0;
        uint64_t date = 0;
    };

    // The store of the file fileName in the file system of that id (the
    // "save" file system by default).
    GameNetStore();
    GameNetStore(uint32_t fileSystemId, const char* fileName);

    // Reads the file; a missing file is an empty store. False when the file
    // was damaged (the store is then empty).
    bool Load();
    // Writes the file; false when it could not be written, or may not be
    // (a damaged file could not be kept aside).
    bool Save();

    // Whether a text may be stored as an id or a name: 1 to 64 bytes of
    // printable ASCII without quotes or backslashes.
    static bool IsValidId(const std::string& id);
    // At most 64 bytes, cut before a character that would not fit whole;
    // bytes that are not UTF-8 and control characters become '?'.
    static std::string CleanAlias(const std::string& alias);

    const std::string& GetLocalId() const { return localId; }
    // False (nothing changed) for an id that is not valid.
    bool SetLocalId(const std::string& id);

    // The alias kept for the id, or null.
    const std::string* FindAlias(const std::string& id) const;
    // Cleaned (CleanAlias). False for an invalid id, or when the store has
    // all the players it keeps and this is a new one.
    bool SetAlias(const std::string& id, const std::string& alias);

    // Keeps the player's best score on the board: a higher score (and its
    // date) replaces a lower one; an equal or lower one changes nothing. On a
    // full board a new player's score replaces the lowest when it is higher.
    // True when the board changed.
    bool RecordScore(const std::string& board, const std::string& playerId, int64_t score, uint64_t date);
    // The board's scores, highest first (equal scores: the earlier date
    // first); empty for an unknown board.
    std::vector<Score> GetScores(const std::string& board) const;
    // The player's best on the board; false when there is none.
    bool FindScore(const std::string& board, const std::string& playerId, Score& out) const;

    // Adds the friend (met again: moves to the newest place). A full list
    // drops its oldest. False for an invalid id or the local player.
    bool AddFriend(const std::string& id);
    const std::vector<std::string>& GetFriends() const { return friends; }
    bool IsFriend(const std::string& id) const;

    // Stores the percent, clamped to 0 to 100; false for an invalid name or
    // a new name once 500 are kept.
    bool SetPercent(const std::string& achievement, double percent);
    // False when none is kept.
    bool GetPercent(const std::string& achievement, double& out) const;

    // Everything emptied (the file stays as it is until Save).
    void Clear();

    const std::string& GetFileName() const { return fileName; }
    uint32_t GetFileSystemId() const { return fileSystemId; }

private:
    bool Parse(const std::string& text, std::string& why);
    std::string Write() const;
    bool KeepAside(std::string& keptName) const;

    uint32_t fileSystemId;
    std::string fileName;
    bool writable = true;

    std::string localId;
    std::map<std::string, std::string> aliases;
    std::map<std::string, std::vector<Score>> boards;
    std::vector<std::string> friends;
    std::map<std::string, double> percents;
};
