// Text tests that draw: the fonts of TextTest, the GL context of the test
// support with the render device on it (shaders from the game's data
// folder), and a frame buffer of our own, larger than the test window,
// drawn through the 2-D batcher in pixel coordinates (y up) and read back.
#pragma once

#include "TextFixture.h"
#include "support/Graphics/GLTestContext.h"

#include <array>
#include <functional>
#include <vector>

class TextGLTest : public TextTest
{
protected:
    static constexpr int Width = 256;
    static constexpr int Height = 128;

    void SetUp() override;
    void TearDown() override;

    // Clears to the background, runs draw between the batcher's Begin and
    // Flush and keeps the frame in `frame`.
    void DrawFrame(const std::function<void()>& draw);
    // RGB of a pixel of the last frame; rows count from the bottom.
    std::array<int, 3> Pixel(int x, int y) const;
    bool IsBackground(int x, int y) const;

    static constexpr std::array<int, 3> Background = {128, 128, 128};

    GLTestContext* gl = nullptr;
    std::vector<uint8_t> frame;
    unsigned framebuffer = 0;
    unsigned colourBuffer = 0;
};
