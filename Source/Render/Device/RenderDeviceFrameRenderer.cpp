/*
 * Attaches itself to the render device as both its GL view and its display traits, and answers the
 * device's queries from the static Display and Device calls. The entry function keeps one such
 * object alive around the whole shell run.
 */
#include "Render/Device/RenderDeviceFrameRenderer.h"

#include "Core/Shell/Device.h"
#include "Platform/Shell/Display.h"

namespace Pelvane
{

RenderDeviceFrameRenderer::RenderDeviceFrameRenderer(RenderDeviceGLES& d) : device(d)
{
    // SetGLView reads the framebuffer size back through this object at once, so Display is already
    // queried during construction.
    device.SetGLView(this);
    device.SetDisplayTraits(this);
}

RenderDeviceFrameRenderer::~RenderDeviceFrameRenderer()
{
    // Detaches only what still points here; a view or traits object set since stays connected.
    if (device.GetGLView() == this)
        device.SetGLView(nullptr);
    if (device.GetDisplayTraits() == this)
        device.SetDisplayTraits(nullptr);
}

bool RenderDeviceFrameRenderer::IsRetina() const
{
    return Device::IsRetina();
}

bool RenderDeviceFrameRenderer::IsTablet() const
{
    return Device::IsTablet();
}

int32_t RenderDeviceFrameRenderer::GetFramebufferWidth() const
{
    return Display::GetFramebufferWidth();
}

int32_t RenderDeviceFrameRenderer::GetFramebufferHeight() const
{
    return Display::GetFramebufferHeight();
}

void RenderDeviceFrameRenderer::CreateCustomFrameBuffer(int32_t width, int32_t height)
{
    Display::CreateCustomFramebuffer(width, height);
}

uint32_t RenderDeviceFrameRenderer::GetDefaultFramebuffer() const
{
    return Display::GetDefaultFramebuffer();
}

int RunApplicationShellWithRenderDevice(int argc, const char* const* argv, PelvaneGame::Factory factory)
{
    // Declared first so that it outlives both the shell run and the device's Shutdown.
    RenderDeviceFrameRenderer renderer;
    ShellServices services;
    services.renderer = &renderer;
    const int status = RunApplicationShell(argc, argv, factory, services);
    // The shell's context went with the shell.
    RenderDeviceGLES::GetInstance().Shutdown();
    return status;
}

} // namespace Pelvane
