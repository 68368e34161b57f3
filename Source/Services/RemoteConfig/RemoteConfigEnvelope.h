// The signed envelope of the remote configuration and the JSON reading it
// needs. An envelope is a JSON object:
//   "signature"  base64 of exactly 128 bytes
//   "data"       base64 of the encrypted document (at least one byte)
//   "expire"     lifetime in seconds (fetched envelopes only), clamped to
//                60..3600
// Envelopes and documents come from outside, so they are bounded before they
// are parsed: at most kMaxTextSize bytes and kMaxDepth levels of nesting.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pelvane
{

namespace RemoteConfigLimits
{
constexpr size_t kMaxTextSize = 256 * 1024;
constexpr int kMaxDepth = 64;
constexpr int64_t kMinimumLifetime = 60;
constexpr int64_t kMaximumLifetime = 3600;
} // namespace RemoteConfigLimits

// Parses text[0..size) into out. False (logged with what, never the text)
// when it is larger than kMaxTextSize, nested deeper than kMaxDepth, or not
// JSON; out is then left as it was.
bool ParseBoundedJson(const char* text, size_t size, Json::Value& out, const char* what);

struct RemoteConfigEnvelope
{
    std::vector<uint8_t> signature; // exactly 128 bytes once read
    std::vector<uint8_t> data;      // at least one byte once read
    int64_t lifetime = 0;           // the clamped "expire", when asked for

    // Reads an envelope from text[0..size). withExpire: "expire" must be a
    // number. False (logged) for anything else, the envelope then empty.
    bool Read(const char* text, size_t size, bool withExpire, const char* what);
    // Decodes the two base64 texts as Read does (for texts that arrive
    // without an envelope).
    bool Decode(const char* signatureBase64, const char* dataBase64, const char* what);
};

} // namespace Pelvane
