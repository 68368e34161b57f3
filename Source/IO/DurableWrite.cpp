/*
 * Thin helpers over POSIX write and fsync that keep no state and report failure through their bool
 * result.
 */
#include "IO/DurableWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace Pelvane
{

bool WriteAll(int fd, const void* bytes, size_t count)
{
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0)
    {
        const ssize_t done = ::write(fd, next, count);
        if (done < 0 && errno == EINTR)
            continue;
        // A result of 0 also stops the loop, since repeating a write that makes no progress could
        // go on without end.
        if (done <= 0)
            return false;
        next += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

bool SyncParentFolder(const char* path)
{
    std::string parent = std::filesystem::path(path).parent_path().string();
    // A bare name such as "save.bin" has no parent part, and open refuses an empty path, so the
    // current folder is synced.
    if (parent.empty())
        parent.assign(1, '.'); // not = ".": g++ 12 -O2 misreports an overlapping copy there
    const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}

} // namespace Pelvane
