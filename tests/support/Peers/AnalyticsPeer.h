// An analytics collector on 127.0.0.1, for tests and for runs of the game
// that a test drives: it takes GET <base><key>/<code>/?<pairs> and logs each
// request decoded (code, pairs in order, "sq"), then answers as its mode
// says. The port is free when the peer is made and is kept across Stop and
// Start, so a game keeps its address while the collector is down.
//
// The requests a collector would have applied are those answered 200 or
// lost after applying; GetApplied gives them once each by "sq" (the first
// arrival), the way a collector drops a request it has seen.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace PelvaneTest
{

class AnalyticsPeer
{
public:
    enum class Mode
    {
        Serve,       // 200
        Slow,        // 200 after SetSlowMilliseconds (or until stopped)
        Truncated,   // announces a body, sends half of it and closes
        NotFound,    // 404
        TooMany,     // 429
        ServerError, // 500
        Lost,        // logs (and applies) the request, then drops the connection
    };

    struct Request
    {
        std::string key;
        std::string code;
        // Decoded, in the order they came.
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string sq;
        // The raw target ("/collector/<key>/evt/?s=...").
        std::string target;
        bool applied = false;

        // The pair's decoded value; empty when absent.
        std::string Value(const std::string& name) const;
        bool Has(const std::string& name) const;
    };

    // Starts serving at once.
    AnalyticsPeer();
    ~AnalyticsPeer();
    AnalyticsPeer(const AnalyticsPeer&) = delete;
    AnalyticsPeer& operator=(const AnalyticsPeer&) = delete;

    // Down: the port refuses connections until Start. Both wait for the
    // change to be complete; Stop wakes slow answers first.
    void Stop();
    void Start();
    bool IsRunning() const;

    int GetPort() const { return port; }
    // "http://127.0.0.1:<port>/collector/".
    std::string BaseUrl() const;

    void SetMode(Mode mode);
    void SetSlowMilliseconds(int milliseconds);

    std::vector<Request> GetRequests();
    std::vector<Request> GetApplied();
    size_t GetRequestCount();
    // Waits until at least count requests arrived; false at the deadline.
    bool WaitForRequests(size_t count, std::chrono::milliseconds deadline);

    // Decodes one query part: '+' is a space, %XX a byte.
    static std::string Decode(const std::string& text);
    // The request a target names; code empty when it is not one.
    static Request Parse(const std::string& target);

private:
    void Answer(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    Mode mode = Mode::Serve;
    int slowMilliseconds = 20000;
    std::vector<Request> requests;
};

} // namespace PelvaneTest
