/*
 * Turns the frame on screen into text that fits in a JSON body. FrameSize gives the dimensions,
 * ReadFrame copies the pixels out of GL, and EncodeBase64Png packs them; the caller carries the
 * size from one step to the next. Both output buffers are emptied first and filled only on
 * success.
 */
#include "Providers/Share/SharePicture.h"

#include "Core/Log.h"
#include "Crypto/Base64.h"
#include "Picture/Formats/PngFile.h"
#include "Render/Device/IGLView.h"
#include "Render/Device/RenderDeviceGLES.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

namespace SharePicture
{

namespace
{

// Bounds the read buffer: 8192 x 8192 at 4 bytes a pixel is 256 MiB.
constexpr uint32_t kMaxSide = 8192;

} // namespace

void FrameSize(uint32_t& width, uint32_t& height)
{
    Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
    if (const Pelvane::IGLView* view = device.GetGLView())
    {
        // Clamped before the cast, since -1 would become 4294967295. The resulting 0 is a size
        // ReadFrame refuses.
        width = static_cast<uint32_t>(std::max(0, view->GetFramebufferWidth()));
        height = static_cast<uint32_t>(std::max(0, view->GetFramebufferHeight()));
        return;
    }
    width = static_cast<uint32_t>(std::max(0, device.GetViewWidth()));
    height = static_cast<uint32_t>(std::max(0, device.GetViewHeight()));
}

bool ReadFrame(uint32_t width, uint32_t height, std::vector<uint8_t>& rgba)
{
    rgba.clear();
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    {
        PELVANE_LOG_ERROR("Share: no picture of a %u x %u frame", width, height);
        return false;
    }
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> bottomFirst(rowBytes * height);
    // Errors raised before this call are not this call's (each read clears
    // one flag; a lost context may never clear, hence the bound).
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // The buffer has no padding between rows. Under an alignment of 8, a row 3 pixels wide would
    // take 16 bytes instead of 12 and GL would write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 bottomFirst.data());
    const GLenum error = glGetError();
    // Put back on the failure path too, as the setting is shared by all code using this context.
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (error != GL_NO_ERROR)
    {
        PELVANE_LOG_ERROR("Share: the frame could not be read (GL error 0x%x)", static_cast<unsigned>(error));
        return false;
    }
    rgba.resize(bottomFirst.size());
    for (uint32_t y = 0; y < height; ++y)
    {
        uint8_t* row = rgba.data() + size_t(y) * rowBytes;
        // Flips the rows: with a height of 3, row 0 is copied from GL's row 2.
        std::memcpy(row, bottomFirst.data() + size_t(height - 1 - y) * rowBytes, rowBytes);
        for (uint32_t x = 0; x < width; ++x)
            row[size_t(x) * 4 + 3] = 255;
    }
    return true;
}

bool EncodeBase64Png(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, std::string& out)
{
    out.clear();
    // The encoder gets a bare pointer and the two sides, so a short buffer has to be caught here.
    if (rgba.size() != size_t(width) * height * 4)
    {
        PELVANE_LOG_ERROR("Share: a picture of %zu bytes is no %u x %u frame", rgba.size(), width, height);
        return false;
    }
    std::vector<uint8_t> png;
    if (!Pelvane::PngFile::EncodeRGBA8(rgba.data(), width, height, png))
        return false;
    std::string text(Pelvane::Base64EncodedSize(png.size()), '\0');
    if (Pelvane::Base64Encode(png.data(), png.size(), text.data(), text.size()) != 1)
    {
        PELVANE_LOG_ERROR("Share: the picture could not be encoded");
        return false;
    }
    text.resize(text.size() - 1); // the NUL
    out = std::move(text);
    return true;
}

} // namespace SharePicture
