// An RSA key pair made with libcrypto when the object is made (never
// stored), for the purchase store's receipts: the private half as PEM (for
// the test's key store), the public half as the hexadecimal settings, and
// signatures made here, apart from the store's own code.
#pragma once

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <string>
#include <vector>

namespace PelvaneTest
{

class ReceiptKeys
{
public:
    explicit ReceiptKeys(unsigned bits = 2048) : key(EVP_RSA_gen(bits)) {}
    ~ReceiptKeys() { EVP_PKEY_free(key); }
    ReceiptKeys(const ReceiptKeys&) = delete;
    ReceiptKeys& operator=(const ReceiptKeys&) = delete;

    bool IsMade() const { return key != nullptr; }

    std::string PrivatePem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        std::string text(data, static_cast<size_t>(size));
        BIO_free(bio);
        return text;
    }

    std::string ModulusHex() const { return NumberHex(OSSL_PKEY_PARAM_RSA_N); }
    std::string ExponentHex() const { return NumberHex(OSSL_PKEY_PARAM_RSA_E); }

    // The settings that make these keys the store's, with the key-store
    // item's name.
    std::string SettingsText(const std::string& keyName) const
    {
        return "store_signing_key = " + keyName + "\nstore_receipt_modulus = " + ModulusHex() +
               "\nstore_receipt_exponent = " + ExponentHex() + "\n";
    }

    // PKCS#1 v1.5 over SHA-512, as base64.
    std::string SignBase64(const std::string& data) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        size_t size = 0;
        EVP_DigestSignInit(context, nullptr, EVP_sha512(), nullptr, key);
        EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        std::vector<unsigned char> signature(size);
        EVP_DigestSign(context, signature.data(), &size, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size());
        EVP_MD_CTX_free(context);
        std::string text(4 * ((size + 2) / 3) + 1, '\0');
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), signature.data(),
                                            static_cast<int>(size));
        text.resize(static_cast<size_t>(written));
        return text;
    }

    EVP_PKEY* Get() const { return key; }

private:
    std::string NumberHex(const char* name) const
    {
        BIGNUM* number = nullptr;
        if (EVP_PKEY_get_bn_param(key, name, &number) != 1)
            return std::string();
        char* hex = BN_bn2hex(number);
        std::string text(hex);
        OPENSSL_free(hex);
        BN_free(number);
        return text;
    }

    EVP_PKEY* key;
};

} // namespace PelvaneTest
