// Puts the render device behind the application shell: the shell's frame
// begin and end, its lock around GL work and the drawable's size go to the
// device, the shell's current GL view becomes the device's view, and the
// device information (Device::IsRetina, Device::IsTablet) its display traits.
//
// Rule: one of these at a time, made before the shell starts and kept until
// it has ended. The device still needs its Initialise (the game's system
// initialisation calls it once the context exists).
#pragma once

#include "Platform/Shell/ApplicationShellSDL.h"
#include "Platform/Shell/IFrameRenderer.h"
#include "Render/Device/IGLView.h"
#include "Render/Device/RenderDeviceGLES.h"

namespace Pelvane
{

class RenderDeviceFrameRenderer : public IFrameRenderer, public IGLView, public IDisplayTraits
{
public:
    explicit RenderDeviceFrameRenderer(RenderDeviceGLES& device = RenderDeviceGLES::GetInstance());
    // Disconnects the device from the view.
    ~RenderDeviceFrameRenderer() override;

    RenderDeviceFrameRenderer(const RenderDeviceFrameRenderer&) = delete;
    RenderDeviceFrameRenderer& operator=(const RenderDeviceFrameRenderer&) = delete;

    // IFrameRenderer.
    void BeginFrame() override { device.BeginFrame(); }
    void EndScene() override { device.EndScene(); }
    void EndFrame() override { device.EndFrame(); }
    void Lock() override { device.Lock(); }
    void Unlock() override { device.Unlock(); }
    void SetSize(int32_t width, int32_t height) override { device.SetSize(width, height); }

    // IGLView, answered by the shell's current view (0 while there is none).
    int32_t GetFramebufferWidth() const override;
    int32_t GetFramebufferHeight() const override;
    void CreateCustomFrameBuffer(int32_t width, int32_t height) override;
    uint32_t GetDefaultFramebuffer() const override;

    // IDisplayTraits, answered by the device information.
    bool IsRetina() const override;
    bool IsTablet() const override;

    RenderDeviceGLES& GetDevice() const { return device; }

private:
    RenderDeviceGLES& device;
};

// The entry of a program that draws: RunApplicationShell with the render
// device as the shell's renderer.
int RunApplicationShellWithRenderDevice(int argc, const char* const* argv, PelvaneGame::Factory factory);

} // namespace Pelvane
