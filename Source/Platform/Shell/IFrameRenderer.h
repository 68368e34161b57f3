// What the shell needs of the renderer, which lives in a higher library: the
// frame's begin and end, the renderer's lock around GL work, and the size of
// the drawable. A program that draws installs the render device behind it
// (RenderDeviceFrameRenderer, in the render library); without one the shell
// uses NullFrameRenderer.
#pragma once

#include <cstdint>

namespace Pelvane
{

class IFrameRenderer
{
public:
    virtual ~IFrameRenderer() = default;
    // Takes the renderer's lock until EndFrame.
    virtual void BeginFrame() = 0;
    virtual void EndScene() = 0;
    virtual void EndFrame() = 0;
    // The renderer's recursive lock, taken around the view's GL work.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The native pixel size of the drawable.
    virtual void SetSize(int32_t width, int32_t height) = 0;
};

// A renderer that does nothing.
class NullFrameRenderer : public IFrameRenderer
{
public:
    void BeginFrame() override {}
    void EndScene() override {}
    void EndFrame() override {}
    void Lock() override {}
    void Unlock() override {}
    void SetSize(int32_t, int32_t) override {}
};

} // namespace Pelvane
