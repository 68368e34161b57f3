/*
 * Turns the render device's viewport rectangle into virtual screen sizes, scales pixels and
 * picture spans to fit, and supplies easing curves built on the sine table. The size functions go
 * through GetViewportSize, and the virtual width and height both derive from GetDisplayAspect, so
 * at most one of them exceeds its base value.
 */
#include "Game/Session/Core/ScreenLayout.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Shell/Device.h"
#include "Render/Device/RenderDevice.h"

#include <cstdint>

namespace
{

constexpr float kBaseWidth = 480.0f;
constexpr float kBaseHeight = 320.0f;
constexpr float kBaseAspect = kBaseWidth / kBaseHeight;

void GetViewportSize(int32_t& width, int32_t& height)
{
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    Pelvane::RenderDevice::GetInstance().GetViewportRect(x0, y0, x1, y1);
    width = x1 - x0;
    height = y1 - y0;
}

// value / size x scale, or 0 along an empty axis.
float ScaleAxis(float value, int32_t size, float scale)
{
    return size > 0 ? value / static_cast<float>(size) * scale : 0.0f;
}

} // namespace

// --- Virtual screen

float GetBaseVirtualWidth()
{
    return kBaseWidth;
}

float GetBaseVirtualHeight()
{
    return kBaseHeight;
}

float GetDisplayAspect()
{
    int32_t width = 0;
    int32_t height = 0;
    GetViewportSize(width, height);
    if (width <= 0 || height <= 0)
        return kBaseAspect;
    return static_cast<float>(width) / static_cast<float>(height);
}

float GetVirtualScreenWidth()
{
    // An 800 x 400 viewport has aspect 2 and gives 320 x 2 = 640 units, while the height stays
    // 320.
    const float aspect = GetDisplayAspect();
    return aspect > kBaseAspect ? kBaseHeight * aspect : kBaseWidth;
}

float GetVirtualScreenHeight()
{
    // A 1024 x 768 viewport has aspect 1.333 and gives 480 / 1.333 = 360 units, while the width
    // stays 480.
    const float aspect = GetDisplayAspect();
    return aspect < kBaseAspect ? kBaseWidth / aspect : kBaseHeight;
}

float GetViewportWidth()
{
    int32_t width = 0;
    int32_t height = 0;
    GetViewportSize(width, height);
    return static_cast<float>(width);
}

float GetViewportHeight()
{
    int32_t width = 0;
    int32_t height = 0;
    GetViewportSize(width, height);
    return static_cast<float>(height);
}

void ViewportToVirtual(Pelvane::Vector3* out, const Pelvane::Vector3* in)
{
    int32_t width = 0;
    int32_t height = 0;
    GetViewportSize(width, height);
    const Pelvane::Vector3 pixels = *in;
    // Only a scale is applied, with no shift to a centred origin: in a 960 x 640 viewport, pixel
    // (480, 320) becomes (240, 160).
    out->x = ScaleAxis(pixels.x, width, GetVirtualScreenWidth());
    out->y = ScaleAxis(pixels.y, height, GetVirtualScreenHeight());
    out->z = pixels.z;
}

void GetCoverSpan(float screenWidth, float screenHeight, float pictureWidth, float pictureHeight, float& u, float& v)
{
    u = 1.0f;
    v = 1.0f;
    // Written as a negated test so that a NaN size also ends here with 1, 1.
    if (!(screenWidth > 0.0f && screenHeight > 0.0f && pictureWidth > 0.0f && pictureHeight > 0.0f))
        return;
    const float screenAspect = screenWidth / screenHeight;
    const float pictureAspect = pictureWidth / pictureHeight;
    // A 2:1 screen with a 3:2 picture gives v = 1.5 / 2 = 0.75: the full width shows and a quarter
    // of the height is cut.
    if (screenAspect > pictureAspect)
        v = pictureAspect / screenAspect;
    else
        u = screenAspect / pictureAspect;
}

// --- Device constants of the layout

float GetTextureScale()
{
    return 0.5f;
}

float GetParticleScale()
{
    return 1.0f;
}

bool IsRetinaDisplay()
{
    return Pelvane::Device::IsRetina();
}

const char* GetIPadFileSuffix()
{
    return "~iPad";
}

// --- Easing

float SinEase(float t, float degrees)
{
    // The mask wraps the angle into one turn: 90 degrees gives 16380, and -90 gives 49156. The
    // cast goes through a signed integer because converting a negative float straight to unsigned
    // is undefined.
    const uint32_t angle = static_cast<uint32_t>(static_cast<int32_t>(degrees * 182.0f)) & 0xFFFFu;
    // The table's entries 0 and 2048 are the sine's zeros; dividing by them
    // would throw the curve off to infinity.
    if ((angle / 16) % (Pelvane::SineTableSize / 2) == 0)
        return t;
    const float scaled = static_cast<float>(angle) * t;
    return Pelvane::AngleSin(static_cast<uint32_t>(static_cast<int32_t>(scaled))) / Pelvane::AngleSin(angle);
}

float EaseOutQuad(float t)
{
    const float rest = 1.0f - t;
    return 1.0f - rest * rest;
}

float SinWave(float t, float b)
{
    return Pelvane::AngleSin(static_cast<uint32_t>(static_cast<int32_t>(t * 32768.0f * b)));
}

float DampedWobble(float t, float b)
{
    const float grown = (t + 1.0f) * (t + 1.0f) * (t + 1.0f);
    // (t + 1)^3 - 1 runs from 0 to 7, so x runs from 0 to b^2 / 2, ever faster. With b = 2 it ends
    // at 2, one full turn of the sine.
    const float x = 0.5f * b * b * (grown - 1.0f) / 7.0f;
    return (1.0f - t) * Pelvane::AngleSin(static_cast<uint32_t>(static_cast<int32_t>(x * 32768.0f)));
}
