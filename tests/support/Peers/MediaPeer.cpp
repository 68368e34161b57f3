/*
 * Answers HTTP requests from two tables the tests fill: handlers by method and path, and modes by
 * path prefix that spoil a reply on its way out. Each GET, POST or OPTIONS request goes through
 * Answer, which logs it and consults both tables under the mutex, then runs the handler without
 * the lock and applies the mode to its reply. Waiters on the log wake once the request is
 * recorded, which may be before its answer is sent.
 */
#include "support/Peers/MediaPeer.h"

#include <memory>

namespace PelvaneTest
{

namespace
{

std::string RouteKey(const std::string& method, const std::string& path)
{
    return method + " " + path;
}

} // namespace

MediaPeer::MediaPeer()
{
    const auto answer = [this](const httplib::Request& in, httplib::Response& out) { Answer(in, out); };
    server.Get(".*", answer);
    server.Post(".*", answer);
    server.Options(".*", answer);
    StartServing();
}

MediaPeer::~MediaPeer()
{
    // Stops the server here, not in the base class, because the handlers use routes and the log,
    // which are destroyed before the base destructor runs.
    Stop();
}

std::string MediaPeer::Url(const std::string& path) const
{
    return LoopbackHttpPeer::Url(path);
}

std::string MediaPeer::Host() const
{
    return "127.0.0.1:" + std::to_string(GetPort());
}

void MediaPeer::Route(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    routes[RouteKey(method, path)] = std::move(handler);
}

void MediaPeer::Serve(const std::string& path, std::string bytes, const std::string& contentType)
{
    // Answer copies the handler of a matched route for each request; sharing the bytes keeps those
    // copies small.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    Route("GET", path, [shared, contentType](const Request&) { return Reply{200, *shared, contentType, {}}; });
}

void MediaPeer::SetHostile(const std::string& prefix, Hostile mode)
{
    std::lock_guard<std::mutex> lock(mutex);
    hostile[prefix] = mode;
}

std::vector<MediaPeer::Request> MediaPeer::Requests()
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

bool MediaPeer::WaitForRequest(const std::string& prefix, std::chrono::seconds deadline)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The whole log is searched, so a request that came before the call counts too.
    return arrived.wait_for(lock, deadline, [&] {
        for (const Request& request : requests)
            if (request.target.rfind(prefix, 0) == 0)
                return true;
        return false;
    });
}

// The caller must hold the mutex. With "/" set to Slow and "/news" to NotFound, "/news/index.html"
// matches both and the longer "/news" decides.
MediaPeer::Hostile MediaPeer::HostileFor(const std::string& path) const
{
    Hostile mode = Hostile::None;
    size_t longest = 0;
    for (const auto& [prefix, value] : hostile)
    {
        if (path.rfind(prefix, 0) == 0 && prefix.size() >= longest)
        {
            longest = prefix.size();
            mode = value;
        }
    }
    return mode;
}

void MediaPeer::Answer(const httplib::Request& in, httplib::Response& out)
{
    Request request;
    request.method = in.method;
    request.path = in.path;
    request.target = in.target;
    for (const auto& [name, value] : in.params)
        request.query[name] = value;
    for (const auto& [name, value] : in.headers)
        request.headers[name] = value;

    Handler handler;
    Hostile mode = Hostile::None;
    {
        // The handler is copied out under the lock but called after it, so it may itself call
        // Route or Requests without a deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
        const auto route = routes.find(RouteKey(request.method, request.path));
        if (route != routes.end())
            handler = route->second;
        mode = HostileFor(request.path);
    }
    arrived.notify_all();

    Reply reply = handler ? handler(request) : Reply{404, "no such page", "text/plain", {}};
    switch (mode)
    {
    case Hostile::Slow:
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!WaitUnlessStopped(lock, std::chrono::seconds(kSlowSeconds)))
            return;
        break;
    }
    case Hostile::Truncated:
    {
        // The whole length is announced; half of it comes, then the
        // connection closes.
        auto body = std::make_shared<const std::string>(std::move(reply.body));
        out.status = reply.status;
        out.set_content_provider(body->size(), reply.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     const size_t half = body->size() / 2;
                                     // For a body of 10 bytes the first call sends 5; the second
                                     // starts at offset 5 and returns false, which ends the reply
                                     // with 5 bytes still owed.
                                     if (offset < half)
                                         sink.write(body->data() + offset, half - offset);
                                     return offset < half;
                                 });
        return;
    }
    case Hostile::Oversized:
        reply.body += std::string(128 * 1024, ' ');
        break;
    case Hostile::Malformed:
        reply.body = reply.body.substr(0, reply.body.size() / 3) + "\x01\xff<<!garbage&&\x7f";
        break;
    case Hostile::NotFound:
        // The handler has run by now, so its side effects stay although its reply is dropped.
        reply = Reply{404, "no such page", "text/plain", {}};
        break;
    case Hostile::None:
        break;
    }
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        out.set_header(name, value);
    out.set_content(reply.body, reply.contentType);
}

} // namespace PelvaneTest
