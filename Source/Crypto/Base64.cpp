#include "Crypto/Base64.h"

#include "Core/Log.h"

#include <cstdint>

namespace Pelvane
{

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kSkip = -1;
constexpr int kPad = -2;

struct DecodeTable
{
    int8_t value[256];

    constexpr DecodeTable() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = kSkip;
        for (int i = 0; i < 64; ++i)
            value[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
        value[static_cast<uint8_t>('=')] = kPad;
    }
};

constexpr DecodeTable kDecode;

// Returns the next alphabet character or '=' as its table value; the end of
// the text reads as padding, so a text without its '=' still closes its group.
int NextSymbol(const char*& p, int& taken)
{
    for (;;)
    {
        if (*p == '\0')
            return kPad;
        const int v = kDecode.value[static_cast<uint8_t>(*p++)];
        if (v != kSkip)
        {
            ++taken;
            return v;
        }
    }
}

bool HasMoreSymbols(const char* p)
{
    for (; *p != '\0'; ++p)
    {
        if (kDecode.value[static_cast<uint8_t>(*p)] != kSkip)
            return true;
    }
    return false;
}
} // namespace

size_t Base64EncodedSize(size_t n)
{
    return (n + 2) / 3 * 4 + 1;
}

int Base64Encode(const void* src, size_t n, char* dst, size_t dstSize)
{
    const size_t textSize = (n + 2) / 3 * 4;
    if (dst == nullptr || dstSize == 0 || textSize > dstSize - 1)
        return 0;

    const uint8_t* in = static_cast<const uint8_t*>(src);
    char* out = dst;
    size_t i = 0;
    for (; i + 3 <= n; i += 3)
    {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    if (i < n)
    {
        const bool two = i + 1 < n;
        const uint32_t v = (uint32_t(in[i]) << 16) | (two ? uint32_t(in[i + 1]) << 8 : 0u);
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = two ? kAlphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
    return 1;
}

int Base64Decode(const char* text, void* dst, size_t dstSize)
{
    if (text == nullptr)
        return 0;

    uint8_t* out = static_cast<uint8_t*>(dst);
    size_t written = 0;
    const char* p = text;
    for (;;)
    {
        // Most groups are four alphabet characters in a row with room for
        // their three bytes: decode those straight away. Anything else (a
        // skipped character, padding, the end, a full buffer) goes the long way.
        while (dst != nullptr && dstSize - written >= 3)
        {
            const int a = kDecode.value[static_cast<uint8_t>(p[0])];
            if (a < 0)
                break;
            const int b = kDecode.value[static_cast<uint8_t>(p[1])];
            if (b < 0)
                break;
            const int c = kDecode.value[static_cast<uint8_t>(p[2])];
            if (c < 0)
                break;
            const int d = kDecode.value[static_cast<uint8_t>(p[3])];
            if (d < 0)
                break;
            const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
            out[written] = static_cast<uint8_t>(v >> 16);
            out[written + 1] = static_cast<uint8_t>(v >> 8);
            out[written + 2] = static_cast<uint8_t>(v);
            written += 3;
            p += 4;
        }

        int symbols[4];
        int taken = 0;
        for (int& s : symbols)
            s = NextSymbol(p, taken);

        // Padding may only close a group: count it from the end, and any '='
        // before the last data character makes the group malformed.
        int pads = 0;
        while (pads < 4 && symbols[3 - pads] == kPad)
            ++pads;
        for (int k = 0; k < 4 - pads; ++k)
        {
            if (symbols[k] == kPad)
            {
                PELVANE_LOG_ERROR("Base64Decode: '=' inside a group after %zu bytes", written);
                return kBase64Invalid;
            }
        }

        if (pads == 4)
        {
            // Only the end of the text may make a group of nothing but padding.
            if (taken > 0)
            {
                PELVANE_LOG_ERROR("Base64Decode: a group of padding after %zu bytes", written);
                return kBase64Invalid;
            }
            return static_cast<int>(written);
        }
        if (pads == 3)
        {
            PELVANE_LOG_ERROR("Base64Decode: a lone character after %zu bytes", written);
            return kBase64Invalid;
        }

        const size_t count = static_cast<size_t>(3 - pads);
        if (dst == nullptr || dstSize - written < count)
            return kBase64NoRoom;

        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 6) | static_cast<uint32_t>(symbols[k] < 0 ? 0 : symbols[k]);
        out[written++] = static_cast<uint8_t>(v >> 16);
        if (count > 1)
            out[written++] = static_cast<uint8_t>(v >> 8);
        if (count > 2)
            out[written++] = static_cast<uint8_t>(v);

        if (pads > 0)
        {
            if (HasMoreSymbols(p))
            {
                PELVANE_LOG_ERROR("Base64Decode: data after the padding at byte %zu", written);
                return kBase64Invalid;
            }
            return static_cast<int>(written);
        }
    }
}

} // namespace Pelvane
