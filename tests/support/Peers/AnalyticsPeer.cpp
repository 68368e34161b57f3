/*
 * Runs an HTTP server on a thread of its own that logs each matching GET and answers it according
 * to the current mode. Answer parses the target, appends the result to the request log and wakes
 * waiting tests before it shapes the response. One mutex guards the log, the mode and the stopping
 * flag, and one condition variable signals both arrivals and stopping. The log, mode and port are
 * members outside the server object, so they outlive a Stop and a later Start.
 */
#include "support/Peers/AnalyticsPeer.h"
#include "support/Peers/LoopbackHttpPeer.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace PelvaneTest
{

namespace
{

constexpr const char* kBase = "/collector/";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// The first pair of that name wins when it is repeated. An absent name and an empty value look
// alike here; Has tells them apart.
std::string AnalyticsPeer::Request::Value(const std::string& name) const
{
    for (const auto& [key, value] : pairs)
        if (key == name)
            return value;
    return {};
}

bool AnalyticsPeer::Request::Has(const std::string& name) const
{
    for (const auto& pair : pairs)
        if (pair.first == name)
            return true;
    return false;
}

AnalyticsPeer::AnalyticsPeer()
{
    Start();
}

AnalyticsPeer::~AnalyticsPeer()
{
    Stop();
}

void AnalyticsPeer::Start()
{
    // A second Start while serving does nothing. After Stop a new server object is made, so the
    // route has to be registered again each time.
    if (server)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Left true from an earlier Stop, this would end each Slow wait at once.
        stopping = false;
    }
    server = std::make_unique<httplib::Server>();
    server->set_keep_alive_max_count(1);
    server->Get(R"(/collector/.*)",
                [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
    ListenOnLoopback(*server, port, thread, "analytics peer");
}

void AnalyticsPeer::Stop()
{
    if (!server)
        return;
    {
        // The lock covers only the flag. Holding it through the join would deadlock, because an
        // answer in progress needs the mutex to finish.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    server->stop();
    if (thread.joinable())
        thread.join();
    server.reset();
}

bool AnalyticsPeer::IsRunning() const
{
    return server != nullptr;
}

std::string AnalyticsPeer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port) + kBase;
}

void AnalyticsPeer::SetMode(Mode newMode)
{
    std::lock_guard<std::mutex> lock(mutex);
    mode = newMode;
}

void AnalyticsPeer::SetSlowMilliseconds(int milliseconds)
{
    std::lock_guard<std::mutex> lock(mutex);
    slowMilliseconds = milliseconds;
}

std::vector<AnalyticsPeer::Request> AnalyticsPeer::GetRequests()
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

std::vector<AnalyticsPeer::Request> AnalyticsPeer::GetApplied()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Request> applied;
    std::set<std::string> seen;
    // Arrivals with sq 1, 2, 1 give the first two. Applied requests without an sq share the empty
    // string, so just the first of them is kept.
    for (const Request& request : requests)
        if (request.applied && seen.insert(request.sq).second)
            applied.push_back(request);
    return applied;
}

size_t AnalyticsPeer::GetRequestCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests.size();
}

// The count is a total since the peer was made, as the log is not cleared. To wait for one more
// request, add 1 to an earlier GetRequestCount.
bool AnalyticsPeer::WaitForRequests(size_t count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, deadline, [&] { return requests.size() >= count; });
}

std::string AnalyticsPeer::Decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // "%41" becomes 4 * 16 + 1 = 65, the letter A. An escape that is cut short or has a
        // non-hex digit is copied as it stands, percent sign included.
        if (text[i] == '+')
        {
            out += ' ';
        }
        else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

// Splits a target by position. In "/collector/game/evt/?s=1&sq=7" the base is 11 characters,
// keyEnd is 15 and query is 19, so key is "game", code is "evt" and the pairs start at 21. A
// target of another shape comes back with just its raw text filled in.
AnalyticsPeer::Request AnalyticsPeer::Parse(const std::string& target)
{
    Request parsed;
    parsed.target = target;
    const std::string base = kBase;
    if (target.rfind(base, 0) != 0)
        return parsed;
    const size_t keyEnd = target.find('/', base.size());
    // Without a key end the search starts at the end of the target and finds nothing; adding 1 to
    // npos would wrap to 0 and search from the start.
    const size_t query = target.find("/?", keyEnd == std::string::npos ? target.size() : keyEnd + 1);
    if (keyEnd == std::string::npos || query == std::string::npos)
        return parsed;
    parsed.key = Decode(target.substr(base.size(), keyEnd - base.size()));
    parsed.code = target.substr(keyEnd + 1, query - keyEnd - 1);
    size_t at = query + 2;
    // The last part sets at to size + 1, which ends the loop. An at equal to size, after a
    // trailing '&', gives an empty part that is skipped.
    while (at <= target.size())
    {
        size_t end = target.find('&', at);
        if (end == std::string::npos)
            end = target.size();
        const std::string part = target.substr(at, end - at);
        if (!part.empty())
        {
            // Splits at the first '=', so "x=a=b" has the value "a=b", and a part without one
            // becomes a name with an empty value. Decoding comes after the split, so an escaped
            // '&' or '=' stays inside its value.
            const size_t equals = part.find('=');
            parsed.pairs.emplace_back(Decode(part.substr(0, equals)),
                                      equals == std::string::npos ? std::string() : Decode(part.substr(equals + 1)));
        }
        at = end + 1;
    }
    parsed.sq = parsed.Value("sq");
    return parsed;
}

void AnalyticsPeer::Answer(const httplib::Request& request, httplib::Response& response)
{
    std::unique_lock<std::mutex> lock(mutex);
    Request parsed = Parse(request.target);
    // Taken under the lock, so a SetMode during a Slow wait does not change this answer.
    const Mode answer = mode;
    parsed.applied = answer == Mode::Serve || answer == Mode::Slow || answer == Mode::Truncated || answer == Mode::Lost;
    requests.push_back(std::move(parsed));
    // Wakes waiters before the response is sent, so a test can see the request while its client
    // still waits for the answer.
    changed.notify_all();
    switch (answer)
    {
    case Mode::Serve:
        response.set_content("ok", "text/plain");
        return;
    case Mode::Slow:
        // The wait releases the mutex, so other requests can be logged meanwhile. Arrivals also
        // notify this variable; the predicate sends the wait back to sleep unless stopping is set.
        changed.wait_for(lock, std::chrono::milliseconds(slowMilliseconds), [this] { return stopping; });
        response.set_content("ok", "text/plain");
        return;
    case Mode::Truncated:
        // Announces 64 bytes, writes 32 and returns false to abort the transfer.
        response.set_content_provider(64, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
            sink.write("0123456789abcdef0123456789abcdef", 32);
            return false;
        });
        return;
    case Mode::NotFound:
        response.status = 404;
        response.set_content("no such collector", "text/plain");
        return;
    case Mode::TooMany:
        response.status = 429;
        response.set_content("slow down", "text/plain");
        return;
    case Mode::ServerError:
        response.status = 500;
        response.set_content("broken", "text/plain");
        return;
    case Mode::Lost:
        // Gives up before writing a chunk, so the client gets no complete body although the
        // request is marked applied.
        response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink&) { return false; });
        return;
    }
}

} // namespace PelvaneTest
