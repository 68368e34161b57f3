// The current view's framebuffer, for the rest of the engine. Each answer is
// 0 (or nothing is done) while no view exists.
#pragma once

#include <cstdint>

namespace Pelvane
{

class GLViewSDL;

namespace Display
{

uint32_t GetDefaultFramebuffer();
int32_t GetFramebufferWidth();
int32_t GetFramebufferHeight();
GLViewSDL* GetGLView();
// A framebuffer width pixels wide with the screen's shape, shown scaled in
// the window (GLViewSDL::CreateCustomFramebuffer).
void CreateCustomFramebuffer(int32_t width, int32_t height);

} // namespace Display

} // namespace Pelvane
