/*
 * Writes editor messages to a file through a raw descriptor that the single shared object owns.
 * Open, Send and Close all turn on that descriptor: -1 means closed, and a failed write returns
 * the link to that state until Open is called again.
 */
#include "UI/Debug/EditorConnection.h"

#include "Core/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KestUI
{

EditorConnection& EditorConnection::GetInstance()
{
    static EditorConnection connection;
    return connection;
}

EditorConnection::~EditorConnection()
{
    Close();
}

bool EditorConnection::Open(const char* filePath)
{
    // The old file is closed before the new path is looked at, so a failed Open leaves the link
    // closed rather than on the previous file.
    Close();
    if (filePath == nullptr || filePath[0] == '\0')
        return false;
    const int fd = ::open(filePath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
    {
        PELVANE_LOG_ERROR("Editor link: \"%s\" could not be opened for writing: %s", filePath, std::strerror(errno));
        return false;
    }
    // A file that existed keeps its mode through O_CREAT; the link's messages
    // are the owner's alone.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        PELVANE_LOG_WARNING("Editor link: the mode of \"%s\" could not be set to 0600: %s", filePath,
            std::strerror(errno));
    descriptor = fd;
    path = filePath;
    return true;
}

void EditorConnection::Close()
{
    // Descriptor 0 is valid, hence the test against negative values; calling Close again does
    // nothing.
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    path.clear();
}

void EditorConnection::Send(uint32_t, const uint8_t* bytes, uint32_t length)
{
    if (descriptor < 0 || bytes == nullptr)
        return;
    uint32_t written = 0;
    // write may take only part of the bytes: if 4096 of 5000 go out, the next pass sends the other
    // 904. A signal's interruption is simply retried.
    while (written < length)
    {
        const ssize_t n = ::write(descriptor, bytes + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // The message is logged before Close, which empties path and could change errno.
            PELVANE_LOG_ERROR("Editor link: writing to \"%s\" failed: %s; the link is closed", path.c_str(),
                n < 0 ? std::strerror(errno) : "nothing written");
            Close();
            return;
        }
        written += static_cast<uint32_t>(n);
    }
}

} // namespace KestUI
