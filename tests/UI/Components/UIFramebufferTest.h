// The base of the UI tests that read pixels: a 1024 x 768 framebuffer on the
// offscreen GL context (whose own window is small), bound and cleared for
// the UI, with the render device drawing into it and the data the UI reads
// mounted: the Data sources (shaders, component definitions), the build's
// data folder (project file, textures) and the build's compiled fixtures.
//
// TearDown shuts the UI down, so each test starts the UI it needs.
#pragma once

#include "support/Graphics/GLTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace KestUI
{
class Component;
}

namespace UITestSupport
{

using RGB = std::array<uint8_t, 3>;
inline constexpr RGB kBlack{0, 0, 0};
inline constexpr RGB kRed{255, 0, 0};
inline constexpr RGB kGreen{0, 255, 0};
inline constexpr RGB kBlue{0, 0, 255};

inline constexpr int kFramebufferWidth = 1024;
inline constexpr int kFramebufferHeight = 768;

// A colour texture of the UI's size bound as the framebuffer, the viewport
// covering it and the render device set to draw 2-D (no depth test, no
// culling). For pixel tests whose base fixture mounts its own data.
class UIFramebuffer
{
public:
    UIFramebuffer() = default;
    UIFramebuffer(const UIFramebuffer&) = delete;
    UIFramebuffer& operator=(const UIFramebuffer&) = delete;
    ~UIFramebuffer() { Release(); }

    // Creates and binds it; false when it is not complete.
    bool Create();
    // Binds the default framebuffer again and deletes this one.
    void Release();

private:
    uint32_t framebuffer = 0;
    uint32_t colour = 0;
};

class UIFramebufferTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = kFramebufferWidth;
    static constexpr int kHeight = kFramebufferHeight;

    void SetUp() override;
    void TearDown() override;

    // Starts the UI manager for the "~iPad" device, drawing with the 2-D
    // batcher.
    static void StartBatchedUI();
    // A plain child of the UI's root (a screen's stand-in) on the layer.
    static KestUI::Component* Holder(int32_t layer);
    // Mounts one more read-only folder, asked before the others.
    static void MountFolder(const char* path);
    // Clears the framebuffer to opaque black.
    static void Clear();
    // Reads the framebuffer into pixels.
    void ReadBack();
    // RGB of the pixel at a UI point (origin top left, y down).
    RGB At(int x, int y) const;

    GLTestContext* gl = nullptr;
    std::vector<uint8_t> pixels;

private:
    UIFramebuffer framebuffer;
};

} // namespace UITestSupport
