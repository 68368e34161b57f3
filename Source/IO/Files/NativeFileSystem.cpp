#include "IO/Files/NativeFileSystem.h"

#include "Core/Log.h"
#include "IO/Files/NativeFileStream.h"
#include "IO/Files/PathUtils.h"
#include "IO/Saving/SaveCommit.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Pelvane
{

namespace
{

constexpr size_t CopyChunkSize = 8192;

// Only regular files count: folders and devices are not files of the layer.
bool StatRegularFile(const char* hostPath, struct stat& info)
{
    return ::stat(hostPath, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Copies the whole of source into destination (both open). False on any
// short write or read error.
bool CopyContents(std::FILE* source, std::FILE* destination)
{
    char chunk[CopyChunkSize];
    for (;;)
    {
        const size_t got = std::fread(chunk, 1, sizeof(chunk), source);
        if (got > 0 && std::fwrite(chunk, 1, got, destination) != got)
            return false;
        if (got < sizeof(chunk))
            return std::ferror(source) == 0;
    }
}

// Opens path "w+b" (emptied), creating it with the given permissions.
// An existing file keeps its permissions through open, so they are set again.
std::FILE* CreateFile(const AsciiString& path, bool ownerOnly)
{
    const mode_t permissions = ownerOnly ? S_IRUSR | S_IWUSR : 0666;
    const int descriptor = ::open(path.CStr(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
    if (descriptor < 0)
        return nullptr;
    if (ownerOnly && ::fchmod(descriptor, permissions) != 0)
    {
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "w+b");
    if (file == nullptr)
        ::close(descriptor);
    return file;
}

// Creates path as CreateFile does, making its missing folders and trying once more.
std::FILE* CreateFileWithFolders(const AsciiString& path, bool ownerOnly)
{
    std::FILE* file = CreateFile(path, ownerOnly);
    if (file != nullptr)
        return file;
    const AsciiString parent = std::filesystem::path(path.CStr()).parent_path().string().c_str();
    if (!parent.IsEmpty() && CreateDirectories(parent.CStr()))
        file = CreateFile(path, ownerOnly);
    return file;
}

} // namespace

void NativeFileSystem::SetRoot(const char* folder, bool readOnlyRoot)
{
    readOnly = readOnlyRoot;
    if (folder == nullptr || folder[0] == '\0')
    {
        root = AsciiString();
        return;
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error)
    {
        PELVANE_LOG_ERROR("Cannot anchor the folder %s: %s", folder, error.message().c_str());
        absolute = folder;
    }
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    root = text.c_str();
}

namespace
{

// A host path built in place, for the checks that only stat a file: they run
// on timers during play, and a root longer than a short string would put
// every one of them on the heap. A path too long for the buffer is one no
// stat could take either.
struct HostPathBuffer
{
    char text[PATH_MAX];
    size_t length = 0;
    bool tooLong = false;

    void Assign(const AsciiString& from)
    {
        length = 0;
        tooLong = false;
        Append(from.CStr(), from.Length());
    }
    void Append(const char* bytes, size_t count)
    {
        if (tooLong || count >= sizeof(text) - length)
        {
            tooLong = true;
            return;
        }
        std::memcpy(text + length, bytes, count);
        length += count;
        text[length] = '\0';
    }
    bool IsRootFolder() const { return length == 1 && text[0] == '/'; }
};

struct HostPathString
{
    AsciiString& text;

    void Assign(const AsciiString& from) { text = from; }
    void Append(const char* bytes, size_t count) { text.Append(bytes, static_cast<unsigned>(count)); }
    bool IsRootFolder() const { return text == "/"; }
};

// The host path of path below root into out: the root, then each component
// of path ('/' or '\\' between them, empty ones and "." skipped). False for
// an absolute path or one with a ".." component.
template <typename Out>
bool ResolveBelowRoot(const AsciiString& root, const char* path, Out& out)
{
    if (IsSeparator(path[0]))
    {
        PELVANE_LOG_ERROR("Refused the absolute path %s below the root %s", path, root.CStr());
        return false;
    }
    out.Assign(root);
    const char* at = path;
    while (*at != '\0')
    {
        while (IsSeparator(*at))
            ++at;
        const char* start = at;
        while (*at != '\0' && !IsSeparator(*at))
            ++at;
        const size_t length = static_cast<size_t>(at - start);
        if (length == 0 || (length == 1 && start[0] == '.'))
            continue;
        if (length == 2 && start[0] == '.' && start[1] == '.')
        {
            PELVANE_LOG_ERROR("Refused the path %s: it leaves the root %s", path, root.CStr());
            return false;
        }
        if (!out.IsRootFolder())
            out.Append("/", 1);
        out.Append(start, length);
    }
    return true;
}

} // namespace

bool NativeFileSystem::ResolvePath(const char* path, AsciiString& out) const
{
    if (path == nullptr)
        return false;
    if (root.IsEmpty())
    {
        out = path;
        return true;
    }
    HostPathString sink{out};
    return ResolveBelowRoot(root, path, sink);
}

bool NativeFileSystem::StatFile(const char* path, struct stat& info) const
{
    if (path == nullptr)
        return false;
    // A file that the commit in flight writes is looked at once it is there.
    if (root.IsEmpty())
    {
        SaveCommit::WaitForFile(path);
        return StatRegularFile(path, info);
    }
    HostPathBuffer host;
    if (!ResolveBelowRoot(root, path, host) || host.tooLong)
        return false;
    SaveCommit::WaitForFile(host.text);
    return StatRegularFile(host.text, info);
}

int NativeFileSystem::OpenForReading(const char* path) const
{
    if (path == nullptr)
        return -1;
    HostPathBuffer host;
    const char* hostPath = path;
    if (!root.IsEmpty())
    {
        if (!ResolveBelowRoot(root, path, host) || host.tooLong)
            return -1;
        hostPath = host.text;
    }
    const int fd = ::open(hostPath, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool NativeFileSystem::Exists(const char* path)
{
    struct stat info;
    return StatFile(path, info);
}

uint32_t NativeFileSystem::GetFileSize(const char* path)
{
    struct stat info;
    if (!StatFile(path, info))
        return InvalidFileSize;
    if (uint64_t(info.st_size) >= InvalidFileSize)
    {
        PELVANE_LOG_ERROR("The file %s is too large (%lld bytes)", path, (long long)info.st_size);
        return InvalidFileSize;
    }
    return uint32_t(info.st_size);
}

bool NativeFileSystem::LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData)
{
    const bool callerBuffer = data != nullptr;
    const uint32_t capacity = size;
    ownsData = !callerBuffer;
    AsciiString hostPath;
    struct stat info;
    if (!ResolvePath(path, hostPath))
        return false;
    SaveCommit::WaitForFile(hostPath.CStr());
    if (!StatRegularFile(hostPath.CStr(), info))
        return false;
    if (uint64_t(info.st_size) >= InvalidFileSize)
    {
        PELVANE_LOG_ERROR("The file %s is too large to load (%lld bytes)", hostPath.CStr(), (long long)info.st_size);
        return false;
    }
    const uint32_t fileSize = uint32_t(info.st_size);
    std::FILE* file = std::fopen(hostPath.CStr(), "rb");
    if (file == nullptr)
        return false;

    const uint32_t count = callerBuffer ? std::min(capacity, fileSize) : fileSize;
    uint8_t* block = callerBuffer ? data : new uint8_t[count];
    // One item of count bytes: an empty file (or buffer) loads nothing and fails.
    const bool ok = count > 0 && std::fread(block, count, 1, file) == 1;
    std::fclose(file);
    if (!ok)
    {
        if (!callerBuffer)
        {
            delete[] block;
            data = nullptr;
        }
        return false;
    }
    data = block;
    size = count;
    return true;
}

IFileStream* NativeFileSystem::Open(const char* path, uint32_t mode)
{
    const bool writing = IsWritingMode(mode);
    if (writing && readOnly)
    {
        PELVANE_LOG_ERROR("Refused to write %s: the folder %s is read-only", path, root.CStr());
        return nullptr;
    }
    AsciiString target;
    if (!ResolvePath(path, target))
        return nullptr;
    // Read or replaced, a file of the commit in flight is its once it is there.
    SaveCommit::WaitForFile(target.CStr());

    struct stat info;
    const bool targetExists = StatRegularFile(target.CStr(), info);
    if (!writing)
    {
        if (!targetExists)
            return nullptr;
        std::FILE* file = std::fopen(target.CStr(), "rb");
        if (file == nullptr)
            return nullptr;
        return new NativeFileStream(this, file, uint32_t(info.st_size), mode, target, AsciiString());
    }

    // Writes go to a temporary file beside the target; Close renames it over
    // the target. Every writing mode except the "create" ones starts from a
    // copy of the existing file.
    AsciiString temporary(target);
    temporary.Append("tmp");
    const bool startFromCopy = (mode & FileModeCreate) == 0;
    if (startFromCopy && !targetExists)
    {
        PELVANE_LOG_ERROR("Cannot update %s: the file does not exist", target.CStr());
        return nullptr;
    }

    if (!NativeFileStream::ClaimTemporary(temporary))
    {
        PELVANE_LOG_ERROR("Cannot write %s: it is already open for writing", target.CStr());
        return nullptr;
    }
    std::FILE* file = CreateFileWithFolders(temporary, (mode & FileModeOwnerOnly) != 0);
    if (file == nullptr)
    {
        PELVANE_LOG_ERROR("Cannot create %s: %s", temporary.CStr(), std::strerror(errno));
        NativeFileStream::ReleaseTemporary(temporary);
        return nullptr;
    }
    uint32_t size = 0;
    if (startFromCopy)
    {
        std::FILE* source = std::fopen(target.CStr(), "rb");
        const bool copied = source != nullptr && CopyContents(source, file) && std::fflush(file) == 0;
        if (source != nullptr)
            std::fclose(source);
        if (!copied)
        {
            PELVANE_LOG_ERROR("Cannot copy %s into %s", target.CStr(), temporary.CStr());
            std::fclose(file);
            std::remove(temporary.CStr());
            NativeFileStream::ReleaseTemporary(temporary);
            return nullptr;
        }
        size = uint32_t(info.st_size);
        std::rewind(file);
    }
    return new NativeFileStream(this, file, size, mode, temporary, target);
}

bool NativeFileSystem::Delete(const char* path)
{
    if (readOnly)
    {
        PELVANE_LOG_ERROR("Refused to delete %s: the folder %s is read-only", path, root.CStr());
        return false;
    }
    AsciiString hostPath;
    if (!ResolvePath(path, hostPath))
        return false;
    SaveCommit::WaitForFile(hostPath.CStr());
    // unlink never removes a folder, whatever the path names.
    if (::unlink(hostPath.CStr()) != 0)
    {
        PELVANE_LOG_ERROR("Error deleting file %s: %s", hostPath.CStr(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace Pelvane
