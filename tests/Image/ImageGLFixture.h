// What the texture tests that draw share: the GL context with the render
// device on it (shaders from the game's data folder), a fresh temporary
// folder mounted as the file system, small picture files written into it,
// and drawing a texture through the 2-D batcher in pixel coordinates.
#pragma once

#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"

#include "Core/Memory/SmartPtr.h"
#include "Render/Device/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ImageGLTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to the temporary folder under a file-system path.
    void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const;
    // Draws the texture over the whole 64 x 64 window in one frame and keeps
    // what the frame shows in `frame` (RGBA, bottom row first).
    void DrawFullWindow(const Pelvane::SmartPtr<Pelvane::Texture>& texture);
    // A pixel of the last frame drawn; rows count from the bottom.
    std::array<uint8_t, 4> Pixel(int x, int y) const;

    GLTestContext* gl = nullptr;
    std::filesystem::path folder;
    std::vector<uint8_t> frame;
};

// A w x h test picture: each pixel's colour depends on its position.
std::vector<uint8_t> TestPicture(uint32_t w, uint32_t h);
