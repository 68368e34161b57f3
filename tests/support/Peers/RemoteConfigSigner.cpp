/*
 * Plays the publisher of a remote configuration with keys made afresh for each object.
 * SignDocument pads and encrypts the JSON, then signs the encrypted bytes; Envelope wraps both as
 * Base64 in a JSON text, and SettingsText gives a client the matching keys. Failed libcrypto calls
 * are reported through EXPECT, which marks the test failed but lets the code run on.
 */
#include "support/Peers/RemoteConfigSigner.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstring>

namespace PelvaneTest
{

namespace
{

// The low four bits of each random byte pick a digit: 0xAB & 15 = 11 gives 'B'. The 16 characters
// themselves serve as the 16 bytes of an AES-128 key or IV; they are not decoded from hexadecimal.
std::string RandomKeyText()
{
    // 16 upper-case hexadecimal digit characters.
    static const char digits[] = "0123456789ABCDEF";
    uint8_t random[16];
    EXPECT_EQ(RAND_bytes(random, sizeof random), 1);
    std::string text;
    for (uint8_t byte : random)
        text.push_back(digits[byte & 15]);
    return text;
}

std::string Hex(const BIGNUM* number)
{
    char* text = BN_bn2hex(number);
    std::string out = text != nullptr ? text : "";
    OPENSSL_free(text);
    return out;
}

} // namespace

RemoteConfigSigner::RemoteConfigSigner() : keyText(RandomKeyText()), ivText(RandomKeyText())
{
    // The 1024-bit size fixes the 128-byte signature buffers in Sign and ForgeDigestOnly; change
    // them together.
    key = EVP_RSA_gen(1024);
    EXPECT_NE(key, nullptr);
}

RemoteConfigSigner::~RemoteConfigSigner()
{
    EVP_PKEY_free(key);
}

std::vector<uint8_t> RemoteConfigSigner::Sign(const std::vector<uint8_t>& data) const
{
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    std::vector<uint8_t> signature(128);
    // Goes in as the buffer's capacity and comes back as the length written.
    size_t size = signature.size();
    EXPECT_EQ(EVP_DigestSignInit(md, nullptr, EVP_sha512(), nullptr, key), 1);
    EXPECT_EQ(EVP_DigestSign(md, signature.data(), &size, data.data(), data.size()), 1);
    EVP_MD_CTX_free(md);
    signature.resize(size);
    return signature;
}

std::vector<uint8_t> RemoteConfigSigner::ForgeDigestOnly(const std::vector<uint8_t>& data) const
{
    // Bytes 63..126 of the result are the digest; the rest is not PKCS#1.
    std::vector<uint8_t> block(128, 0x5a);
    // The block is read as a big-endian number that must be below the modulus. A 1024-bit modulus
    // has its top bit set, so a zero first byte ensures that.
    block[0] = 0x00;
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), block.data() + 63, &length, EVP_sha512(), nullptr), 1);
    block[127] = 0x33;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::vector<uint8_t> signature(128);
    size_t size = signature.size();
    EXPECT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
    // Without padding, decrypting is the bare private-key operation, so applying the public key to
    // the result gives this block back exactly.
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING), 1);
    EXPECT_EQ(EVP_PKEY_decrypt(ctx, signature.data(), &size, block.data(), block.size()), 1);
    EVP_PKEY_CTX_free(ctx);
    signature.resize(size);
    return signature;
}

RemoteConfigSigner::Signed RemoteConfigSigner::SignDocument(const std::string& json) const
{
    std::vector<uint8_t> plain(json.begin(), json.end());
    // Rounds up to whole 16-byte blocks: 20 bytes become 35 / 16 * 16 = 32, while 16 stay 16.
    plain.resize((plain.size() + 15) / 16 * 16, 0);
    Signed out;
    out.data.resize(plain.size());
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr,
                                 reinterpret_cast<const uint8_t*>(keyText.data()),
                                 reinterpret_cast<const uint8_t*>(ivText.data())),
              1);
    // The text is already whole blocks. With padding on, EVP_EncryptFinal_ex would write another
    // block past the end of out.data.
    EVP_CIPHER_CTX_set_padding(cipher, 0);
    EXPECT_EQ(EVP_EncryptUpdate(cipher, out.data.data(), &written, plain.data(), static_cast<int>(plain.size())), 1);
    EXPECT_EQ(EVP_EncryptFinal_ex(cipher, out.data.data() + written, &last), 1);
    EVP_CIPHER_CTX_free(cipher);
    out.signature = Sign(out.data);
    return out;
}

std::string RemoteConfigSigner::Base64(const std::vector<uint8_t>& bytes)
{
    // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
    // appends: 128 bytes need 172 + 1. The returned length leaves out the NUL, so the resize drops
    // it.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<uint8_t*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string RemoteConfigSigner::Envelope(const Signed& document, int expire)
{
    std::string text = "{\"signature\": \"" + Base64(document.signature) + "\", \"data\": \"" + Base64(document.data) +
                       "\"";
    // Zero is written out as a real value; only a negative number omits the field.
    if (expire >= 0)
        text += ", \"expire\": " + std::to_string(expire);
    return text + "}";
}

std::string RemoteConfigSigner::GetModulusHex() const
{
    // Starting from null makes the call allocate the number, which is then ours to free.
    BIGNUM* n = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n), 1);
    const std::string out = Hex(n);
    BN_free(n);
    return out;
}

std::string RemoteConfigSigner::GetExponentHex() const
{
    BIGNUM* e = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e), 1);
    const std::string out = Hex(e);
    BN_free(e);
    return out;
}

std::string RemoteConfigSigner::SettingsText(const std::string& urls, int dnsPort) const
{
    std::string text = "remote_config_urls = " + urls + "\n" + "remote_config_key = " + keyText + "\n" +
                       "remote_config_iv = " + ivText + "\n" + "remote_config_modulus = " + GetModulusHex() + "\n" +
                       "remote_config_exponent = " + GetExponentHex() + "\n";
    if (dnsPort > 0)
        text += "dns_resolver_address = 127.0.0.1\ndns_resolver_port = " + std::to_string(dnsPort) + "\n";
    return text;
}

} // namespace PelvaneTest
