// The loopback server of the media views' tests: the video feed and its
// clips, and the pages of the web view, on 127.0.0.1 and a free port. Tests
// route paths to the answers they script or serve fixed bytes (with byte
// ranges, as a media player asks for them), switch any path prefix to a
// hostile mode, and read the log of every request.
//
// Hostile modes, applied by the peer to every answer below a prefix:
// Slow (the answer held kSlowSeconds, past the views' time-outs), Truncated
// (the full length announced, half of it sent, then the connection closed),
// Oversized (the answer followed by 128 KiB of spaces), Malformed (the
// first third of the answer, then bytes that are no format at all), and
// NotFound (404).
#pragma once

#include "support/Peers/LoopbackHttpPeer.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace PelvaneTest
{

class MediaPeer : public LoopbackHttpPeer
{
public:
    static constexpr int kSlowSeconds = 20;

    struct Request
    {
        std::string method;
        // The path with the query as sent ("/feeds/api/videos/intro?v=2").
        std::string target;
        std::string path;
        std::map<std::string, std::string> query;
        std::map<std::string, std::string> headers;
    };
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "text/html";
        // Extra headers ("Location" of a redirect).
        std::map<std::string, std::string> headers;
    };
    using Handler = std::function<Reply(const Request&)>;

    enum class Hostile
    {
        None,
        Slow,
        Truncated,
        Oversized,
        Malformed,
        NotFound,
    };

    MediaPeer();
    ~MediaPeer();

    // "http://127.0.0.1:PORT" followed by path.
    std::string Url(const std::string& path = "") const;
    // "127.0.0.1:PORT".
    std::string Host() const;

    // Answers METHOD PATH (the path exactly, the query aside); a later route
    // of the same key replaces the earlier. Unrouted requests get 404.
    void Route(const std::string& method, const std::string& path, Handler handler);
    // GET PATH answers these bytes, honouring Range requests.
    void Serve(const std::string& path, std::string bytes, const std::string& contentType);

    // Every answer whose path starts with prefix ("/" for all) takes the
    // mode; the longest matching prefix wins.
    void SetHostile(const std::string& prefix, Hostile mode);

    std::vector<Request> Requests();
    // Waits until a request whose target starts with prefix has arrived;
    // false when the deadline passed first.
    bool WaitForRequest(const std::string& prefix, std::chrono::seconds deadline);

private:
    void Answer(const httplib::Request& in, httplib::Response& out);
    Hostile HostileFor(const std::string& path) const;

    std::map<std::string, Handler> routes;
    std::map<std::string, Hostile> hostile;
    std::vector<Request> requests;
    std::condition_variable arrived;
};

} // namespace PelvaneTest
