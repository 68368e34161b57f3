// The one window the game draws into: an SDL2 window with an OpenGL ES 2.0
// context, its framebuffer, the present, and touch delivery.
//
// Touches: SDL finger events are touches with the SDL finger id as their
// identity; the left mouse button is one more finger (MouseTouchId), and
// so is every finger of a touch script. The view keeps every touch down (at
// most TouchSet::MaxTouches; one more is left out, logged once); each change
// raises the hub's TouchesEvent with a TouchSet (the changed touch and all
// those down, in window pixels, the window's size as the view's bounds, time
// stamps from the tick clock) and the SDL event as the platform event, then
// reaches the current touch device (TouchDevice::GetInstance; dropped while
// there is none).
// The framebuffer is the window's drawable, or one of the view's own when
// the game asks for another size (CreateCustomFramebuffer): the game then
// renders into that, and each present draws it scaled over the window.
// Every GL call here runs under the renderer's lock. Main thread only.
#pragma once

#include "Core/Shell/TouchSet.h"
#include "Platform/Shell/IFrameRenderer.h"
#include "Platform/Shell/TexturedQuadGL.h"

#include <SDL2/SDL.h>

#include <cstdint>

namespace Pelvane
{

struct GLViewSDLConfig
{
    int32_t width = 480;
    int32_t height = 320;
    bool headless = false;
    int32_t glMajorVersion = 2; // OpenGL ES version asked for
    int32_t glMinorVersion = 0;
    const char* title = nullptr; // null: the program's name (ProgramTitle)
};

class GLViewSDL
{
public:
    static constexpr uint64_t MouseTouchId = 0xFFFFFFFFFFFF0001ull;

    GLViewSDL();
    ~GLViewSDL();
    GLViewSDL(const GLViewSDL&) = delete;
    GLViewSDL& operator=(const GLViewSDL&) = delete;

    // Opens the window and its context; false (with the cause in
    // GetError) when either cannot be had. The view becomes the current one.
    bool Create(const GLViewSDLConfig& config);
    void Destroy();
    const char* GetError() const { return error; }

    void SetRenderer(IFrameRenderer* renderer);

    // The framebuffer (the window's drawable, or the view's own of the size
    // last asked for), checked for completeness and bound. False (and
    // reported) when it is incomplete.
    bool CreateFramebuffer();
    void DeleteFramebuffer();
    bool SetFramebuffer();
    // Rebuilds the framebuffer when it was deleted; false when that fails.
    bool CreateFrameBufferIfNeeded();
    // Shows the frame; headless, it also waits until the driver has drawn it.
    bool PresentFramebuffer();
    void ResetNativeResolution();
    // A framebuffer of the view's own, width pixels wide with the window's
    // aspect ratio (the height asked for is not used), with its own colour
    // and depth storage; it is bound at once and kept across rebuilds. A
    // width that gives the window's own size goes back to the window's
    // drawable; a width of 0 or less, or beyond what GL can hold, is refused
    // (logged) and the window's drawable is used.
    void CreateCustomFramebuffer(int32_t width, int32_t height);
    // Draws the view's own framebuffer scaled over the window's (nothing
    // when there is none); the present does this before the swap.
    bool DrawCustomFramebufferToWindow();
    // Whether the frame loop must present at once (the framebuffer was
    // rebuilt since the last present); clears the mark.
    bool TakeRebuiltMark();

    // The framebuffer currently bound is complete; an incomplete one is
    // logged with its status.
    static bool VerifyFramebufferStatus();

    // Turns SDL mouse and finger events into touches; other events: false.
    bool HandleEvent(const SDL_Event& event);
    // Delivers one touch (phase: 0 began, 1 moved, 2 ended or cancelled; x
    // and y as parts of the window).
    void DeliverTouch(uint64_t identity, int32_t phase, float x, float y, const SDL_Event* event);

    int32_t GetFramebufferWidth() const { return framebufferWidth; }
    int32_t GetFramebufferHeight() const { return framebufferHeight; }
    // The GL name of the framebuffer the game renders into (0: the window's).
    uint32_t GetDefaultFramebuffer() const { return customFramebuffer; }
    // The window's drawable in pixels (the native resolution).
    int32_t GetDrawableWidth() const { return drawableWidth; }
    int32_t GetDrawableHeight() const { return drawableHeight; }
    // The platform's quad drawer on this view's context.
    TexturedQuadGL& GetQuad() { return quad; }
    SDL_Window* GetWindow() const { return window; }
    bool HasVsync() const { return vsync; }
    bool IsHeadless() const { return headless; }

    // The view created last, or null.
    static GLViewSDL* GetCurrent();

private:
    void MakeCurrent();
    bool CreateCustomStorage(int32_t width, int32_t height);
    void DeleteCustomStorage();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    IFrameRenderer* renderer;
    NullFrameRenderer nullRenderer;
    int32_t framebufferWidth = 0;
    int32_t framebufferHeight = 0;
    int32_t drawableWidth = 0;
    int32_t drawableHeight = 0;
    int32_t customWidth = 0; // the width asked for; 0: the window's drawable
    uint32_t customFramebuffer = 0;
    uint32_t customColour = 0; // a texture, so the present can draw it
    uint32_t customDepth = 0;
    TexturedQuadGL quad;
    bool framebufferReady = false;
    bool rebuildFramebuffer = true;
    bool rebuilt = false;
    bool mouseDown = false;
    // The touches down, in the order they went down.
    TouchPoint touchesDown[TouchSet::MaxTouches];
    int32_t touchesDownCount = 0;
    bool touchOverflowLogged = false;
    // The part notch of precise wheels gathered so far: only whole notches
    // reach the keyboard device.
    float wheelRemainder = 0.0f;
    bool vsync = false;
    bool headless = false;
    bool sdlStarted = false;
    char error[256] = {};
};

} // namespace Pelvane
