// Reading a remote notification: the push broker's JSON payload into a
// PushNotificationData record, and the device token's text form.
//
// A payload is an object whose keys are all optional: "aps" (an object whose
// "alert" is a text), "p" (a text), "s" (any value) and "o", the numbered
// options: items separated by "|,|", each "id||value" (further "||" parts
// ignored). Payloads come from outside the program: the text is bounded
// before it is parsed and the options are bounded in count.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Interfaces/PushNotificationData.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Json
{
class Value;
}

namespace Pelvane
{

// The state of the application when a notification reaches it.
enum class PushApplicationState
{
    Active,
    // Coming to the front because the player opened the notification.
    Inactive,
    Background,
};

// The largest payload text read, in bytes, and the deepest nesting.
constexpr size_t kMaxPushPayloadSize = 4096;
constexpr int kMaxPushPayloadDepth = 16;
// The most items of "o" read; further items are ignored.
constexpr size_t kMaxPushOptions = 64;

// Parses payload text into a JSON object; false (payload left null, one log
// line) when the text is longer than kMaxPushPayloadSize, nested deeper than
// kMaxPushPayloadDepth, not JSON or not an object.
bool ReadPushPayload(const char* text, size_t size, Json::Value& payload);

// Resets the record (state 1, source 2, texts and maps emptied, extra 0),
// sets state 0 when the application was inactive and fills
// alert, p, s and options from the keys present. An option item without
// "||", past the first kMaxPushOptions items, or whose id overflows a long,
// is skipped; an id without leading digits is 0; a later item with the same
// id replaces the earlier one.
void ParsePushNotification(const Json::Value& payload, PushNotificationData& record, PushApplicationState state);

// The device token as the broker takes it: two lower-case hexadecimal digits
// a byte, nothing between them (out is replaced).
void PushTokenToText(std::span<const uint8_t> token, AsciiString& out);

} // namespace Pelvane
