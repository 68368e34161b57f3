// A zip archive, or one folder inside it, mounted as a read-only file system.
//
// Opening builds a table of the entries under the mounted folder, keyed by the
// HashPath of each name relative to that folder and sorted for a binary
// search, so lookups never touch the archive; a hash match is confirmed
// against the stored name, compared as HashPath compares (case-insensitive,
// '\\' read as '/'). Files are always read whole. Reads of the archive hold
// the file module's mutex, so loads may come from any thread.
//
// The password of encrypted entries is the caller's: it is handed to the
// archive and neither kept nor logged here.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "IO/Files/FileSystem.h"

#include <cstdint>
#include <vector>

struct zip;

namespace Pelvane
{

class ZipFileSystem : public IFileSystem
{
public:
    // Entries are read in full into memory, so a declared size beyond what
    // the compressed bytes could expand to is refused rather than allocated.
    static constexpr uint64_t MaxDeflateExpansion = 1032;

    ZipFileSystem();
    ~ZipFileSystem() override;

    // Opens the archive and builds the table. prefix (null: the whole
    // archive) names the mounted folder, with or without a trailing '/' or
    // '\\'; password (null: none) decrypts encrypted entries. False when the
    // archive cannot be opened; the file system then holds no files.
    bool OpenArchive(const char* archivePath, const char* prefix, const char* password);

    bool Exists(const char* path) override;
    uint32_t GetFileSize(const char* path) override;
    // Decompresses the entry; false when it cannot be read in full (a wrong
    // password, damaged data, a checksum mismatch).
    bool LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData) override;
    // A ZipMemoryStream over the whole entry for mode 0; null for any other
    // mode or when the entry cannot be read in full.
    IFileStream* Open(const char* path, uint32_t mode) override;
    // Read-only: always false.
    bool Delete(const char* path) override;

    uint32_t GetEntryCount() const { return uint32_t(entries.size()); }

private:
    // One entry under the mounted folder.
    struct Row
    {
        uint32_t hash;       // HashPath of the name relative to the folder
        uint32_t size;       // uncompressed size
        uint32_t index;      // index in the archive
        uint32_t nameOffset; // of the relative name in names
    };

    const Row* FindRow(const char* path) const;
    // Reads count bytes of the row's entry into out; with whole, the entry
    // must also end there (which makes the archive verify its checksum).
    bool ReadEntry(const Row& row, uint8_t* out, uint32_t count, bool whole, const char* path);
    void CloseArchive();

    zip* archive = nullptr;
    AsciiString archivePath;
    AsciiString prefix;
    bool hasPrefix = false;
    std::vector<Row> entries;
    std::vector<char> names; // the relative names, each NUL-terminated
};

} // namespace Pelvane
