// An open file of a NativeFileSystem.
//
// A writing stream writes a temporary file; Close flushes it to the disk and
// renames it over the target, so readers see either the old or the new file,
// never a mixture. A writing stream destroyed without Close removes its
// temporary file and leaves the target untouched.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "IO/Files/FileSystem.h"

#include <cstdio>

namespace Pelvane
{

class NativeFileStream : public IFileStream
{
public:
    // Takes ownership of handle. For a writing stream, path is the temporary
    // file and targetPath the file it replaces on Close; for a reading stream
    // targetPath is empty.
    NativeFileStream(IFileSystem* owner, std::FILE* handle, uint32_t size, uint32_t mode,
                     const AsciiString& path, const AsciiString& targetPath);
    ~NativeFileStream() override;

    uint32_t GetSize() const override { return size; }
    bool Close() override;
    bool Read(void* buffer, uint32_t count) override;
    bool WriteScrambled(const void* buffer, uint32_t count) override;
    bool Write(const void* buffer, uint32_t count) override;
    bool Seek(int32_t whence, int32_t offset, uint32_t clampFlag = 0) override;
    uint32_t Tell() const override { return position; }

    uint32_t GetMode() const { return mode; }
    const AsciiString& GetPath() const { return path; }

    // One writer per file: the file system claims the temporary file's name
    // before it creates it, and a second writer of the same file is refused
    // (it would empty the first one's temporary file). The stream gives the
    // name back when it commits or discards its file.
    static bool ClaimTemporary(const AsciiString& path);
    static void ReleaseTemporary(const AsciiString& path);

private:
    bool IsWriting() const { return writing; }
    bool Commit();
    void Discard();

    uint32_t size;
    uint32_t position = 0;
    std::FILE* handle;
    uint32_t mode;
    AsciiString path;
    AsciiString targetPath;
    bool writing;
    bool writeFailed = false; // a failed write leaves the file incomplete: never commit it
};

} // namespace Pelvane
