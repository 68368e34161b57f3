// The reference the tests hold the online service's encryption against:
// the text zero-filled to whole 16-byte blocks and encrypted by libcrypto's
// AES-128-CBC directly, padding off; and libcrypto's base64 of bytes.
#pragma once

#include <openssl/evp.h>

#include <string>

namespace PelvaneTest
{

inline std::string EvpEncryptZeroFilled(std::string text, const char* key, const char* iv)
{
    text.resize((text.size() + 15) / 16 * 16, '\0');
    std::string out(text.size() + 16, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key),
                       reinterpret_cast<const unsigned char*>(iv));
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<size_t>(written + last));
    return out;
}

inline std::string EvpBase64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace PelvaneTest
