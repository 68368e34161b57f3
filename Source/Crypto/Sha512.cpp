#include "Crypto/Sha512.h"

#include <cstring>

namespace Pelvane
{

namespace
{
constexpr uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

constexpr uint64_t kInitialHash[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

inline uint64_t Rotr(uint64_t x, int n)
{
    return (x >> n) | (x << (64 - n));
}

void Compress(uint64_t hash[8], const uint8_t* block)
{
    uint64_t w[80];
    for (int i = 0; i < 16; ++i)
    {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            v = (v << 8) | block[8 * i + k];
        w[i] = v;
    }
    for (int i = 16; i < 80; ++i)
    {
        const uint64_t s0 = Rotr(w[i - 15], 1) ^ Rotr(w[i - 15], 8) ^ (w[i - 15] >> 7);
        const uint64_t s1 = Rotr(w[i - 2], 19) ^ Rotr(w[i - 2], 61) ^ (w[i - 2] >> 6);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }

    uint64_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    uint64_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
    for (int i = 0; i < 80; ++i)
    {
        const uint64_t t1 = h + (Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41)) + ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
        const uint64_t t2 = (Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    hash[5] += f;
    hash[6] += g;
    hash[7] += h;
}

// Adds len to the 128-bit byte count, carrying through the four words.
void AddToCount(uint32_t count[4], uint64_t len)
{
    uint64_t carry = len;
    for (int i = 0; i < 4 && carry != 0; ++i)
    {
        const uint64_t sum = uint64_t(count[i]) + (carry & 0xffffffffu);
        count[i] = static_cast<uint32_t>(sum);
        carry = (carry >> 32) + (sum >> 32);
    }
}
} // namespace

void Sha512Begin(Sha512Context* ctx)
{
    std::memset(ctx->count, 0, sizeof ctx->count);
    std::memcpy(ctx->hash, kInitialHash, sizeof kInitialHash);
}

void Sha512Hash(const void* data, size_t len, Sha512Context* ctx)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t used = ctx->count[0] % kSha512BlockSize;
    AddToCount(ctx->count, len);

    if (used > 0)
    {
        const size_t take = len < kSha512BlockSize - used ? len : kSha512BlockSize - used;
        std::memcpy(ctx->buffer + used, p, take);
        p += take;
        len -= take;
        if (used + take < kSha512BlockSize)
            return;
        Compress(ctx->hash, ctx->buffer);
    }
    for (; len >= kSha512BlockSize; p += kSha512BlockSize, len -= kSha512BlockSize)
        Compress(ctx->hash, p);
    if (len > 0)
        std::memcpy(ctx->buffer, p, len);
}

void Sha512End(uint8_t* out, Sha512Context* ctx, size_t outLen)
{
    // The length field is the byte count times 8, as a 128-bit big-endian number.
    uint32_t bits[4]; // low word first
    bits[0] = ctx->count[0] << 3;
    for (int i = 1; i < 4; ++i)
        bits[i] = (ctx->count[i] << 3) | (ctx->count[i - 1] >> 29);
    uint8_t lengthField[16];
    for (int i = 0; i < 4; ++i)
    {
        for (int k = 0; k < 4; ++k)
            lengthField[4 * (3 - i) + k] = static_cast<uint8_t>(bits[i] >> (24 - 8 * k));
    }

    size_t used = ctx->count[0] % kSha512BlockSize;
    ctx->buffer[used++] = 0x80;
    if (used > kSha512BlockSize - 16)
    {
        std::memset(ctx->buffer + used, 0, kSha512BlockSize - used);
        Compress(ctx->hash, ctx->buffer);
        used = 0;
    }
    std::memset(ctx->buffer + used, 0, kSha512BlockSize - 16 - used);
    std::memcpy(ctx->buffer + kSha512BlockSize - 16, lengthField, 16);
    Compress(ctx->hash, ctx->buffer);

    if (outLen > kSha512DigestSize)
        outLen = kSha512DigestSize;
    for (size_t i = 0; i < outLen; ++i)
        out[i] = static_cast<uint8_t>(ctx->hash[i / 8] >> (56 - 8 * (i % 8)));
}

void Sha512Final(uint8_t out[kSha512DigestSize], Sha512Context* ctx)
{
    Sha512End(out, ctx, kSha512DigestSize);
}

void Sha512Digest(const void* data, size_t len, uint8_t out[kSha512DigestSize])
{
    Sha512Context ctx;
    Sha512Begin(&ctx);
    Sha512Hash(data, len, &ctx);
    Sha512Final(out, &ctx);
}

} // namespace Pelvane
