// What the render tests share: the GL context, the game's data folder
// mounted, the render device initialised on that context, a log catcher,
// and a way to draw a coloured rectangle in pixel coordinates.
#pragma once

#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"

#include "Core/Log.h"
#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

class RenderTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // True when some log line since SetUp contains every given text.
    bool Logged(std::initializer_list<const char*> texts) const;

    // Pixel coordinates of the context's window to clip space: x and y from
    // 0 to the window's size, origin bottom left.
    static Pelvane::Matrix4 PixelProjection();

    // Draws [x0, x1) x [y0, y1) through the current program with the vertex
    // colour given (0..255), as two triangles of 48-byte vertices.
    static void DrawRect(float x0, float y0, float x1, float y1, const Pelvane::Colour& colour);

    // Every log line from SetUp to TearDown.
    std::optional<PelvaneTest::LogCapture> log;
    GLTestContext* gl = nullptr;
};
