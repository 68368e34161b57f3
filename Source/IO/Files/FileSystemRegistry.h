// The process-wide list of mounted file systems.
//
// Queries walk the list from the highest priority down (equal priorities in
// mount order) and take the first answer. A non-zero id restricts a query to
// the file systems mounted under that id (the HashString of the mount name).
// Used from the main thread only; takes no locks.
#pragma once

#include "IO/Files/FileSystem.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{

class FileSystemRegistry
{
public:
    // The registry, created on first use and destroyed at exit (which
    // unmounts everything still mounted).
    static FileSystemRegistry& GetInstance();

    ~FileSystemRegistry();

    FileSystemRegistry(const FileSystemRegistry&) = delete;
    FileSystemRegistry& operator=(const FileSystemRegistry&) = delete;

    // Takes ownership of fs; a null fs is ignored. Mounting a file system
    // that is already mounted moves it to its new place.
    void Mount(IFileSystem* fs, uint32_t id, int32_t priority);
    // Removes and deletes fs; a file system that is not mounted: nothing.
    void Unmount(IFileSystem* fs);
    void UnmountAll();

    // The first mounted file system with this id, or null.
    IFileSystem* Find(uint32_t id) const;

    bool Exists(const char* path, uint32_t id = 0) const;
    uint32_t GetFileSize(const char* path, uint32_t id = 0) const;
    bool LoadFile(const char* path, uint8_t*& data, uint32_t& size, uint32_t id, bool& ownsData) const;
    IFileStream* OpenStream(const char* path, uint32_t mode, uint32_t id = 0) const;

    // There are no per-user folders on this platform: always false, and the
    // caller uses its own fallback.
    bool GetUserFolderPath(char* out, const char* subFolder, bool create) const;

    // The mounted file systems, front (asked first) to back.
    const std::vector<IFileSystem*>& GetMounted() const { return mounted; }

private:
    FileSystemRegistry() = default;

    bool Consulted(const IFileSystem* fs, uint32_t id) const { return id == 0 || fs->GetId() == id; }

    std::vector<IFileSystem*> mounted;
};

} // namespace Pelvane
