#include "IO/Files/ContainerFileSystem.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/ContainerFileStream.h"
#include "IO/Files/ContainerImage.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/SaveCommit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace Pelvane
{

namespace
{

constexpr uint32_t ChecksumSize = 4;

// Whether two files hold the same bytes; false when either cannot be read.
// Compared a piece at a time: a rejected host file may be of any length.
bool SameContent(const char* a, const char* b)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(a, error);
    if (error || std::filesystem::file_size(b, error) != size || error)
        return false;
    std::FILE* fileA = std::fopen(a, "rb");
    std::FILE* fileB = fileA != nullptr ? std::fopen(b, "rb") : nullptr;
    bool same = fileB != nullptr;
    char pieceA[8192];
    char pieceB[8192];
    while (same)
    {
        const size_t gotA = std::fread(pieceA, 1, sizeof(pieceA), fileA);
        const size_t gotB = std::fread(pieceB, 1, sizeof(pieceB), fileB);
        same = gotA == gotB && std::memcmp(pieceA, pieceB, gotA) == 0;
        if (gotA < sizeof(pieceA))
        {
            same = same && std::ferror(fileA) == 0 && std::ferror(fileB) == 0;
            break;
        }
    }
    if (fileB != nullptr)
        std::fclose(fileB);
    if (fileA != nullptr)
        std::fclose(fileA);
    return same;
}

} // namespace

ContainerFileSystem::ContainerFileSystem() = default;

ContainerFileSystem::~ContainerFileSystem()
{
    SaveCommit::Leave(this);
}

AsciiString ContainerFileSystem::GetTemporaryPath(const AsciiString& host)
{
    return AsciiString((std::string(host.CStr()) + ".tmp").c_str());
}

AsciiString ContainerFileSystem::GetOldTemporaryPath(const AsciiString& host)
{
    std::string name(host.CStr());
    if (!name.empty())
        name.pop_back();
    name += "tmp";
    return AsciiString(name.c_str());
}

AsciiString ContainerFileSystem::GetKeptCopyPath(const AsciiString& host, uint32_t index)
{
    std::string name = std::string(host.CStr()) + ".bad";
    if (index > 0)
        name += "." + std::to_string(index);
    return AsciiString(name.c_str());
}

void ContainerFileSystem::KeepRejectedFile(const char* why)
{
    // The first rejected file is kept as "<host>.bad", later different ones
    // as "<host>.bad.1" to ".bad.<MaxKeptCopies - 1>": a kept copy is never
    // replaced, and a file that is already kept (the same bytes rejected at
    // each start until a write replaces them) is not kept again. Once every
    // name is taken the newest rejection is not kept, so the copies stay
    // bounded and the earliest damage stays on disk.
    for (uint32_t index = 0; index < MaxKeptCopies; ++index)
    {
        const AsciiString keptPath = GetKeptCopyPath(hostPath, index);
        std::error_code error;
        if (std::filesystem::exists(keptPath.CStr(), error) || error)
        {
            if (SameContent(hostPath.CStr(), keptPath.CStr()))
            {
                PELVANE_LOG_ERROR("The save container %s was rejected (%s); it was kept before as %s and an empty "
                                  "one takes its place",
                                  hostPath.CStr(), why, keptPath.CStr());
                return;
            }
            continue;
        }
        std::filesystem::copy_file(hostPath.CStr(), keptPath.CStr(), std::filesystem::copy_options::none, error);
        if (error == std::errc::file_exists)
            continue; // made since we looked: the next name
        if (error)
            PELVANE_LOG_ERROR("The save container %s was rejected (%s) and could not be kept as %s: %s",
                              hostPath.CStr(), why, keptPath.CStr(), error.message().c_str());
        else
            PELVANE_LOG_ERROR("The save container %s was rejected (%s); it is kept as %s and an empty one takes "
                              "its place",
                              hostPath.CStr(), why, keptPath.CStr());
        return;
    }
    PELVANE_LOG_ERROR("The save container %s was rejected (%s) and is not kept: %u earlier rejected copies (%s...) "
                      "are kept already",
                      hostPath.CStr(), why, MaxKeptCopies, GetKeptCopyPath(hostPath, 0).CStr());
}

bool ContainerFileSystem::OpenImage(const char* folder, const char* fileName, uint32_t size)
{
    image.reset();
    imageSize = 0;
    if (fileName == nullptr || size < ContainerImage::MinimumImageSize || size % 4 != 0)
    {
        PELVANE_LOG_ERROR("Cannot open a save container of %u bytes named %s", size, fileName ? fileName : "(null)");
        return false;
    }
    if (folder != nullptr && folder[0] != '\0')
        hostPath = (std::filesystem::path(folder) / fileName).string().c_str();
    else
        hostPath = fileName;
    imageSize = size;
    image = std::make_unique<ContainerImage>(size);

    const char* rejection = nullptr;
    bool present = false;
    if (ReadImageFile(hostPath, rejection, present))
        return true;
    if (present)
        KeepRejectedFile(rejection);
    // A save stopped after its temporary file was written whole and before
    // it took the host file's place left the newest record there, under the
    // temporary name of this version or of earlier ones. It is read only
    // when the host file is missing or rejected, and only when it passes
    // every check the host file would.
    for (const AsciiString& leftover : {GetTemporaryPath(hostPath), GetOldTemporaryPath(hostPath)})
    {
        bool there = false;
        const char* why = nullptr;
        if (ReadImageFile(leftover, why, there))
        {
            PELVANE_LOG_WARNING("The save container %s is read from %s, which an interrupted save left",
                                hostPath.CStr(), leftover.CStr());
            return true;
        }
    }
    image->Initialise();
    return false;
}

bool ContainerFileSystem::ReadImageFile(const AsciiString& path, const char*& rejection, bool& present)
{
    const uint32_t size = imageSize;
    rejection = nullptr;
    present = false;
    std::FILE* file = std::fopen(path.CStr(), "rb");
    if (file != nullptr)
    {
        present = true;
        uint8_t stored[ChecksumSize];
        struct stat info;
        // A longer file is read by its first bytes, as many as the checksum
        // and the image take; what follows is not part of the container and
        // is dropped by the next save.
        if (::fstat(::fileno(file), &info) != 0)
            rejection = "read error";
        else if (uint64_t(info.st_size) < uint64_t(size) + ChecksumSize)
            rejection = "wrong size: shorter than the container";
        else if (std::fread(stored, 1, ChecksumSize, file) != ChecksumSize ||
                 std::fread(image->GetBytes(), 1, size, file) != size)
            rejection = "read error";
        else if (LoadLE32(stored) != image->ComputeChecksum())
            rejection = "checksum mismatch";
        else
            image->CheckStructure(rejection); // sets rejection when it fails
        std::fclose(file);
        if (rejection == nullptr)
        {
            if (uint64_t(info.st_size) > uint64_t(size) + ChecksumSize)
                PELVANE_LOG_WARNING("The save container %s is %llu bytes long; only its first %llu are read",
                                    path.CStr(), static_cast<unsigned long long>(info.st_size),
                                    static_cast<unsigned long long>(uint64_t(size) + ChecksumSize));
            return true;
        }
    }
    else if (errno != ENOENT)
    {
        PELVANE_LOG_ERROR("Cannot read the save container %s: %s", path.CStr(), std::strerror(errno));
    }
    return false;
}

bool ContainerFileSystem::Exists(const char* path)
{
    return image != nullptr && path != nullptr && image->FindEntry(HashPath(path)) != 0;
}

uint32_t ContainerFileSystem::GetFileSize(const char* path)
{
    if (image == nullptr || path == nullptr)
        return InvalidFileSize;
    const uint32_t entry = image->FindEntry(HashPath(path));
    return entry != 0 ? image->GetEntryDataSize(entry) : InvalidFileSize;
}

bool ContainerFileSystem::LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData)
{
    if (image == nullptr || path == nullptr)
        return false;
    const uint32_t entry = image->FindEntry(HashPath(path));
    if (entry == 0)
        return false;
    const uint32_t dataSize = image->GetEntryDataSize(entry);
    const bool callerBuffer = data != nullptr;
    const uint32_t count = callerBuffer ? std::min(size, dataSize) : dataSize;
    uint8_t* block = callerBuffer ? data : new uint8_t[count];
    image->CopyEntryData(entry, block, count);
    data = block;
    size = count;
    ownsData = !callerBuffer;
    return true;
}

IFileStream* ContainerFileSystem::Open(const char* path, uint32_t mode)
{
    if (image == nullptr || path == nullptr)
        return nullptr;
    const uint32_t hash = HashPath(path);
    uint32_t entry = image->FindEntry(hash);
    if (mode == FileModeRead)
        return entry != 0 ? new ContainerFileStream(this, image.get(), entry, false) : nullptr;
    const bool created = entry == 0;
    if (created)
    {
        entry = image->CreateEntry(hash);
        if (entry == 0)
        {
            PELVANE_LOG_ERROR("The save container %s has no room for the file %s", hostPath.CStr(), path);
            return nullptr;
        }
    }
    // The stream empties the entry. That is a change of its own: without a
    // save at Close, an empty file would vanish, or old contents return,
    // after a restart.
    return new ContainerFileStream(this, image.get(), entry, true, created);
}

bool ContainerFileSystem::Delete(const char*)
{
    return false;
}

bool ContainerFileSystem::Save()
{
    if (image == nullptr)
        return false;
    if (WriteHostFile())
    {
        // Inside a commit the container is saved once the commit stands: one
        // that fails (at once or in the background) is a failed save too.
        if (SaveCommit::IsOpen())
            SaveCommit::Join(this, [this](bool committed) {
                if (!committed && saveFailed != nullptr)
                    saveFailed(*this);
            });
        return true;
    }
    if (saveFailed != nullptr)
        saveFailed(*this);
    return false;
}

bool ContainerFileSystem::WriteHostFile()
{
    // The commit in flight may still write the container.
    SaveCommit::WaitForFile(hostPath.CStr());
    const AsciiString temporary = GetTemporaryPath(hostPath);
    std::FILE* file = std::fopen(temporary.CStr(), "wb");
    if (file == nullptr)
    {
        PELVANE_LOG_ERROR("Cannot create %s to save the container: %s", temporary.CStr(), std::strerror(errno));
        return false;
    }
    uint8_t checksum[ChecksumSize];
    StoreLE32(checksum, image->ComputeChecksum());
    // The bytes must be on the disk before the rename makes them the save, or
    // a crash could leave a short file under the real name (a commit in the
    // background syncs them on its writer thread).
    bool ok = std::fwrite(checksum, 1, ChecksumSize, file) == ChecksumSize &&
              std::fwrite(image->GetBytes(), 1, imageSize, file) == imageSize && std::fflush(file) == 0 &&
              (SaveCommit::Defers(hostPath.CStr()) || SyncDescriptor(::fileno(file)));
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
    {
        PELVANE_LOG_ERROR("Error writing %s: %s", temporary.CStr(), std::strerror(errno));
        std::remove(temporary.CStr());
        return false;
    }
    // Inside an open commit the rename waits for it.
    std::string why;
    if (!SaveCommit::Rename(temporary.CStr(), hostPath.CStr(), why))
    {
        PELVANE_LOG_ERROR("Cannot move %s over %s: %s", temporary.CStr(), hostPath.CStr(), why.c_str());
        std::remove(temporary.CStr());
        SaveCommit::Fail(why);
        return false;
    }
    // What an earlier version's interrupted save left is older than this.
    std::remove(GetOldTemporaryPath(hostPath).CStr());
    return true;
}

} // namespace Pelvane
