/*
 * Blends and darkens colours channel by channel in float, truncating back to bytes.
 */
#include "Core/Math/Colour.h"

namespace Pelvane
{

namespace
{

uint8_t LerpChannel(uint8_t a, uint8_t b, float t)
{
    // The bytes promote to int, so b - a may be negative: a = 200, b = 100, t = 0.25 gives 125.
    float value = b - (b - a) * t;
    // Also catches NaN, which no integer conversion may be given.
    if (!(value >= 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint8_t>(value);
}

uint8_t DarkenChannel(uint8_t channel)
{
    return static_cast<uint8_t>(channel * 0.75f + 0.5f);
}

} // namespace

void Colour::Lerp(Colour& out, const Colour& a, const Colour& b, float t)
{
    // Each channel is read before it is written, so out may be a or b.
    out.b = LerpChannel(a.b, b.b, t);
    out.g = LerpChannel(a.g, b.g, t);
    out.r = LerpChannel(a.r, b.r, t);
    out.a = LerpChannel(a.a, b.a, t);
}

void Colour::Darken(Colour& out, const Colour& in)
{
    out.b = DarkenChannel(in.b);
    out.g = DarkenChannel(in.g);
    out.r = DarkenChannel(in.r);
    out.a = in.a;
}

} // namespace Pelvane
