/*
 * Turns a push payload into a PushNotificationData record in two steps. ReadPushPayload bounds and
 * parses the raw text into a JSON object, then ParsePushNotification copies the known keys whose
 * types fit and splits the numbered options. A key of the wrong type leaves its field empty
 * instead of failing the whole notification. PushTokenToText stands apart and only formats the
 * device token.
 */
#include "Services/Interfaces/PushPayload.h"

#include "Core/Log.h"

#include <json/json.h>

#include <charconv>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace Pelvane
{

namespace
{

constexpr std::string_view kItemSeparator = "|,|";
constexpr std::string_view kPartSeparator = "||";

AsciiString ToAscii(const std::string& text)
{
    return AsciiString(text.data(), static_cast<unsigned>(text.size()));
}

std::string CompactText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer put the whole value on one line.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// "s" may hold any value: a number becomes its decimal text, a text stays
// as it is, anything else its compact JSON.
std::string ValueText(const Json::Value& value)
{
    if (value.isString() || value.isIntegral() || value.isDouble() || value.isBool())
    {
        return value.asString();
    }
    // Without this case a null would come out as the text "null".
    if (value.isNull())
    {
        return std::string();
    }
    return CompactText(value);
}

// Splits on "|,|" first and on "||" within each item: "5||a||b|,|7||c" gives 5 = "a" and 7 = "c",
// the extra part "b" being dropped.
void ParseOptions(std::string_view text, std::map<long, AsciiString>& options)
{
    size_t items = 0;
    size_t position = 0;
    for (;;)
    {
        const size_t separator = text.find(kItemSeparator, position);
        const std::string_view item =
            text.substr(position, separator == std::string_view::npos ? std::string_view::npos : separator - position);
        // Items are counted before they are checked, so malformed ones use up the limit too.
        if (++items > kMaxPushOptions)
        {
            PELVANE_LOG_WARNING("Push: a notification's options past the first %zu are ignored", kMaxPushOptions);
            return;
        }
        const size_t split = item.find(kPartSeparator);
        if (split != std::string_view::npos)
        {
            const std::string_view first = item.substr(0, split);
            std::string_view value = item.substr(split + kPartSeparator.size());
            // With no further "||" the search gives npos, and substr then keeps the whole value.
            value = value.substr(0, value.find(kPartSeparator));
            long id = 0;
            // Reads leading digits and ignores the rest, so "12ab" gives 12. It skips no spaces,
            // so " 5" fails to parse and becomes id 0 below.
            const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), id);
            (void)end;
            if (error == std::errc::result_out_of_range)
            {
                PELVANE_LOG_WARNING("Push: a notification option's id is out of range; the option is skipped");
            }
            else
            {
                if (error != std::errc())
                {
                    id = 0;
                }
                options[id] = AsciiString(value.data(), static_cast<unsigned>(value.size()));
            }
        }
        if (separator == std::string_view::npos)
        {
            return;
        }
        position = separator + kItemSeparator.size();
    }
}

} // namespace

bool ReadPushPayload(const char* text, size_t size, Json::Value& payload)
{
    payload = Json::Value();
    // The size is tested before the parser sees a byte; exactly 4096 bytes still pass.
    if (text == nullptr || size > kMaxPushPayloadSize)
    {
        PELVANE_LOG_WARNING("Push: a notification payload of %zu bytes is refused (at most %zu)", size,
                            kMaxPushPayloadSize);
        return false;
    }
    try
    {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        // Set after strictMode, which writes its own stackLimit and would otherwise undo this one.
        builder["stackLimit"] = kMaxPushPayloadDepth;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        Json::Value parsed;
        if (!reader->parse(text, text + size, &parsed, &errors) || !parsed.isObject())
        {
            PELVANE_LOG_WARNING("Push: a notification payload is not a JSON object; ignored");
            return false;
        }
        // Moved out only after every check, so payload stays null on failure.
        payload = std::move(parsed);
        return true;
    }
    catch (const std::exception&)
    {
        // The JSON reader reports nesting past stackLimit by throwing rather than by returning
        // false, so the catch turns that into an ordinary refusal.
        PELVANE_LOG_WARNING("Push: a notification payload nests too deeply; ignored");
        return false;
    }
}

void ParsePushNotification(const Json::Value& payload, PushNotificationData& record, PushApplicationState state)
{
    // Starting from a fresh record keeps values of an earlier notification from showing through
    // when keys are absent.
    record = PushNotificationData();
    record.state = state == PushApplicationState::Inactive ? 0 : 1;
    record.source = 2;

    // Looking up a key in a JSON value that is neither an object nor null is an error in the
    // library, so other types must leave here; aps is tested the same way below.
    if (!payload.isObject())
    {
        return;
    }
    const Json::Value& aps = payload["aps"];
    if (aps.isObject() && aps["alert"].isString())
    {
        record.alert = ToAscii(aps["alert"].asString());
    }
    if (payload["p"].isString())
    {
        record.p = ToAscii(payload["p"].asString());
    }
    // Tests for presence, not type, because "s" may hold any value: 7 becomes "7" and [1,2]
    // becomes "[1,2]".
    if (payload.isMember("s"))
    {
        record.s = ToAscii(ValueText(payload["s"]));
    }
    if (payload["o"].isString())
    {
        ParseOptions(payload["o"].asString(), record.options);
    }
}

void PushTokenToText(std::span<const uint8_t> token, AsciiString& out)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(token.size() * 2);
    for (const uint8_t byte : token)
    {
        // High four bits first, so 0x0A becomes "0a" and keeps its leading zero; each byte gives
        // exactly two digits.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    out = ToAscii(text);
}

} // namespace Pelvane
