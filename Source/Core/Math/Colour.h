// A colour as four bytes in memory order blue, green, red, alpha, so that the
// packed word (read little-endian) is 0xAARRGGBB. Text forms elsewhere list
// red, green, blue, alpha; red is byte 2 and alpha byte 3.
//
// A plain value: `Colour{}` is transparent black, and arrays of colours can
// be handed on as bytes.
#pragma once

#include <cstdint>

namespace Pelvane
{

struct Colour
{
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;

    static constexpr Colour FromPacked(uint32_t packed)
    {
        return Colour{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                      static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
    }

    constexpr void Set(uint32_t packed) { *this = FromPacked(packed); }

    constexpr uint32_t GetPacked() const
    {
        return static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16 |
               static_cast<uint32_t>(a) << 24;
    }

    constexpr bool operator==(const Colour&) const = default;

    // Per byte, alpha included: b - (b - a) * t, truncated, so t = 0 gives b
    // and t = 1 gives a. A t outside 0..1 extrapolates, held to 0..255.
    static void Lerp(Colour& out, const Colour& a, const Colour& b, float t);

    // Red, green and blue become channel * 0.75 + 0.5, truncated; alpha stays.
    static void Darken(Colour& out, const Colour& in);

    static const Colour Black;
    static const Colour White;
    static const Colour Red;
    static const Colour Green;
    static const Colour Blue;
    static const Colour Yellow;
    static const Colour Magenta;
    static const Colour Cyan;
};

static_assert(sizeof(Colour) == 4);

inline constexpr Colour Colour::Black = Colour::FromPacked(0xFF000000);
inline constexpr Colour Colour::White = Colour::FromPacked(0xFFFFFFFF);
inline constexpr Colour Colour::Red = Colour::FromPacked(0xFFFF0000);
inline constexpr Colour Colour::Green = Colour::FromPacked(0xFF00FF00);
inline constexpr Colour Colour::Blue = Colour::FromPacked(0xFF0000FF);
inline constexpr Colour Colour::Yellow = Colour::FromPacked(0xFFFFFF00);
inline constexpr Colour Colour::Magenta = Colour::FromPacked(0xFFFF00FF);
inline constexpr Colour Colour::Cyan = Colour::FromPacked(0xFF00FFFF);

} // namespace Pelvane
