/*
 * Opens an SDL window with an OpenGL ES context, prepares its framebuffer for the attached
 * renderer, and turns mouse and finger events into touches. Create has to succeed before a frame
 * can be drawn; SetFramebuffer then binds the target and PresentFramebuffer swaps it to the
 * screen, both under the renderer's lock. Flags carry the framebuffer's state between calls:
 * DeleteFramebuffer only changes them, and the next SetFramebuffer measures the window again and
 * passes the size to the renderer.
 */
#include "Platform/GLViewSDL.h"

#include "Core/ApplicationEvents.h"
#include "Core/Log.h"
#include "Platform/TouchDevice.h"

#include <GLES2/gl2.h>

#include <cstdio>

namespace Pelvane
{

namespace
{

GLViewSDL* currentView = nullptr;

// Holds the renderer's lock for a scope.
class RendererLock
{
public:
    // The pointer is copied so that the unlock reaches the renderer that was locked, even if
    // SetRenderer changes the view's renderer meanwhile.
    explicit RendererLock(IFrameRenderer* r) : renderer(r) { renderer->Lock(); }
    ~RendererLock() { renderer->Unlock(); }

private:
    IFrameRenderer* renderer;
};

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

GLViewSDL::GLViewSDL() : renderer(&nullRenderer) {}

GLViewSDL::~GLViewSDL()
{
    Destroy();
}

GLViewSDL* GLViewSDL::GetCurrent()
{
    return currentView;
}

void GLViewSDL::SetRenderer(IFrameRenderer* r)
{
    // Null selects nullRenderer, which lets the methods below lock and size the renderer without a
    // null check.
    renderer = r != nullptr ? r : &nullRenderer;
}

bool GLViewSDL::Create(const GLViewSDLConfig& config)
{
    headless = config.headless;
    // The driver hint has to come before SDL_InitSubSystem, which is where SDL picks its video
    // driver.
    if (headless)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Touches are delivered once, as touches: no mouse made from fingers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        snprintf(error, sizeof(error), "Failed to start the video system: %s", SDL_GetError());
        return false;
    }
    sdlStarted = true;
    // SDL reads these attributes when it creates the window and the context, so they must all be
    // set before either exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, config.glMajorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, config.glMinorVersion);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow(config.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                              config.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    // A failure from here on leaves whatever was already made in the members; Destroy, which the
    // destructor also runs, releases it.
    if (window == nullptr)
    {
        snprintf(error, sizeof(error), "Failed to open the window: %s", SDL_GetError());
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr)
    {
        snprintf(error, sizeof(error), "Failed to create ES context: %s", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0)
    {
        snprintf(error, sizeof(error), "Failed to set ES context current: %s", SDL_GetError());
        return false;
    }
    // The offscreen driver claims vsync but nothing paces it.
    vsync = !headless && SDL_GL_SetSwapInterval(1) == 0;
    currentView = this;
    rebuildFramebuffer = true;
    return true;
}

void GLViewSDL::Destroy()
{
    // Another view may have been created since and become the current one; its registration is
    // left alone.
    if (currentView == this)
        currentView = nullptr;
    // The context goes before the window it draws to. Clearing both pointers makes a second
    // Destroy harmless.
    if (context != nullptr)
    {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window != nullptr)
    {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    // The video system stays up until the process ends: shutting it down
    // unloads the GL driver, which keeps allocations of its own for the
    // process's lifetime.
    sdlStarted = false;
    framebufferWidth = 0;
    framebufferHeight = 0;
    framebufferReady = false;
}

void GLViewSDL::MakeCurrent()
{
    if (SDL_GL_GetCurrentContext() != context)
        SDL_GL_MakeCurrent(window, context);
}

bool GLViewSDL::VerifyFramebufferStatus()
{
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        PELVANE_LOG_ERROR("Failed to make complete framebuffer object %x", status);
        return false;
    }
    return true;
}

bool GLViewSDL::CreateFramebuffer()
{
    if (context == nullptr)
        return false;
    if (framebufferReady)
        return true;
    bool complete = false;
    {
        // The lock is held only for this inner scope, so it is released again before
        // SetFramebuffer takes its own.
        RendererLock lock(renderer);
        MakeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, GetDefaultFramebuffer());
        // The drawable size is in pixels, which on a high-density display can be larger than the
        // window size that mouse positions use.
        SDL_GL_GetDrawableSize(window, &framebufferWidth, &framebufferHeight);
        complete = VerifyFramebufferStatus();
        framebufferReady = complete;
        ResetNativeResolution();
    }
    return complete;
}

// Deletes no GL object: it marks the framebuffer stale, so that the next CreateFrameBufferIfNeeded
// or SetFramebuffer goes through CreateFramebuffer again.
void GLViewSDL::DeleteFramebuffer()
{
    if (context == nullptr)
        return;
    framebufferReady = false;
    rebuildFramebuffer = true;
    // The next frame presents at once.
    rebuilt = true;
}

bool GLViewSDL::SetFramebuffer()
{
    if (context == nullptr)
        return false;
    if (!framebufferReady && !CreateFramebuffer())
        return false;
    RendererLock lock(renderer);
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, GetDefaultFramebuffer());
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    return true;
}

bool GLViewSDL::CreateFrameBufferIfNeeded()
{
    if (!rebuildFramebuffer)
        return true;
    rebuildFramebuffer = false;
    return SetFramebuffer();
}

bool GLViewSDL::TakeRebuiltMark()
{
    // Reading clears the mark, so one rebuild is reported to one caller only.
    const bool mark = rebuilt;
    rebuilt = false;
    return mark;
}

bool GLViewSDL::PresentFramebuffer()
{
    if (context == nullptr)
        return false;
    RendererLock lock(renderer);
    MakeCurrent();
    SDL_GL_SwapWindow(window);
    return true;
}

void GLViewSDL::ResetNativeResolution()
{
    // The game is landscape: the long side is the width.
    int32_t w = framebufferWidth;
    int32_t h = framebufferHeight;
    // A 720 by 1280 drawable is given to the renderer as 1280 by 720. Only the local copies are
    // swapped; the viewport keeps the real sides.
    if (h > w)
    {
        const int32_t t = w;
        w = h;
        h = t;
    }
    renderer->SetSize(w, h);
}

bool GLViewSDL::HandleEvent(const SDL_Event& event)
{
    int32_t w = 0;
    int32_t h = 0;
    if (window != nullptr)
        SDL_GetWindowSize(window, &w, &h);
    // Mouse positions come in window units and are divided by these sides: x = 320 in a window
    // 1280 wide gives 0.25. Finger positions already run from 0 to 1. The fallback of 1 avoids a
    // division by zero when there is no window or a side is 0.
    const float fw = w > 0 ? static_cast<float>(w) : 1.0f;
    const float fh = h > 0 ? static_cast<float>(h) : 1.0f;
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Mouse events that SDL made from a finger are refused, since the finger events deliver
        // the same touch.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return false;
        mouseDown = event.type == SDL_MOUSEBUTTONDOWN;
        DeliverTouch(MouseTouchId, mouseDown ? ApplicationEvents::TouchPhaseBegan : ApplicationEvents::TouchPhaseEnded,
                     event.button.x / fw, event.button.y / fh, &event);
        return true;
    case SDL_MOUSEMOTION:
        // Motion counts as a touch only while the left button is held; plain hovering is left to
        // other handlers.
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown)
            return false;
        DeliverTouch(MouseTouchId, ApplicationEvents::TouchPhaseMoved, event.motion.x / fw, event.motion.y / fh,
                     &event);
        return true;
    case SDL_FINGERDOWN:
        DeliverTouch(static_cast<uint64_t>(event.tfinger.fingerId), ApplicationEvents::TouchPhaseBegan,
                     event.tfinger.x, event.tfinger.y, &event);
        return true;
    case SDL_FINGERMOTION:
        DeliverTouch(static_cast<uint64_t>(event.tfinger.fingerId), ApplicationEvents::TouchPhaseMoved,
                     event.tfinger.x, event.tfinger.y, &event);
        return true;
    case SDL_FINGERUP:
        DeliverTouch(static_cast<uint64_t>(event.tfinger.fingerId), ApplicationEvents::TouchPhaseEnded,
                     event.tfinger.x, event.tfinger.y, &event);
        return true;
    default:
        return false;
    }
}

void GLViewSDL::DeliverTouch(uint64_t identity, int32_t phase, float x, float y, const SDL_Event* event)
{
    // A drag can leave the window: x = -10 becomes 0, and 1.2 becomes 1. The touch lives on this
    // stack frame, so the pointer passed below is valid only during the call.
    TouchSDL touch{identity, Clamp01(x), Clamp01(y)};
    ApplicationEvents::GetInstance().RaiseTouches(&touch, const_cast<SDL_Event*>(event), phase);
    // The touch device gets two states here: a touch that began is sent as PhaseMoved, just like
    // one that moved.
    const uint32_t state =
        phase == ApplicationEvents::TouchPhaseEnded ? TouchDevice::PhaseEnded : TouchDevice::PhaseMoved;
    if (TouchDevice* device = TouchDevice::GetInstance())
        device->TouchInput(identity, state, touch.x, touch.y);
}

} // namespace Pelvane
