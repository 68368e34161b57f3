// One loopback server for every partner role of the game (ads, rewarded
// videos, location offers, the prize network, sharing): each role lives
// below its own path prefix ("/ad_mediation/...") on 127.0.0.1 and a free
// port. Tests add the routes of a role with the answers they script, switch
// a role to a hostile mode, ask a role to check request signatures, and read
// back every request a role received.
//
// The peer applies these hostile modes to every answer of a role itself:
// Garbage (200 with no JSON), Truncated (the first half of the answer),
// Oversized (a JSON object past the game's 64 KiB bound), Slow (the answer
// held kSlowSeconds, past the game's time-out) and ServerError (500). Refuse
// and Replay are for the routes of the role to act on.
#pragma once

#include "support/Peers/LoopbackHttpPeer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PelvaneTest
{

class PartnerPeer : public LoopbackHttpPeer
{
public:
    static constexpr int kSlowSeconds = 12;

    struct Request
    {
        std::string role;
        std::string method;
        // Below the role's prefix, with the query as sent ("/ad?unit=u").
        std::string target;
        // The path alone ("/ad").
        std::string path;
        std::map<std::string, std::string> query;
        std::string body;
        // Whether it carried a good, fresh, unseen signature (false also when
        // the role checks none).
        bool signatureOk = false;
    };
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    using Handler = std::function<Reply(const Request&)>;

    enum class Hostile
    {
        None,
        Garbage,
        Truncated,
        Oversized,
        Slow,
        ServerError,
        Refuse,
        Replay,
    };

    PartnerPeer();
    ~PartnerPeer();

    // "http://127.0.0.1:PORT/ROLE": the value of the game's ROLE_url.
    std::string Url(const std::string& role) const;

    // Answers METHOD ROLE/PATH (the path exactly, the query aside). A later
    // route of the same key replaces the earlier. Unrouted requests get 404.
    void Route(const std::string& role, const std::string& method, const std::string& path, Handler handler);
    // A solid-colour PNG (rgba as 0xRRGGBBAA) at GET ROLE/PATH.
    void ServePng(const std::string& role, const std::string& path, int width, int height, uint32_t rgba);

    void SetHostile(const std::string& role, Hostile mode);
    Hostile GetHostile(const std::string& role);

    // From now on the role answers 401 to a request whose signature under
    // key is missing or wrong, whose nonce it has seen, or whose time is more
    // than 300 s from the peer's clock.
    void RequireSignature(const std::string& role, const std::string& key);

    std::vector<Request> Requests(const std::string& role);
    // Waits until the role has had a request whose target starts with
    // prefix; false when deadline passed first.
    bool WaitForRequest(const std::string& role, const std::string& prefix, std::chrono::seconds deadline);

private:
    void Serve(const httplib::Request& in, httplib::Response& out);
    bool CheckSignature(const std::string& role, const httplib::Request& in, const std::string& target);

    std::map<std::string, Handler> routes;
    std::map<std::string, Hostile> hostile;
    std::map<std::string, std::string> keys;
    std::set<std::string> nonces;
    std::vector<Request> requests;
    std::condition_variable arrived;
};

// The bytes of a width x height PNG of one colour (0xRRGGBBAA).
std::string SolidPng(int width, int height, uint32_t rgba);

} // namespace PelvaneTest
