// The test clip's picture code: frame k of the clip shows k as eight bars
// across the top half of the picture, white for a 1 bit and black for a 0,
// the lowest bit on the left; bits 0 to 6 hold k (0 to 127) and bit 7 makes
// the number of white bars even. The bottom half is one steady colour, so
// that a reader can tell the clip from whatever is drawn around it.
//
// The writer (clipwrite) and the tests that read frames back share this
// header; the reader takes any scale of the picture, as a player or the UI
// stretches it.
#pragma once

#include <cstdint>

namespace ClipCode
{

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr int kFramesPerSecond = 30;
constexpr int kSeconds = 4;
constexpr int kFrames = kFramesPerSecond * kSeconds;
constexpr int kBars = 8;
// The bottom half's colour.
constexpr uint8_t kBaseRed = 40;
constexpr uint8_t kBaseGreen = 160;
constexpr uint8_t kBaseBlue = 220;

// The eight bits frame k shows (k taken modulo 128).
inline uint8_t BitsOf(int k)
{
    uint8_t bits = static_cast<uint8_t>(k & 0x7F);
    uint8_t ones = 0;
    for (int i = 0; i < 7; ++i)
        ones += (bits >> i) & 1;
    if ((ones & 1) != 0)
        bits |= 0x80;
    return bits;
}

// Frame k as RGB bytes, kWidth x kHeight, the top row first.
inline void DrawFrame(int k, uint8_t* rgb)
{
    const uint8_t bits = BitsOf(k);
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            uint8_t* p = rgb + (y * kWidth + x) * 3;
            if (y < kHeight / 2)
            {
                const int bar = x * kBars / kWidth;
                const uint8_t level = ((bits >> bar) & 1) != 0 ? 255 : 0;
                p[0] = p[1] = p[2] = level;
            }
            else
            {
                p[0] = kBaseRed;
                p[1] = kBaseGreen;
                p[2] = kBaseBlue;
            }
        }
    }
}

// The code of a picture of the clip: width x height RGBA pixels whose rows
// are rowStride pixels apart, starting at pixels (the top row first when
// topFirst, else the bottom row first, as GL reads them back). -1 when the
// picture is not a frame of the clip: a bar between black and white, the
// bottom half not the clip's colour, or a wrong parity.
inline int Read(const uint8_t* pixels, int width, int height, int rowStride, bool topFirst)
{
    if (pixels == nullptr || width < kBars || height < 4)
        return -1;
    const auto at = [&](int x, int yFromTop) {
        const int row = topFirst ? yFromTop : height - 1 - yFromTop;
        return pixels + (static_cast<int64_t>(row) * rowStride + x) * 4;
    };
    const auto near = [](int value, int want) { return value > want - 48 && value < want + 48; };
    const uint8_t* base = at(width / 2, height * 3 / 4);
    if (!near(base[0], kBaseRed) || !near(base[1], kBaseGreen) || !near(base[2], kBaseBlue))
        return -1;
    int bits = 0;
    int ones = 0;
    for (int bar = 0; bar < kBars; ++bar)
    {
        const uint8_t* p = at((2 * bar + 1) * width / (2 * kBars), height / 4);
        const int level = (p[0] + p[1] + p[2]) / 3;
        if (level > 192)
        {
            bits |= 1 << bar;
            ++ones;
        }
        else if (level >= 64)
        {
            return -1;
        }
    }
    if ((ones & 1) != 0)
        return -1;
    return bits & 0x7F;
}

} // namespace ClipCode
