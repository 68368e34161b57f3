/*
 * Turns push data into the bytes that are sent or saved, and turns saved or received bytes back
 * into data. Nothing is kept between calls. ReadQueue walks the layout of WriteQueue with one
 * cursor that GetU32 and GetText move forward. ReadQueue and ReadPollReply fill a local container
 * and hand it over after the last check, so a refusal leaves the caller's container empty.
 */
#include "Providers/Push/PushWire.h"

#include "Crypto/UrlEncoding.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <utility>

namespace Pelvane
{

namespace PushWire
{

namespace
{

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Most significant byte first: 258 goes out as 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

bool GetU32(const std::vector<uint8_t>& bytes, size_t& at, uint32_t& value)
{
    // The cursor starts at 0 and moves only over bytes already found to be there, so this unsigned
    // subtraction cannot wrap.
    if (bytes.size() - at < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | bytes[at + i];
    at += 4;
    return true;
}

bool GetText(const std::vector<uint8_t>& bytes, size_t& at, size_t limit, std::string& text)
{
    uint32_t length = 0;
    // The bound is tested before any text is copied. On failure the cursor may already stand past
    // the length, so the caller has to give up rather than try again.
    if (!GetU32(bytes, at, length) || length > limit || bytes.size() - at < length)
        return false;
    text.assign(reinterpret_cast<const char*>(bytes.data() + at), length);
    at += length;
    return true;
}

std::string Encoded(const std::string& text)
{
    std::string out;
    UrlEncode(text.c_str(), out, 1, 1);
    return out;
}

} // namespace

bool IsKnownPath(const std::string& path)
{
    for (const char* known :
         {"/register", "/unregister", "/session/start", "/session/end", "/event", "/player-push", "/ack"})
    {
        if (path == known)
            return true;
    }
    return false;
}

std::string JsonText(const Json::Value& object)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, object) + "\n";
}

std::string PayloadBody(const Json::Value& object)
{
    return "payload=" + Encoded(JsonText(object));
}

std::string AckBody(const std::string& id, const std::string& token)
{
    return "id=" + Encoded(id) + "&token=" + Encoded(token);
}

bool DecodeForm(const std::string& body, std::vector<std::pair<std::string, std::string>>& fields)
{
    fields.clear();
    // No fields is a valid form. Without this test the loop would see one empty field with no '='
    // and return false.
    if (body.empty())
        return true;
    size_t position = 0;
    for (;;)
    {
        const size_t end = body.find('&', position);
        const std::string field = body.substr(position, end == std::string::npos ? std::string::npos : end - position);
        // The split comes before the decoding, so an encoded '&' or '=' inside a value is not
        // taken for a separator. Only the first '=' divides: "a=1=2" gives "a" and "1=2". A
        // trailing '&' leaves an empty last field, which fails; the fields decoded before it stay
        // in the output.
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            return false;
        std::string name;
        std::string value;
        UrlDecode(field.substr(0, equals).c_str(), name);
        UrlDecode(field.substr(equals + 1).c_str(), value);
        fields.emplace_back(std::move(name), std::move(value));
        if (end == std::string::npos)
            return true;
        position = end + 1;
    }
}

std::string GMTOffsetText(int64_t when)
{
    const time_t seconds = static_cast<time_t>(when);
    struct tm local = {};
    localtime_r(&seconds, &local);
    // Worked through for -12600 seconds: -210 minutes, so -3 hours and 30 minutes, written
    // "-0330".
    const long totalMinutes = static_cast<long>(local.tm_gmtoff / 60);
    const long hours = totalMinutes / 60;
    const long minutes = std::labs(totalMinutes % 60);
    char text[48];
    // The sign comes from the total, not from the hours: at -30 minutes the hours are 0 and would
    // lose it, while this gives "-0030". Offsets of zero or more get no plus sign.
    if (totalMinutes < 0)
        std::snprintf(text, sizeof text, "-%02ld%02ld", std::labs(hours), minutes);
    else
        std::snprintf(text, sizeof text, "%02ld%02ld", hours, minutes);
    return text;
}

std::string GetGMTOffset()
{
    // localtime_r need not look at the time zone setting again by itself, so it is reread here
    // before each use.
    tzset();
    return GMTOffsetText(static_cast<int64_t>(std::time(nullptr)));
}

std::string OptionsText(const PushNotificationData& notification)
{
    std::string text;
    for (const auto& [number, value] : notification.options)
    {
        text += std::to_string(number);
        text += "||";
        text.append(value.CStr(), value.Length());
        text += "|,|";
    }
    return text;
}

// Applies none of ReadQueue's limits. A queue with too many entries, an overlong path or body, or
// an unknown path is written all the same and then refused whole when read, so the caller must
// keep within them.
std::vector<uint8_t> WriteQueue(const std::deque<PushRequest>& queue)
{
    std::vector<uint8_t> out;
    // Four bytes for the count, and eight per entry for its two lengths. One entry with path
    // "/ack" and a 10-byte body takes 4 + 8 + 4 + 10 = 26.
    size_t size = 4;
    for (const PushRequest& request : queue)
        size += 8 + request.path.size() + request.body.size();
    out.reserve(size);
    PutU32(out, static_cast<uint32_t>(queue.size()));
    for (const PushRequest& request : queue)
    {
        PutU32(out, static_cast<uint32_t>(request.path.size()));
        out.insert(out.end(), request.path.begin(), request.path.end());
        PutU32(out, static_cast<uint32_t>(request.body.size()));
        out.insert(out.end(), request.body.begin(), request.body.end());
    }
    return out;
}

bool ReadQueue(const std::vector<uint8_t>& bytes, std::deque<PushRequest>& queue, std::string& why)
{
    queue.clear();
    size_t at = 0;
    uint32_t count = 0;
    if (!GetU32(bytes, at, count))
    {
        why = "shorter than its count";
        return false;
    }
    if (count > kMaxQueuedRequests)
    {
        why = "a count of " + std::to_string(count) + " (at most " + std::to_string(kMaxQueuedRequests) + ")";
        return false;
    }
    // Entries gather here, so that a bad third entry does not leave the first two in the caller's
    // queue.
    std::deque<PushRequest> read;
    for (uint32_t i = 0; i < count; ++i)
    {
        PushRequest request;
        if (!GetText(bytes, at, kMaxSavedPathLength, request.path) ||
            !GetText(bytes, at, kMaxSavedBodyLength, request.body))
        {
            why = "entry " + std::to_string(i) + " runs past the end or over its bound";
            return false;
        }
        if (!IsKnownPath(request.path))
        {
            why = "entry " + std::to_string(i) + " has an unknown path";
            return false;
        }
        read.push_back(std::move(request));
    }
    // The count and the lengths must account for every byte.
    if (at != bytes.size())
    {
        why = "bytes left after the last entry";
        return false;
    }
    queue = std::move(read);
    return true;
}

std::vector<uint8_t> WriteRegisterTime(int64_t seconds)
{
    std::vector<uint8_t> out;
    // Shifting the unsigned form keeps the bit pattern of a time before 1970: -1 is written as
    // eight FF bytes and ReadRegisterTime gives -1 back.
    const auto value = static_cast<uint64_t>(seconds);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
    return out;
}

bool ReadRegisterTime(const std::vector<uint8_t>& bytes, int64_t& seconds)
{
    if (bytes.size() != 8)
        return false;
    uint64_t value = 0;
    for (uint8_t byte : bytes)
        value = (value << 8) | byte;
    seconds = static_cast<int64_t>(value);
    return true;
}

bool ReadPollReply(const char* text, size_t size, std::vector<PolledNotification>& out, std::string& why)
{
    out.clear();
    // Checked before parsing, so an oversized reply costs no parser work or memory.
    if (size > kMaxPollReplySize)
    {
        why = "a reply of " + std::to_string(size) + " bytes (at most " + std::to_string(kMaxPollReplySize) + ")";
        return false;
    }
    Json::Value reply;
    // jsoncpp throws when the nesting passes stackLimit, where other syntax errors make parse
    // return false; the catch turns both into a plain refusal.
    try
    {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        // Has to follow strictMode, which sets a stackLimit of its own.
        builder["stackLimit"] = 16;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text, text + size, &reply, &errors) || !reply.isObject())
        {
            why = "not a JSON object";
            return false;
        }
    }
    catch (const std::exception&)
    {
        why = "nested too deeply";
        return false;
    }
    // A missing member comes back as null, so the array test covers that case too.
    Json::Value& items = reply["notifications"];
    if (!items.isArray())
    {
        why = "no \"notifications\" array";
        return false;
    }
    if (items.size() > kMaxPollReplyItems)
    {
        why = std::to_string(items.size()) + " notifications (at most " + std::to_string(kMaxPollReplyItems) + ")";
        return false;
    }
    std::vector<PolledNotification> taken;
    taken.reserve(items.size());
    for (Json::Value& item : items)
    {
        if (!item.isObject())
        {
            why = "a notification that is not an object";
            return false;
        }
        PolledNotification notification;
        // The const form of the lookup does not add a null "id" to the item, so the payload stays
        // as received. A missing id reads as null and leaves the text empty, which is accepted.
        const Json::Value& id = std::as_const(item)["id"];
        if (id.isString())
            notification.id = id.asString();
        else if (id.isIntegral())
            notification.id = id.asString();
        else if (!id.isNull())
        {
            why = "a notification id that is neither text nor number";
            return false;
        }
        bool printable = true;
        // Admits '!' to '~'. Bytes from 0x80 up fail whether char is signed (below the space) or
        // unsigned (above 0x7F).
        for (const char c : notification.id)
            printable = printable && c > ' ' && c < 0x7F;
        if (notification.id.size() > kMaxNotificationIdLength || !printable)
        {
            why = "a notification id over " + std::to_string(kMaxNotificationIdLength) +
                  " bytes or with a space or control byte";
            return false;
        }
        // The id was copied out above. The reference to it points into the item, so it must not be
        // used after this move.
        notification.payload = std::move(item);
        taken.push_back(std::move(notification));
    }
    out = std::move(taken);
    return true;
}

} // namespace PushWire

} // namespace Pelvane
