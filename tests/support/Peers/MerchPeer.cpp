/*
 * Serves a small shop from texts held in memory and records what clients send to it. The routes
 * are set up in the constructor before serving starts; each one counts the request by path, and
 * orders and newsletter sign-ups are also stored for the tests to read. Catalogue requests go on
 * to AnswerCatalogue, which copies the mode and text under the mutex and then spoils or delays the
 * reply without holding it. The setters may be called while the server runs, and take effect from
 * the next request that reads the value.
 */
#include "support/Peers/MerchPeer.h"

#include "Picture/Formats/PngFile.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace PelvaneTest
{

namespace
{

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as that is found at every position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

MerchPeer::MerchPeer()
{
    // A Slow or Silent reply keeps its worker thread busy while it waits; with six workers, others
    // can still answer.
    server.new_task_queue = [] { return new httplib::ThreadPool(6); };
    server.Get("/merch/getProductsRevision.txt", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex);
        ++requests[request.path];
        response.set_content(mode == Mode::RevisionEscape ? "../x" : revision, "text/plain");
    });
    // Registered before the catalogue route, whose pattern would also match an image name ending
    // in ".json"; the first matching route answers.
    server.Get("/merch/images/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++requests[request.path];
        }
        response.set_content(ImageBytes(request.matches[1].str()), "image/png");
    });
    server.Get("/merch/(.+)\\.json", [this](const httplib::Request& request, httplib::Response& response) {
        {
            // The lock ends before the answer is made, because AnswerCatalogue and Wait take the
            // same mutex, which cannot be locked twice by one thread.
            std::lock_guard<std::mutex> lock(mutex);
            ++requests[request.path];
        }
        AnswerCatalogue(request.matches[1].str(), response);
    });
    server.Post("/merch/parvelle/redirect.php", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex);
        ++requests[request.path];
        std::multimap<std::string, std::string> fields;
        // This parameter is left out of the recorded fields; orderBodies still keeps the body as
        // it came.
        for (const auto& [key, value] : request.params)
            if (key != "t")
                fields.emplace(key, value);
        orders.push_back(std::move(fields));
        orderBodies.push_back(request.body);
        response.status = orderStatus;
        response.set_content(orderStatus == 200 ? "ok" : "refused", "text/plain");
    });
    server.Get("/newsletter", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex);
        ++requests[request.path];
        std::string query;
        // Rebuilt from the decoded parameters, so order and escaping can differ from the query as
        // sent.
        for (const auto& [key, value] : request.params)
            query += (query.empty() ? "" : "&") + key + "=" + value;
        newsletter.push_back(query);
        response.set_content("ok", "text/plain");
    });
    StartServing();
}

MerchPeer::~MerchPeer()
{
    // Must happen before the members the route handlers use are destroyed.
    Stop();
}

std::string MerchPeer::BaseUrl() const
{
    return Url("/merch/");
}

void MerchPeer::SetRevision(const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex);
    revision = value;
}

void MerchPeer::SetCatalogue(const std::string& name, const std::string& json)
{
    std::lock_guard<std::mutex> lock(mutex);
    catalogues[name] = json;
}

void MerchPeer::SetMode(Mode newMode)
{
    std::lock_guard<std::mutex> lock(mutex);
    mode = newMode;
}

void MerchPeer::SetOrderStatus(int status)
{
    std::lock_guard<std::mutex> lock(mutex);
    orderStatus = status;
}

int MerchPeer::GetRequestCount(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Paths are compared exactly and without the query; a path never asked for counts 0.
    const auto found = requests.find(path);
    return found != requests.end() ? found->second : 0;
}

std::vector<std::multimap<std::string, std::string>> MerchPeer::GetOrders()
{
    std::lock_guard<std::mutex> lock(mutex);
    return orders;
}

std::vector<std::string> MerchPeer::GetOrderBodies()
{
    std::lock_guard<std::mutex> lock(mutex);
    return orderBodies;
}

std::vector<std::string> MerchPeer::GetNewsletterQueries()
{
    std::lock_guard<std::mutex> lock(mutex);
    return newsletter;
}

// The caller must not hold the mutex, which is locked here.
bool MerchPeer::Wait(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return WaitUnlessStopped(lock, std::chrono::milliseconds(milliseconds));
}

// The colour comes from the low three bytes of the hash: 0x332211 gives red 0x11, green 0x22 and
// blue 0x33, fully opaque. The PNG writer takes a path, so the picture goes through a temporary
// file; the result is empty when that cannot be written.
std::string MerchPeer::ImageBytes(const std::string& name)
{
    // A 16 x 16 square in a colour of the name's own.
    const size_t hash = std::hash<std::string>()(name);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = static_cast<uint8_t>(hash);
        pixels[i + 1] = static_cast<uint8_t>(hash >> 8);
        pixels[i + 2] = static_cast<uint8_t>(hash >> 16);
        pixels[i + 3] = 255;
    }
    // The process id and this counter keep the file names apart between programs and between
    // worker threads.
    static std::atomic<int> counter{0};
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("merchpeer-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".png");
    if (!Pelvane::PngFile::WriteRGBA8(path.c_str(), pixels.data(), 16, 16))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::filesystem::remove(path);
    return bytes.str();
}

void MerchPeer::AnswerCatalogue(const std::string& name, httplib::Response& response)
{
    Mode answerMode;
    std::string body;
    {
        std::lock_guard<std::mutex> lock(mutex);
        answerMode = mode;
        const auto found = catalogues.find(name);
        if (found == catalogues.end())
        {
            response.status = 404;
            response.set_content("not here", "text/plain");
            return;
        }
        body = found->second;
    }
    // Done before the mode is applied, since HostileImages searches for the full address.
    ReplaceAll(body, "{{BASE}}", BaseUrl());
    switch (answerMode)
    {
    case Mode::Slow:
        if (!Wait(kSlowMilliseconds))
            return;
        break;
    case Mode::Silent:
        // A day, or until the server stops; the reply is then left without a body.
        Wait(24 * 3600 * 1000);
        return;
    case Mode::ServerError:
        response.status = 500;
        response.set_content("broken", "text/plain");
        return;
    case Mode::Malformed:
        body.resize(body.size() / 2);
        break;
    case Mode::Oversized:
    {
        const size_t brace = body.rfind('}');
        // The last brace closes the top-level object, so 1,049,600 letters of padding become its
        // last member and the JSON stays valid. The catalogue needs at least one member and a
        // closing brace for this.
        body.insert(brace, ", \"padding\": \"" + std::string((1u << 20) + 1024, 'p') + "\"");
        break;
    }
    case Mode::HostileImages:
        ReplaceAll(body, BaseUrl() + "images/", "file:///etc/");
        ReplaceAll(body, "file:///etc/peach2.png", "file:///etc/passwd");
        ReplaceAll(body, "file:///etc/shared.png", BaseUrl() + "images/..");
        break;
    case Mode::Truncated:
    {
        const size_t announced = body.size();
        // For 1000 bytes announced, the first call sends 500 and the next, at offset 500, returns
        // false, so the connection ends early.
        response.set_content_provider(announced, "application/json", [body](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0)
                return false;
            sink.write(body.data(), body.size() / 2);
            return true;
        });
        return;
    }
    default:
        break;
    }
    response.set_content(body, "application/json");
}

} // namespace PelvaneTest
