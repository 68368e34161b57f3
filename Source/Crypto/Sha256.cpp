#include "Crypto/Sha256.h"

#include <cstring>

namespace Pelvane
{

namespace
{
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kInitialHash[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

inline uint32_t Rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

void Compress(uint32_t hash[8], const uint8_t* block)
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t* p = block + 4 * i;
        w[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    for (int i = 16; i < 64; ++i)
    {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }

    uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
    for (int i = 0; i < 64; ++i)
    {
        const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
        const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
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

uint64_t ByteCount(const Sha256Context* ctx)
{
    return (uint64_t(ctx->count[1]) << 32) | ctx->count[0];
}
} // namespace

void Sha256Begin(Sha256Context* ctx)
{
    ctx->count[0] = 0;
    ctx->count[1] = 0;
    std::memcpy(ctx->hash, kInitialHash, sizeof kInitialHash);
}

void Sha256Hash(const void* data, size_t len, Sha256Context* ctx)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint64_t before = ByteCount(ctx);
    const uint64_t after = before + len;
    ctx->count[0] = static_cast<uint32_t>(after);
    ctx->count[1] = static_cast<uint32_t>(after >> 32);

    size_t used = static_cast<size_t>(before % kSha256BlockSize);
    if (used > 0)
    {
        const size_t take = len < kSha256BlockSize - used ? len : kSha256BlockSize - used;
        std::memcpy(ctx->buffer + used, p, take);
        p += take;
        len -= take;
        if (used + take < kSha256BlockSize)
            return;
        Compress(ctx->hash, ctx->buffer);
    }
    for (; len >= kSha256BlockSize; p += kSha256BlockSize, len -= kSha256BlockSize)
        Compress(ctx->hash, p);
    if (len > 0)
        std::memcpy(ctx->buffer, p, len);
}

void Sha256End(uint8_t* out, Sha256Context* ctx, size_t outLen)
{
    const uint64_t bits = ByteCount(ctx) * 8;
    size_t used = static_cast<size_t>(ByteCount(ctx) % kSha256BlockSize);
    ctx->buffer[used++] = 0x80;
    if (used > kSha256BlockSize - 8)
    {
        std::memset(ctx->buffer + used, 0, kSha256BlockSize - used);
        Compress(ctx->hash, ctx->buffer);
        used = 0;
    }
    std::memset(ctx->buffer + used, 0, kSha256BlockSize - 8 - used);
    for (int i = 0; i < 8; ++i)
        ctx->buffer[kSha256BlockSize - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    Compress(ctx->hash, ctx->buffer);

    if (outLen > kSha256DigestSize)
        outLen = kSha256DigestSize;
    for (size_t i = 0; i < outLen; ++i)
        out[i] = static_cast<uint8_t>(ctx->hash[i / 4] >> (24 - 8 * (i % 4)));
}

void Sha256Final(uint8_t out[kSha256DigestSize], Sha256Context* ctx)
{
    Sha256End(out, ctx, kSha256DigestSize);
}

} // namespace Pelvane
