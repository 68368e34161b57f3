/*
 * Turns JSON objects into encrypted text for the wire and back again. Sending runs through compact
 * text, AES-CBC, base64, URL encoding and the form prefix; the decoding methods undo those steps
 * in reverse and end in one shared parse that bounds nesting. The methods share only the key pair,
 * which has to be filled from two checked texts before the codec is used. Failures come back as
 * false, and the caller's output is written only once the steps before it have succeeded.
 */
#include "Services/Online/Sync/TollamerSyncCodec.h"

#include "Core/Log.h"
#include "Crypto/AesCipher.h"
#include "Crypto/Base64.h"
#include "Crypto/UrlEncoding.h"
#include "IO/Documents/Settings.h"
#include "Services/Online/Sync/TollamerDocument.h"

#include <json/reader.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Pelvane
{
namespace
{

// The characters themselves become the key bytes, so 16 characters fill a 16-byte array exactly.
// Lower-case digits are refused because they would be different bytes, hence a different key.
bool IsPairText(const std::string& text)
{
    if (text.size() != TollamerSyncCodec::kPairTextLength)
        return false;
    for (const char c : text)
    {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The depth of the deepest array or object inside value (1 for a flat one).
int Depth(const Json::Value& value, int limit)
{
    if (!value.isObject() && !value.isArray())
        return 0;
    int deepest = 0;
    for (const Json::Value& member : value)
    {
        // Once one member reaches the limit its siblings cannot change the verdict, so the walk
        // stops. As an example of the count, {"a":[1]} gives 0 for the 1, 1 for the array and 2
        // for the object.
        if (deepest >= limit)
            break;
        deepest = std::max(deepest, Depth(member, limit));
    }
    return deepest + 1;
}

bool ParseObject(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    // One level more than allowed, so that a deeper text fails the parse
    // rather than the walk below.
    builder["stackLimit"] = TollamerSyncCodec::kMaxDepth + 1;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value parsed;
    try
    {
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
            return false;
    }
    catch (const std::exception&)
    {
        // The reader throws when stackLimit is exceeded; here that becomes an ordinary unreadable
        // text.
        return false;
    }
    // A text such as [1] parses well but is refused, since callers look members up by name.
    if (!parsed.isObject() || Depth(parsed, TollamerSyncCodec::kMaxDepth + 1) > TollamerSyncCodec::kMaxDepth)
        return false;
    out = std::move(parsed);
    return true;
}

} // namespace

bool TollamerSyncCodec::FromSettings(const Settings& settings, TollamerSyncCodec& out)
{
    const std::string keyText = settings.GetString(kKeySetting).CStr();
    const std::string ivText = settings.GetString(kIvSetting).CStr();
    if (FromTexts(keyText, ivText, out))
        return true;
    PELVANE_LOG_WARNING("Online service: the settings %s and %s must be 16 upper-case hexadecimal characters each; "
                "nothing is synced",
                kKeySetting, kIvSetting);
    return false;
}

bool TollamerSyncCodec::FromTexts(const std::string& keyText, const std::string& ivText, TollamerSyncCodec& out)
{
    if (!IsPairText(keyText) || !IsPairText(ivText))
        return false;
    // The length check above keeps both copies inside their texts. Nothing is converted from
    // hexadecimal: "0A" gives the bytes 0x30 0x41.
    std::memcpy(out.key, keyText.data(), sizeof out.key);
    std::memcpy(out.iv, ivText.data(), sizeof out.iv);
    return true;
}

std::string TollamerSyncCodec::CompactText(const Json::Value& value)
{
    return TollamerDocument::CompactText(value);
}

bool TollamerSyncCodec::EncryptToBase64(const std::string& text, std::string& out) const
{
    // A new cipher for each call starts the chain from iv again, so a text can be decrypted
    // without those that went before it.
    AesCbcCipher cipher;
    cipher.SetKey(key, iv);
    // The cipher writes whole blocks, so the buffer is larger than the text: 20 characters need 32
    // bytes.
    std::vector<uint8_t> encrypted(AesCipher::PaddedSize(text.size()));
    if (!cipher.Encrypt(text.data(), text.size(), encrypted.data()))
        return false;
    std::string encoded(Base64EncodedSize(encrypted.size()), '\0');
    if (Base64Encode(encrypted.data(), encrypted.size(), encoded.data(), encoded.size()) != 1)
        return false;
    // Cuts the string at the terminator, so that no zero bytes from the buffer travel with the
    // text.
    encoded.resize(std::strlen(encoded.c_str()));
    out = std::move(encoded);
    return true;
}

bool TollamerSyncCodec::DecryptBase64(const std::string& text, std::string& out) const
{
    // Three bytes for every four characters at most; the text may hold
    // characters outside the alphabet, which only make this larger.
    std::vector<uint8_t> bytes(text.size() / 4 * 3 + 3);
    const int size = Base64Decode(text.c_str(), bytes.data(), bytes.size());
    // CBC output is whole blocks, so a decoded size of 20, for example, means a damaged or foreign
    // text.
    if (size <= 0 || size % 16 != 0)
        return false;
    AesCbcCipher cipher;
    cipher.SetKey(key, iv);
    if (!cipher.Decrypt(bytes.data(), static_cast<size_t>(size), bytes.data()))
        return false;
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    // The zero fill ends the text, but a text that fills its last block has no zero byte, so the
    // search is bounded by size.
    out.assign(begin, strnlen(begin, static_cast<size_t>(size)));
    return true;
}

bool TollamerSyncCodec::EncodeRequest(const Json::Value& request, std::string& formBody) const
{
    std::string encoded;
    if (!request.isObject() || !EncryptToBase64(CompactText(request), encoded))
        return false;
    std::string escaped;
    // Base64 uses '+', '/' and '=', which have meanings of their own in a form body. The prefix is
    // added afterwards, as its '&' and '=' must stay separators.
    UrlEncode(encoded.c_str(), escaped, 0, 1);
    formBody = kFormPrefix + escaped;
    return true;
}

bool TollamerSyncCodec::DecodeRequest(const std::string& formBody, Json::Value& out) const
{
    const size_t prefix = std::strlen(kFormPrefix);
    // A body shorter than the prefix also compares unequal, so the substr below starts within the
    // string.
    if (formBody.compare(0, prefix, kFormPrefix) != 0)
        return false;
    std::string field = formBody.substr(prefix);
    // The encoded text is the last field; another one would follow an '&'.
    field = field.substr(0, field.find('&'));
    std::string encoded;
    UrlDecode(field.c_str(), encoded);
    std::string text;
    return DecryptBase64(encoded, text) && ParseObject(text, out);
}

bool TollamerSyncCodec::DecodeReply(const std::string& body, Json::Value& out) const
{
    // Base64 is a third larger than what it carries.
    if (body.size() > kMaxReplyBodyBytes)
        return false;
    std::string text;
    // The order matters: the text is measured after its zero tail is cut, and parsed only when it
    // fits.
    return DecryptBase64(body, text) && text.size() <= kMaxReplyBytes && ParseObject(text, out);
}

} // namespace Pelvane
