/*
 * Packs a list of entries, or a folder tree turned into such a list, into one zip archive through
 * libzip. The folder walk only gathers names and host paths; the entry packer then opens the
 * archive, registers each entry and closes it. File contents are read during that close, so host
 * files and in-memory data must stay in place until packing returns. The first failure ends the
 * run and discards the archive.
 */
#include "ZipPack.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <zip.h>

namespace Pelvane
{

namespace
{

// 2000-01-01 00:00:00 UTC, on every entry, so the same input packs to the
// same bytes.
constexpr time_t FixedTimeStamp = 946684800;

// Releases before 1.8 mark traditionally encrypted entries as encrypted but
// write their bytes in the clear.
constexpr bool CanWriteTraditionalEncryption =
    LIBZIP_VERSION_MAJOR > 1 || (LIBZIP_VERSION_MAJOR == 1 && LIBZIP_VERSION_MINOR >= 8);

// Takes over a non-null archive: its error text is copied first because the discard frees it, and
// the caller must not use the handle afterwards. The constant false lets callers return the result
// directly.
bool Fail(std::string& error, const std::string& message, zip_t* archive)
{
    error = message;
    if (archive != nullptr)
    {
        error += ": ";
        error += zip_strerror(archive);
        zip_discard(archive);
    }
    return false;
}

bool AddEntry(zip_t* archive, const ZipPackEntry& entry, const ZipPackOptions& options, std::string& error)
{
    zip_int64_t index;
    // A trailing slash alone marks a folder, so its data, host path and the password are ignored.
    if (!entry.name.empty() && entry.name.back() == '/')
    {
        index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    }
    else
    {
        // The buffer source borrows entry.data without copying it (last argument 0); the file
        // source runs from offset 0 to the end (-1).
        zip_source_t* source = entry.hostPath.empty()
                                   ? zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0)
                                   : zip_source_file(archive, entry.hostPath.c_str(), 0, -1);
        if (source == nullptr)
            return Fail(error, "cannot read " + entry.name, archive);
        // A repeated file name replaces the earlier entry, while a repeated folder name fails, as
        // zip_dir_add gets no overwrite flag.
        index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0)
        {
            // The archive owns the source only once the add succeeds, so here it must still be
            // freed.
            zip_source_free(source);
            return Fail(error, "cannot add " + entry.name, archive);
        }
        const zip_int32_t method = options.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(archive, zip_uint64_t(index), method, 9) != 0)
            return Fail(error, "cannot set the compression of " + entry.name, archive);
        if (options.password != nullptr && options.password[0] != '\0')
        {
            const zip_uint16_t cipher =
                options.encryption == ZipEncryption::Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
            if (zip_file_set_encryption(archive, zip_uint64_t(index), cipher, options.password) != 0)
                return Fail(error, "cannot encrypt " + entry.name, archive);
        }
    }
    if (index < 0)
        return Fail(error, "cannot add " + entry.name, archive);
    if (zip_file_set_mtime(archive, zip_uint64_t(index), FixedTimeStamp, 0) != 0)
        return Fail(error, "cannot stamp " + entry.name, archive);
    return true;
}

} // namespace

bool PackEntries(const char* archivePath, const std::vector<ZipPackEntry>& entries, const ZipPackOptions& options,
                 std::string& error)
{
    if (options.password != nullptr && options.password[0] != '\0')
    {
        const zip_uint16_t cipher = options.encryption == ZipEncryption::Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
        // Checked before opening, so an unsupported cipher leaves an existing archive alone. The 1
        // asks about encrypting, not decrypting.
        if (zip_encryption_method_supported(cipher, 1) == 0 ||
            (cipher == ZIP_EM_TRAD_PKWARE && !CanWriteTraditionalEncryption))
        {
            error = "this zip library cannot write the requested encryption";
            return false;
        }
    }
    // libzip writes to a temporary file and renames it on close, so a
    // failure leaves no partial archive.
    int code = 0;
    zip_t* archive = zip_open(archivePath, ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
    {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = std::string("cannot create ") + archivePath + ": " + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    for (const ZipPackEntry& entry : entries)
    {
        // Fail has already discarded the archive, so closing it here would use freed memory.
        if (!AddEntry(archive, entry, options, error))
            return false;
    }
    if (zip_close(archive) != 0)
        return Fail(error, std::string("cannot write ") + archivePath, archive);
    return true;
}

bool PackFolder(const char* archivePath, const char* folder, const ZipPackOptions& options, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    std::vector<fs::path> found;
    // Listing order is unspecified, so the sort below also keeps the entry order repeatable. An
    // error ends the loop and is reported after it.
    for (fs::recursive_directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure))
        found.push_back(it->path());
    if (failure)
    {
        error = std::string("cannot list ") + folder + ": " + failure.message();
        return false;
    }
    // Sorted by path, every folder comes before what it holds.
    std::sort(found.begin(), found.end());
    std::vector<ZipPackEntry> entries;
    for (const fs::path& path : found)
    {
        ZipPackEntry entry;
        // Names are relative with forward slashes: folder "art" and path "art/ui/a.png" give
        // "ui/a.png".
        entry.name = path.lexically_relative(folder).generic_string();
        if (fs::is_directory(path))
        {
            // Files inside still carry the folder in their names; only an empty folder leaves no
            // trace.
            if (!options.folderEntries)
                continue;
            entry.name += '/';
        }
        else if (fs::is_regular_file(path))
        {
            entry.hostPath = path.string();
        }
        else
        {
            // Anything else, such as a socket or a dangling link, is left out without an error.
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return PackEntries(archivePath, entries, options, error);
}

} // namespace Pelvane
