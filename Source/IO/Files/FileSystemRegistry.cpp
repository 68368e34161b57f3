/*
 * Keeps an ordered list of owned file systems and answers queries by walking it from the front.
 * Mount alone decides the order, so the queries need no sorting: they skip file systems the id
 * excludes and stop at the first success. Mounting or unmounting from inside a query would
 * invalidate the walk, since both change the vector being iterated.
 */
#include "IO/Files/FileSystemRegistry.h"

#include <algorithm>

namespace Pelvane
{

FileSystemRegistry& FileSystemRegistry::GetInstance()
{
    static FileSystemRegistry instance;
    return instance;
}

FileSystemRegistry::~FileSystemRegistry()
{
    UnmountAll();
}

void FileSystemRegistry::Mount(IFileSystem* fs, uint32_t id, int32_t priority)
{
    if (fs == nullptr)
        return;
    // Taken out first, so that a file system mounted again appears once; UnmountAll would delete a
    // second entry twice.
    mounted.erase(std::remove(mounted.begin(), mounted.end(), fs), mounted.end());
    fs->id = id;
    fs->priority = priority;
    // After every file system of equal priority: equal priorities keep mount order.
    auto place = std::find_if(mounted.begin(), mounted.end(),
                              [priority](const IFileSystem* other) { return other->priority < priority; });
    // With priorities 10, 5, 5, 0 a new 5 stops at the 0 and goes in before it.
    mounted.insert(place, fs);
}

void FileSystemRegistry::Unmount(IFileSystem* fs)
{
    auto found = std::find(mounted.begin(), mounted.end(), fs);
    if (found == mounted.end())
        return;
    mounted.erase(found);
    delete fs;
}

void FileSystemRegistry::UnmountAll()
{
    // The list is emptied before the deletions, so a destructor that asks the registry meets no
    // deleted entry.
    std::vector<IFileSystem*> all;
    all.swap(mounted);
    for (IFileSystem* fs : all)
        delete fs;
}

IFileSystem* FileSystemRegistry::Find(uint32_t id) const
{
    // Here id 0 matches unnamed mounts only, while in the queries below it admits every file
    // system.
    for (IFileSystem* fs : mounted)
        if (fs->id == id)
            return fs;
    return nullptr;
}

bool FileSystemRegistry::Exists(const char* path, uint32_t id) const
{
    for (IFileSystem* fs : mounted)
        if (Consulted(fs, id) && fs->Exists(path))
            return true;
    return false;
}

uint32_t FileSystemRegistry::GetFileSize(const char* path, uint32_t id) const
{
    for (IFileSystem* fs : mounted)
    {
        if (!Consulted(fs, id))
            continue;
        const uint32_t size = fs->GetFileSize(path);
        if (size != InvalidFileSize)
            return size;
    }
    return InvalidFileSize;
}

bool FileSystemRegistry::LoadFile(const char* path, uint8_t*& data, uint32_t& size, uint32_t id,
                                  bool& ownsData) const
{
    for (IFileSystem* fs : mounted)
        if (Consulted(fs, id) && fs->LoadFile(path, data, size, ownsData))
            return true;
    return false;
}

IFileStream* FileSystemRegistry::OpenStream(const char* path, uint32_t mode, uint32_t id) const
{
    for (IFileSystem* fs : mounted)
    {
        if (!Consulted(fs, id))
            continue;
        // A null moves on to the next one: a write that a read-only file system refuses can land
        // in one further back.
        if (IFileStream* stream = fs->Open(path, mode))
            return stream;
    }
    return nullptr;
}

bool FileSystemRegistry::GetUserFolderPath(char*, const char*, bool) const
{
    return false;
}

} // namespace Pelvane
