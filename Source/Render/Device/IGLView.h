// What the render device needs of the platform's GL view: the size of the
// drawable it renders into and a way to ask for a framebuffer of a given
// size. The platform layer implements it and hands it to the device.
#pragma once

#include <cstdint>

namespace Pelvane
{

class IGLView
{
public:
    virtual ~IGLView() = default;

    // The drawable's size in pixels.
    virtual int32_t GetFramebufferWidth() const = 0;
    virtual int32_t GetFramebufferHeight() const = 0;

    // Asks for a framebuffer of this size (the virtual screen's).
    virtual void CreateCustomFrameBuffer(int32_t width, int32_t height) = 0;

    // The GL name of the framebuffer the view presents.
    virtual uint32_t GetDefaultFramebuffer() const = 0;
};

// What the render device asks of the device information: the display's
// pixel density and whether the device is a tablet.
class IDisplayTraits
{
public:
    virtual ~IDisplayTraits() = default;

    virtual bool IsRetina() const = 0;
    virtual bool IsTablet() const = 0;
};

} // namespace Pelvane
