// Packing content archives: files (from a folder or from memory) into a zip,
// deflated or stored, optionally encrypted under a password.
//
// Archives are reproducible: entries go in the order given (a folder is
// walked in sorted order) and every entry carries the same time stamp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

enum class ZipEncryption
{
    Aes256,             // what this packer writes by default
    TraditionalPkware,  // only where the zip library writes it correctly (libzip 1.8 on)
};

struct ZipPackOptions
{
    const char* password = nullptr; // null or empty: no encryption
    ZipEncryption encryption = ZipEncryption::Aes256;
    bool store = false;             // keep bytes as they are instead of deflating
    bool folderEntries = true;      // give every folder an entry of its own ("name/")
};

// One entry: a folder when name ends in '/', else a file whose bytes come
// from hostPath when it is set, from data otherwise.
struct ZipPackEntry
{
    std::string name;
    std::string hostPath;
    std::vector<uint8_t> data;
};

// Writes archivePath (replacing it) with the entries. False with a message
// in error when anything fails; no half-written archive is left behind.
bool PackEntries(const char* archivePath, const std::vector<ZipPackEntry>& entries, const ZipPackOptions& options,
                 std::string& error);

// Packs every file below folder under its path relative to folder.
bool PackFolder(const char* archivePath, const char* folder, const ZipPackOptions& options, std::string& error);

} // namespace Pelvane
