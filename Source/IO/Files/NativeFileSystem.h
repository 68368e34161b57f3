// A folder of the device, mounted as a file system.
//
// Paths are resolved below the root; a path that is absolute or climbs out of
// the root with ".." is refused. Writes never touch the file in place: they go
// to a temporary file beside it (name + "tmp") that atomically replaces the
// file when the stream is closed successfully.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "IO/Files/FileSystem.h"

#include <sys/stat.h>

namespace Pelvane
{

class NativeFileSystem : public IFileSystem
{
public:
    NativeFileSystem() = default;
    ~NativeFileSystem() override = default;

    bool Exists(const char* path) override;
    uint32_t GetFileSize(const char* path) override;
    bool LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData) override;
    IFileStream* Open(const char* path, uint32_t mode) override;
    bool Delete(const char* path) override;

    // A descriptor of path's host file opened for reading (close it with
    // ::close), or -1 when it is no regular file below the root. The host
    // path is built without the heap: for checks made on timers during play.
    int OpenForReading(const char* path) const;

    // The host path of a file system path, in out. False (and logged) for a
    // path that would leave the root. With no root, the path as it stands.
    virtual bool ResolvePath(const char* path, AsciiString& out) const;

    // Replaces the root (null or empty: none). A relative folder is anchored
    // at the current working folder now, so later changes of the working
    // folder do not move the mount.
    virtual void SetRoot(const char* folder, bool readOnly);

    const AsciiString& GetRoot() const { return root; }
    bool IsReadOnly() const { return readOnly; }

private:
    // Stats the host file of path when it is a regular file below the root;
    // builds its host path without the heap.
    bool StatFile(const char* path, struct stat& info) const;

    AsciiString root; // absolute, without a trailing '/'; empty for none
    bool readOnly = false;
};

} // namespace Pelvane
