/*
 * Encrypts and decrypts whole buffers with a key schedule built for each call. Encrypt pads in the
 * output buffer and then works there in place, while Decrypt sends whole blocks directly and a
 * partial last block through the stack. Both take the mode and routine from virtual hooks, wipe
 * the chain, and zero the output on failure.
 */
#include "Crypto/AesCipher.h"

#include <openssl/crypto.h>

#include <cstring>

namespace Pelvane
{

AesCipher::AesCipher() : key(), iv()
{
}

AesCipher::~AesCipher()
{
    // A plain memset just before the object dies could be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
}

void AesCipher::SetKey(const uint8_t key16[kAesKeySize], const uint8_t iv16[kAesBlockSize])
{
    std::memcpy(key, key16, kAesKeySize);
    std::memcpy(iv, iv16, kAesBlockSize);
}

size_t AesCipher::PaddedSize(size_t n)
{
    // 20 bytes give 35 / 16 * 16 = 32; 16 stay 16 and 0 stays 0.
    return (n + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize;
}

bool AesCipher::Encrypt(const void* in, size_t n, void* out) const
{
    // out holds the padded length, so it doubles as the working buffer.
    uint8_t* buffer = static_cast<uint8_t*>(out);
    const size_t padded = PaddedSize(n);
    // memmove lets in and out overlap.
    if (n > 0)
        std::memmove(buffer, in, n);
    if (padded > n)
        std::memset(buffer + n, 0, padded - n);

    AesKeySchedule schedule;
    uint8_t chain[kAesBlockSize];
    // The routine advances the chain, so it gets a copy and iv stays fit for the next call.
    std::memcpy(chain, iv, kAesBlockSize);
    const bool ok = AesExpandKey(key, GetScheduleMode(), schedule) &&
                    GetEncryptRoutine()(schedule, chain, buffer, buffer, padded);
    OPENSSL_cleanse(chain, sizeof chain);
    if (!ok && padded > 0)
        std::memset(buffer, 0, padded);
    return ok;
}

bool AesCipher::Decrypt(const void* in, size_t n, void* out) const
{
    AesKeySchedule schedule;
    bool ok = AesExpandKey(key, GetScheduleMode(), schedule);
    // A subclass mode above 2 builds no decryption key, so the schedule is built again with one.
    if (ok && !schedule.HasDecrypt())
        ok = AesExpandKey(key, 2, schedule);
    uint8_t chain[kAesBlockSize];
    std::memcpy(chain, iv, kAesBlockSize);

    // Whole blocks go straight to out; a partial last block is zero-padded on
    // the stack and only its first bytes are copied, since out holds n bytes.
    const size_t whole = n / kAesBlockSize * kAesBlockSize;
    const AesCbcRoutine routine = GetDecryptRoutine();
    ok = ok && routine(schedule, chain, static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), whole);
    if (ok && whole < n)
    {
        uint8_t tail[kAesBlockSize] = {};
        std::memcpy(tail, static_cast<const uint8_t*>(in) + whole, n - whole);
        // The chain now holds the last whole ciphertext block, so the tail continues the same CBC
        // run.
        ok = routine(schedule, chain, tail, tail, kAesBlockSize);
        if (ok)
            std::memcpy(static_cast<uint8_t*>(out) + whole, tail, n - whole);
        OPENSSL_cleanse(tail, sizeof tail);
    }
    OPENSSL_cleanse(chain, sizeof chain);
    if (!ok && n > 0)
        std::memset(out, 0, n);
    return ok;
}

} // namespace Pelvane
