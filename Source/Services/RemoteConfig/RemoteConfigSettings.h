// The addresses and keys of the remote configuration, read from the settings:
//   remote_config_urls       three content server addresses, separated by
//                            spaces or commas; each must be https, or http to
//                            a loopback address
//   remote_config_key, _iv   16 upper-case hexadecimal digit characters each;
//                            the characters themselves are the AES bytes
//   remote_config_modulus    the RSA-1024 public modulus, in hexadecimal
//   remote_config_exponent   the public exponent, in hexadecimal, >= 65537
// Without addresses the remote configuration is off. Values are secrets:
// they are never logged, only the names of the settings that are wrong.
#pragma once

#include "Crypto/RsaPublicKey.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Pelvane
{

class Settings;

class RemoteConfigSettings
{
public:
    static constexpr const char* kUrlsSetting = "remote_config_urls";
    static constexpr const char* kKeySetting = "remote_config_key";
    static constexpr const char* kIvSetting = "remote_config_iv";
    static constexpr const char* kModulusSetting = "remote_config_modulus";
    static constexpr const char* kExponentSetting = "remote_config_exponent";

    static constexpr int kServerCount = 3;
    // Signatures are exactly this long, so the modulus is too.
    static constexpr size_t kSignatureSize = 128;
    static constexpr size_t kKeySize = 16;

    RemoteConfigSettings();
    ~RemoteConfigSettings();
    RemoteConfigSettings(const RemoteConfigSettings&) = delete;
    RemoteConfigSettings& operator=(const RemoteConfigSettings&) = delete;

    // Reads the five settings. False, with one log line, when the remote
    // configuration is off: no addresses, or any of the five unusable.
    bool Load(const Settings& settings);
    bool IsEnabled() const { return enabled; }

    // The base address of a content server (ending with "/").
    const std::string& GetServerUrl(int index) const { return urls[index]; }
    const RsaPublicKey& GetPublicKey() const { return *publicKey; }

    // Decrypts an encrypted document into its JSON text (cut at its first NUL).
    bool Decrypt(const uint8_t* data, size_t size, std::string& text) const;

    // Whether a content server address may be used: https, or plain http to
    // 127.0.0.0/8, localhost or [::1].
    static bool IsAllowedServerUrl(const std::string& url);

private:
    std::string urls[kServerCount];
    uint8_t key[kKeySize];
    uint8_t iv[kKeySize];
    std::unique_ptr<RsaPublicKey> publicKey;
    bool enabled = false;
};

} // namespace Pelvane
