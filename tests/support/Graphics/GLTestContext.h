// A hidden window with an OpenGL ES 2.0 context, for test programs that draw.
//
// One context per process: Get() makes it on first use (with the offscreen
// video driver unless SDL_VIDEODRIVER says otherwise), makes it current on
// every call (a shell run in between has its own) and keeps it until exit. It doubles as the render device's GL view. Reading
// pixels back is how tests see what was drawn; rows count from the bottom,
// as in GL.
#pragma once

#include "Render/Device/IGLView.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

class GLTestContext : public Pelvane::IGLView
{
public:
    static constexpr int DefaultWidth = 64;
    static constexpr int DefaultHeight = 64;

    // The context, current on this thread; null when none could be made
    // (LastError says why).
    static GLTestContext* Get();
    static const std::string& LastError();

    ~GLTestContext() override;

    int32_t GetFramebufferWidth() const override { return width; }
    int32_t GetFramebufferHeight() const override { return height; }
    // Records the request; the window keeps its drawable.
    void CreateCustomFrameBuffer(int32_t w, int32_t h) override;
    uint32_t GetDefaultFramebuffer() const override { return 0; }

    // RGBA bytes of one pixel of the current framebuffer.
    std::array<uint8_t, 4> ReadPixel(int x, int y) const;
    // RGBA bytes of a rectangle, bottom row first.
    std::vector<uint8_t> ReadPixels(int x, int y, int w, int h) const;

    // The size last asked for by CreateCustomFrameBuffer (0 before).
    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;

private:
    GLTestContext() = default;
    bool Create();

    SDL_Window* window = nullptr;
    void* context = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
