/*
 * Carries requests for one path to the registry, or to a file system passed to Open, and holds
 * what comes back: a memory block from Load, a stream from Open, or both. Load unscrambles the
 * whole block at once, while Write leaves scrambling to the stream, which knows its position.
 * Block and stream share the size field. Unload drops both and is what the destructor runs.
 */
#include "IO/Files/File.h"

#include "Core/Log.h"
#include "IO/Files/FileScramble.h"
#include "IO/Files/FileSystemRegistry.h"

namespace Pelvane
{

File::File(const char* filePath, uint32_t openMode, uint32_t id)
    : fileSystemId(id), path(filePath), mode(openMode)
{
}

File::~File()
{
    Unload();
}

bool File::Exists(const char* path, uint32_t fileSystemId)
{
    return FileSystemRegistry::GetInstance().Exists(path, fileSystemId);
}

uint32_t File::GetFileSize(const char* path, uint32_t fileSystemId)
{
    return FileSystemRegistry::GetInstance().GetFileSize(path, fileSystemId);
}

bool File::IsScrambled() const
{
    return IsFileScrambleEnabled() && IsScrambledPath(path.CStr());
}

bool File::Load(uint8_t* buffer, uint32_t capacity)
{
    if (loaded)
        return true;
    data = buffer;
    size = buffer != nullptr ? capacity : 0;
    ownsData = buffer == nullptr;
    loaded = FileSystemRegistry::GetInstance().LoadFile(path.CStr(), data, size, fileSystemId, ownsData);
    if (!loaded)
    {
        data = nullptr;
        size = 0;
        ownsData = false;
        return false;
    }
    if (IsScrambled())
    {
        // The block starts at byte 0 of the file, so i is also the file position: byte 254 takes
        // entry 254, byte 255 takes entry 0 again.
        const uint8_t* table = GetFileReadScrambleTable();
        for (uint32_t i = 0; i < size; ++i)
            data[i] ^= table[i % FileScrambleTableSize];
    }
    return true;
}

void File::Unload()
{
    if (ownsData)
        delete[] data;
    data = nullptr;
    ownsData = false;
    // Unload returns nothing, so a failed commit can only be logged here; callers that must know
    // call Close first.
    if (!Close())
        PELVANE_LOG_ERROR("Changes to %s were lost when it was unloaded", path.CStr());
    loaded = false;
    size = 0;
}

bool File::Open(IFileSystem* fs)
{
    if (open)
        return true;
    const char* name = path.CStr();
    // Only the FileModeWrite bit skips the existence test: FileModeCreate alone (2) takes the
    // branches below and fails for a missing file.
    if ((mode & FileModeWrite) != 0)
    {
        stream = fs != nullptr ? fs->Open(name, mode)
                               : FileSystemRegistry::GetInstance().OpenStream(name, mode, fileSystemId);
    }
    else if (fs != nullptr)
    {
        if (!fs->Exists(name))
            return false;
        stream = fs->Open(name, mode);
    }
    else
    {
        FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
        if (!registry.Exists(name, fileSystemId))
            return false;
        stream = registry.OpenStream(name, mode, fileSystemId);
    }
    if (stream != nullptr)
    {
        open = true;
        size = stream->GetSize();
    }
    return open;
}

bool File::Read(void* buffer, uint32_t count)
{
    return open && stream->Read(buffer, count);
}

bool File::Write(const void* buffer, uint32_t count)
{
    if (!open)
        return false;
    return IsScrambled() ? stream->WriteScrambled(buffer, count) : stream->Write(buffer, count);
}

bool File::Close()
{
    if (!open)
        return true;
    // The stream is deleted even when the commit fails, so the failure is reported once: a second
    // Close returns true.
    const bool committed = stream->Close();
    delete stream;
    stream = nullptr;
    open = false;
    size = 0;
    return committed;
}

} // namespace Pelvane
