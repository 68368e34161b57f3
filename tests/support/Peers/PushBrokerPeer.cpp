/*
 * Runs an HTTP server on the loopback address that plays a push broker and can misbehave on
 * request. Requests arrive on the server's threads and all pass through Answer, which records them
 * and then either holds a poll, applies an acknowledgement or sends a failure. The test's thread
 * queues notifications, switches the mode and reads the records. One mutex guards the
 * notifications, records, mode and stopping flag, and one condition variable wakes held answers.
 * Stop must wake them before it joins the server's thread, and Start clears the flag again.
 */
#include "support/Peers/PushBrokerPeer.h"
#include "support/Peers/LoopbackHttpPeer.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>

namespace PelvaneTest
{

namespace
{

// Undoes form encoding in one pass: "a%2Bb+c" becomes "a+b c". A '%' without two hexadecimal
// digits after it is kept as it stands.
std::string Decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size() + 0 && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // With the loop's own step this passes all three characters of "%XX", so a decoded '%'
            // is never decoded a second time.
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// Only letters, digits, "-.*_", "%XX" and '+' stand in a properly encoded
// form value; '=' and '&' only as separators.
bool DecodeFormBody(const std::string& body, std::vector<std::pair<std::string, std::string>>& fields)
{
    // A refused body leaves the pairs read before the fault in fields; only the return value tells
    // a whole form from a partial one.
    fields.clear();
    if (body.empty())
        return false;
    size_t position = 0;
    for (;;)
    {
        const size_t end = body.find('&', position);
        const std::string field = body.substr(position, end == std::string::npos ? std::string::npos : end - position);
        const size_t equals = field.find('=');
        // Each field needs exactly one '='. An empty field has none, so "a=1&" is refused at its
        // last, empty field.
        if (equals == std::string::npos || field.find('=', equals + 1) != std::string::npos)
            return false;
        for (char c : field)
        {
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '*' || c == '_' ||
                  c == '%' || c == '+' || c == '='))
                return false;
        }
        // Splitting comes before decoding, so an encoded separator stays data: "id=a%26b" gives
        // the pair "id", "a&b".
        fields.emplace_back(Decode(field.substr(0, equals)), Decode(field.substr(equals + 1)));
        if (end == std::string::npos)
            return true;
        position = end + 1;
    }
}

// Strict mode refuses comments and anything after the value. It still lets an array through as the
// root, hence the isObject test.
bool IsJsonObject(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors) && value.isObject();
}

} // namespace

std::string PushBrokerPeer::Request::Field(const std::string& name) const
{
    for (const auto& [key, value] : fields)
    {
        if (key == name)
            return value;
    }
    return {};
}

PushBrokerPeer::PushBrokerPeer()
{
    Start();
}

// The handlers use this object's members, so the server thread has to be joined before those go.
PushBrokerPeer::~PushBrokerPeer()
{
    Stop();
}

void PushBrokerPeer::Start()
{
    if (IsRunning())
        return;
    {
        // Cleared before the server listens: left true after a Stop, it would make every poll
        // return at once instead of being held.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
    }
    server = std::make_unique<httplib::Server>();
    // One request per connection, so no idle kept-alive connection lingers when the server is
    // stopped.
    server->set_keep_alive_max_count(1);
    // The pattern matches any path, so requests to unexpected paths are recorded too and not
    // turned away by the server.
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
    server->Post(".*", [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
    ListenOnLoopback(*server, port, thread, "push broker peer");
}

void PushBrokerPeer::Stop()
{
    {
        // Set under the mutex so that a handler between testing its condition and falling asleep
        // cannot miss the wake-up. The lock is released before the join, because woken handlers
        // need it to finish.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
    {
        server->stop();
        thread.join();
    }
    // The port, mode, notifications and records are left alone, so they carry over to the next
    // Start.
    server.reset();
}

bool PushBrokerPeer::IsRunning() const
{
    return server != nullptr && thread.joinable();
}

std::string PushBrokerPeer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port);
}

// Wakes nobody: a poll already held keeps waiting and reads the new mode only once its wait ends.
void PushBrokerPeer::SetMode(Mode newMode)
{
    std::lock_guard<std::mutex> lock(mutex);
    mode = newMode;
}

// Parses the text only to learn its id and keeps the text itself unchanged for PollBody. An object
// without "id" is filed under the empty id.
void PushBrokerPeer::QueueNotification(const std::string& json)
{
    Json::Value value;
    Json::Reader().parse(json, value);
    {
        std::lock_guard<std::mutex> lock(mutex);
        notifications.emplace_back(value["id"].asString(), json);
    }
    changed.notify_all();
}

std::vector<std::string> PushBrokerPeer::GetUnacknowledged()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> ids;
    for (const auto& notification : notifications)
        ids.push_back(notification.first);
    return ids;
}

std::vector<PushBrokerPeer::Request> PushBrokerPeer::GetRequests()
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

std::vector<PushBrokerPeer::Request> PushBrokerPeer::GetRequests(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Request> found;
    for (const Request& request : requests)
    {
        if (request.path == path)
            found.push_back(request);
    }
    return found;
}

// Takes no lock itself, since GetRequests does and the mutex is not recursive.
int PushBrokerPeer::CountRequests(const std::string& path)
{
    return static_cast<int>(GetRequests(path).size());
}

// Counts all requests of the path since the object was made, not since the call. The count is
// tested before the clock, so requests already there succeed even with a zero timeout.
bool PushBrokerPeer::WaitForRequests(const std::string& path, int count, std::chrono::milliseconds timeout)
{
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    while (CountRequests(path) < count)
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Reads and appends shared state, so the caller must hold the mutex.
void PushBrokerPeer::Record(const httplib::Request& request)
{
    Request record;
    record.method = request.method;
    record.path = request.path;
    for (const auto& [key, value] : request.params)
        record.query.emplace(key, value);
    record.contentType = request.get_header_value("Content-Type");
    record.body = request.body;
    if (request.method == "POST")
    {
        // The type must match exactly; with a "; charset" suffix the body is not decoded, fields
        // stays empty and payloadJson ends up false.
        record.form = record.contentType == "application/x-www-form-urlencoded" &&
                      DecodeFormBody(request.body, record.fields);
        const std::string payload = record.Field("payload");
        record.payloadJson = !payload.empty() && IsJsonObject(payload);
    }
    requests.push_back(std::move(record));
}

// Joins the stored texts as they are, without parsing them again. Needs the mutex held.
std::string PushBrokerPeer::PollBody() const
{
    std::string body = "{\"notifications\":[";
    for (size_t i = 0; i < notifications.size(); ++i)
    {
        if (i > 0)
            body += ",";
        body += notifications[i].second;
    }
    return body + "]}";
}

// Enters and leaves with the lock held, but each wait releases it, so other requests and the
// test's calls go on while a poll is held.
void PushBrokerPeer::AnswerPoll(const httplib::Request& request, httplib::Response& response,
                                std::unique_lock<std::mutex>& lock)
{
    int wait = 0;
    if (request.has_param("wait"))
        wait = std::atoi(request.get_param_value("wait").c_str());
    // Bounds the hold: "25" becomes 20, while a negative or non-numeric value becomes 0 and is
    // answered at once.
    wait = std::max(0, std::min(wait, kLongestHold));
    changed.wait_for(lock, std::chrono::seconds(wait), [this] { return stopping || !notifications.empty(); });
    // The mode as the answer goes out: a poll held over a change of mode
    // answers in the new one.
    switch (mode)
    {
    case Mode::Slow:
        // Waits on stopping alone, so a newly queued notification does not cut the delay short.
        changed.wait_for(lock, std::chrono::seconds(kSlowSeconds), [this] { return stopping; });
        response.status = 200;
        return;
    case Mode::NotFound:
    case Mode::TooManyRequests:
    case Mode::ServerError:
        response.status = mode == Mode::NotFound ? 404 : mode == Mode::TooManyRequests ? 429 : 500;
        return;
    case Mode::LostAfterApplying:
        // Announces 64 bytes and gives up before sending one, so the client sees the connection
        // end early.
        response.set_content_provider(64, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    case Mode::Oversized:
    {
        // The padding alone is 70 * 1024 = 71680 bytes, beyond 64 KiB = 65536.
        std::string body = "{\"padding\":\"" + std::string(70 * 1024, 'x') + "\",\"notifications\":[";
        body += "{\"id\":\"big\",\"o\":\"1||x|,|\"}]}";
        response.set_content(body, "application/json");
        return;
    }
    case Mode::Malformed:
    {
        std::string body = PollBody();
        // Removes "]}" and one character before it. With nothing queued, the 20-byte body shrinks
        // to the 17 bytes of {"notifications": and stops there.
        response.set_content(body.substr(0, body.size() - 3), "application/json");
        return;
    }
    case Mode::Truncated:
    {
        const std::string body = PollBody();
        // The body is captured by value because the provider runs after this method has returned.
        // The full length is announced, but only half is written.
        response.set_content_provider(body.size(), "application/json",
                                      [body](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0)
                                              return false;
                                          sink.write(body.data(), body.size() / 2);
                                          return false;
                                      });
        return;
    }
    case Mode::SeventeenItems:
    {
        std::string body = "{\"notifications\":[";
        // The ids run from n0 to n16 and are not in the queue, so acknowledging them removes
        // nothing.
        for (int i = 0; i < 17; ++i)
            body += (i > 0 ? "," : "") + std::string("{\"id\":\"n") + std::to_string(i) + "\",\"o\":\"1||x|,|\"}";
        response.set_content(body + "]}", "application/json");
        return;
    }
    default:
        response.set_content(PollBody(), "application/json");
        return;
    }
}

void PushBrokerPeer::Answer(const httplib::Request& request, httplib::Response& response)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Recorded before any waiting or failure, so a test can count a poll that is still being held.
    Record(request);
    if (request.method == "GET" && request.path == "/poll")
    {
        AnswerPoll(request, response, lock);
        return;
    }
    // Unlike a poll, other requests are answered in the mode in force on arrival.
    const Mode now = mode;
    if (now == Mode::Slow)
    {
        changed.wait_for(lock, std::chrono::seconds(kSlowSeconds), [this] { return stopping; });
        response.status = 200;
        return;
    }
    // Returns before the acknowledgement is applied, so the notification stays queued and is
    // served again later.
    if (now == Mode::NotFound || now == Mode::TooManyRequests || now == Mode::ServerError)
    {
        response.status = now == Mode::NotFound ? 404 : now == Mode::TooManyRequests ? 429 : 500;
        return;
    }
    if (request.method == "POST" && request.path == "/ack")
    {
        std::vector<std::pair<std::string, std::string>> fields;
        DecodeFormBody(request.body, fields);
        for (const auto& [key, value] : fields)
        {
            if (key != "id")
                continue;
            for (auto it = notifications.begin(); it != notifications.end(); ++it)
            {
                if (it->first == value)
                {
                    // Erasing invalidates the iterator, so the search ends here. If two entries
                    // share an id, one "id" field removes only the earlier.
                    notifications.erase(it);
                    break;
                }
            }
        }
    }
    // Comes after the acknowledgement on purpose: the notification is gone although the client
    // gets no confirmation.
    if (now == Mode::LostAfterApplying)
    {
        // Applied; the answer never comes: a body shorter than announced.
        response.set_content_provider(64, "application/json",
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    response.status = 200;
}

} // namespace PelvaneTest
