// The picture a share carries: the frame as drawn, read back from GL with
// the first row at the top (GL reads the bottom row first), every pixel
// opaque as the shell's screenshots are, and sent as a PNG in base64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SharePicture
{

// The size of the frame: the render device's GL view's framebuffer (as the
// shell's screenshots take it), else the device's viewport.
void FrameSize(uint32_t& width, uint32_t& height);

// The current framebuffer's width x height pixels into rgba (RGBA8, first
// row at the top, alpha 255). Needs a current GL context; false (logged)
// when GL reports an error or the size is empty or above 8192 a side.
bool ReadFrame(uint32_t width, uint32_t height, std::vector<uint8_t>& rgba);

// The pixels as a PNG, in base64; false (logged) on failure.
bool EncodeBase64Png(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, std::string& out);

} // namespace SharePicture
