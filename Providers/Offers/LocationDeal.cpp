/*
 * Turns the offer peer's JSON reply into checked deal structs. The reply parser reads two lists,
 * the status and an optional closest deal; every deal goes through the same deal parser, which
 * relies on small field readers. Those readers share one rule: an absent or null field gives an
 * empty default and succeeds, while a wrong type or too large a value sets the error text and
 * returns false. The first failure ends the whole parse and may leave the output partly filled, so
 * use it only after true.
 */
#include "Providers/Offers/LocationDeal.h"

namespace Pelvane
{

namespace
{

// The parsers check that they hold a JSON object before calling, because jsoncpp's isMember does
// not accept arrays or plain values. The limit counts bytes, not characters: under kMaxText a text
// of 512 bytes passes and one of 513 fails.
bool ReadText(const Json::Value& object, const char* name, size_t limit, std::string& out, std::string& error)
{
    out.clear();
    if (!object.isMember(name) || object[name].isNull())
        return true;
    const Json::Value& value = object[name];
    if (!value.isString() || value.asString().size() > limit)
    {
        error = std::string("\"") + name + "\" is not a text of at most " + std::to_string(limit) + " bytes";
        return false;
    }
    out = value.asString();
    return true;
}

bool ReadInt(const Json::Value& object, const char* name, long& out, std::string& error)
{
    out = 0;
    if (!object.isMember(name) || object[name].isNull())
        return true;
    const Json::Value& value = object[name];
    if (!value.isInt())
    {
        error = std::string("\"") + name + "\" is not a whole number that fits an int";
        return false;
    }
    out = value.asInt();
    return true;
}

bool ReadObject(const Json::Value& object, const char* name, const Json::Value*& out, std::string& error)
{
    // A shared empty object stands in for an absent one, so the caller can dereference the result
    // without a null check and the fields read from it take their defaults.
    static const Json::Value empty(Json::objectValue);
    out = &empty;
    if (!object.isMember(name) || object[name].isNull())
        return true;
    if (!object[name].isObject())
    {
        error = std::string("\"") + name + "\" is not an object";
        return false;
    }
    out = &object[name];
    return true;
}

bool ReadDeals(const Json::Value& body, const char* name, std::vector<LocationDeal>& out, std::string& error)
{
    out.clear();
    if (!body.isMember(name) || body[name].isNull())
        return true;
    const Json::Value& list = body[name];
    if (!list.isArray() || list.size() > LocationDealsReply::kMaxDeals)
    {
        error = std::string("\"") + name + "\" is not a list of at most " +
                std::to_string(LocationDealsReply::kMaxDeals) + " deals";
        return false;
    }
    for (const Json::Value& item : list)
    {
        LocationDeal deal;
        if (!LocationDeal::Parse(item, deal, error))
            return false;
        out.push_back(std::move(deal));
    }
    return true;
}

} // namespace

bool LocationDeal::IsValidId(const std::string& id)
{
    if (id.empty() || id.size() > kMaxId)
        return false;
    for (const char c : id)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-' && c != '_')
            return false;
    }
    return true;
}

bool LocationDeal::Parse(const Json::Value& value, LocationDeal& out, std::string& error)
{
    out = LocationDeal();
    if (!value.isObject())
    {
        error = "a deal is not an object";
        return false;
    }
    if (!value.isMember("id") || !value["id"].isString() || !IsValidId(value["id"].asString()))
    {
        error = "a deal's \"id\" is not 1 to 64 letters, digits, '-' or '_'";
        return false;
    }
    out.id = value["id"].asString();
    const Json::Value* reward = nullptr;
    const Json::Value* place = nullptr;
    long cooldown = 0;
    // The order matters: reward and place are null until their ReadObject calls have run, and ||
    // stops at the first failure, so the later reads have an object to look in.
    if (!ReadObject(value, "reward", reward, error) || !ReadObject(value, "place", place, error) ||
        !ReadInt(*reward, "id", out.rewardId, error) || !ReadInt(*reward, "campaign", out.campaignId, error) ||
        !ReadText(*reward, "name", kMaxText, out.name, error) ||
        !ReadText(*reward, "description", kMaxText, out.description, error) ||
        !ReadText(*reward, "redeemMessage", kMaxText, out.redeemMessage, error) ||
        !ReadInt(*reward, "cooldown", cooldown, error) || !ReadText(*reward, "logo", kMaxUrl, out.rewardLogo.url, error) ||
        !ReadText(*place, "name", kMaxText, out.placeName, error) ||
        !ReadText(*place, "address", kMaxText, out.placeAddress, error) ||
        !ReadText(value, "sponsorLogo", kMaxUrl, out.sponsorLogo.url, error) ||
        !ReadText(value, "offerLogo", kMaxUrl, out.offerLogo.url, error) ||
        !ReadText(value, "map", kMaxUrl, out.map.url, error))
    {
        // The readers name only the field, so the id is put in front, as in: deal D1: "map" is not
        // a text of at most 1024 bytes.
        error = "deal " + out.id + ": " + error;
        return false;
    }
    out.cooldown = static_cast<int>(cooldown);
    return true;
}

// Pixels, picture sizes and the settled flag are left out, so a deal stays the same before and
// after its pictures are fetched, while a new picture URL makes it a different one.
bool LocationDeal::SameAs(const LocationDeal& other) const
{
    return id == other.id && rewardId == other.rewardId && campaignId == other.campaignId && name == other.name &&
           description == other.description && redeemMessage == other.redeemMessage && cooldown == other.cooldown &&
           placeName == other.placeName && placeAddress == other.placeAddress &&
           rewardLogo.url == other.rewardLogo.url && sponsorLogo.url == other.sponsorLogo.url &&
           offerLogo.url == other.offerLogo.url && map.url == other.map.url;
}

bool LocationDealsReply::Parse(const Json::Value& body, LocationDealsReply& out, std::string& error)
{
    out = LocationDealsReply();
    if (!body.isObject())
    {
        error = "the reply is not an object";
        return false;
    }
    long status = 0;
    if (!ReadDeals(body, "inform", out.inform, error) || !ReadDeals(body, "trigger", out.trigger, error) ||
        !ReadInt(body, "status", status, error))
        return false;
    out.status = static_cast<int>(status);
    if (body.isMember("closest") && !body["closest"].isNull())
    {
        if (!LocationDeal::Parse(body["closest"], out.closest, error))
            return false;
        // Set only once the closest deal has parsed; a reply without one is still valid.
        out.hasClosest = true;
    }
    return true;
}

} // namespace Pelvane
