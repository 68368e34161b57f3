/*
 * Shows a still picture over the view's whole framebuffer. Load picks a PNG and decodes it into
 * memory, Draw makes a GL texture of it the first time it runs, and Release drops both. A Load
 * that fails leaves the bitmap empty, and Draw then does nothing.
 */
#include "Platform/Shell/HoldingView.h"

#include "Core/Log.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Platform/Shell/GLViewSDL.h"
#include "Platform/Shell/MissingFileReport.h"
#include "Picture/Formats/PngFile.h"
#include "Platform/Views/UIImageHelper.h"

#include <GLES2/gl2.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace Pelvane
{

namespace
{

std::string PicturePath(const std::string& folder, const char* name)
{
    return folder + "/" + name + ".png";
}

} // namespace

bool HoldingView::Load(const std::string& folder, float ratio, bool portrait, bool tablet, bool retina)
{
    Release();
    // An empty folder would give a path at the root, "/name.png", so nothing counts as found then.
    auto exists = [&folder](const char* name) {
        struct stat info;
        return !folder.empty() && stat(PicturePath(folder, name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    };
    chosen = ChooseLaunchImage(ratio, portrait, tablet, retina, exists);
    if (!exists(chosen.c_str()))
        return false; // the last fallback is kept even when missing: an empty view
    const std::string path = PicturePath(folder, chosen.c_str());
    std::vector<uint8_t> pixels;
    uint32_t w = 0;
    uint32_t h = 0;
    if (!PngFile::ReadRGBA8(path.c_str(), pixels, w, h))
    {
        if (IsFirstMissingFileReport(path.c_str()))
            PELVANE_LOG_WARNING("The launch image \"%s\" cannot be read; none is shown", path.c_str());
        return false;
    }
    int bw = 0;
    int bh = 0;
    uint8_t* converted = UIImageHelper::ConvertImageToBitmapRGBA8(pixels.data(), w, h, &bw, &bh);
    if (converted == nullptr)
        return false;
    // Four bytes a pixel: 480 x 320 takes 614400. Multiplying in size_t keeps a large picture from
    // overflowing int.
    bitmap.assign(converted, converted + size_t(bw) * size_t(bh) * 4);
    free(converted);
    bitmapWidth = bw;
    bitmapHeight = bh;
    imageWidth = w;
    imageHeight = h;
    return true;
}

void HoldingView::Draw(GLViewSDL& view, bool landscape)
{
    if (bitmap.empty() || textureFailed)
        return;
    if (texture == 0)
    {
        texture = TexturedQuadGL::CreateTexture(bitmap.data(), bitmapWidth, bitmapHeight);
        // A failed upload is remembered until Release, not tried again at each frame.
        textureFailed = texture == 0;
        if (textureFailed)
            return;
    }
    // In landscape a 320 x 480 picture is turned; a 480 x 320 or square one is not.
    const bool turned = landscape && imageWidth < imageHeight;
    view.GetQuad().Draw(texture, 0, 0, view.GetFramebufferWidth(), view.GetFramebufferHeight(),
                        turned ? TexturedQuadGL::Rows::TopFirstTurned : TexturedQuadGL::Rows::TopFirst, true);
}

void HoldingView::Release()
{
    // Before the first Draw there is no texture and no GL call; afterwards the texture's context
    // must be current.
    if (texture != 0)
        glDeleteTextures(1, &texture);
    texture = 0;
    textureFailed = false;
    bitmap.clear();
    bitmapWidth = 0;
    bitmapHeight = 0;
    imageWidth = 0;
    imageHeight = 0;
}

} // namespace Pelvane
