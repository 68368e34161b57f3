/*
 * Scripts the deals a partner peer offers and keeps what the client sends back about them. A test
 * sets the lists; a GET turns them into JSON without the deals already redeemed, and the POST
 * routes append to logs the test reads. The test's thread and the routes share this state under
 * one mutex. The peer's Route and GetHostile take a mutex of the peer's own, so the code here
 * calls them before it takes this one.
 */
#include "support/Peers/PartnerOffers.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <memory>

namespace PelvaneTest
{

namespace
{

// Gives a null value when the text does not parse, so the routes that read a client's body test
// isObject() before they use it.
Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string error;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &error))
        return Json::Value();
    return value;
}

std::string Write(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

} // namespace

// The routes capture this, so the object must stay alive and in place for as long as the peer can
// call them.
PartnerOffers::PartnerOffers(PartnerPeer& partnerPeer) : peer(partnerPeer)
{
    peer.Route(kRole, "GET", "/deals", [this](const PartnerPeer::Request&) { return Deals(); });
    peer.Route(kRole, "POST", "/redeem", [this](const PartnerPeer::Request& request) { return Redeem(request); });
    peer.Route(kRole, "POST", "/report", [this](const PartnerPeer::Request& request) { return Report(request); });
}

// The folder is the deal's id, and DealJson builds its links from the same parts, so the two must
// change together. Deals that share an id share these routes, and the last one served sets the
// colours.
void PartnerOffers::ServePictures(const OfferDeal& deal)
{
    const std::string folder = "/" + deal.id + "/";
    peer.ServePng(kPictureRole, folder + "logo.png", kLogoWidth, kLogoHeight, deal.logo);
    peer.ServePng(kPictureRole, folder + "sponsor.png", kLogoWidth, kLogoHeight, deal.sponsor);
    peer.ServePng(kPictureRole, folder + "offer.png", kLogoWidth, kLogoHeight, deal.offer);
    peer.ServePng(kPictureRole, folder + "map.png", 300, 140, deal.map);
}

void PartnerOffers::SetDeals(const std::vector<OfferDeal>& informDeals, const std::vector<OfferDeal>& triggerDeals)
{
    // Pictures go up before the lists change, so a client that reads a new deal finds its links
    // already answered.
    for (const OfferDeal& deal : informDeals)
        ServePictures(deal);
    for (const OfferDeal& deal : triggerDeals)
        ServePictures(deal);
    std::lock_guard<std::mutex> lock(mutex);
    inform = informDeals;
    trigger = triggerDeals;
}

void PartnerOffers::SetClosest(const OfferDeal& deal)
{
    ServePictures(deal);
    std::lock_guard<std::mutex> lock(mutex);
    closest = deal;
    hasClosest = true;
}

void PartnerOffers::ClearClosest()
{
    std::lock_guard<std::mutex> lock(mutex);
    // The old deal stays in closest; hasClosest alone decides whether Deals looks at it.
    hasClosest = false;
}

std::string PartnerOffers::DealJson(const OfferDeal& deal) const
{
    const std::string pictures = peer.Url(kPictureRole) + "/" + deal.id + "/";
    Json::Value value(Json::objectValue);
    value["id"] = deal.id;
    value["reward"]["id"] = deal.rewardId;
    value["reward"]["campaign"] = 3;
    value["reward"]["name"] = deal.name;
    value["reward"]["description"] = "A reward for a visit";
    value["reward"]["redeemMessage"] = "Enjoy";
    value["reward"]["cooldown"] = 0;
    value["reward"]["logo"] = pictures + "logo.png";
    value["place"]["name"] = deal.placeName;
    value["place"]["address"] = deal.address;
    value["sponsorLogo"] = pictures + "sponsor.png";
    value["offerLogo"] = pictures + "offer.png";
    value["map"] = pictures + "map.png";
    return Write(value);
}

PartnerPeer::Reply PartnerOffers::Deals()
{
    const bool replay = peer.GetHostile(kRole) == PartnerPeer::Hostile::Replay;
    std::lock_guard<std::mutex> lock(mutex);
    // Only the rewards log hides a deal: one redeemed with kind "offer" goes to the other log and
    // stays listed.
    auto offered = [&](const OfferDeal& deal) {
        return replay || std::find(redeemedRewards.begin(), redeemedRewards.end(), deal.id) == redeemedRewards.end();
    };
    Json::Value body(Json::objectValue);
    body["inform"] = Json::Value(Json::arrayValue);
    body["trigger"] = Json::Value(Json::arrayValue);
    for (const OfferDeal& deal : inform)
        if (offered(deal))
            body["inform"].append(Parse(DealJson(deal)));
    for (const OfferDeal& deal : trigger)
        if (offered(deal))
            body["trigger"].append(Parse(DealJson(deal)));
    // The closest deal passes the same filter, so once its reward is redeemed the status falls
    // from 8 to 0 and closest turns null, even while hasClosest is true.
    const bool near = hasClosest && offered(closest);
    body["status"] = near ? 8 : 0;
    body["closest"] = near ? Parse(DealJson(closest)) : Json::Value();
    return PartnerPeer::Reply{200, Write(body)};
}

PartnerPeer::Reply PartnerOffers::Redeem(const PartnerPeer::Request& request)
{
    const Json::Value body = Parse(request.body);
    const bool refuse = peer.GetHostile(kRole) == PartnerPeer::Hostile::Refuse;
    // isObject() must come first, as jsoncpp treats a member lookup in an array or a number as an
    // error. A refused or malformed redeem still has status 200 and logs nothing.
    if (!body.isObject() || !body["deal"].isString() || refuse)
        return PartnerPeer::Reply{200, R"({"ok":false})"};
    // Any kind but "offer", a missing one included, counts as a reward. A repeated redeem is
    // logged again.
    std::lock_guard<std::mutex> lock(mutex);
    (body["kind"].asString() == "offer" ? redeemedOffers : redeemedRewards).push_back(body["deal"].asString());
    return PartnerPeer::Reply{200, R"({"ok":true})"};
}

PartnerPeer::Reply PartnerOffers::Report(const PartnerPeer::Request& request)
{
    const Json::Value body = Parse(request.body);
    std::lock_guard<std::mutex> lock(mutex);
    // Missing fields become empty text but keep their separators: {"event":"seen"} is logged as
    // "seen" followed by two spaces. A body that is no object is dropped, yet answered like the
    // others.
    if (body.isObject())
        reports.push_back(body["event"].asString() + " " + body["deal"].asString() + " " + body["memo"].asString());
    return PartnerPeer::Reply{200, "{}"};
}

std::vector<std::string> PartnerOffers::RedeemedRewards()
{
    std::lock_guard<std::mutex> lock(mutex);
    return redeemedRewards;
}

std::vector<std::string> PartnerOffers::RedeemedOffers()
{
    std::lock_guard<std::mutex> lock(mutex);
    return redeemedOffers;
}

std::vector<std::string> PartnerOffers::Reports()
{
    std::lock_guard<std::mutex> lock(mutex);
    return reports;
}

} // namespace PelvaneTest
