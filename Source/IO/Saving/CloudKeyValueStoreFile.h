// The cloud key-value store of this platform: a JSON object of named values
// kept in the file "CloudKeyValueStore.json" on a mounted file system (the
// save folder), created readable and writable by its owner only and replaced
// as a whole on Save.
//
// The file is never overwritten unread: Save refuses until a Load has
// succeeded (no file at all counts as read), and refuses while the file
// differs from what the store last read or wrote. A file that is not a JSON
// object is reported by Load, which keeps the values in memory.
//
// Another running copy of the program may rewrite the file: the store
// remembers what the file held when it last read or wrote it, and
// HasFileChanged tells whether the file differs from that now.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <json/value.h>

#include <cstdint>

namespace Pelvane
{

class CloudKeyValueStoreFile
{
public:
    static constexpr const char* FileName = "CloudKeyValueStore.json";

    explicit CloudKeyValueStoreFile(uint32_t fileSystemId);

    // Reads the file. A missing file is an empty store. False, with the
    // values unchanged, when the file cannot be read or is not a JSON object.
    bool Load();
    // Takes the values from text (size bytes), the file's content. False,
    // with the values unchanged, when it is not a JSON object.
    bool Parse(const char* text, uint32_t size);
    // Writes every value. False, with the file unchanged, on failure or when
    // another process changed the file since this store read or wrote it.
    bool Save();

    // The value under key; a null value when there is none.
    const Json::Value& GetValue(const char* key) const;
    void SetValue(const char* key, const Json::Value& value);
    void RemoveValue(const char* key);

    const Json::Value& GetValues() const { return values; }
    // Puts back values taken from GetValues (a change that could not be
    // saved is undone with it).
    void SetValues(const Json::Value& object);

    // Whether the file now differs from what this store last read (whether
    // or not it parsed) or wrote. Reads the file.
    bool HasFileChanged() const;

private:
    // What the file held: its presence, size and a digest of its bytes.
    struct FileState
    {
        bool present = false;
        uint32_t size = 0;
        uint64_t digest = 0;

        bool operator==(const FileState&) const = default;
    };

    // The file as it is now; false when it exists but cannot be read.
    bool ReadFileState(FileState& out) const;
    static FileState StateOf(const void* bytes, uint32_t size);

    Json::Value values;
    uint32_t fileSystemId;
    bool fileRead = false; // a Load succeeded: Save may replace the file
    bool fileKnown = false; // known holds what the file was last seen to hold
    FileState known;
};

} // namespace Pelvane
