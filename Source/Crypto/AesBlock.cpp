// Table-driven AES: each round is four lookups per column into tables that
// fold SubBytes, ShiftRows and MixColumns together. The tables are computed
// at compile time from the field arithmetic rather than typed in.
#include "Crypto/AesBlock.h"

#include <cstring>

namespace Pelvane
{

namespace
{
constexpr uint8_t Xtime(uint8_t x)
{
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr uint8_t GfMultiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b != 0)
    {
        if (b & 1)
            product ^= a;
        a = Xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr uint8_t Rotl8(uint8_t x, int n)
{
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr uint32_t Rotr32(uint32_t x, int n)
{
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

struct AesTables
{
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint32_t te[4][256];
    uint32_t td[4][256];

    constexpr AesTables() : sbox(), inverseSbox(), te(), td()
    {
        // Walk the field by its generator 3: p runs over the powers, q over
        // their inverses, so each step yields one S-box entry.
        uint8_t p = 1;
        uint8_t q = 1;
        do
        {
            p = static_cast<uint8_t>(p ^ Xtime(p));
            q ^= static_cast<uint8_t>(q << 1);
            q ^= static_cast<uint8_t>(q << 2);
            q ^= static_cast<uint8_t>(q << 4);
            if (q & 0x80)
                q ^= 0x09;
            sbox[p] = static_cast<uint8_t>(q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4) ^ 0x63);
        } while (p != 1);
        sbox[0] = 0x63;

        for (int i = 0; i < 256; ++i)
            inverseSbox[sbox[i]] = static_cast<uint8_t>(i);

        for (int i = 0; i < 256; ++i)
        {
            const uint8_t s = sbox[i];
            const uint32_t e = (uint32_t(GfMultiply(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) |
                               GfMultiply(s, 3);
            const uint8_t v = inverseSbox[i];
            const uint32_t d = (uint32_t(GfMultiply(v, 14)) << 24) | (uint32_t(GfMultiply(v, 9)) << 16) |
                               (uint32_t(GfMultiply(v, 13)) << 8) | GfMultiply(v, 11);
            for (int k = 0; k < 4; ++k)
            {
                te[k][i] = Rotr32(e, 8 * k);
                td[k][i] = Rotr32(d, 8 * k);
            }
        }
    }
};

constexpr AesTables kTables;

inline uint32_t Load32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void Store32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

inline uint32_t SubWord(uint32_t w)
{
    const uint8_t* s = kTables.sbox;
    return (uint32_t(s[w >> 24]) << 24) | (uint32_t(s[(w >> 16) & 255]) << 16) |
           (uint32_t(s[(w >> 8) & 255]) << 8) | s[w & 255];
}

// InvMixColumns of one word: the decryption tables hold InvMixColumns of the
// inverse S-box, so passing the word through the S-box first cancels that.
inline uint32_t InverseMixColumn(uint32_t w)
{
    const auto& t = kTables;
    return t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[(w >> 16) & 255]] ^ t.td[2][t.sbox[(w >> 8) & 255]] ^
           t.td[3][t.sbox[w & 255]];
}
} // namespace

void AesExpandKey(const uint8_t key[kAesKeySize], int mode, AesKeySchedule& schedule)
{
    uint32_t* w = schedule.encrypt;
    for (int i = 0; i < 4; ++i)
        w[i] = Load32(key + 4 * i);
    uint8_t rcon = 1;
    for (int i = 4; i < kAesRoundKeyWords; ++i)
    {
        uint32_t t = w[i - 1];
        if (i % 4 == 0)
        {
            t = SubWord((t << 8) | (t >> 24)) ^ (uint32_t(rcon) << 24);
            rcon = Xtime(rcon);
        }
        w[i] = w[i - 4] ^ t;
    }

    schedule.hasDecrypt = mode <= 2;
    if (!schedule.hasDecrypt)
        return;
    uint32_t* d = schedule.decrypt;
    for (int round = 0; round <= kAesRounds; ++round)
    {
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t word = w[4 * (kAesRounds - round) + k];
            d[4 * round + k] = (round == 0 || round == kAesRounds) ? word : InverseMixColumn(word);
        }
    }
}

void AesEncryptBlock(const AesKeySchedule& schedule, const uint8_t in[16], uint8_t out[16])
{
    const auto& te = kTables.te;
    const uint32_t* rk = schedule.encrypt;
    uint32_t s0 = Load32(in) ^ rk[0];
    uint32_t s1 = Load32(in + 4) ^ rk[1];
    uint32_t s2 = Load32(in + 8) ^ rk[2];
    uint32_t s3 = Load32(in + 12) ^ rk[3];
    for (int round = 1; round < kAesRounds; ++round)
    {
        rk += 4;
        const uint32_t t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 255] ^ te[2][(s2 >> 8) & 255] ^ te[3][s3 & 255] ^ rk[0];
        const uint32_t t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 255] ^ te[2][(s3 >> 8) & 255] ^ te[3][s0 & 255] ^ rk[1];
        const uint32_t t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 255] ^ te[2][(s0 >> 8) & 255] ^ te[3][s1 & 255] ^ rk[2];
        const uint32_t t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 255] ^ te[2][(s1 >> 8) & 255] ^ te[3][s2 & 255] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const uint8_t* s = kTables.sbox;
    auto last = [s](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return (uint32_t(s[a >> 24]) << 24) | (uint32_t(s[(b >> 16) & 255]) << 16) |
               (uint32_t(s[(c >> 8) & 255]) << 8) | s[d & 255];
    };
    Store32(out, last(s0, s1, s2, s3) ^ rk[0]);
    Store32(out + 4, last(s1, s2, s3, s0) ^ rk[1]);
    Store32(out + 8, last(s2, s3, s0, s1) ^ rk[2]);
    Store32(out + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

void AesDecryptBlock(const AesKeySchedule& schedule, const uint8_t in[16], uint8_t out[16])
{
    const auto& td = kTables.td;
    const uint32_t* rk = schedule.decrypt;
    uint32_t s0 = Load32(in) ^ rk[0];
    uint32_t s1 = Load32(in + 4) ^ rk[1];
    uint32_t s2 = Load32(in + 8) ^ rk[2];
    uint32_t s3 = Load32(in + 12) ^ rk[3];
    for (int round = 1; round < kAesRounds; ++round)
    {
        rk += 4;
        const uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 255] ^ td[2][(s2 >> 8) & 255] ^ td[3][s1 & 255] ^ rk[0];
        const uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 255] ^ td[2][(s3 >> 8) & 255] ^ td[3][s2 & 255] ^ rk[1];
        const uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 255] ^ td[2][(s0 >> 8) & 255] ^ td[3][s3 & 255] ^ rk[2];
        const uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 255] ^ td[2][(s1 >> 8) & 255] ^ td[3][s0 & 255] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const uint8_t* s = kTables.inverseSbox;
    auto last = [s](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return (uint32_t(s[a >> 24]) << 24) | (uint32_t(s[(b >> 16) & 255]) << 16) |
               (uint32_t(s[(c >> 8) & 255]) << 8) | s[d & 255];
    };
    Store32(out, last(s0, s3, s2, s1) ^ rk[0]);
    Store32(out + 4, last(s1, s0, s3, s2) ^ rk[1]);
    Store32(out + 8, last(s2, s1, s0, s3) ^ rk[2]);
    Store32(out + 12, last(s3, s2, s1, s0) ^ rk[3]);
}

void AesCbcEncrypt(const AesKeySchedule& schedule, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size)
{
    for (size_t offset = 0; offset + kAesBlockSize <= size; offset += kAesBlockSize)
    {
        uint8_t block[kAesBlockSize];
        for (size_t i = 0; i < kAesBlockSize; ++i)
            block[i] = in[offset + i] ^ chain[i];
        AesEncryptBlock(schedule, block, chain);
        std::memcpy(out + offset, chain, kAesBlockSize);
    }
}

void AesCbcDecrypt(const AesKeySchedule& schedule, uint8_t chain[16], const uint8_t* in, uint8_t* out, size_t size)
{
    for (size_t offset = 0; offset + kAesBlockSize <= size; offset += kAesBlockSize)
    {
        // Keep the ciphertext block before the output may overwrite it.
        uint8_t cipherBlock[kAesBlockSize];
        uint8_t plain[kAesBlockSize];
        std::memcpy(cipherBlock, in + offset, kAesBlockSize);
        AesDecryptBlock(schedule, cipherBlock, plain);
        for (size_t i = 0; i < kAesBlockSize; ++i)
            out[offset + i] = plain[i] ^ chain[i];
        std::memcpy(chain, cipherBlock, kAesBlockSize);
    }
}

} // namespace Pelvane
