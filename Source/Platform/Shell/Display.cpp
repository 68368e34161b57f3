/*
 * Forwards each call to the view GLViewSDL::GetCurrent gives at that moment, so nothing held here
 * goes stale when one view is destroyed and another made.
 */
#include "Platform/Shell/Display.h"

#include "Platform/Shell/GLViewSDL.h"

namespace Pelvane
{

namespace Display
{

// 0 can also come from a live view: it names the window's own framebuffer.
uint32_t GetDefaultFramebuffer()
{
    GLViewSDL* view = GLViewSDL::GetCurrent();
    return view != nullptr ? view->GetDefaultFramebuffer() : 0;
}

int32_t GetFramebufferWidth()
{
    GLViewSDL* view = GLViewSDL::GetCurrent();
    return view != nullptr ? view->GetFramebufferWidth() : 0;
}

int32_t GetFramebufferHeight()
{
    GLViewSDL* view = GLViewSDL::GetCurrent();
    return view != nullptr ? view->GetFramebufferHeight() : 0;
}

GLViewSDL* GetGLView()
{
    return GLViewSDL::GetCurrent();
}

void CreateCustomFramebuffer(int32_t width, int32_t height)
{
    if (GLViewSDL* view = GLViewSDL::GetCurrent())
        view->CreateCustomFramebuffer(width, height);
}

} // namespace Display

} // namespace Pelvane
