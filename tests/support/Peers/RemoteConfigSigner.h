// The publisher's side of the remote configuration, for tests: a fresh
// RSA-1024 key made with libcrypto when the object is made (never stored),
// an AES key and IV, and the envelopes, DNS records and settings that go with
// them. Everything here uses libcrypto directly, never the engine's own code.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{
class Settings;
}

namespace PelvaneTest
{

class RemoteConfigSigner
{
public:
    struct Signed
    {
        std::vector<uint8_t> data;      // the encrypted document
        std::vector<uint8_t> signature; // 128 bytes
    };

    RemoteConfigSigner();
    ~RemoteConfigSigner();
    RemoteConfigSigner(const RemoteConfigSigner&) = delete;
    RemoteConfigSigner& operator=(const RemoteConfigSigner&) = delete;

    // The JSON text NUL-padded to whole blocks and encrypted (AES-128-CBC),
    // then signed (PKCS#1 v1.5 over SHA-512).
    Signed SignDocument(const std::string& json) const;
    std::vector<uint8_t> Sign(const std::vector<uint8_t>& data) const;
    // A signature whose public-key result holds the data's SHA-512 digest in
    // the digest's place but no valid padding around it.
    std::vector<uint8_t> ForgeDigestOnly(const std::vector<uint8_t>& data) const;

    // {"signature": ..., "data": ..., "expire": ...}; no "expire" when
    // expire is negative.
    static std::string Envelope(const Signed& document, int expire);
    std::string Envelope(const std::string& json, int expire) const { return Envelope(SignDocument(json), expire); }
    static std::string Base64(const std::vector<uint8_t>& bytes);

    const std::string& GetKeyText() const { return keyText; }
    const std::string& GetIvText() const { return ivText; }
    std::string GetModulusHex() const;
    std::string GetExponentHex() const;

    // Settings text naming the servers, this key and the DNS resolver port
    // (0: none).
    std::string SettingsText(const std::string& urls, int dnsPort = 0) const;

private:
    EVP_PKEY* key = nullptr;
    std::string keyText;
    std::string ivText;
};

} // namespace PelvaneTest
