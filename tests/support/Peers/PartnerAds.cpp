/*
 * Answers GET "/ad" on a partner peer with the ad a test has scripted for the asked unit and kind.
 * Script and Clear change a map that the route's handler reads on each request, so a change shows
 * from the next request on. The map, the request count and the first ad answered share one state
 * under one mutex.
 */
#include "support/Peers/PartnerAds.h"

#include <json/value.h>
#include <json/writer.h>

namespace PelvaneTest
{

namespace
{

std::string Key(const std::string& unit, const std::string& kind)
{
    return unit + "/" + kind;
}

std::string Text(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

} // namespace

PartnerAds::PartnerAds(PartnerPeer& given, const std::string& name) : peer(given), role(name)
{
    // The handler holds its own share of the state, so the state outlives this object; the peer is
    // held by plain pointer and must exist whenever the handler runs.
    std::shared_ptr<State> shared = state;
    PartnerPeer* server = &peer;
    const std::string roleName = role;
    peer.Route(role, "GET", "/ad", [shared, server, roleName](const PartnerPeer::Request& request) {
        const PartnerPeer::Hostile mode = server->GetHostile(roleName);
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Counted before any answer is chosen, so refused, replayed and malformed (400) requests
        // count too.
        ++shared->requests;
        if (mode == PartnerPeer::Hostile::Refuse)
            return PartnerPeer::Reply{204, "", "application/json"};
        // Until a first ad has been answered there is nothing to replay, and the request is served
        // normally.
        if (mode == PartnerPeer::Hostile::Replay && !shared->firstAnswer.empty())
            return PartnerPeer::Reply{200, shared->firstAnswer, "application/json"};
        const auto unit = request.query.find("unit");
        const auto kind = request.query.find("kind");
        if (unit == request.query.end() || kind == request.query.end())
            return PartnerPeer::Reply{400, "{}", "application/json"};
        const auto found = shared->ads.find(Key(unit->second, kind->second));
        if (found == shared->ads.end())
            return PartnerPeer::Reply{204, "", "application/json"};
        const Ad& ad = found->second;
        Json::Value body(Json::objectValue);
        body["id"] = ad.id;
        if (ad.network.empty())
            body["image"] = "/pictures/" + ad.id + ".png";
        else
            body["network"] = ad.network;
        // An ad with a network carries just "id" and "network", even when fullscreen.
        if (kind->second == "fullscreen" && ad.network.empty())
            body["seconds"] = ad.seconds;
        const std::string text = Text(body);
        if (shared->firstAnswer.empty())
            shared->firstAnswer = text;
        return PartnerPeer::Reply{200, text, "application/json"};
    });
}

void PartnerAds::Script(const std::string& unit, const std::string& kind, const Ad& ad)
{
    // The picture is served before the ad is listed, so no answer names a picture not yet set up.
    if (ad.network.empty())
        peer.ServePng(role, "/pictures/" + ad.id + ".png", ad.width, ad.height, ad.rgba);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ads[Key(unit, kind)] = ad;
}

// Later requests get 204, but Replay can still return the cleared ad if it was the first one
// answered.
void PartnerAds::Clear(const std::string& unit, const std::string& kind)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ads.erase(Key(unit, kind));
}

int PartnerAds::AdRequests() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->requests;
}

} // namespace PelvaneTest
