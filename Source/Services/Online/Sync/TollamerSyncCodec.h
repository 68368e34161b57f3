// The wire form of the online service's sync: the request's JSON object,
// written compact (members in byte order of their keys, "\n" at the end),
// zero-filled to whole 16-byte blocks, encrypted with AES-128-CBC under the
// sync key pair, base64 and URL encoded into the form body
// "api=0.5&encrypted=..."; the reply is the base64 text of the encrypted
// reply JSON, whose zero tail is cut before it is parsed.
//
// The pair is the settings "remote_config_key" and "remote_config_iv" (16
// upper-case hexadecimal characters each, used as their bytes), which the
// remote configuration shares. Neither is ever logged. The server side
// (the tests' peer) uses the same class the other way round.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Pelvane
{

class Settings;

class TollamerSyncCodec
{
public:
    static constexpr const char* kKeySetting = "remote_config_key";
    static constexpr const char* kIvSetting = "remote_config_iv";
    static constexpr size_t kPairTextLength = 16;
    static constexpr const char* kFormPrefix = "api=0.5&encrypted=";
    // A larger reply, or one nested deeper, is unreadable.
    static constexpr size_t kMaxReplyBytes = 4u << 20;
    // The longest reply body that may decode to kMaxReplyBytes (base64):
    // a longer one is cut off as it arrives.
    static constexpr size_t kMaxReplyBodyBytes = kMaxReplyBytes / 3 * 4 + 4;
    static constexpr int kMaxDepth = 64;

    // The pair from the two settings; false (nothing logged but the names of
    // the settings that are wrong) when either is not 16 upper-case hex
    // characters.
    static bool FromSettings(const Settings& settings, TollamerSyncCodec& out);
    static bool FromTexts(const std::string& key, const std::string& iv, TollamerSyncCodec& out);

    // The compact text of value followed by "\n".
    static std::string CompactText(const Json::Value& value);

    // The request object as the form body; false when it cannot be
    // encrypted (nothing must then be sent).
    bool EncodeRequest(const Json::Value& request, std::string& formBody) const;
    // A form body back to its request object; false when it is not one.
    bool DecodeRequest(const std::string& formBody, Json::Value& out) const;

    // A text as the base64 of its encryption (a reply, on the server side).
    bool EncryptToBase64(const std::string& text, std::string& out) const;
    // A base64 text (characters outside the alphabet skipped) decrypted and
    // cut at its first zero byte; false when it decodes to no whole blocks.
    bool DecryptBase64(const std::string& text, std::string& out) const;
    // A reply body to its JSON object: at most kMaxReplyBytes, kMaxDepth
    // levels, an object; false otherwise.
    bool DecodeReply(const std::string& body, Json::Value& out) const;

private:
    uint8_t key[16] = {};
    uint8_t iv[16] = {};
};

} // namespace Pelvane
