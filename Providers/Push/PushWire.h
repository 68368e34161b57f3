// What the push service writes and reads, apart from its state: the form
// bodies of its requests, the time-zone text, the saved request queue
// ("push_queue.dat") and registration time ("push_register_time.dat"), and
// the broker's poll replies.
//
// Queue file, big-endian, no byte-order marker: u32 count, then per entry
// u32 path length, the path's bytes, u32 body length, the body's bytes,
// oldest first. Registration time file: one signed 64-bit big-endian time in
// whole seconds.
//
// Both files and the poll replies come from outside the program, so every
// count and length is bounded before it is trusted, and what fails a bound
// is refused whole rather than read in part.
#pragma once

#include "Services/Interfaces/PushNotificationData.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Pelvane
{

// One request waiting to be sent: the broker path and the form body, already
// encoded.
struct PushRequest
{
    std::string path;
    std::string body;

    bool operator==(const PushRequest&) const = default;
};

namespace PushWire
{

// The most requests kept, in memory and in the file; the oldest go first.
constexpr size_t kMaxQueuedRequests = 15;
// The longest path and body a saved entry may have.
constexpr size_t kMaxSavedPathLength = 64;
constexpr size_t kMaxSavedBodyLength = 16 * 1024;
// The largest poll reply read, and the most notifications it may carry.
constexpr size_t kMaxPollReplySize = 64 * 1024;
constexpr size_t kMaxPollReplyItems = 16;
// The longest notification id taken.
constexpr size_t kMaxNotificationIdLength = 64;

// The broker paths a queued request may have; a saved entry with any other
// is refused.
bool IsKnownPath(const std::string& path);

// The JSON object compact, members in byte order of their keys, a line feed
// at the end.
std::string JsonText(const Json::Value& object);
// "payload=" and the JSON text, percent-encoded as a form field.
std::string PayloadBody(const Json::Value& object);
// "id=ID&token=TOKEN", both percent-encoded.
std::string AckBody(const std::string& id, const std::string& token);
// Decodes a form body into its fields in order; false when a field has no
// '='.
bool DecodeForm(const std::string& body, std::vector<std::pair<std::string, std::string>>& fields);

// The local time's offset from GMT at the given time: "-0330", "0100".
std::string GMTOffsetText(int64_t when);
// GMTOffsetText of now.
std::string GetGMTOffset();

// The "o" text of a notification's numbered options: each number, "||",
// the text and "|,|", in number order.
std::string OptionsText(const PushNotificationData& notification);

// The queue file's bytes.
std::vector<uint8_t> WriteQueue(const std::deque<PushRequest>& queue);
// Reads queue file bytes; false (queue left empty, why says what is wrong)
// when the count is over kMaxQueuedRequests, a length runs past the end or
// over its bound, a path is unknown, or bytes are left over.
bool ReadQueue(const std::vector<uint8_t>& bytes, std::deque<PushRequest>& queue, std::string& why);

std::vector<uint8_t> WriteRegisterTime(int64_t seconds);
// False when the bytes are not exactly eight.
bool ReadRegisterTime(const std::vector<uint8_t>& bytes, int64_t& seconds);

// One notification of a poll reply: its id (may be empty) and its payload
// object (the "aps", "p", "s" and "o" members are what count).
struct PolledNotification
{
    std::string id;
    Json::Value payload;
};

// Reads a poll reply {"notifications":[{...}, ...]}. False (nothing taken,
// why says what is wrong) when the reply is over kMaxPollReplySize, not a
// JSON object, has no "notifications" array, more than kMaxPollReplyItems
// items, an item that is not an object, or an id that is not a short text or
// number.
bool ReadPollReply(const char* text, size_t size, std::vector<PolledNotification>& out, std::string& why);

} // namespace PushWire

} // namespace Pelvane
