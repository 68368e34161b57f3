/*
 * Plays a prize network and a share service on a partner peer, from scripts the test owns. Each
 * route locks its script, answers from the script's fields and, for the POST routes, appends what
 * it received for the test to check. The routes hold references to the scripts, so a script must
 * outlive the peer's serving. The test must take the script's lock around its own reads and
 * changes, but not while it waits for a request whose route needs that lock.
 */
#include "support/Peers/PartnerPrize.h"

#include "Picture/Formats/PngFile.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>

namespace PelvaneTest
{

namespace
{

std::string Write(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Text that parses but is no object, such as [] or 3, also fails. Callers rely on this, because
// looking up a member by name in such a value is an error in jsoncpp.
bool Parse(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors) && out.isObject();
}

PartnerPeer::Reply Json200(const Json::Value& value)
{
    PartnerPeer::Reply reply;
    reply.body = Write(value);
    return reply;
}

PartnerPeer::Reply BadRequest()
{
    PartnerPeer::Reply reply;
    reply.status = 400;
    reply.body = "{}";
    return reply;
}

std::string Query(const PartnerPeer::Request& request, const char* key)
{
    const auto found = request.query.find(key);
    return found != request.query.end() ? found->second : std::string();
}

// Letters give 0 to 25 and 26 to 51, digits 52 to 61. '=' has no value here, so DecodeBase64 must
// deal with it before it calls this.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// On false, out keeps the bytes decoded before the bad character. Line breaks and spaces count as
// bad characters; whatever follows the first '=' is not looked at.
bool DecodeBase64(const std::string& text, std::string& out)
{
    out.clear();
    uint32_t bits = 0;
    int count = 0;
    for (char c : text)
    {
        if (c == '=')
            break;
        const int v = Base64Value(c);
        if (v < 0)
            return false;
        // Each character adds 6 bits, and a byte leaves as soon as 8 are waiting. "TWE=" has
        // values 19, 22, 4: after two, bits is 1238 and count 12, so 1238 >> 4 gives 77, 'M';
        // after the third, 79236 >> 2, masked, gives 97, 'a'. The 2 bits left over are dropped.
        // Old high bits may shift out of the word, which is harmless as the mask keeps only the
        // newest byte.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return true;
}

void ServePrize(PartnerPeer& peer, PrizeScript& script)
{
    peer.Route("prize", "GET", "/player", [&script](const PartnerPeer::Request&) {
        std::lock_guard<std::mutex> hold(script.lock);
        Json::Value body(Json::objectValue);
        body["player"] = script.player;
        body["signedIn"] = script.signedIn;
        body["signedUp"] = script.signedUp;
        return Json200(body);
    });
    peer.Route("prize", "GET", "/threshold", [&script](const PartnerPeer::Request& request) {
        std::lock_guard<std::mutex> hold(script.lock);
        const auto found = script.thresholds.find(Query(request, "contest"));
        Json::Value body(Json::objectValue);
        body["threshold"] = found != script.thresholds.end() ? found->second : 0;
        return Json200(body);
    });
    peer.Route("prize", "POST", "/score", [&peer, &script](const PartnerPeer::Request& request) {
        Json::Value sent;
        // Parse has to come first in this chain, so that members are looked up only in an object.
        // A score that fails here is not recorded.
        if (!Parse(request.body, sent) || !sent["contest"].isString() || !sent["score"].isIntegral())
            return BadRequest();
        std::lock_guard<std::mutex> hold(script.lock);
        PrizeScript::Score score;
        score.contest = sent["contest"].asString();
        score.player = sent["player"].isString() ? sent["player"].asString() : "";
        score.score = sent["score"].asInt64();
        // The threshold the client sends is only recorded for the test to compare; the script's
        // own threshold decides the prize below.
        score.threshold = sent["threshold"].isIntegral() ? sent["threshold"].asInt64() : 0;
        score.signatureOk = request.signatureOk;
        script.scores.push_back(score);
        const auto found = script.thresholds.find(score.contest);
        const int64_t threshold = found != script.thresholds.end() ? found->second : 0;
        Json::Value body(Json::objectValue);
        body["goods"] = Json::Value(Json::arrayValue);
        // The score must be above the threshold: with 100, a score of 100 wins nothing and 101
        // wins the good. A contest without a threshold uses 0. GetHostile takes the peer's mutex
        // while the script's lock is held, which cannot deadlock with Serve, as it calls routes
        // with its mutex released.
        if (score.score > threshold && peer.GetHostile("prize") != PartnerPeer::Hostile::Refuse)
        {
            Json::Value good(Json::objectValue);
            good["id"] = script.goodId;
            good["name"] = script.goodName;
            body["goods"].append(good);
        }
        return Json200(body);
    });
    peer.Route("prize", "GET", "/coverage", [&script](const PartnerPeer::Request&) {
        std::lock_guard<std::mutex> hold(script.lock);
        Json::Value body(Json::objectValue);
        body["covered"] = script.covered;
        return Json200(body);
    });
}

void ServeShare(PartnerPeer& peer, ShareScript& script)
{
    peer.Route("share", "POST", "/share", [&script](const PartnerPeer::Request& request) {
        std::lock_guard<std::mutex> hold(script.lock);
        ShareScript::Share share;
        share.bodySize = request.body.size();
        share.signatureOk = request.signatureOk;
        Json::Value sent;
        const bool parsed = Parse(request.body, sent);
        if (parsed)
        {
            share.text = sent["text"].isString() ? sent["text"].asString() : "";
            share.hasUrl = sent["url"].isString();
            share.url = share.hasUrl ? sent["url"].asString() : "";
            // An image that is not valid base64 leaves hasImage false, so tests should look at
            // that flag before they use png.
            share.hasImage = sent["image"].isString() && DecodeBase64(sent["image"].asString(), share.png);
        }
        // Recording comes before both refusals, so the test also sees shares answered 413 or 400.
        script.received.push_back(share);
        // A body of exactly maxBody bytes still passes. Size is judged before content, so an
        // oversized body that is also malformed gets 413, not 400.
        if (script.maxBody != 0 && request.body.size() > script.maxBody)
        {
            PartnerPeer::Reply reply;
            reply.status = 413;
            reply.body = "{}";
            return reply;
        }
        if (!parsed || !sent["text"].isString())
            return BadRequest();
        PartnerPeer::Reply reply;
        reply.status = script.status;
        reply.body = "{\"ok\":true}";
        return reply;
    });
}

bool DecodePng(const std::string& png, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height)
{
    std::string error;
    // A picture with a side over MaxSide is refused, and the reader's error text is dropped:
    // callers learn only that decoding failed.
    return Pelvane::PngFile::ReadRGBA8FromMemory(reinterpret_cast<const uint8_t*>(png.data()), png.size(),
                                                 Pelvane::PngFile::MaxSide, rgba, width, height, error);
}

} // namespace PelvaneTest
