// matchlobby --listen ADDR:PORT
//
// The match lobby (Lobby.h): pairs two players who ask for the same group
// and tells each where to find the other. Port 0 takes a free port, which
// the first line on stdout names ("listening on ADDR:PORT"); the log goes
// to stderr and never holds the lobby up. SIGTERM and SIGINT end it.
#include "tools/matchlobby/Lobby.h"
#include "tools/matchlobby/LobbyLog.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Set by the handler and polled by the main loop; volatile sig_atomic_t is a type a signal handler
// may write safely.
volatile std::sig_atomic_t endSignal = 0;

void OnEndSignal(int signal)
{
    endSignal = signal;
}

bool ParseAddress(const char* text, sockaddr_in& address)
{
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr)
        return false;
    const std::string host(text, static_cast<size_t>(colon - text));
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(colon + 1, &end, 10);
    // The empty port needs its own test: strtol would return 0 for it with end on the terminator,
    // just like a real 0.
    if (colon[1] == '\0' || *end != '\0' || errno != 0 || port < 0 || port > 65535)
        return false;
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

} // namespace

int main(int argc, char** argv)
{
    LobbyLog log(STDERR_FILENO);
    const char* listenText = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--listen") == 0 && i + 1 < argc)
            listenText = argv[++i];
        else
        {
            log.Say("usage: matchlobby --listen ADDR:PORT");
            return 2;
        }
    }
    sockaddr_in address{};
    if (listenText == nullptr || !ParseAddress(listenText, address))
    {
        log.Say("usage: matchlobby --listen ADDR:PORT (an IPv4 address and a port, 0 for any free one)");
        return 2;
    }

    struct sigaction action{};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Without this, a log line written to a pipe whose reader has gone would end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Room for every waiting player's connection.
    rlimit files{};
    // Aims for 2048 descriptors, twice the most waiting players, leaving room for the listener and
    // the standard streams. A lower hard limit caps it, and a failure here does not stop the
    // start.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 2 * Lobby::kMostWaiting)
    {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2 * Lobby::kMostWaiting);
        setrlimit(RLIMIT_NOFILE, &files);
    }

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 256) != 0)
    {
        log.Say("matchlobby: cannot listen on %s: %s", listenText, std::strerror(errno));
        return 1;
    }
    socklen_t size = sizeof address;
    // Reads back the bound address, so that a requested port 0 is printed as the port the system
    // chose.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::printf("listening on %s\n", AddressText(address).c_str());
    // Stdout into a pipe is buffered, and a program waiting for this line would otherwise not see
    // it while the lobby runs.
    std::fflush(stdout);

    int status = 0;
    {
        // The inner scope closes all player connections before the last log line and before the
        // listener is closed.
        Lobby lobby(listener, log);
        while (endSignal == 0)
        {
            // A signal normally interrupts poll; one landing between the test of endSignal and
            // poll is noticed after the timeout of one second at most.
            if (!lobby.RunRound(1000))
            {
                status = 1;
                break;
            }
        }
    }
    if (endSignal != 0)
        log.Say("matchlobby: %s: the lobby ends", endSignal == SIGTERM ? "SIGTERM" : "SIGINT");
    close(listener);
    return status;
}
