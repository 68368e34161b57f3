#include "Platform/Shell/GLViewSDL.h"

#include "Core/Log.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/ProgramName.h"
#include "Core/Time/Clock.h"
#include "Platform/Input/KeyboardDevice.h"
#include "Platform/Touch/TouchDevice.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Pelvane
{

namespace
{

GLViewSDL* currentView = nullptr;

// A bound on stopping the video system: each view started it once.
constexpr int kMaxVideoStarts = 100000;

// Holds the renderer's lock for a scope.
class RendererLock
{
public:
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
    renderer = r != nullptr ? r : &nullRenderer;
}

bool GLViewSDL::Create(const GLViewSDLConfig& config)
{
    headless = config.headless;
    if (headless)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    else
        // A headless view made earlier in the process left its driver asked
        // for: a window goes back to the system's (or SDL_VIDEODRIVER's).
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // The video system stays up after a view goes (see Destroy). A view of
    // the other kind, a window after a headless run in the same process or
    // the other way round, starts it again with its own driver. Every view
    // started it once, so it is stopped as often.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        const char* current = SDL_GetCurrentVideoDriver();
        const bool offscreen = current != nullptr && std::strcmp(current, "offscreen") == 0;
        for (int i = 0; offscreen != headless && i < kMaxVideoStarts && SDL_WasInit(SDL_INIT_VIDEO) != 0; ++i)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Touches are delivered once, as touches: no mouse made from fingers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        snprintf(error, sizeof(error), "Failed to start the video system: %s", SDL_GetError());
        return false;
    }
    sdlStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, config.glMajorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, config.glMinorVersion);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A dense display gives a drawable larger than the window. A desktop
    // window can be resized: the framebuffer follows it.
    window = SDL_CreateWindow(config.title != nullptr ? config.title : ProgramTitle(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                              config.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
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
    if (currentView == this)
        currentView = nullptr;
    if (context != nullptr)
    {
        MakeCurrent();
        DeleteCustomStorage();
        quad.Release();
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
    drawableWidth = 0;
    drawableHeight = 0;
    customWidth = 0;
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

bool GLViewSDL::CreateCustomStorage(int32_t width, int32_t height)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest)
    {
        PELVANE_LOG_ERROR("A %d x %d framebuffer is larger than GL can hold (%d); the window's is used", width,
                          height, largest);
        return false;
    }
    customColour = TexturedQuadGL::CreateTexture(nullptr, width, height);
    if (customColour == 0)
        return false;
    GLint boundRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
    glGenRenderbuffers(1, &customDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, customDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
    glGenFramebuffers(1, &customFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, customFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, customColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, customDepth);
    if (!VerifyFramebufferStatus())
    {
        DeleteCustomStorage();
        return false;
    }
    return true;
}

void GLViewSDL::DeleteCustomStorage()
{
    if (customFramebuffer != 0)
    {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (static_cast<GLuint>(bound) == customFramebuffer)
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &customFramebuffer);
    }
    if (customDepth != 0)
        glDeleteRenderbuffers(1, &customDepth);
    if (customColour != 0)
        glDeleteTextures(1, &customColour);
    customFramebuffer = 0;
    customDepth = 0;
    customColour = 0;
}

bool GLViewSDL::CreateFramebuffer()
{
    if (context == nullptr)
        return false;
    if (framebufferReady)
        return true;
    bool complete = false;
    {
        RendererLock lock(renderer);
        MakeCurrent();
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
        framebufferWidth = drawableWidth;
        framebufferHeight = drawableHeight;
        const int32_t longSide = drawableWidth > drawableHeight ? drawableWidth : drawableHeight;
        if (customWidth > 0 && longSide > 0)
        {
            // The requested width for the long side, the window's shape kept.
            const double scale = static_cast<double>(customWidth) / longSide;
            const int32_t w = static_cast<int32_t>(std::lround(drawableWidth * scale));
            const int32_t h = static_cast<int32_t>(std::lround(drawableHeight * scale));
            if (w != drawableWidth || h != drawableHeight)
            {
                if (w > 0 && h > 0 && CreateCustomStorage(w, h))
                {
                    framebufferWidth = w;
                    framebufferHeight = h;
                }
                else
                    customWidth = 0; // refused once, not again at each rebuild
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, GetDefaultFramebuffer());
        complete = VerifyFramebufferStatus();
        framebufferReady = complete;
        ResetNativeResolution();
    }
    return complete;
}

void GLViewSDL::DeleteFramebuffer()
{
    if (context == nullptr)
        return;
    if (customFramebuffer != 0)
    {
        RendererLock lock(renderer);
        MakeCurrent();
        DeleteCustomStorage();
    }
    framebufferReady = false;
    rebuildFramebuffer = true;
    // The next frame presents at once.
    rebuilt = true;
}

void GLViewSDL::CreateCustomFramebuffer(int32_t width, int32_t)
{
    if (width <= 0)
    {
        PELVANE_LOG_ERROR("A framebuffer %d pixels wide was asked for; the window's is kept", width);
        return;
    }
    customWidth = width;
    DeleteFramebuffer();
    SetFramebuffer();
}

bool GLViewSDL::DrawCustomFramebufferToWindow()
{
    if (customFramebuffer == 0)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool drawn = quad.Draw(customColour, 0, 0, drawableWidth, drawableHeight,
                                 TexturedQuadGL::Rows::BottomFirst, false);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return drawn;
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
    DrawCustomFramebufferToWindow();
    SDL_GL_SwapWindow(window);
    // A window's swap waits for the driver when it is a frame or two ahead.
    // The offscreen swap waits for nothing, and the driver keeps every
    // queued frame's buffers and textures until its rasteriser threads are
    // done with them: a run that draws faster than they rasterise (the fixed
    // step, unpaced) would hold more at every frame. Waiting here keeps one
    // frame in the driver.
    if (headless)
        glFinish();
    return true;
}

void GLViewSDL::ResetNativeResolution()
{
    // The screen's size, whatever size of framebuffer the game asked for.
    // The game is landscape: the long side is the width.
    int32_t w = drawableWidth;
    int32_t h = drawableHeight;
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
    const float fw = w > 0 ? static_cast<float>(w) : 1.0f;
    const float fh = h > 0 ? static_cast<float>(h) : 1.0f;
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return false;
        mouseDown = event.type == SDL_MOUSEBUTTONDOWN;
        DeliverTouch(MouseTouchId, mouseDown ? ApplicationEvents::TouchPhaseBegan : ApplicationEvents::TouchPhaseEnded,
                     event.button.x / fw, event.button.y / fh, &event);
        return true;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown)
            return false;
        DeliverTouch(MouseTouchId, ApplicationEvents::TouchPhaseMoved, event.motion.x / fw, event.motion.y / fh,
                     &event);
        return true;
    case SDL_MOUSEWHEEL:
    {
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            return false;
        // Positive is away from the user whatever the system's setting.
        float amount = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            amount = -amount;
        if (!std::isfinite(amount))
            return true;
        // Turning back drops the part notch gathered the other way.
        if ((amount < 0.0f) != (wheelRemainder < 0.0f))
            wheelRemainder = 0.0f;
        wheelRemainder += amount;
        const float whole = std::trunc(wheelRemainder);
        wheelRemainder -= whole;
        KeyboardDevice* device = KeyboardDevice::GetInstance();
        if (whole != 0.0f && device != nullptr)
        {
            const float notches = std::clamp(whole, -static_cast<float>(KeyboardDevice::kMaxWheelNotches),
                                             static_cast<float>(KeyboardDevice::kMaxWheelNotches));
            device->WheelInput(static_cast<int32_t>(notches), Clamp01(event.wheel.mouseX / fw),
                               Clamp01(event.wheel.mouseY / fh));
        }
        return true;
    }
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
    const float nx = Clamp01(x);
    const float ny = Clamp01(y);
    int32_t w = 0;
    int32_t h = 0;
    if (window != nullptr)
        SDL_GetWindowSize(window, &w, &h);
    const double now = TicksToNanoseconds(GetTicks()) * 1e-9;

    int32_t index = 0;
    while (index < touchesDownCount && touchesDown[index].identity != identity)
        ++index;
    bool known = index < touchesDownCount;
    if (!known && phase == ApplicationEvents::TouchPhaseBegan)
    {
        if (touchesDownCount < TouchSet::MaxTouches)
        {
            index = touchesDownCount++;
            known = true;
        }
        else if (!touchOverflowLogged)
        {
            touchOverflowLogged = true;
            PELVANE_LOG_WARNING("more than %d touches down: the further ones are left out", TouchSet::MaxTouches);
        }
    }
    // A touch the view does not hold (moved or lifted without going down)
    // reaches only the touch device.
    if (known)
    {
        TouchPoint& touch = touchesDown[index];
        touch = TouchPoint{identity, nx * static_cast<float>(w), ny * static_cast<float>(h), now, phase};
        TouchSet set;
        set.changed = touch;
        set.count = touchesDownCount;
        for (int32_t i = 0; i < touchesDownCount; ++i)
        {
            set.touches[i] = touchesDown[i];
            if (i != index)
                set.touches[i].phase = ApplicationEvents::TouchPhaseStationary;
        }
        set.viewWidth = static_cast<float>(w);
        set.viewHeight = static_cast<float>(h);
        set.time = now;
        if (phase == ApplicationEvents::TouchPhaseEnded)
        {
            std::copy(touchesDown + index + 1, touchesDown + touchesDownCount, touchesDown + index);
            --touchesDownCount;
        }
        ApplicationEvents::GetInstance().RaiseTouches(&set, const_cast<SDL_Event*>(event), phase);
    }

    const uint32_t state =
        phase == ApplicationEvents::TouchPhaseEnded ? TouchDevice::PhaseEnded : TouchDevice::PhaseMoved;
    if (TouchDevice* device = TouchDevice::GetInstance())
        device->TouchInput(identity, state, nx, ny);
}

} // namespace Pelvane
