// The worst single HttpClient::Update with many requests in flight to a
// loopback server: the frame cost the transfer layer can add, for many small
// replies and for a few large downloads.
#include "Network/HttpClient.h"

#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

// Answers every connection with one fixed reply of bodySize bytes and closes
// it. Its deep accept queue lets a hundred connections arrive at once.
class FixedReplyServer
{
public:
    // Binds to port 0 on the loopback address, reads back the port the kernel chose, and starts
    // the accept thread last, when the listener is ready. A client can connect as soon as the
    // constructor returns: a connection waits in the accept queue until Serve takes it.
    explicit FixedReplyServer(size_t size) : bodySize(size)
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(listener, 1024);
        // The call overwrites address with the bound one; until here its port is still the 0 that
        // asked for a free one.
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] { Serve(); });
    }

    ~FixedReplyServer()
    {
        // The order matters: the flag ends the loop in Serve, the join waits for it, and only then
        // is the listener closed, so the thread never polls a closed descriptor.
        stopping = true;
        acceptor.join();
        close(listener);
    }

    int GetPort() const { return port; }

private:
    void Serve()
    {
        const std::string body(bodySize, 'x');
        // Built once, before the first accept, so the connection threads only read it. For
        // bodySize 2048 the header says Content-Length: 2048.
        reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body;
        while (!stopping)
        {
            pollfd entry = {listener, POLLIN, 0};
            // The 10 ms limit lets the loop look at the stopping flag again when no client comes;
            // a failed or interrupted poll takes the same way back.
            if (poll(&entry, 1, 10) <= 0)
            {
                continue;
            }
            const int connection = accept(listener, nullptr, nullptr);
            if (connection < 0)
            {
                continue;
            }
            // Each connection gets its own thread, so a long reply does not hold up the next
            // accept. The descriptor is captured by value because the loop's variable ends with
            // this pass.
            std::thread([connection, this] {
                std::string request;
                char buffer[4096];
                // A request can arrive in pieces, and the blank line that ends its header can be
                // split between two of them, so the search runs over all the bytes received so
                // far.
                while (request.find("\r\n\r\n") == std::string::npos)
                {
                    const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
                    if (n <= 0)
                    {
                        break;
                    }
                    request.append(buffer, static_cast<size_t>(n));
                }
                // send may take only part of a reply of several megabytes; at is the number of
                // bytes already taken, and the next call goes on from there. MSG_NOSIGNAL turns a
                // connection closed by the client into an error return instead of a SIGPIPE that
                // would end the process.
                for (size_t at = 0; at < reply.size();)
                {
                    const ssize_t n = send(connection, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
                    if (n <= 0)
                    {
                        break;
                    }
                    at += static_cast<size_t>(n);
                }
                close(connection);
            }).detach();
        }
    }

    // Kept by the server, and the server by the benchmark, for as long as
    // any connection thread may still send it.
    std::string reply;
    size_t bodySize;
    int listener = -1;
    int port = 0;
    // Atomic because the destructor's thread writes it while the accept thread reads it.
    std::atomic<bool> stopping{false};
    std::thread acceptor;
};

// The tally of one round. The requests' completions carry its address, so it must outlive them:
// both benchmarks leave its scope only after HasPending has turned false.
struct Counter
{
    uint32_t expectedSize = 0;
    int done = 0;
    // Counts a reply only when the status is 200 and the body has exactly the expected size. A
    // failed or shortened one leaves done below the number sent, which the benchmark checks after
    // the round.
    void OnDone(Pelvane::HttpRequest*, Pelvane::HttpResponse* response)
    {
        done += response->GetStatusCode() == 200 && response->GetBodySize() == expectedSize ? 1 : 0;
    }
};

// Sends all the requests at once, then calls Update until none is pending, timing each call by
// itself. The worst and the mean run over all the rounds, not over one.
void BM_HttpClientWorstUpdate(benchmark::State& state)
{
    const int inFlight = static_cast<int>(state.range(0));
    FixedReplyServer server(2048);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/item";

    std::unique_ptr<Pelvane::HttpClient> client(Pelvane::HttpClient::Create());
    double worst = 0.0;
    double total = 0.0;
    int64_t updates = 0;
    for (auto _ : state)
    {
        Counter counter;
        counter.expectedSize = 2048;
        for (int i = 0; i < inFlight; ++i)
        {
            Pelvane::HttpRequest request(url.c_str(), Pelvane::HttpRequest::MethodGet);
            request.SetCompletion(Pelvane::HttpCompletion(&counter, &Counter::OnDone));
            client->Send(request);
        }
        while (client->HasPending())
        {
            const auto start = std::chrono::steady_clock::now();
            client->Update();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, seconds);
            total += seconds;
            ++updates;
            // The pause lies outside the timed part: it gives the server's threads time to move
            // data without adding to the figures for Update. It does count in the benchmark's own
            // time for the round.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (counter.done != inFlight)
        {
            state.SkipWithError("not every request succeeded");
            break;
        }
    }
    state.counters["worst_update_us"] = worst * 1e6;
    // Seconds to microseconds: a mean of 0.00002 s is shown as 20. The test keeps a run without
    // updates from dividing by zero.
    state.counters["mean_update_us"] = updates > 0 ? total / static_cast<double>(updates) * 1e6 : 0.0;
    // The client goes while the server is still there to answer its connections.
    client.reset();
}

// Runs with 20 and with 100 requests in flight, five rounds each. Real time is used because a
// round is largely sleeping and waiting, which processor time would leave out.
BENCHMARK(BM_HttpClientWorstUpdate)->Arg(20)->Arg(100)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Large downloads in flight while a 60 Hz frame loop updates the client: the
// longest single Update beside the time the whole set takes to arrive.
void BM_HttpClientWorstUpdateLargeDownloads(benchmark::State& state)
{
    const int downloads = static_cast<int>(state.range(0));
    // The second argument is in MiB: 5 gives 5 * 1024 * 1024 = 5242880 bytes, so 50 downloads
    // bring 250 MiB a round.
    const size_t bodySize = static_cast<size_t>(state.range(1)) * 1024 * 1024;
    FixedReplyServer server(bodySize);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/large";
    const auto frame = std::chrono::microseconds(16667);

    std::unique_ptr<Pelvane::HttpClient> client(Pelvane::HttpClient::Create());
    double worst = 0.0;
    double transfers = 0.0;
    int64_t updates = 0;
    int64_t rounds = 0;
    for (auto _ : state)
    {
        Counter counter;
        counter.expectedSize = static_cast<uint32_t>(bodySize);
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < downloads; ++i)
        {
            Pelvane::HttpRequest request(url.c_str(), Pelvane::HttpRequest::MethodGet);
            request.SetCompletion(Pelvane::HttpCompletion(&counter, &Counter::OnDone));
            client->Send(request);
        }
        auto nextFrame = begin;
        while (client->HasPending())
        {
            // Each deadline is the last one plus a frame, not the present time plus a frame, so
            // the length of an Update does not shift the beat. After an Update of 40 ms the next
            // deadlines are already past, and sleep_until returns at once until the loop has
            // caught up.
            nextFrame += frame;
            std::this_thread::sleep_until(nextFrame);
            const auto start = std::chrono::steady_clock::now();
            client->Update();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, seconds);
            ++updates;
        }
        // Runs from before the first Send to the end of the last Update, so it includes the wait
        // for the frame that noticed the end.
        transfers += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++rounds;
        if (counter.done != downloads)
        {
            state.SkipWithError("not every download arrived whole");
            break;
        }
    }
    state.counters["worst_update_ms"] = worst * 1e3;
    state.counters["transfer_s"] = rounds > 0 ? transfers / static_cast<double>(rounds) : 0.0;
    // The total over all the rounds, unlike transfer_s, which is the mean of one round.
    state.counters["updates"] = static_cast<double>(updates);
    client.reset();
}

BENCHMARK(BM_HttpClientWorstUpdateLargeDownloads)
    ->Args({50, 5})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
