/*
 * Builds one hidden window with a GLES 2.0 context and hands the same object out for the life of
 * the process. Get runs Create once; when a step fails, Create leaves the reason in g_error and
 * the half-made object is destroyed. Tests then draw into the current framebuffer and read its
 * bytes back.
 */
#include "support/Graphics/GLTestContext.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

namespace
{

// Holds a copy of SDL's message, so the reason outlives the SDL shutdown in the destructor.
std::string g_error;

} // namespace

GLTestContext* GLTestContext::Get()
{
    static std::unique_ptr<GLTestContext> instance;
    static bool tried = false;
    if (!tried)
    {
        // Set before the attempt, so a failed Create is not repeated: later calls return null and
        // LastError keeps the first reason.
        tried = true;
        std::unique_ptr<GLTestContext> made(new GLTestContext);
        if (made->Create())
            instance = std::move(made);
    }
    // A shell run in the same process in between made its own context
    // current and deleted it: this one is made current again.
    if (instance != nullptr && SDL_GL_GetCurrentContext() != instance->context)
        SDL_GL_MakeCurrent(instance->window, instance->context);
    return instance.get();
}

const std::string& GLTestContext::LastError()
{
    return g_error;
}

bool GLTestContext::Create()
{
    // The last argument 0 keeps a value already set. This has to come before the video start,
    // where SDL picks its driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        g_error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it makes the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window = SDL_CreateWindow("test", 0, 0, DefaultWidth, DefaultHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr)
    {
        g_error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr)
    {
        g_error = std::string("GLES 2.0 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    width = w;
    height = h;
    return true;
}

GLTestContext::~GLTestContext()
{
    // The context goes before the window it was made for; either can be null after a failed
    // Create.
    if (context != nullptr)
        SDL_GL_DeleteContext(context);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void GLTestContext::CreateCustomFrameBuffer(int32_t w, int32_t h)
{
    requestedWidth = w;
    requestedHeight = h;
}

std::array<uint8_t, 4> GLTestContext::ReadPixel(int x, int y) const
{
    std::array<uint8_t, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

std::vector<uint8_t> GLTestContext::ReadPixels(int x, int y, int w, int h) const
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Packs rows tightly to match the buffer: with w = 3 a row is 12 bytes, but an alignment of 8
    // would stride 16 and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
