#include "IO/Saving/DurableWrite.h"

#include "IO/Saving/SaveCommit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace Pelvane
{

namespace
{

std::atomic<uint64_t> steps{0};
std::atomic<uint64_t> crashAt{0};

// One more durable step; the process ends here when it is the crash point.
void Step()
{
    const uint64_t step = ++steps;
    if (step == crashAt.load())
    {
        // As a kill from outside: no destructor, no flush of anything.
        static const char message[] = "io_crash_at_step: the process ends here\n";
        (void)!::write(2, message, sizeof message - 1);
        ::raise(SIGKILL);
    }
}

} // namespace

bool WriteAll(int fd, const void* bytes, size_t count)
{
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0)
    {
        const ssize_t done = ::write(fd, next, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
        {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        next += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

bool SyncDescriptor(int fd)
{
    Step();
    return ::fsync(fd) == 0;
}

bool SyncParentFolder(const char* path)
{
    // The folder is the path up to its last '/' ("." without one, "/" for a
    // file at the top), copied in place: saves during play sync this often.
    char parent[PATH_MAX];
    const char* slash = std::strrchr(path, '/');
    size_t length = slash == nullptr ? 0 : static_cast<size_t>(slash - path);
    if (slash == nullptr)
        parent[length++] = '.';
    else if (length == 0)
        parent[length++] = '/';
    else if (length < sizeof(parent))
        std::memcpy(parent, path, length);
    else
        return false;
    parent[length] = '\0';
    const int folder = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = SyncDescriptor(folder);
    ::close(folder);
    return synced;
}

bool RenameNow(const char* from, const char* to)
{
    Step();
    return ::rename(from, to) == 0;
}

bool ReplaceFileDurably(const std::string& file, const std::string& bytes, std::string& why)
{
    // The commit in flight may still write this file (or its temporary).
    SaveCommit::WaitForFile(file.c_str());
    const std::string temporary = file + ".tmp";
    ::unlink(temporary.c_str()); // left by a save that was cut short
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool written = fd >= 0;
    if (written)
    {
        // A commit in the background syncs it on its writer thread.
        written = WriteAll(fd, bytes.data(), bytes.size()) && (SaveCommit::Defers(file) || SyncDescriptor(fd));
        if (::close(fd) != 0)
            written = false;
    }
    if (written && SaveCommit::Rename(temporary, file, why))
        return true;
    if (why.empty())
        why = std::strerror(errno);
    ::unlink(temporary.c_str());
    SaveCommit::Fail(file + ": " + why);
    return false;
}

uint64_t GetDurableSteps()
{
    return steps.load();
}

void SetCrashAtStep(uint64_t step)
{
    crashAt.store(step);
}

} // namespace Pelvane
