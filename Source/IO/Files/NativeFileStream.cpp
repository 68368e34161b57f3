/*
 * Reads and writes through a stdio handle, and for writing keeps the target whole until the end.
 * Written bytes go to a temporary file whose name was claimed beforehand. Close passes to Commit,
 * which flushes, syncs, closes and renames; a failed write, or destruction without Close, ends in
 * Discard. Either way the claim is released last. The position is counted beside the handle,
 * because scrambling depends on it.
 */
#include "IO/Files/NativeFileStream.h"

#include "Core/Log.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Saving/SaveCommit.h"
#include "IO/Files/FileScramble.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace Pelvane
{

namespace
{

// Makes the test and the insertion of a claim one step when threads open the same file.
std::mutex claimedLock;

std::set<std::string>& ClaimedTemporaries()
{
    static std::set<std::string> claimed;
    return claimed;
}

} // namespace

bool NativeFileStream::ClaimTemporary(const AsciiString& path)
{
    std::lock_guard<std::mutex> lock(claimedLock);
    // The second member is false when the name was already in the set, which is how a second
    // writer is refused.
    return ClaimedTemporaries().insert(path.CStr()).second;
}

void NativeFileStream::ReleaseTemporary(const AsciiString& path)
{
    std::lock_guard<std::mutex> lock(claimedLock);
    ClaimedTemporaries().erase(path.CStr());
}

// A non-empty target is what makes a writing stream; openMode is only kept for GetMode.
NativeFileStream::NativeFileStream(IFileSystem* owner, std::FILE* file, uint32_t fileSize, uint32_t openMode,
                                   const AsciiString& openedPath, const AsciiString& target)
    : IFileStream(owner),
      size(fileSize),
      handle(file),
      mode(openMode),
      path(openedPath),
      targetPath(target),
      writing(!target.IsEmpty())
{
}

NativeFileStream::~NativeFileStream()
{
    if (handle == nullptr)
        return;
    if (writing)
        Discard();
    else
        std::fclose(handle);
}

bool NativeFileStream::Read(void* buffer, uint32_t count)
{
    if (handle == nullptr)
        return false;
    if (count == 0)
        return true;
    const size_t got = std::fread(buffer, 1, count, handle);
    position += uint32_t(got);
    return got == count;
}

bool NativeFileStream::Write(const void* buffer, uint32_t count)
{
    if (handle == nullptr || !writing)
        return false;
    if (count == 0)
        return true;
    const size_t put = std::fwrite(buffer, 1, count, handle);
    position += uint32_t(put);
    if (put != count)
    {
        PELVANE_LOG_ERROR("Write to %s failed: %s", path.CStr(), std::strerror(errno));
        // Stays set for the life of the stream: a later write that succeeds cannot fill the gap,
        // so Commit discards the file.
        writeFailed = true;
        return false;
    }
    return true;
}

bool NativeFileStream::WriteScrambled(const void* buffer, uint32_t count)
{
    const uint8_t* table = GetFileWriteScrambleTable();
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t> copy(bytes, bytes + count);
    // Entries follow the file position, not the call: at position 250, bytes 0 to 4 take entries
    // 250 to 254 and byte 5 takes entry 0. The 64-bit sum keeps position + i from wrapping, which
    // would shift the table.
    for (uint32_t i = 0; i < count; ++i)
        copy[i] ^= table[(uint64_t(position) + i) % FileScrambleTableSize];
    return Write(copy.data(), count);
}

bool NativeFileStream::Seek(int32_t whence, int32_t offset, uint32_t)
{
    if (handle == nullptr)
        return false;
    int origin;
    switch (whence)
    {
    case SeekFromStart: origin = SEEK_SET; break;
    case SeekFromCurrent: origin = SEEK_CUR; break;
    case SeekFromEnd: origin = SEEK_END; break;
    default: return false;
    }
    if (std::fseek(handle, offset, origin) != 0)
        return false;
    // The handle is asked where it landed, since an offset from the end gives no position by
    // itself; the next WriteScrambled picks its entries from the answer.
    const long at = std::ftell(handle);
    if (at >= 0)
        position = uint32_t(at);
    return true;
}

bool NativeFileStream::Close()
{
    if (handle == nullptr)
        return true;
    bool ok = true;
    if (writing)
        ok = Commit();
    else
        std::fclose(handle);
    handle = nullptr;
    position = 0;
    return ok;
}

bool NativeFileStream::Commit()
{
    if (writeFailed)
    {
        PELVANE_LOG_ERROR("Not replacing %s: a write to it failed", targetPath.CStr());
        Discard();
        SaveCommit::Fail(std::string(targetPath.CStr()) + ": a write failed");
        return false;
    }
    // The data must be on the disk before the rename makes it the file, or a
    // crash could leave an empty file under the real name (a commit in the
    // background syncs it on its writer thread).
    bool ok = std::fflush(handle) == 0 &&
              (SaveCommit::Defers(targetPath.CStr()) || SyncDescriptor(::fileno(handle)));
    // fclose stands first so that it runs even after a failed flush or sync; the handle is
    // unusable whatever it returns.
    ok = (std::fclose(handle) == 0) && ok;
    handle = nullptr;
    std::string why = ok ? std::string() : std::strerror(errno);
    // Inside an open commit the rename waits for it; the temporary name is
    // free again either way (a second write of the file in the same commit
    // replaces the first).
    const bool renamed = ok && SaveCommit::Rename(path.CStr(), targetPath.CStr(), why);
    if (!renamed)
    {
        PELVANE_LOG_ERROR("Error writing file %s: %s", targetPath.CStr(), why.c_str());
        std::remove(path.CStr());
        SaveCommit::Fail(std::string(targetPath.CStr()) + ": " + why);
    }
    // Released only now, because another writer may create the same temporary name at once, and
    // the remove above would then delete that writer's file.
    ReleaseTemporary(path);
    return renamed;
}

void NativeFileStream::Discard()
{
    if (handle != nullptr)
        std::fclose(handle);
    handle = nullptr;
    std::remove(path.CStr());
    ReleaseTemporary(path);
}

} // namespace Pelvane
