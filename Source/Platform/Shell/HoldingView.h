// The launch image: the picture the shell shows over its frames from the
// first one until the game's own first frame is ready, and for one frame
// while an opened URL is handled.
//
// The picture is "<folder>/<name>.png", the name chosen by ChooseLaunchImage
// for the framebuffer's shape, the orientation and the device; a missing or
// unreadable picture leaves the view empty (nothing is drawn). The bitmap is
// premultiplied RGBA8 with power-of-two sides, as textures are made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class GLViewSDL;

class HoldingView
{
public:
    HoldingView() = default;
    // Release must have run while the view's context was current.
    ~HoldingView() = default;
    HoldingView(const HoldingView&) = delete;
    HoldingView& operator=(const HoldingView&) = delete;

    // Chooses and reads the picture; false when there is none to show.
    bool Load(const std::string& folder, float ratio, bool portrait, bool tablet, bool retina);

    // Draws the picture over the view's whole framebuffer (GL needed). In
    // landscape a picture narrower than high is turned a quarter, so it
    // fills the screen the way it was drawn for.
    void Draw(GLViewSDL& view, bool landscape);

    // Forgets the picture and its GL texture.
    void Release();

    bool HasPicture() const { return !bitmap.empty(); }
    const std::string& GetChosenName() const { return chosen; }
    const uint8_t* GetBitmap() const { return bitmap.data(); }
    int32_t GetBitmapWidth() const { return bitmapWidth; }
    int32_t GetBitmapHeight() const { return bitmapHeight; }

private:
    std::string chosen;
    std::vector<uint8_t> bitmap;
    int32_t bitmapWidth = 0;
    int32_t bitmapHeight = 0;
    uint32_t imageWidth = 0; // the picture's own size
    uint32_t imageHeight = 0;
    uint32_t texture = 0;
    bool textureFailed = false;
};

} // namespace Pelvane
