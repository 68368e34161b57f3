#include "Crypto/AesCipher.h"

#include <cstring>

namespace Pelvane
{

namespace
{
// Key material should not linger on the stack once a call is done.
void Wipe(void* p, size_t n)
{
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(p);
    while (n-- > 0)
        *bytes++ = 0;
}
} // namespace

AesCipher::AesCipher() : key(), iv()
{
}

AesCipher::~AesCipher()
{
    Wipe(key, sizeof key);
}

void AesCipher::SetKey(const uint8_t key16[kAesKeySize], const uint8_t iv16[kAesBlockSize])
{
    std::memcpy(key, key16, kAesKeySize);
    std::memcpy(iv, iv16, kAesBlockSize);
}

size_t AesCipher::PaddedSize(size_t n)
{
    return (n + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize;
}

void AesCipher::Encrypt(const void* in, size_t n, void* out) const
{
    AesKeySchedule schedule;
    AesExpandKey(key, GetScheduleMode(), schedule);
    uint8_t chain[kAesBlockSize];
    std::memcpy(chain, iv, kAesBlockSize);

    // out holds the padded length, so it doubles as the working buffer.
    uint8_t* buffer = static_cast<uint8_t*>(out);
    const size_t padded = PaddedSize(n);
    if (n > 0)
        std::memmove(buffer, in, n);
    std::memset(buffer + n, 0, padded - n);
    GetEncryptRoutine()(schedule, chain, buffer, buffer, padded);
    Wipe(&schedule, sizeof schedule);
}

void AesCipher::Decrypt(const void* in, size_t n, void* out) const
{
    AesKeySchedule schedule;
    AesExpandKey(key, GetScheduleMode(), schedule);
    if (!schedule.hasDecrypt)
        AesExpandKey(key, 2, schedule);
    uint8_t chain[kAesBlockSize];
    std::memcpy(chain, iv, kAesBlockSize);

    // Whole blocks go straight to out; a partial last block is zero-padded on
    // the stack and only its first bytes are copied, since out holds n bytes.
    const size_t whole = n / kAesBlockSize * kAesBlockSize;
    const AesCbcRoutine routine = GetDecryptRoutine();
    routine(schedule, chain, static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), whole);
    if (whole < n)
    {
        uint8_t tail[kAesBlockSize] = {};
        std::memcpy(tail, static_cast<const uint8_t*>(in) + whole, n - whole);
        routine(schedule, chain, tail, tail, kAesBlockSize);
        std::memcpy(static_cast<uint8_t*>(out) + whole, tail, n - whole);
    }
    Wipe(&schedule, sizeof schedule);
}

} // namespace Pelvane
