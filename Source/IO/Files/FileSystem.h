// The two interfaces every file system implements: a mounted file system that
// answers questions about paths, and an open file stream.
//
// Paths are relative to the file system's own root, with '/' (or '\\') between
// folders. A file system refuses paths that would leave its root.
#pragma once

#include <cstdint>

namespace Pelvane
{

class FileSystemRegistry;
class IFileStream;

// Open modes: a u32 of flag bits. Any of FileModeWrite, FileModeCreate and
// FileModeCopyExisting makes a writing stream.
constexpr uint32_t FileModeRead = 0x0;
constexpr uint32_t FileModeWrite = 0x1;         // the stream writes (File::Open skips the existence test)
constexpr uint32_t FileModeCreate = 0x2;        // start from an empty file
constexpr uint32_t FileModeUpdate = 0x4;        // keep the existing contents
constexpr uint32_t FileModeCopyExisting = 0x8;  // start from a copy of the existing file
// With a writing mode: a file the stream creates is readable and writable by
// its owner only. File systems without permissions ignore it.
constexpr uint32_t FileModeOwnerOnly = 0x10;

// The combinations in use.
constexpr uint32_t FileModeWriteNew = FileModeWrite | FileModeCreate;                   // 3
constexpr uint32_t FileModeWriteNewUpdate = FileModeWrite | FileModeCreate | FileModeUpdate; // 7
constexpr uint32_t FileModeUpdateExisting = FileModeWrite | FileModeUpdate;             // 5

// True for the modes that open a writing stream.
constexpr bool IsWritingMode(uint32_t mode)
{
    return (mode & (FileModeWrite | FileModeCreate | FileModeCopyExisting)) != 0;
}

// The size a file system answers for a path it does not hold.
constexpr uint32_t InvalidFileSize = 0xFFFFFFFFu;

// Seek origins.
constexpr int32_t SeekFromStart = 0;
constexpr int32_t SeekFromCurrent = 1;
constexpr int32_t SeekFromEnd = 2;

// A mounted file system. Once mounted, the registry owns it and deletes it on
// Unmount; callers never delete a mounted file system themselves.
class IFileSystem
{
public:
    IFileSystem() = default;
    virtual ~IFileSystem() = default;

    IFileSystem(const IFileSystem&) = delete;
    IFileSystem& operator=(const IFileSystem&) = delete;

    virtual bool Exists(const char* path) = 0;

    // The file's size, or InvalidFileSize when it does not exist.
    virtual uint32_t GetFileSize(const char* path) = 0;

    // Loads a whole file. On entry data is either null (the file system then
    // allocates a block with new[] of the file's size and sets ownsData true;
    // the caller frees it with delete[]) or a caller buffer of capacity size
    // (min(capacity, file size) bytes are read, ownsData false). On return
    // size holds the number of bytes delivered. On failure an allocated block
    // is freed, and data and size are as they were on entry, so that the
    // registry can pass them on to the next file system.
    virtual bool LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData) = 0;

    // Opens a stream, or null. The caller owns the stream.
    virtual IFileStream* Open(const char* path, uint32_t mode) = 0;

    // Deletes one file (never a folder).
    virtual bool Delete(const char* path) = 0;

    uint32_t GetId() const { return id; }
    int32_t GetPriority() const { return priority; }

private:
    friend class FileSystemRegistry;

    uint32_t id = 0;        // HashString of the mount name, 0 for an unnamed mount
    int32_t priority = 0;
};

// An open file. Writes reach the file only through a successful Close: a
// stream destroyed without Close releases its handle and discards its writes,
// leaving the file as it was.
class IFileStream
{
public:
    explicit IFileStream(IFileSystem* owner) : fileSystem(owner) {}
    virtual ~IFileStream() = default;

    IFileStream(const IFileStream&) = delete;
    IFileStream& operator=(const IFileStream&) = delete;

    // The file's size as known to the stream (for a writing stream, the size
    // when it was opened).
    virtual uint32_t GetSize() const = 0;

    // Releases the file and, for a writing stream, commits what was written.
    // False when the commit failed; the original file is then unchanged.
    // Closing a closed stream returns true.
    virtual bool Close() = 0;

    // Reads exactly count bytes; false when fewer were available.
    virtual bool Read(void* buffer, uint32_t count) = 0;

    // Writes the bytes passed through the write scramble table. Only streams
    // that support it override this.
    virtual bool WriteScrambled(const void* buffer, uint32_t count);

    virtual bool Write(const void* buffer, uint32_t count) = 0;

    // whence: SeekFromStart, SeekFromCurrent or SeekFromEnd. The clamp flag is
    // accepted for callers that pass it and has no effect.
    virtual bool Seek(int32_t whence, int32_t offset, uint32_t clampFlag = 0) = 0;

    virtual uint32_t Tell() const = 0;

    IFileSystem* GetFileSystem() const { return fileSystem; }

private:
    IFileSystem* fileSystem; // not owned
};

inline bool IFileStream::WriteScrambled(const void*, uint32_t)
{
    return false;
}

} // namespace Pelvane
