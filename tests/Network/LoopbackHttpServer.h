// An HTTP server on 127.0.0.1 and a free port, for tests. It records the
// last request it was sent and serves a few fixed routes:
//   /echo          any method; answers "METHOD:body" as text/plain
//   /delay?ms=N    waits N milliseconds, then answers "delayed"
//   /redirect      302 to /echo
//   /big           kBigSize bytes of a known pattern, with a length
//   /big-chunked   the same bytes without a length
//   /missing       404 with the body "missing"
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>

namespace Pelvane
{

class LoopbackHttpServer
{
public:
    static constexpr size_t kBigSize = 1024 * 1024;

    struct Seen
    {
        std::string method;
        std::string body;
        httplib::Headers headers;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    int GetPort() const { return port; }
    std::string Url(const char* path) const;
    Seen GetLastRequest();
    static std::string BigBody();

private:
    void Record(const httplib::Request& request);

    httplib::Server server;
    int port;
    std::thread thread;
    std::mutex mutex;
    Seen last;
};

// A socket that accepts connections (through the kernel's backlog) and never
// reads or answers.
class SilentTcpServer
{
public:
    SilentTcpServer();
    ~SilentTcpServer();
    int GetPort() const { return port; }

private:
    int listener;
    int port;
};

// A loopback port on which nothing listens.
int ClosedLoopbackPort();

} // namespace Pelvane
