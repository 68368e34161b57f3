// An HTTP server on 127.0.0.1 and a free port, for tests. It records the
// last request it was sent and serves a few fixed routes:
//   /echo          any method; answers "METHOD:body" as text/plain
//   /delay?ms=N    waits N milliseconds, then answers "delayed"
//   /redirect      302 to /echo
//   /redirect-to?to=ADDRESS  302 to the address given
//   /big           kBigSize bytes of a known pattern, with a length
//   /big-chunked   the same bytes without a length
//   /missing       404 with the body "missing"
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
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
    // How many requests reached /echo.
    int GetEchoCount() const { return echoes.load(); }
    static std::string BigBody();

private:
    void Record(const httplib::Request& request);

    httplib::Server server;
    int port;
    std::thread thread;
    std::mutex mutex;
    Seen last;
    std::atomic<int> echoes{0};
};

// A TCP server on 127.0.0.1, all of it our own code (so that the
// ThreadSanitizer build sees every access), that reads each request's head
// and answers it in one fixed way. It counts the connections it accepted
// and those the client closed, so that tests can wait for either.
class RawTcpServer
{
public:
    enum Reply
    {
        Silent,          // never answers
        Garbage,         // a line that is not HTTP, and the connection stays open
        GarbageAndClose, // the same line, then closes
        CloseUnanswered, // reads the request, then closes without a byte
        PlainHttp,       // 200 and closes: BigBody for paths from "/big", else "GET:"
    };

    explicit RawTcpServer(Reply reply);
    ~RawTcpServer();
    int GetPort() const { return port; }
    std::string Url() const;
    int GetAccepted() const { return accepted.load(); }
    int GetClosedByClient() const { return closedByClient.load(); }

private:
    void Serve();

    Reply reply;
    int listener;
    int port;
    std::atomic<int> accepted{0};
    std::atomic<int> closedByClient{0};
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// Polls condition every millisecond until it holds or the generous deadline
// passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(30));

// A loopback port on which nothing listens.
int ClosedLoopbackPort();

} // namespace Pelvane
