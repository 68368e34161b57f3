#include "Services/Users/KeyStore.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/File.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/KeptAside.h"
#include "IO/Saving/KeyStoreFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Pelvane
{

namespace
{

// The maker's part of an access group: "<seed>.<prefix>.UserStore".
constexpr const char* GroupSuffix = ".com.quendavor.UserStore";
constexpr const char* MirrorPrefix = "KeyStore.";
constexpr const char* LockName = ".lock";

constexpr int MaxKeptFiles = 8;

KeyStore* installed = nullptr;
bool warnedUnavailable = false;

// Why a mirror file is no stored text (empty: a text is written with a zero
// after it; or too large to be one), or empty when it may be one. Texts
// placed by hand hold no zero and are read as they are.
std::string MirrorDamage(const char* path, uint32_t fileSystemId)
{
    const uint32_t size = File::GetFileSize(path, fileSystemId);
    if (size == InvalidFileSize)
        return std::string();
    if (size == 0)
        return "empty";
    if (size > KeyStore::MaxItemSize + 1)
        return "larger than " + std::to_string(KeyStore::MaxItemSize) + " bytes";
    return std::string();
}

// Keys become file names: letters, digits, '_', '-' and '.', not starting
// with '.' (which would reach the lock and temporary files).
bool IsValidKey(const char* key)
{
    if (key == nullptr || key[0] == '\0' || key[0] == '.' || std::strlen(key) > 128)
        return false;
    for (const char* c = key; *c != '\0'; ++c)
    {
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                        *c == '_' || *c == '-' || *c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// A folder of this user readable by its owner only, created when missing; an
// existing one open to others is closed to them.
bool EnsurePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0)
    {
        PELVANE_LOG_WARNING("The key store folder was open to other users; it is now private");
        return ::chmod(path.c_str(), 0700) == 0;
    }
    return true;
}

// The group's lock, held from construction to destruction.
class GroupLock
{
public:
    GroupLock(const std::string& groupFolder, int operation)
    {
        const std::string path = groupFolder + "/" + LockName;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        int result;
        do
        {
            result = ::flock(fd, operation);
        } while (result != 0 && errno == EINTR);
        if (result != 0)
        {
            ::close(fd);
            fd = -1;
        }
    }
    ~GroupLock()
    {
        if (fd >= 0)
            ::close(fd); // releases the lock
    }
    GroupLock(const GroupLock&) = delete;
    GroupLock& operator=(const GroupLock&) = delete;

    bool IsHeld() const { return fd >= 0; }

private:
    int fd = -1;
};

enum class ItemRead
{
    Found,
    Missing,
    Failed,
};

ItemRead ReadItem(const std::string& groupFolder, const char* key, std::string& out)
{
    const std::string path = groupFolder + "/" + key;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return ItemRead::Missing;
        PELVANE_LOG_ERROR("Cannot open the key store item %s: %s", key, std::strerror(errno));
        return ItemRead::Failed;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > off_t(KeyStore::MaxItemSize))
    {
        PELVANE_LOG_ERROR("The key store item %s is not a file of at most %u bytes", key, KeyStore::MaxItemSize);
        ::close(fd);
        return ItemRead::Failed;
    }
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            PELVANE_LOG_ERROR("Cannot read the key store item %s: %s", key, std::strerror(errno));
            ::close(fd);
            return ItemRead::Failed;
        }
        if (got == 0)
            break;
        text.append(buffer, size_t(got));
        if (text.size() > KeyStore::MaxItemSize)
        {
            PELVANE_LOG_ERROR("The key store item %s is longer than %u bytes", key, KeyStore::MaxItemSize);
            ::close(fd);
            return ItemRead::Failed;
        }
    }
    ::close(fd);
    // A text never holds a zero byte: what follows one is not part of it.
    const size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    out = text;
    return ItemRead::Found;
}

// Replaces the item; the caller holds the group's lock exclusively (the
// temporary file's name is the same for every writer).
bool ReplaceItem(const std::string& groupFolder, const char* key, const char* value)
{
    const std::string path = groupFolder + "/" + key;
    const std::string temporary = groupFolder + "/." + key + ".tmp";
    ::unlink(temporary.c_str()); // left by a writer that died
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        PELVANE_LOG_ERROR("Cannot create the key store item %s: %s", key, std::strerror(errno));
        return false;
    }
    const bool written = WriteAll(fd, value, std::strlen(value)) && SyncDescriptor(fd);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || !RenameNow(temporary.c_str(), path.c_str()))
    {
        PELVANE_LOG_ERROR("Cannot write the key store item %s: %s", key, std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

enum class TextMatch
{
    Same,
    Different,
    Empty,  // no text: the file is empty or starts with its zero
    Failed, // unreadable, or longer than limit bytes
};

// Compares the text of an open file (its bytes up to the first zero; a file
// of at most limit bytes) with text, a piece at a time; closes fd.
TextMatch MatchText(int fd, const AsciiString& text, size_t limit)
{
    const size_t length = text.Length();
    size_t matched = 0;
    size_t total = 0;
    bool ended = false;
    TextMatch result = TextMatch::Same;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            result = TextMatch::Failed;
            break;
        }
        if (got == 0)
            break;
        total += size_t(got);
        if (total > limit)
        {
            result = TextMatch::Failed;
            break;
        }
        if (ended)
            continue; // past the zero: read on for the size alone
        const auto* zero = static_cast<const char*>(std::memchr(buffer, '\0', size_t(got)));
        const size_t count = zero != nullptr ? size_t(zero - buffer) : size_t(got);
        if (count > length - matched || std::memcmp(buffer, text.CStr() + matched, count) != 0)
        {
            result = TextMatch::Different;
            break;
        }
        matched += count;
        ended = zero != nullptr;
    }
    ::close(fd);
    if (result != TextMatch::Same)
        return result;
    if (matched == 0)
        return TextMatch::Empty;
    return matched == length ? TextMatch::Same : TextMatch::Different;
}

// "<a><b><c>" into out (capacity bytes); false when it does not fit.
bool JoinPath(char* out, size_t capacity, const char* a, const char* b, const char* c)
{
    const int length = std::snprintf(out, capacity, "%s%s%s", a, b, c);
    return length >= 0 && size_t(length) < capacity;
}

bool Differs(const AsciiString& current, const char* expected)
{
    return std::strcmp(current.CStr(), expected != nullptr ? expected : "") != 0;
}

} // namespace

KeyStore& KeyStore::GetInstance()
{
    // Never destroyed: the user store may save from other objects'
    // destructors at exit.
    static KeyStore* own = new KeyStore(SettingsSource{});
    return installed != nullptr ? *installed : *own;
}

void KeyStore::SetInstance(KeyStore* store)
{
    installed = store;
}

KeyStore::KeyStore(const char* folderPath, const char* groupId, uint32_t mirrorId)
    : folder(folderPath != nullptr ? folderPath : ""), group(groupId != nullptr ? groupId : ""),
      mirrorFileSystemId(mirrorId)
{
}

KeyStore::KeyStore(SettingsSource) : mirrorFileSystemId(HashString("save", 4)), fromSettings(true)
{
}

AsciiString KeyStore::GetFolderSetting() const
{
    return fromSettings ? Settings::GetInstance().GetString("keystore_folder") : folder;
}

AsciiString KeyStore::GetBundleSeedId() const
{
    return fromSettings ? Settings::GetInstance().GetString("keystore_group") : group;
}

AsciiString KeyStore::GetGroupFolder() const
{
    const AsciiString base = GetFolderSetting();
    const AsciiString seed = GetBundleSeedId();
    if (base.IsEmpty() || seed.IsEmpty() || !IsValidKey(seed.CStr()))
    {
        if (!warnedUnavailable)
            PELVANE_LOG_INFO("No shared key store folder and group: key store items stay in the save folder");
        warnedUnavailable = true;
        return AsciiString();
    }
    std::string root(base.CStr());
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const std::string groupFolder = root + "/" + seed.CStr() + GroupSuffix;
    if (!EnsurePrivateFolder(root) || !EnsurePrivateFolder(groupFolder))
    {
        // The setting may name a private place: it is not logged.
        if (!warnedUnavailable)
            PELVANE_LOG_ERROR("The key store folder cannot be used: %s", std::strerror(errno));
        warnedUnavailable = true;
        return AsciiString();
    }
    return AsciiString(groupFolder.c_str());
}

bool KeyStore::Read(const char* key, AsciiString& out) const
{
    if (!IsValidKey(key))
        return false;
    const AsciiString groupFolder = GetGroupFolder();
    if (!groupFolder.IsEmpty())
    {
        std::string text;
        if (ReadItem(groupFolder.CStr(), key, text) == ItemRead::Found && !text.empty())
        {
            out = text.c_str();
            return true;
        }
    }
    return ReadFile(key, out);
}

bool KeyStore::Holds(const char* key, const AsciiString& text) const
{
    if (!IsValidKey(key) || text.IsEmpty())
        return false;
    char path[PATH_MAX];
    const AsciiString groupFolder = GetGroupFolder();
    if (!groupFolder.IsEmpty())
    {
        if (!JoinPath(path, sizeof path, groupFolder.CStr(), "/", key))
            return false;
        // As Read: an item missing, empty or unreadable leaves the answer to
        // the mirror.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat info = {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        {
            const TextMatch item = MatchText(fd, text, MaxItemSize);
            if (item == TextMatch::Same || item == TextMatch::Different)
                return item == TextMatch::Same;
        }
        else if (fd >= 0)
        {
            ::close(fd);
        }
    }
    // The mirror, on the first file system of its mount that has it (as a
    // File opened for reading finds it).
    if (!JoinPath(path, sizeof path, MirrorPrefix, key, ".txt"))
        return false;
    for (IFileSystem* fs : FileSystemRegistry::GetInstance().GetMounted())
    {
        if ((mirrorFileSystemId != 0 && fs->GetId() != mirrorFileSystemId) || !fs->Exists(path))
            continue;
        const auto* native = dynamic_cast<const NativeFileSystem*>(fs);
        const int fd = native != nullptr ? native->OpenForReading(path) : -1;
        // A mirror of more than MaxItemSize and its zero is damaged: Read
        // deals with it.
        return fd >= 0 && MatchText(fd, text, size_t(MaxItemSize) + 1) == TextMatch::Same;
    }
    return false;
}

bool KeyStore::Write(const char* key, const char* value) const
{
    if (!IsValidKey(key) || value == nullptr)
        return false;
    const bool mirrored = WriteFile(key, value);
    const AsciiString groupFolder = GetGroupFolder();
    if (groupFolder.IsEmpty())
        return mirrored;
    GroupLock lock(groupFolder.CStr(), LOCK_EX);
    const bool stored = lock.IsHeld() && ReplaceItem(groupFolder.CStr(), key, value);
    return stored || mirrored;
}

bool KeyStore::WriteIfUnchanged(const char* key, const char* value, const char* expected) const
{
    if (!IsValidKey(key) || value == nullptr)
        return false;
    const AsciiString groupFolder = GetGroupFolder();
    if (groupFolder.IsEmpty())
        return WriteFileIfUnchanged(key, value, expected);

    GroupLock lock(groupFolder.CStr(), LOCK_EX);
    if (!lock.IsHeld())
    {
        // Without the lock nothing can be compared safely.
        PELVANE_LOG_ERROR("Cannot lock the key store for %s: %s", key, std::strerror(errno));
        return false;
    }
    // What Read would answer now: the item, else the mirror.
    std::string text;
    const ItemRead item = ReadItem(groupFolder.CStr(), key, text);
    if (item == ItemRead::Failed)
        return false; // an item that exists but cannot be read is not replaced blindly
    AsciiString current;
    const bool itemHeld = item == ItemRead::Found && !text.empty();
    bool present = itemHeld;
    if (itemHeld)
        current = text.c_str();
    else
        present = ReadFile(key, current);
    if (present && Differs(current, expected))
    {
        // The values are secrets: name the key, never a text.
        PELVANE_LOG_WARNING("Not writing the key store item %s: another application changed it", key);
        return false;
    }
    if (!ReplaceItem(groupFolder.CStr(), key, value))
    {
        // While the item holds a text, readers see it and not the mirror:
        // only an empty or missing item leaves the answer to the mirror.
        return !itemHeld && WriteFileIfUnchanged(key, value, expected);
    }
    // The item took the text the comparison allowed: its mirror follows.
    if (!KeyStoreFile(MirrorPrefix, key, mirrorFileSystemId).Replace(value))
        PELVANE_LOG_WARNING("Cannot mirror the key store item %s", key);
    return true;
}

bool KeyStore::Remove(const char* key) const
{
    if (!IsValidKey(key))
        return false;
    bool removed = KeyStoreFile(MirrorPrefix, key, mirrorFileSystemId).Remove();
    const AsciiString groupFolder = GetGroupFolder();
    if (!groupFolder.IsEmpty())
    {
        GroupLock lock(groupFolder.CStr(), LOCK_EX);
        const std::string path = std::string(groupFolder.CStr()) + "/" + key;
        if (!lock.IsHeld() || (::unlink(path.c_str()) != 0 && errno != ENOENT))
        {
            PELVANE_LOG_ERROR("Cannot remove the key store item %s", key);
            removed = false;
        }
    }
    return removed;
}

bool KeyStore::ReadFile(const char* key, AsciiString& out) const
{
    if (!IsValidKey(key))
        return false;
    const KeyStoreFile file(MirrorPrefix, key, mirrorFileSystemId);
    const std::string why = MirrorDamage(file.GetPath().CStr(), mirrorFileSystemId);
    if (why.empty())
        return file.Read(out);
    // A damaged mirror reads as none; kept aside, it is not met again.
    std::string kept;
    if (KeepFileAside(file.GetPath().CStr(), mirrorFileSystemId, MaxKeptFiles, kept))
        PELVANE_LOG_ERROR("The key store file %s is damaged (%s); it is kept as %s and read as missing",
                          file.GetPath().CStr(), why.c_str(), kept.c_str());
    else
        PELVANE_LOG_ERROR("The key store file %s is damaged (%s) and cannot be kept aside; it is read as missing",
                          file.GetPath().CStr(), why.c_str());
    return false;
}

bool KeyStore::KeepAside(const char* key, std::string& keptName) const
{
    if (!IsValidKey(key))
        return false;
    bool kept = false;
    const AsciiString groupFolder = GetGroupFolder();
    if (!groupFolder.IsEmpty())
    {
        GroupLock lock(groupFolder.CStr(), LOCK_EX);
        const std::string path = std::string(groupFolder.CStr()) + "/" + key;
        struct stat info = {};
        for (int index = 0; lock.IsHeld() && index < MaxKeptFiles && ::lstat(path.c_str(), &info) == 0; ++index)
        {
            const std::string name = std::string(key) + ".bad" + (index > 0 ? "." + std::to_string(index) : "");
            const std::string target = std::string(groupFolder.CStr()) + "/" + name;
            if (::lstat(target.c_str(), &info) == 0)
                continue;
            if (::rename(path.c_str(), target.c_str()) == 0)
            {
                SyncParentFolder(path.c_str());
                keptName = name;
                kept = true;
            }
            break;
        }
    }
    const KeyStoreFile mirror(MirrorPrefix, key, mirrorFileSystemId);
    std::string mirrorKept;
    if (File::Exists(mirror.GetPath().CStr(), mirrorFileSystemId) &&
        KeepFileAside(mirror.GetPath().CStr(), mirrorFileSystemId, MaxKeptFiles, mirrorKept))
    {
        keptName = kept ? keptName + " and " + mirrorKept : mirrorKept;
        kept = true;
    }
    return kept;
}

bool KeyStore::WriteFile(const char* key, const char* value) const
{
    return IsValidKey(key) && KeyStoreFile(MirrorPrefix, key, mirrorFileSystemId).Replace(value);
}

bool KeyStore::WriteFileIfUnchanged(const char* key, const char* value, const char* expected) const
{
    return IsValidKey(key) && KeyStoreFile(MirrorPrefix, key, mirrorFileSystemId).Write(value, expected);
}

} // namespace Pelvane
