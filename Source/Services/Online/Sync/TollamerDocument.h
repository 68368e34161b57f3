// One document of the online-service client: a JSON object kept encrypted in
// a data file, with a plain companion file (the data path followed by
// "_meta") recording which top-level members changed since the last sync
// ("hasChanged") and which are always uploaded ("alwaysUpload").
//
// Data file: the compact JSON text followed by "\n", zero-filled to a whole
// number of 16-byte blocks and encrypted whole with AES-128-CBC under the
// device's document key (TollamerDocumentKey); no header, length or padding
// marker. Meta file: the compact JSON text of the change record and "\n".
//
// "lastSyncedServerTime" is the server's stamp of the copy held; 0 means the
// device holds nothing from the server, and the next sync asks for all.
//
// Saving never touches a file in place: each file is written to "<name>.tmp",
// flushed to disk and renamed over the file, the meta file first (so a
// change is never on disk without its change record). Each save then writes
// the same bytes again as "<name>.prev", in the same commit: a second copy
// of the last save, so that a data file damaged later loses none of it (a
// crash between the two leaves the copy one save behind). A data or meta
// file that does not read as a document (empty ones among them: no document
// is saved empty) is moved aside as "<name>.bad" (or the first free
// "<name>.bad.N") with one log line that says why; the data then comes from
// the newest copy that reads under the key (the second copy, or one kept
// aside by a run under another key, so that documents come back with their
// key), else starts empty, and in every case at server time 0, so the
// server sends its copy again.
//
// Main thread only.
#pragma once

#include "Services/Online/Sync/TollamerDocumentKey.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Pelvane
{

class TollamerDocument
{
public:
    static constexpr const char* kServerTime = "lastSyncedServerTime";
    static constexpr const char* kMetaSuffix = "_meta";
    // The second copy of the data file's last save.
    static constexpr const char* kPreviousSuffix = ".prev";
    // A larger file is no document: it is moved aside unread.
    static constexpr size_t kMaxFileSize = 16u << 20;
    // Damaged files kept aside at most for one name.
    static constexpr int kMaxKeptFiles = 8;

    // The key every document of the process uses; on first use it is the
    // device's pair (TollamerDocumentKey::LoadOrCreate). Tests and tools may
    // install one; null goes back to the device's pair.
    static void SetKey(const TollamerDocumentKey* key);

    // The data file's content for text: the text zero-filled to whole blocks
    // and encrypted. False only when the cipher fails.
    static bool EncryptText(const std::string& text, const TollamerDocumentKey& key, std::string& out);
    // Decrypts a data file (a whole number of blocks) and parses the text up
    // to the first zero byte; false when it is no JSON object or null.
    static bool DecodeDataFile(const uint8_t* bytes, size_t size, const TollamerDocumentKey& key, Json::Value& out);
    // Parses a meta file: an object (or null) whose "hasChanged" and
    // "alwaysUpload" are objects or null.
    static bool DecodeMetaFile(const uint8_t* bytes, size_t size, Json::Value& out);
    // The compact text of value followed by "\n".
    static std::string CompactText(const Json::Value& value);

    // Loads the document at path (a host path); a persistent document saves
    // what loading had to repair.
    TollamerDocument(std::string path, bool persistent);
    ~TollamerDocument();

    TollamerDocument(const TollamerDocument&) = delete;
    TollamerDocument& operator=(const TollamerDocument&) = delete;

    // Writes both files (persistent documents only; others: true). False,
    // with one log line until a save succeeds again, when a file could not
    // be written; the files on disk then hold the last saved version and the
    // document in memory is unchanged. Inside an open SaveCommit the files
    // join the commit, and a commit that fails puts the document back as it
    // was last committed.
    bool Save();
    // Empties the document (server time 0, no changes) and saves it.
    bool Clear();
    // Clear, then the new path, then Save.
    bool MoveTo(std::string newPath);

    void MarkChanged(const std::string& key);
    void SetAlwaysUpload(const std::string& key, bool flag);
    void SetInteger(const std::string& key, int64_t value, bool save);
    // Nothing happens when the member already holds the value.
    void SetText(const std::string& key, const std::string& text, bool save);
    void SetBool(const std::string& key, bool flag, bool save);

    // The members to upload: the changed ones, then the always-uploaded ones
    // (each when not null), then the server time when it is an integer.
    void CollectChanged(Json::Value& out) const;
    // The server time (0 when none) and the "version" when there is one.
    void CollectTimeAndVersion(Json::Value& out) const;

    // What the device changed while the server's copy was on its way:
    // given the held data and the replacement, puts back into the
    // replacement what must stay the device's and names the members that
    // stay marked as changed (so that they go up with the next sync).
    using KeepChanges = std::function<std::vector<std::string>(const Json::Value& held, Json::Value& replacement)>;

    // A server section replaces the data (an object; null empties it).
    // With keep, what it keeps survives the replacement; the document is
    // saved once.
    void Replace(const Json::Value& section, const KeepChanges& keep = KeepChanges());
    // The same when the section's server time is greater than the held one
    // or its "version" is newer.
    void ReplaceIfNewer(const Json::Value& section, const KeepChanges& keep = KeepChanges());
    // When the section's server time is greater, its members go into the
    // data: an object member into an object merges one level deep, every
    // other member (arrays among them) replaces the held one.
    void MergeIfNewer(const Json::Value& section);

    // The server time held; 0 when there is none.
    int64_t GetServerTime() const;

    Json::Value& GetData() { return data; }
    const Json::Value& GetData() const { return data; }
    const Json::Value& GetMeta() const { return meta; }
    const std::string& GetPath() const { return path; }
    std::string GetMetaPath() const { return path + kMetaSuffix; }
    bool IsPersistent() const { return persistent; }
    void SetPersistent(bool flag) { persistent = flag; }

private:
    enum class FileRead
    {
        Missing,
        Read,
        Failed,
    };

    // Each reads its file; true when a damaged file was moved aside and the
    // repaired document should be saved.
    bool LoadData();
    bool LoadMeta();
    // Restarts from server time 0, the time marked for upload.
    void ResetServerTime();
    // Moves a damaged file aside; false when it could not be (it must then
    // not be saved over).
    bool KeepAside(const std::string& file, std::string& keptName);
    static FileRead ReadFile(const std::string& file, std::string& out);
    // Why bytes that do not decode under key are no document, for the log.
    static std::string WhyUnreadable(const std::string& bytes, const TollamerDocumentKey& key);
    // The newest copy of file's data that decodes under key: the second
    // copy of its last save, or a copy kept aside (by a run under another key, readable
    // again now that its key is back). False when none decodes.
    static bool ReadNewestCopy(const std::string& file, const TollamerDocumentKey& key, Json::Value& out,
                               std::string& name);
    void ClearChanges();
    // The data becomes replacement (after keep), the changes are cleared
    // but for those keep names, and the document is saved.
    void TakeReplacement(Json::Value replacement, const KeepChanges& keep);
    // After a save: the copy on disk, or the one an open commit holds.
    void Saved();
    // Makes the document a participant of the open commit: it takes the
    // staged copy as its committed one when the commit stands, and goes back
    // to the committed one when it does not.
    void JoinOpenCommit();

    Json::Value data;
    Json::Value meta;
    // The document as the disk holds it, and as the open commit will.
    Json::Value committedData;
    Json::Value committedMeta;
    Json::Value stagedData;
    Json::Value stagedMeta;
    std::string path;
    bool persistent;
    // A damaged file that could not be moved aside blocks saving over it.
    bool saveBlocked = false;
    bool saveFailureLogged = false;
};

} // namespace Pelvane
