// AES through libcrypto's EVP interface. Where the processor has AES
// instructions (or, on x86-64 without them, vector byte shuffles) libcrypto
// uses those, so the key no longer decides which table entries a block reads.
#include "Crypto/AesBlock.h"

#include "Core/Log.h"
#include "Crypto/CryptoError.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>

namespace Pelvane
{

namespace
{
void FreeContext(EVP_CIPHER_CTX*& context)
{
    EVP_CIPHER_CTX_free(context);
    context = nullptr;
}

// A context keyed in one direction, with no padding of its own: the callers
// hand over whole blocks.
EVP_CIPHER_CTX* NewKeyedContext(const uint8_t key[kAesKeySize], bool encrypt)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (context == nullptr ||
        EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context, 0) != 1)
    {
        LogCryptoFailure(encrypt ? "Setting up the AES-128 encryption key" : "Setting up the AES-128 decryption key");
        FreeContext(context);
    }
    return context;
}

bool RunCbc(EVP_CIPHER_CTX* context, bool encrypt, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size)
{
    if (context == nullptr)
    {
        PELVANE_LOG_ERROR("AES-128 CBC: the key schedule has no %s key", encrypt ? "encryption" : "decryption");
        return false;
    }
    if (size % kAesBlockSize != 0)
    {
        PELVANE_LOG_ERROR("AES-128 CBC: %zu bytes are not a whole number of blocks", size);
        return false;
    }
    if (size == 0)
        return true;

    // Decryption chains on the last ciphertext block, which an in-place pass
    // overwrites, so it is kept first.
    uint8_t nextChain[kAesBlockSize] = {};
    if (!encrypt)
        std::memcpy(nextChain, in + size - kAesBlockSize, kAesBlockSize);

    // Only the chaining value changes; the key schedule stays.
    bool ok = EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, chain, -1) == 1 &&
              EVP_CIPHER_CTX_set_padding(context, 0) == 1;
    // libcrypto counts in int, so long buffers go in slices of whole blocks.
    constexpr size_t kSlice = size_t(INT_MAX) / kAesBlockSize * kAesBlockSize;
    for (size_t offset = 0; ok && offset < size; offset += kSlice)
    {
        const int length = static_cast<int>(size - offset < kSlice ? size - offset : kSlice);
        int written = 0;
        ok = EVP_CipherUpdate(context, out + offset, &written, in + offset, length) == 1 && written == length;
    }
    if (!ok)
    {
        LogCryptoFailure(encrypt ? "AES-128 CBC encryption" : "AES-128 CBC decryption");
        return false;
    }
    if (encrypt)
        std::memcpy(nextChain, out + size - kAesBlockSize, kAesBlockSize);
    std::memcpy(chain, nextChain, kAesBlockSize);
    return true;
}
} // namespace

AesKeySchedule::~AesKeySchedule()
{
    FreeContext(encrypt);
    FreeContext(decrypt);
}

bool AesExpandKey(const uint8_t key[kAesKeySize], int mode, AesKeySchedule& schedule)
{
    FreeContext(schedule.encrypt);
    FreeContext(schedule.decrypt);
    schedule.encrypt = NewKeyedContext(key, true);
    if (schedule.encrypt == nullptr)
        return false;
    if (mode > 2)
        return true;
    schedule.decrypt = NewKeyedContext(key, false);
    if (schedule.decrypt == nullptr)
    {
        FreeContext(schedule.encrypt);
        return false;
    }
    return true;
}

bool AesEncryptBlock(const AesKeySchedule& schedule, const uint8_t in[16], uint8_t out[16])
{
    uint8_t chain[kAesBlockSize] = {};
    return RunCbc(schedule.encrypt, true, chain, in, out, kAesBlockSize);
}

bool AesDecryptBlock(const AesKeySchedule& schedule, const uint8_t in[16], uint8_t out[16])
{
    uint8_t chain[kAesBlockSize] = {};
    return RunCbc(schedule.decrypt, false, chain, in, out, kAesBlockSize);
}

bool AesCbcEncrypt(const AesKeySchedule& schedule, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size)
{
    return RunCbc(schedule.encrypt, true, chain, in, out, size);
}

bool AesCbcDecrypt(const AesKeySchedule& schedule, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size)
{
    return RunCbc(schedule.decrypt, false, chain, in, out, size);
}

} // namespace Pelvane
