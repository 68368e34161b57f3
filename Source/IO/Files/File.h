// A file reached by path through the mounted file systems.
//
// A File is idle, open (a stream is held; Read and Write go to it) or loaded
// (the whole file is in memory), or open and loaded at once. Writes reach the
// disk only when Close succeeds; check its result.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "IO/Files/FileSystem.h"

#include <cstdint>

namespace Pelvane
{

class File
{
public:
    // Stores the request; nothing is opened. A non-zero fileSystemId restricts
    // every request to the file systems mounted under that id.
    explicit File(const char* path, uint32_t mode = FileModeRead, uint32_t fileSystemId = 0);
    // Unload: closes (and so commits) an open stream and frees owned data.
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    static bool Exists(const char* path, uint32_t fileSystemId = 0);
    static uint32_t GetFileSize(const char* path, uint32_t fileSystemId = 0);

    // Loads the whole file into a new block, or into buffer (capacity bytes
    // at most) when one is given. Loading again is a no-op.
    bool Load(uint8_t* buffer = nullptr, uint32_t capacity = 0);
    // Frees owned data and closes the stream.
    void Unload();

    // Opens a stream through fs, or through the registry when fs is null.
    // Reading modes need the file to exist.
    bool Open(IFileSystem* fs = nullptr);
    bool IsOpen() const { return open; }
    bool IsLoaded() const { return loaded; }

    // Only on an open file.
    bool Read(void* buffer, uint32_t count);
    bool Write(const void* buffer, uint32_t count);

    // Closes the stream. False when the stream failed to commit its writes;
    // the file on disk is then unchanged. Closing an idle file returns true.
    bool Close();

    uint32_t GetSize() const { return size; }
    const uint8_t* GetData() const { return data; }
    const AsciiString& GetPath() const { return path; }
    IFileStream* GetStream() const { return stream; }

private:
    bool IsScrambled() const;

    IFileStream* stream = nullptr;
    uint32_t fileSystemId;
    AsciiString path;
    uint8_t* data = nullptr;
    bool open = false;
    bool loaded = false;
    bool ownsData = true;
    uint32_t size = 0;
    uint32_t mode;
};

} // namespace Pelvane
