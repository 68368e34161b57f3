#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace Pelvane
{

namespace
{

// Port 0 in the zeroed address asks the kernel for a free port, which getsockname then reads back.
// The caller owns fd and must close it.
int BindLoopback(int& fd)
{
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void SendAll(int fd, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();)
    {
        // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that has gone
        // into an error return, where SIGPIPE would end the test process.
        const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
        {
            return;
        }
        at += static_cast<size_t>(n);
    }
}

std::string PlainHttpReply(const std::string& head)
{
    static const std::string big = LoopbackHttpServer::BigBody();
    // For "GET /echo?n=1" the space is at 3, so path is 4 and the body "GET:". "/big" is matched
    // as a prefix, which lets a query follow.
    const size_t path = head.find(' ') + 1;
    const std::string body = head.compare(path, 4, "/big") == 0 ? big : head.substr(0, path - 1) + ":";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() : port(0)
{
    // A sleeping /delay handler occupies a worker, so the pool must be at least as large as the
    // number of delays a test overlaps.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.set_keep_alive_max_count(1);
    auto echo = [this](const httplib::Request& request, httplib::Response& response) {
        ++echoes;
        Record(request);
        response.set_content(request.method + ":" + request.body, "text/plain");
    };
    server.Get("/echo", echo);
    server.Post("/echo", echo);
    server.Put("/echo", echo);
    server.Delete("/echo", echo);
    server.Get("/delay", [](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.get_param_value("ms"))));
        response.set_content("delayed", "text/plain");
    });
    server.Get("/redirect", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/echo"); });
    server.Get("/redirect-to", [](const httplib::Request& request, httplib::Response& response) {
        response.set_redirect(request.get_param_value("to"));
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(BigBody(), "application/octet-stream");
    });
    server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            const std::string body = BigBody();
            for (size_t at = 0; at < body.size(); at += 65536)
            {
                if (!sink.write(body.data() + at, std::min<size_t>(65536, body.size() - at)))
                {
                    return false;
                }
            }
            sink.done();
            return true;
        });
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("missing", "text/plain");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // Waiting here means stop() in the destructor meets a running server even if the test ends at
    // once.
    while (!server.is_running())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    server.stop();
    thread.join();
}

std::string LoopbackHttpServer::Url(const char* path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void LoopbackHttpServer::Record(const httplib::Request& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    last.method = request.method;
    last.body = request.body;
    last.headers = request.headers;
}

LoopbackHttpServer::Seen LoopbackHttpServer::GetLastRequest()
{
    std::lock_guard<std::mutex> lock(mutex);
    return last;
}

std::string LoopbackHttpServer::BigBody()
{
    std::string body(kBigSize, '\0');
    for (size_t i = 0; i < body.size(); ++i)
    {
        // The i / 251 term shifts the 26-letter cycle, so the pattern repeats after 251 * 26 =
        // 6526 bytes. That does not divide the 65536-byte write, so a lost or doubled piece shows.
        body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return body;
}

// BindLoopback fills listener while port is being initialised, so listener must be declared before
// port, or its -1 would overwrite the descriptor.
RawTcpServer::RawTcpServer(Reply what) : reply(what), listener(-1), port(BindLoopback(listener))
{
    listen(listener, 64);
    thread = std::thread([this] { Serve(); });
}

RawTcpServer::~RawTcpServer()
{
    // Serve sees the flag after its current pass, whose poll waits 10 ms at most. The listener is
    // closed after the join because poll still uses it.
    stopping = true;
    thread.join();
    close(listener);
}

std::string RawTcpServer::Url() const
{
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

void RawTcpServer::Serve()
{
    struct Connection
    {
        int fd;
        std::string head;
        bool answered;
    };
    std::vector<Connection> connections;
    while (!stopping)
    {
        // entries[0] is the listener and entries[i] belongs to connections[i - 1]. A connection
        // accepted below has no entry until the next pass.
        std::vector<pollfd> entries = {{listener, POLLIN, 0}};
        for (const Connection& connection : connections)
        {
            entries.push_back({connection.fd, POLLIN, 0});
        }
        if (poll(entries.data(), entries.size(), 10) <= 0)
        {
            continue;
        }
        if ((entries[0].revents & POLLIN) != 0)
        {
            const int fd = accept(listener, nullptr, nullptr);
            if (fd >= 0)
            {
                ++accepted;
                connections.push_back({fd, std::string(), false});
            }
        }
        // Backwards, because erasing connections[i - 1] shifts those after it, which have been
        // visited already.
        for (size_t i = entries.size() - 1; i >= 1; --i)
        {
            if (entries[i].revents == 0)
            {
                continue;
            }
            Connection& connection = connections[i - 1];
            char buffer[4096];
            const ssize_t n = recv(connection.fd, buffer, sizeof(buffer), 0);
            bool drop = n <= 0;
            // 0 is an orderly close by the client; an error also drops the connection but is not
            // counted.
            if (n == 0)
            {
                ++closedByClient;
            }
            if (n > 0)
            {
                connection.head.append(buffer, static_cast<size_t>(n));
            }
            if (!drop && !connection.answered && reply != Silent && connection.head.find("\r\n\r\n") != std::string::npos)
            {
                if (reply == PlainHttp)
                {
                    SendAll(connection.fd, PlainHttpReply(connection.head));
                }
                else if (reply != CloseUnanswered)
                {
                    SendAll(connection.fd, "SSH-2.0-NotAWebServer\r\nthis is not an HTTP reply\r\n");
                }
                connection.answered = true;
                drop = reply != Garbage;
            }
            if (drop)
            {
                close(connection.fd);
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i - 1));
            }
        }
    }
    for (const Connection& connection : connections)
    {
        close(connection.fd);
    }
}

// The condition is tried at least once and may have side effects. The deadline is checked between
// calls, so a call that blocks is not cut short.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds deadline)
{
    const auto limit = std::chrono::steady_clock::now() + deadline;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Nothing holds the port once fd is closed, so connecting to it is refused until another socket
// takes it.
int ClosedLoopbackPort()
{
    int fd = -1;
    const int port = BindLoopback(fd);
    close(fd);
    return port;
}

} // namespace Pelvane
