/*
 * Supplies the device's shared bookkeeping: the viewport and the ratios derived from it, and the
 * translation of engine codes to GL constants. No GL call is made here; the functions only read
 * and write members, and GetInstance hands out the GLES implementation. SetSize resets the
 * viewport, on which the later aspect and fit queries depend.
 */
#include "Render/Device/RenderDevice.h"

#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"

namespace Pelvane
{

RenderDevice& RenderDevice::GetInstance()
{
    return RenderDeviceGLES::GetInstance();
}

void RenderDevice::SetSize(int32_t width, int32_t height)
{
    screenWidth = width;
    screenHeight = height;
    viewport[0] = 0;
    viewport[1] = 0;
    // The viewport holds edges, not sizes: these equal the width and height only because the
    // origin is 0. Readers must subtract.
    viewport[2] = width;
    viewport[3] = height;
}

void RenderDevice::GetViewportRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const
{
    x0 = viewport[0];
    y0 = viewport[1];
    x1 = viewport[2];
    y1 = viewport[3];
}

namespace
{

float Fit(int32_t viewportPixels, uint32_t texturePixels)
{
    if (viewportPixels <= 0 || texturePixels == 0)
        return 1.0f;
    // A viewport 640 pixels wide over a texture of 256 gives 2.5, so the texture repeats two and a
    // half times at its own size if wrapping is on.
    return static_cast<float>(viewportPixels) / static_cast<float>(texturePixels);
}

} // namespace

float RenderDevice::GetHorizontalFit(uint32_t textureWidth) const
{
    return Fit(GetViewWidth(), textureWidth);
}

float RenderDevice::GetVerticalFit(uint32_t textureHeight) const
{
    return Fit(GetViewHeight(), textureHeight);
}

float RenderDevice::GetAspect() const
{
    const int32_t width = viewport[2] - viewport[0];
    const int32_t height = viewport[3] - viewport[1];
    // An empty viewport (a view not laid out yet) has no shape of its own;
    // the default keeps projections finite.
    if (width == 0 || height == 0)
        return GetDefaultAspect();
    return static_cast<float>(width) / static_cast<float>(height);
}

float RenderDevice::GetInverseAspect() const
{
    const int32_t width = viewport[2] - viewport[0];
    const int32_t height = viewport[3] - viewport[1];
    // The same fallback as GetAspect, inverted, so that the two stay reciprocal: 4:3 gives 0.75.
    if (width == 0 || height == 0)
        return 1.0f / GetDefaultAspect();
    return static_cast<float>(height) / static_cast<float>(width);
}

void RenderDevice::GetZeroVector(float out[3]) const
{
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 0.0f;
}

uint32_t RenderDevice::TranslateValueA(uint32_t value) const
{
    // Codes 2 to 13 pass unchanged; everything else becomes 1.
    return value >= 2 && value <= 13 ? value : 1;
}

uint32_t RenderDevice::TranslateValueB(uint32_t value) const
{
    return value >= 2 && value <= 13 ? value : 1;
}

uint32_t RenderDevice::TranslateBlendFactor(uint32_t factor) const
{
    // Indexed by the engine's factor. Those start at 1, so entry 0 is a filler that keeps the rest
    // in step: BlendOne, 2, finds GL_ONE.
    static const uint32_t table[12] = {
        GL_ZERO,
        GL_ZERO,
        GL_ONE,
        GL_SRC_COLOR,
        GL_ONE_MINUS_SRC_COLOR,
        GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA,
        GL_DST_ALPHA,
        GL_ONE_MINUS_DST_ALPHA,
        GL_DST_COLOR,
        GL_ONE_MINUS_DST_COLOR,
        GL_SRC_ALPHA_SATURATE,
    };
    return factor < 12 ? table[factor] : GL_ZERO;
}

void RenderDevice::SetSceneVector(const float vector[3])
{
    // The call is dropped, not kept for later, so a caller must set the vector again once the
    // frame is over.
    if (inFrame)
        return;
    sceneVector[0] = vector[0];
    sceneVector[1] = vector[1];
    sceneVector[2] = vector[2];
}

} // namespace Pelvane
