/*
 * Turns the five text settings into server addresses and key material, and decrypts documents with
 * them. Load works through the servers, the key and IV, then the public key, and returns at the
 * first unusable one. It sets enabled as its last step, so that flag stands for a complete set:
 * Decrypt refuses to run without it, and GetPublicKey may be called only while it is true.
 */
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "Crypto/AesCipher.h"
#include "Crypto/SignatureCheck.h"
#include "IO/Documents/Settings.h"
#include "Network/LoopbackHost.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Pelvane
{

namespace
{

// Gives 0 to 15, or -1 for any other character, so callers need only test the sign.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Big-endian bytes of a hexadecimal number (an odd count of digits gets a
// leading zero); false for an empty text or anything but digits.
bool HexToBytes(const char* text, std::vector<uint8_t>& out)
{
    out.clear();
    const size_t length = std::strlen(text);
    if (length == 0)
        return false;
    size_t at = 0;
    // Holds the first digit of a byte until the second arrives; -1 means none is waiting. An odd
    // length starts with a waiting 0, so "ABC" becomes the bytes 0A and BC.
    int high = length % 2 == 1 ? 0 : -1;
    for (; at < length; ++at)
    {
        const int digit = HexDigit(text[at]);
        // The bytes read so far stay in the output, so a caller must ignore it after false.
        if (digit < 0)
            return false;
        if (high < 0)
            high = digit;
        else
        {
            out.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    return true;
}

// The key and IV texts are used as they stand: 16 upper-case hexadecimal
// digit characters, each character one byte.
bool ReadKeyText(const AsciiString& text, uint8_t out[RemoteConfigSettings::kKeySize])
{
    // The exact length also keeps the loop below inside the text.
    if (text.Length() != RemoteConfigSettings::kKeySize)
        return false;
    for (size_t i = 0; i < RemoteConfigSettings::kKeySize; ++i)
    {
        const char c = text.CStr()[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
        // Stores the character code, not the digit's value: '7' gives the byte 0x37.
        out[i] = static_cast<uint8_t>(c);
    }
    return true;
}

// Splits at commas and white space. Empty pieces are dropped: in "a, b" the comma stores "a", the
// space finds nothing collected, and the terminator stores "b".
std::vector<std::string> SplitUrls(const char* text)
{
    std::vector<std::string> out;
    std::string current;
    for (const char* p = text; ; ++p)
    {
        const char c = *p;
        // The terminator counts as a separator, so the last address is stored before the loop
        // ends.
        if (c == '\0' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
        {
            if (!current.empty())
                out.push_back(current);
            current.clear();
            if (c == '\0')
                break;
        }
        else
            current.push_back(c);
    }
    return out;
}

// Ignores ASCII case in the text only, so the prefix must be given in lower case.
bool StartsWith(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

// Zeroes both arrays, which would otherwise hold indeterminate bytes until Load fills them.
RemoteConfigSettings::RemoteConfigSettings() : key(), iv()
{
}

RemoteConfigSettings::~RemoteConfigSettings()
{
    // A plain memset just before the object's end could be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
}

bool RemoteConfigSettings::IsAllowedServerUrl(const std::string& url)
{
    // The scheme takes 8 characters, so at least one more must follow it.
    if (StartsWith(url, "https://"))
        return url.size() > 8;
    if (!StartsWith(url, "http://"))
        return false;
    std::string host;
    if (!GetUrlHost(url, 7, host))
        return false;
    return IsLoopbackHost(host);
}

bool RemoteConfigSettings::Load(const Settings& settings)
{
    // Cleared before anything is read, so a failed second Load leaves the configuration off
    // instead of running on the earlier key.
    enabled = false;
    publicKey.reset();
    const std::vector<std::string> found = SplitUrls(settings.GetString(kUrlsSetting).CStr());
    if (found.empty())
    {
        PELVANE_LOG_INFO("Remote configuration: off (the setting %s names no content server)", kUrlsSetting);
        return false;
    }
    // Fewer addresses would make the loop below read past the end of found, and more would have no
    // slot in urls.
    if (found.size() != kServerCount)
    {
        PELVANE_LOG_ERROR("Remote configuration: off (the setting %s must name %d content servers, not %zu)",
                          kUrlsSetting, kServerCount, found.size());
        return false;
    }
    for (int i = 0; i < kServerCount; ++i)
    {
        if (!IsAllowedServerUrl(found[i]))
        {
            PELVANE_LOG_ERROR("Remote configuration: off (content server %d of %s must be https, or http to a "
                              "loopback address)", i + 1, kUrlsSetting);
            return false;
        }
        urls[i] = found[i];
        // The request name is appended directly, so the address must end in a slash. An address
        // that passed the check is never empty, which back() requires.
        if (urls[i].back() != '/')
            urls[i].push_back('/');
    }

    if (!ReadKeyText(settings.GetString(kKeySetting), key) || !ReadKeyText(settings.GetString(kIvSetting), iv))
    {
        PELVANE_LOG_ERROR("Remote configuration: off (%s and %s must be 16 upper-case hexadecimal digits each)",
                          kKeySetting, kIvSetting);
        return false;
    }

    std::vector<uint8_t> modulus;
    std::vector<uint8_t> exponent;
    if (!HexToBytes(settings.GetString(kModulusSetting).CStr(), modulus) ||
        !HexToBytes(settings.GetString(kExponentSetting).CStr(), exponent))
    {
        PELVANE_LOG_ERROR("Remote configuration: off (%s and %s must be hexadecimal numbers)", kModulusSetting,
                          kExponentSetting);
        return false;
    }
    auto made = std::make_unique<RsaPublicKey>(modulus.data(), modulus.size(), exponent.data(), exponent.size());
    if (made->GetModulus().GetByteLength() != kSignatureSize)
    {
        PELVANE_LOG_ERROR("Remote configuration: off (%s must be a %zu-bit modulus)", kModulusSetting,
                          kSignatureSize * 8);
        return false;
    }
    // A negative result means smaller, so an exponent equal to the minimum is accepted.
    if (BigUnsigned::Compare(made->GetExponent(), BigUnsigned(SignatureCheck::kMinimumExponent)) < 0)
    {
        PELVANE_LOG_ERROR("Remote configuration: off (%s must be at least %u)", kExponentSetting,
                          SignatureCheck::kMinimumExponent);
        return false;
    }
    publicKey = std::move(made);
    enabled = true;
    return true;
}

bool RemoteConfigSettings::Decrypt(const uint8_t* data, size_t size, std::string& text) const
{
    text.clear();
    // The key and IV are meaningful only after a successful Load, so nothing is decrypted before
    // one.
    if (!enabled || data == nullptr || size == 0)
        return false;
    AesCbcCipher cipher;
    cipher.SetKey(key, iv);
    std::vector<uint8_t> plain(size);
    if (!cipher.Decrypt(data, size, plain.data()))
        return false;
    // Keeps the text before the first zero byte: a 16-byte result holding {"a":1} and nine zeros
    // yields 7 characters. Without a zero byte, find returns the end and the whole buffer is kept.
    const auto end = std::find(plain.begin(), plain.end(), uint8_t(0));
    text.assign(plain.begin(), end);
    // Wipes the working copy before its memory is released; the decrypted text lives on in the
    // caller's string.
    OPENSSL_cleanse(plain.data(), plain.size());
    return true;
}

} // namespace Pelvane
