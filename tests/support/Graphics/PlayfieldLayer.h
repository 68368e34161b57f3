// One flat layer of the playfield (splats, blast rays) drawn on black the
// way the scene draws it: the playfield view, no culling, depth test on,
// depth writes off. The pixels are read back, and the pixel showing a point
// of a square virtual screen can be looked up.
#pragma once

#include "support/Graphics/GLTestContext.h"

#include "Core/Math/Colour.h"
#include "Game/Session/Core/GameCamera.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/DrawHelpers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace PelvaneTest
{

// Draws the layer through draw() and keeps its pixels; answers the number
// of draw calls it made.
template <typename Draw>
uint32_t DrawPlayfieldLayer(GLTestContext* gl, GameCamera& camera, std::vector<uint8_t>& pixels, Draw draw)
{
    using namespace Pelvane;
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    device.SetClearColour(Colour::Black);
    ShaderManager::GetInstance().UnbindProgram();
    device.BeginFrame();
    camera.Apply(GameCamera::ModePlayfield, true);
    device.SetCullMode(CullNone);
    device.SetDepthTest(true);
    device.SetDepthWrite(false);
    const uint32_t before = DrawHelpers::GetStreamCursor();
    draw();
    const uint32_t draws =
        (DrawHelpers::GetStreamCursor() + DrawHelpers::StreamBufferCount - before) % DrawHelpers::StreamBufferCount;
    pixels = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
    device.EndScene();
    device.EndFrame();
    return draws;
}

// The pixel showing the point (x, y) of a virtual screen side units wide.
inline std::array<uint8_t, 4> PlayfieldPixelAt(const std::vector<uint8_t>& pixels, float side, float x, float y)
{
    const float perUnit = static_cast<float>(GLTestContext::DefaultWidth) / side;
    const int px = static_cast<int>(static_cast<float>(GLTestContext::DefaultWidth) / 2.0f + x * perUnit);
    const int py = static_cast<int>(static_cast<float>(GLTestContext::DefaultHeight) / 2.0f + y * perUnit);
    const size_t at = (static_cast<size_t>(py) * GLTestContext::DefaultWidth + static_cast<size_t>(px)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

} // namespace PelvaneTest
