/*
 * Checks a web address, passes it to an external program as its single argument and waits for that
 * program to end. The caller is blocked meanwhile, and a failed start and a nonzero exit both give
 * false.
 */
#include "Platform/Views/OpenURL.h"

#include "Core/Log.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace Pelvane
{

namespace
{

std::string urlOpener = "xdg-open";

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

} // namespace

bool IsOpenableURL(const char* url)
{
    if (url == nullptr)
        return false;
    const char* rest = nullptr;
    if (StartsWithNoCase(url, "https://"))
        rest = url + 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = url + 7;
    else
        return false;
    // A host must follow.
    if (*rest == '\0' || *rest == '/')
        return false;
    for (const char* c = url; *c != '\0'; ++c)
    {
        // Where char is signed, the bytes of UTF-8 letters are negative and would count as control
        // characters without this cast.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u <= ' ' || u == 0x7F)
            return false;
    }
    return true;
}

void SetURLOpener(const char* program)
{
    urlOpener = program != nullptr ? program : "xdg-open";
}

bool OpenURL(const char* url)
{
    if (!IsOpenableURL(url))
    {
        PELVANE_LOG_WARNING("OpenURL: refused a text that is not an http or https address");
        return false;
    }
    // The argument list needs writable text, hence the copies.
    std::string program = urlOpener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // The error number is the return value, not errno.
    const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0)
    {
        PELVANE_LOG_ERROR("OpenURL: could not start %s: %s", program.c_str(), strerror(error));
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait; trying again collects the child and its status.
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        PELVANE_LOG_WARNING("OpenURL: %s did not open the address", program.c_str());
        return false;
    }
    return true;
}

} // namespace Pelvane
