/*
 * Takes GET and POST requests on the loopback server through one function, Serve, which splits the
 * role off the path, checks the signature, records the request, runs the matching route and then
 * spoils the answer if the role's mode asks for it. Routes, modes, keys, nonces and recorded
 * requests are shared with the test's thread under one mutex. Handlers run with that mutex
 * released, so they can call back into the peer. Settings can change while the peer serves.
 */
#include "support/Peers/PartnerPeer.h"

#include "Crypto/PartnerSignature.h"
#include "Picture/Formats/PngFile.h"

#include <ctime>

namespace PelvaneTest
{

namespace
{

// Route and Serve must both build keys here, or lookups miss. "offers", "GET" and "/deals" give
// "GET /offers/deals"; the path brings its own leading slash.
std::string RouteKey(const std::string& role, const std::string& method, const std::string& path)
{
    return method + " /" + role + path;
}

} // namespace

std::string SolidPng(int width, int height, uint32_t rgba)
{
    // The cast makes the whole product size_t arithmetic, so a large picture does not overflow
    // int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // PNG pixels go in as R, G, B, A bytes, whatever the machine's byte order: 0x20a040ff
        // becomes 20, a0, 40, ff.
        pixels[i] = static_cast<uint8_t>(rgba >> 24);
        pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
        pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
        pixels[i + 3] = static_cast<uint8_t>(rgba);
    }
    std::vector<uint8_t> png;
    Pelvane::PngFile::EncodeRGBA8(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height), png);
    return std::string(png.begin(), png.end());
}

PartnerPeer::PartnerPeer()
{
    const auto serve = [this](const httplib::Request& in, httplib::Response& out) { Serve(in, out); };
    server.Get(R"(/.*)", serve);
    server.Post(R"(/.*)", serve);
    // Serving starts last, once both handlers are in place.
    StartServing();
}

PartnerPeer::~PartnerPeer()
{
    // Stopping here, not only in the base class, matters because Serve uses the routes, requests
    // and other members, which are destroyed before the base destructor runs.
    Stop();
}

std::string PartnerPeer::Url(const std::string& role) const
{
    return LoopbackHttpPeer::Url("/" + role);
}

void PartnerPeer::Route(const std::string& role, const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    routes[RouteKey(role, method, path)] = std::move(handler);
}

void PartnerPeer::ServePng(const std::string& role, const std::string& path, int width, int height, uint32_t rgba)
{
    // The picture is encoded once, outside the lock, and the handler owns a copy of the bytes.
    const std::string png = SolidPng(width, height, rgba);
    Route(role, "GET", path, [png](const Request&) { return Reply{200, png, "image/png"}; });
}

void PartnerPeer::SetHostile(const std::string& role, Hostile mode)
{
    std::lock_guard<std::mutex> lock(mutex);
    hostile[role] = mode;
}

PartnerPeer::Hostile PartnerPeer::GetHostile(const std::string& role)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = hostile.find(role);
    return found != hostile.end() ? found->second : Hostile::None;
}

void PartnerPeer::RequireSignature(const std::string& role, const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex);
    keys[role] = key;
}

std::vector<PartnerPeer::Request> PartnerPeer::Requests(const std::string& role)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Request> out;
    for (const Request& request : requests)
        if (request.role == role)
            out.push_back(request);
    return out;
}

bool PartnerPeer::WaitForRequest(const std::string& role, const std::string& prefix, std::chrono::seconds deadline)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The search covers all requests recorded so far, so one that came before the call satisfies
    // it at once. To wait for a second, similar request a test needs a prefix that tells them
    // apart.
    return arrived.wait_for(lock, deadline, [&] {
        for (const Request& request : requests)
            if (request.role == role && request.target.rfind(prefix, 0) == 0)
                return true;
        return false;
    });
}

// The caller must hold the mutex, as this reads keys and adds to nonces. A role without a key also
// gives false; Serve looks at keys itself to tell that from a bad signature.
bool PartnerPeer::CheckSignature(const std::string& role, const httplib::Request& in, const std::string& target)
{
    const auto key = keys.find(role);
    if (key == keys.end())
        return false;
    const std::string time = in.get_header_value(Pelvane::kPartnerTimeHeader);
    const std::string nonce = in.get_header_value(Pelvane::kPartnerNonceHeader);
    const std::string signature = in.get_header_value(Pelvane::kPartnerSignatureHeader);
    // At most 18 digits, and digits only, means std::stoll below can neither throw nor overflow:
    // the largest value, 999999999999999999, fits in 64 bits.
    if (time.empty() || nonce.empty() || signature.empty() || time.size() > 18 ||
        time.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int64_t sent = std::stoll(time);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (sent < now - Pelvane::kPartnerMaxSkewSeconds || sent > now + Pelvane::kPartnerMaxSkewSeconds)
        return false;
    // The signed target is the one on the wire, with the role prefix and the query, not the
    // shortened request.target.
    if (Pelvane::PartnerSignature(key->second, in.method, target, sent, nonce, in.body) != signature)
        return false;
    // The nonce is stored only after all other checks pass, so a rejected request does not use it
    // up. The set is shared by all roles, and insert reports false for a nonce already in it.
    return nonces.insert(nonce).second;
}

void PartnerPeer::Serve(const httplib::Request& in, httplib::Response& out)
{
    // "/ROLE/rest?query": the role is the first segment.
    const size_t slash = in.path.find('/', 1);
    Request request;
    // In "/offers/deals" the second slash is at 7, so the role is the 6 characters from index 1
    // and the path is "/deals". A bare "/offers" has no second slash: its role is "offers" and its
    // path "/".
    request.role = in.path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    request.method = in.method;
    request.path = slash == std::string::npos ? "/" : in.path.substr(slash);
    const size_t query = in.target.find('?');
    request.target = request.path + (query == std::string::npos ? "" : in.target.substr(query));
    for (const auto& [name, value] : in.params)
        request.query[name] = value;
    request.body = in.body;

    Handler handler;
    Hostile mode = Hostile::None;
    bool checked = false;
    {
        // The handler and the mode are copied out under the lock and used after it. Calling the
        // handler inside would deadlock, since handlers call GetHostile, which takes this same
        // mutex.
        std::lock_guard<std::mutex> lock(mutex);
        checked = keys.count(request.role) != 0;
        request.signatureOk = CheckSignature(request.role, in, in.target);
        requests.push_back(request);
        const auto route = routes.find(RouteKey(request.role, request.method, request.path));
        if (route != routes.end())
            handler = route->second;
        const auto found = hostile.find(request.role);
        if (found != hostile.end())
            mode = found->second;
    }
    arrived.notify_all();

    // The request is already recorded, so tests can see rejected ones too. This answer comes
    // before the modes and is not altered by them.
    if (checked && !request.signatureOk)
    {
        out.status = 401;
        out.set_content(R"({"error":"bad signature"})", "application/json");
        return;
    }
    Reply reply;
    if (handler)
        reply = handler(request);
    else
        reply = Reply{404, R"({"error":"no such route"})"};

    // The handler has already run, so its effects stand even when the client gets a spoilt answer:
    // a redeem can be logged and still come back as 500.
    switch (mode)
    {
    case Hostile::Garbage:
        reply = Reply{200, "<html>not json"};
        break;
    case Hostile::Truncated:
        // Status and content type stay as they were. The 11 bytes of {"ok":true} are cut to 5,
        // {"ok" without its end.
        reply.body = reply.body.substr(0, reply.body.size() / 2);
        break;
    case Hostile::Oversized:
        // 70 * 1024 is 71680 characters of padding, above the 65536 of a 64 KiB bound, in JSON
        // that is otherwise valid.
        reply = Reply{200, "{\"pad\":\"" + std::string(70 * 1024, 'x') + "\"}"};
        break;
    case Hostile::Slow:
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!WaitUnlessStopped(lock, std::chrono::seconds(kSlowSeconds)))
            return;
        break;
    }
    case Hostile::ServerError:
        reply = Reply{500, R"({"error":"down"})"};
        break;
    default:
        break;
    }
    out.status = reply.status;
    out.set_content(reply.body, reply.contentType);
}

} // namespace PelvaneTest
