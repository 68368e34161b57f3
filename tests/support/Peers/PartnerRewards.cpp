/*
 * Hands out rewarded videos as numbered views and decides, when the client reports one as watched,
 * whether it earned the reward. GET /video creates a view and remembers its length; POST
 * /video/complete looks the view up by its id and logs it if earned. Both routes and the test's
 * setters work on one State under its mutex. The routes share ownership of that State, so they
 * stay valid after the PartnerRewards object is gone.
 */
#include "support/Peers/PartnerRewards.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <map>
#include <sstream>

namespace PelvaneTest
{

// The peer pointer is not owned. The two maps share their keys: a view in totals also has an entry
// in completed.
struct PartnerRewards::State
{
    std::mutex mutex;
    PartnerPeer* peer = nullptr;
    std::string role;
    Script script;
    int next = 1;
    // Each view handed out, with its total, and whether it was completed.
    std::map<std::string, double> totals;
    std::map<std::string, bool> completed;
    std::vector<std::string> offered;
    std::vector<std::string> earned;
};

namespace
{

std::string Text(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

bool Parse(const std::string& body, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(body);
    return Json::parseFromStream(builder, in, &out, &errors) && out.isObject();
}

} // namespace

PartnerRewards::PartnerRewards(PartnerPeer& peer, const std::string& role, const Script& script)
    : state(std::make_shared<State>())
{
    // The State is filled before the first route goes in, because the peer may already be serving
    // and call a route at once.
    state->peer = &peer;
    state->role = role;
    state->script = script;
    peer.ServePng(role, "/creative.png", script.width, script.height, script.colour);
    const std::shared_ptr<State> shared = state;

    peer.Route(role, "GET", "/video", [shared](const PartnerPeer::Request& request) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (!shared->script.videos || request.query.count("slot") == 0)
            return PartnerPeer::Reply{204, "", "application/json"};
        std::string view;
        // Replay offers the last earned view again, under its old id and with its old total, and
        // reopens it. Until something has been earned there is nothing to replay, and a new view
        // is made.
        if (shared->peer->GetHostile(shared->role) == PartnerPeer::Hostile::Replay && !shared->earned.empty())
        {
            view = shared->earned.back();
            shared->completed[view] = false;
        }
        else
        {
            const std::string& prefix = shared->script.viewPrefix.empty() ? shared->role : shared->script.viewPrefix;
            // With an empty viewPrefix, role "ad_alpha" gives "ad_alpha-1", then "ad_alpha-2". The
            // counter only moves for new views, so ids are not reused by accident.
            view = prefix + "-" + std::to_string(shared->next++);
            shared->totals[view] = shared->script.seconds;
            shared->completed[view] = false;
        }
        shared->offered.push_back(view);
        Json::Value body(Json::objectValue);
        body["view"] = view;
        body["image"] = shared->peer->Url(shared->role) + "/creative.png";
        body["seconds"] = shared->script.seconds;
        body["reward"] = shared->script.reward;
        body["amount"] = shared->script.amount;
        return PartnerPeer::Reply{200, Text(body), "application/json"};
    });

    peer.Route(role, "POST", "/video/complete", [shared](const PartnerPeer::Request& request) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        Json::Value in;
        if (!Parse(request.body, in) || !in["view"].isString() || !in["watched"].isNumeric() ||
            !in["total"].isNumeric())
            return PartnerPeer::Reply{400, R"({"error":"bad completion"})", "application/json"};
        const std::string view = in["view"].asString();
        // The total checked is the one stored when the view was offered; the client's own "total"
        // only has to be a number. One second of slack is allowed: for 30 seconds, 29.0 earns and
        // 28.9 does not. The unknown-view test stands first so that completed[view] does not add
        // an entry for a made-up id.
        const auto total = shared->totals.find(view);
        bool earned = total != shared->totals.end() && !shared->completed[view] &&
                      in["watched"].asDouble() >= total->second - 1.0;
        const PartnerPeer::Hostile mode = shared->peer->GetHostile(shared->role);
        if (mode == PartnerPeer::Hostile::Refuse)
            earned = false;
        // Replay confirms any known view, even one already completed or cut short, so the earned
        // log can hold the same view twice. Unknown views still earn nothing.
        if (mode == PartnerPeer::Hostile::Replay && total != shared->totals.end())
            earned = true;
        // A view is used up by its first report, earned or not: one reported too early or refused
        // cannot be completed later, unless Replay is on.
        if (total != shared->totals.end())
            shared->completed[view] = true;
        if (earned)
            shared->earned.push_back(view);
        Json::Value body(Json::objectValue);
        body["earned"] = earned;
        return PartnerPeer::Reply{200, Text(body), "application/json"};
    });
}

// Applies to videos offered from now on; answers already sent keep the amount they named.
void PartnerRewards::SetAmount(int amount)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->script.amount = amount;
}

// Turning videos off only stops new offers: views already handed out can still be completed and
// earned.
void PartnerRewards::SetVideos(bool on)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->script.videos = on;
}

std::vector<std::string> PartnerRewards::Offered() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->offered;
}

std::vector<std::string> PartnerRewards::Earned() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->earned;
}

} // namespace PelvaneTest
