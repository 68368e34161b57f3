/*
 * Serves the files of a zip archive from a table built once, when the archive is opened.
 * OpenArchive drops the former archive, then records hash, size, index and name of each accepted
 * entry and sorts the rows by hash. Lookups go through FindRow alone; LoadFile and Open then hand
 * the row to ReadEntry, which decompresses the bytes under the file mutex. The table itself is not
 * locked, so OpenArchive has to finish before other threads use the object.
 */
#include "IO/Files/ZipFileSystem.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Files/FileMutex.h"
#include "IO/Files/ZipMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <zip.h>

namespace Pelvane
{

namespace
{

// Only the letters A to Z are folded; other bytes, such as those of accented letters in UTF-8,
// must match exactly.
char FoldPathChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return char(c + ('a' - 'A'));
    return c == '\\' ? '/' : c;
}

// Equal as HashPath sees names: case folded and '\\' read as '/'.
bool SamePath(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        if (FoldPathChar(*a) != FoldPathChar(*b))
            return false;
    }
    // The loop ends when either string does, so this holds only if both ended together: "ab" and
    // "abc" differ.
    return *a == *b;
}

// The most bytes an entry can honestly expand to: a stored entry holds its
// bytes as they are, a compressed one at most the deflate ratio; the
// compressed bytes themselves must lie within the archive.
uint64_t MaxEntrySize(const zip_stat_t& stat, uint64_t archiveSize)
{
    // Without a known compressed size, the whole archive's size is the limit.
    uint64_t compressed = archiveSize;
    if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0)
        compressed = std::min(uint64_t(stat.comp_size), archiveSize);
    if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method == ZIP_CM_STORE)
        return compressed;
    // For example, 100 compressed bytes allow a declared size of up to 103200. An entry with an
    // unknown method gets this wider limit too.
    return compressed * ZipFileSystem::MaxDeflateExpansion;
}

} // namespace

ZipFileSystem::ZipFileSystem() = default;

ZipFileSystem::~ZipFileSystem()
{
    CloseArchive();
}

void ZipFileSystem::CloseArchive()
{
    // zip_close frees the handle only when it succeeds; after a failure the handle is still alive
    // and zip_discard must release it.
    if (archive != nullptr && zip_close(archive) != 0)
        zip_discard(archive);
    archive = nullptr;
    entries.clear();
    names.clear();
}

bool ZipFileSystem::OpenArchive(const char* path, const char* folder, const char* password)
{
    // Done before any check, so a failure further down cannot leave rows of the previous archive
    // behind.
    CloseArchive();
    archivePath = path != nullptr ? path : "";
    hasPrefix = folder != nullptr;
    prefix = hasPrefix ? folder : "";
    // The prefix must end in '/', or "data" would also take in "database/x". Only the last
    // character is converted, and entries are compared with the prefix byte for byte, so unlike in
    // lookups its case and inner slashes must agree with the archive.
    if (hasPrefix && !prefix.IsEmpty())
    {
        std::string text(prefix.CStr());
        if (text.back() == '\\')
            text.back() = '/';
        else if (text.back() != '/')
            text += '/';
        prefix = text.c_str();
    }

    struct stat info;
    if (path == nullptr || ::stat(path, &info) != 0)
    {
        PELVANE_LOG_ERROR("Cannot open the archive %s: no such file", archivePath.CStr());
        return false;
    }
    const uint64_t archiveSize = uint64_t(info.st_size);
    int error = 0;
    archive = zip_open(path, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr)
    {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        PELVANE_LOG_ERROR("Cannot open the archive %s: %s", archivePath.CStr(), zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return false;
    }
    // A failure here is only logged: the archive stays mounted and its unencrypted entries can
    // still be read.
    if (password != nullptr && zip_set_default_password(archive, password) != 0)
        PELVANE_LOG_ERROR("Cannot set the password of the archive %s", archivePath.CStr());

    const zip_int64_t count = zip_get_num_entries(archive, ZIP_FL_UNCHANGED);
    entries.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    const size_t prefixLength = prefix.Length();
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_UNCHANGED);
        if (name == nullptr)
            continue;
        // Skip what lies outside the folder, and the folder's own entry.
        if (prefixLength > 0 && (std::strncmp(name, prefix.CStr(), prefixLength) != 0 || name[prefixLength] == '\0'))
            continue;
        zip_stat_t stat;
        // An entry of unknown size is left out, because read buffers are allocated from the size
        // in its row.
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_UNCHANGED, &stat) != 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0)
            continue;
        // InvalidFileSize is GetFileSize's answer for a missing file, so an entry must stay below
        // it to be told apart.
        if (stat.size >= InvalidFileSize || stat.size > MaxEntrySize(stat, archiveSize))
        {
            PELVANE_LOG_ERROR("The archive %s declares %llu bytes for %s, more than its data can hold; skipped",
                              archivePath.CStr(), (unsigned long long)stat.size, name);
            continue;
        }
        // With the prefix "data/", the entry "data/ui/a.png" is stored as "ui/a.png".
        const char* relative = name + (hasPrefix ? prefixLength : 0);
        // The offset is taken before the name is appended, so it marks where the next line puts
        // it. An offset stays valid when names reallocates; a pointer would not.
        entries.push_back({HashPath(relative), uint32_t(stat.size), uint32_t(i), uint32_t(names.size())});
        names.insert(names.end(), relative, relative + std::strlen(relative) + 1);
    }
    // The stable sort keeps archive order among equal hashes, so of two entries with the same name
    // FindRow returns the earlier.
    std::stable_sort(entries.begin(), entries.end(), [](const Row& a, const Row& b) { return a.hash < b.hash; });
    return true;
}

// The result points into entries and is valid only until the archive is closed or another is
// opened.
const ZipFileSystem::Row* ZipFileSystem::FindRow(const char* path) const
{
    if (path == nullptr)
        return nullptr;
    const uint32_t hash = HashPath(path);
    auto row = std::lower_bound(entries.begin(), entries.end(), hash,
                                [](const Row& r, uint32_t key) { return r.hash < key; });
    // A hash names a file only when the name agrees: two names may share one.
    for (; row != entries.end() && row->hash == hash; ++row)
    {
        if (SamePath(names.data() + row->nameOffset, path))
            return &*row;
    }
    return nullptr;
}

bool ZipFileSystem::Exists(const char* path)
{
    return FindRow(path) != nullptr;
}

uint32_t ZipFileSystem::GetFileSize(const char* path)
{
    const Row* row = FindRow(path);
    return row != nullptr ? row->size : InvalidFileSize;
}

bool ZipFileSystem::ReadEntry(const Row& row, uint8_t* out, uint32_t count, bool whole, const char* path)
{
    // All reads share one archive handle, so the lock is held from opening the entry to closing
    // it, error texts included.
    ScopedLock lock(GetFileMutex());
    zip_file_t* file = zip_fopen_index(archive, row.index, ZIP_FL_UNCHANGED);
    if (file == nullptr)
    {
        PELVANE_LOG_ERROR("Cannot open %s in the archive %s: %s", path, archivePath.CStr(), zip_strerror(archive));
        return false;
    }
    uint32_t got = 0;
    // zip_fread may deliver less than asked, hence the loop. An end or an error leaves got below
    // count, which fails the read.
    while (got < count)
    {
        const zip_int64_t n = zip_fread(file, out + got, count - got);
        if (n <= 0)
            break;
        got += uint32_t(n);
    }
    bool ok = got == count;
    // A read that was meant to be partial skips this step, so its checksum is not verified.
    if (ok && whole)
    {
        // Reading on to the end makes the archive compare the checksum, and
        // catches an entry longer than it declared.
        uint8_t extra;
        ok = zip_fread(file, &extra, 1) == 0;
    }
    if (!ok)
        PELVANE_LOG_ERROR("Cannot read %s from the archive %s: %s (%u of %u bytes)", path, archivePath.CStr(),
                          zip_file_strerror(file), got, count);
    zip_fclose(file);
    return ok;
}

bool ZipFileSystem::LoadFile(const char* path, uint8_t*& data, uint32_t& size, bool& ownsData)
{
    const Row* row = FindRow(path);
    if (row == nullptr)
        return false;
    const bool callerBuffer = data != nullptr;
    // For a caller's buffer, size comes in as its capacity: a 500-byte entry loaded into 200 bytes
    // gives the first 200, sets size to 200 and still succeeds.
    const uint32_t count = callerBuffer ? std::min(size, row->size) : row->size;
    uint8_t* block = callerBuffer ? data : new uint8_t[count];
    if (!ReadEntry(*row, block, count, count == row->size, path))
    {
        if (!callerBuffer)
            delete[] block;
        return false;
    }
    // The outputs are set only on success. After a failure data and size are as they were, though
    // a caller's buffer may hold part of the entry.
    data = block;
    size = count;
    ownsData = !callerBuffer;
    return true;
}

IFileStream* ZipFileSystem::Open(const char* path, uint32_t mode)
{
    if (mode != FileModeRead)
        return nullptr;
    const Row* row = FindRow(path);
    if (row == nullptr)
        return nullptr;
    // Everything is read before the stream exists, so damaged data shows up as a null stream, not
    // as a failing Read. On success the block belongs to the stream.
    uint8_t* block = new uint8_t[row->size];
    if (!ReadEntry(*row, block, row->size, true, path))
    {
        delete[] block;
        return nullptr;
    }
    return new ZipMemoryStream(this, block, row->size);
}

bool ZipFileSystem::Delete(const char*)
{
    return false;
}

} // namespace Pelvane
