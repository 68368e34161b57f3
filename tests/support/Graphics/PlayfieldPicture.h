// Pictures of the running game for the end-to-end tests: where a point of
// the scene lands on the picture through a camera's view and projection,
// the viewport read back top row first (as a PNG holds it), and how much a
// picture differs from another around a point.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Core/Math/Vector3.h"
#include "Render/Device/GLES2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

// A point of the picture: x from the left, y from the top, in pixels.
struct ScreenPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

inline ScreenPoint Project(const Pelvane::Matrix4& view, const Pelvane::Matrix4& projection,
                           const Pelvane::Vector3& p, int width, int height)
{
    // Row vectors: clip = p x view x projection.
    Pelvane::Matrix4 both{};
    Pelvane::Matrix4::Multiply(view, projection, both);
    float clip[4] = {};
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            clip[c] += in[r] * both.At(r, c);
    return ScreenPoint{(clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(width),
                       (1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(height)};
}

// The current viewport's RGBA pixels, top row first.
inline std::vector<uint8_t> ReadViewportTopDown(int& width, int& height)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    width = viewport[2];
    height = viewport[3];
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's first row is the bottom one.
    std::vector<uint8_t> picture(rows.size());
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + y * stride, stride, picture.data() + (height - 1 - y) * stride);
    return picture;
}

// The largest colour difference between the picture and the background in
// a square of side 2r + 1 around a point.
inline int MostChangedAround(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& background, int width,
                             int height, ScreenPoint at, int r)
{
    int most = 0;
    const int cx = static_cast<int>(std::lround(at.x));
    const int cy = static_cast<int>(std::lround(at.y));
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, height - 1); ++y)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, width - 1); ++x)
        {
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(static_cast<int>(picture[i + c]) - static_cast<int>(background[i + c]));
            most = std::max(most, d);
        }
    return most;
}
