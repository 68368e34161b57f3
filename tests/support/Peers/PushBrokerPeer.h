// A push broker on 127.0.0.1, for tests and for other test programs that run
// a game against it. It keeps one free port across Stop and Start, so a
// client pointed at BaseUrl() finds it again after a restart.
//
// Every request is recorded (method, path, query, Content-Type, the decoded
// form fields, whether the body was a proper form and whether its "payload"
// field is a JSON object). POST "/ack" (fields "id", "token") forgets the
// notification of that id. GET "/poll?token=HEX&wait=N" answers
// {"notifications":[...]} with every notification not yet acknowledged; with
// none, it holds the poll until one is queued, N seconds (at most 20) pass or
// the peer stops. Other POSTs answer 200 with an empty body.
//
// Hostile modes change every answer from the next request on.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PelvaneTest
{

class PushBrokerPeer
{
public:
    enum class Mode
    {
        Serve,
        Slow,           // holds every answer 45 s (past a client's 30 s time-out) or until stopped
        Truncated,      // a poll reply announced whole, half sent, then closed
        Oversized,      // a poll reply of more than 64 KiB
        Malformed,      // a poll reply cut inside its JSON
        NotFound,       // 404
        TooManyRequests, // 429
        ServerError,    // 500
        SeventeenItems, // a poll reply of 17 notifications
        LostAfterApplying, // applies the request, then closes without answering
    };
    static constexpr int kSlowSeconds = 45;
    static constexpr int kLongestHold = 20;

    struct Request
    {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> query;
        std::string contentType;
        std::string body;
        std::vector<std::pair<std::string, std::string>> fields;
        // The body is a form and the Content-Type says so.
        bool form = false;
        // The "payload" field (when there is one) is a JSON object.
        bool payloadJson = false;

        // The first field of the name, or "".
        std::string Field(const std::string& name) const;
    };

    // Starts serving at once.
    PushBrokerPeer();
    ~PushBrokerPeer();
    PushBrokerPeer(const PushBrokerPeer&) = delete;
    PushBrokerPeer& operator=(const PushBrokerPeer&) = delete;

    // Stops answering (connections are refused) and wakes held polls.
    void Stop();
    // Serves again on the same port.
    void Start();
    bool IsRunning() const;

    int GetPort() const { return port; }
    // "http://127.0.0.1:<port>", no trailing '/'.
    std::string BaseUrl() const;

    void SetMode(Mode mode);

    // Queues a notification: a JSON object holding "id" and any of "aps",
    // "p", "s", "o". It is served by every poll until acknowledged.
    void QueueNotification(const std::string& json);
    // Ids of the notifications not yet acknowledged, in queue order.
    std::vector<std::string> GetUnacknowledged();

    std::vector<Request> GetRequests();
    std::vector<Request> GetRequests(const std::string& path);
    int CountRequests(const std::string& path);
    // Waits until count requests of the path have arrived; false on time-out.
    bool WaitForRequests(const std::string& path, int count, std::chrono::milliseconds timeout);

private:
    void Serve();
    void Record(const httplib::Request& request);
    void Answer(const httplib::Request& request, httplib::Response& response);
    void AnswerPoll(const httplib::Request& request, httplib::Response& response, std::unique_lock<std::mutex>& lock);
    std::string PollBody() const;

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    Mode mode = Mode::Serve;
    std::vector<std::pair<std::string, std::string>> notifications; // id, JSON text
    std::vector<Request> requests;
};

} // namespace PelvaneTest
