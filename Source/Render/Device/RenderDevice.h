// The one object through which the engine talks to GL state.
//
// It owns the frame (BeginFrame ... EndScene, EndFrame, with the renderer's
// recursive lock held in between), mirrors the fixed state the engine
// switches between draws so that callers can read it back and restore it,
// and maps the engine's small state enumerations to GL constants. This base
// gives harmless defaults; RenderDeviceGLES is the implementation, and
// GetInstance returns the single one. Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Threads/Mutex.h"

#include <cstdint>

namespace Pelvane
{

// Engine comparison functions (depth and alpha): 0 never ... 7 always.
enum : uint32_t
{
    CompareNever = 0,
    CompareLess = 1,
    CompareEqual = 2,
    CompareLessEqual = 3,
    CompareGreater = 4,
    CompareNotEqual = 5,
    CompareGreaterEqual = 6,
    CompareAlways = 7,
};

// Engine blend factors; values outside 1..11 mean zero.
enum : uint32_t
{
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColour = 3,
    BlendOneMinusSrcColour = 4,
    BlendSrcAlpha = 5,
    BlendOneMinusSrcAlpha = 6,
    BlendDstAlpha = 7,
    BlendOneMinusDstAlpha = 8,
    BlendDstColour = 9,
    BlendOneMinusDstColour = 10,
    BlendSrcAlphaSaturate = 11,
};

// Cull modes: off, back faces culled with clockwise or counter-clockwise
// front faces.
enum : uint32_t
{
    CullNone = 0,
    CullClockwiseFront = 1,
    CullCounterClockwiseFront = 2,
};

// The two colours the game's scene drawing switches the current colour
// between: the normal draw colour, around lit geometry (the game objects,
// fruit rays, slice flashes), and the second draw colour, around the flat
// passes. Both are opaque white, the colour the immediate draw functions and
// the batcher draw with.
inline constexpr Colour NormalDrawColour = Colour::White;
inline constexpr Colour SecondDrawColour = Colour::White;

class RenderDevice
{
public:
    RenderDevice() = default;
    virtual ~RenderDevice() = default;

    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // The program's single device, built on first use.
    static RenderDevice& GetInstance();

    virtual void Initialise(int32_t a, int32_t b, int32_t c) = 0;
    virtual void BeginFrame() = 0;
    virtual void EndScene() = 0;
    virtual void EndFrame() = 0;

    virtual void SetColour(const Colour& colour) = 0;
    virtual void GetColour(Colour& out) const { out = colour; }
    virtual void SetSize(int32_t width, int32_t height);

    virtual void SetDepthTest(bool enabled) = 0;
    virtual void SetDepthWrite(bool enabled) = 0;
    virtual void SetDepthFunc(uint32_t) {}
    virtual void SetAlphaTest(bool) {}
    virtual void SetAlphaFunc(uint32_t, uint32_t) {}
    virtual bool GetDepthTest() const { return false; }
    virtual bool GetDepthWrite() const { return false; }
    virtual uint32_t GetDepthFunc() const { return CompareLessEqual; }
    virtual bool GetAlphaTest() const { return false; }
    virtual uint32_t GetAlphaFunc() const { return CompareGreater; }
    virtual uint32_t GetAlphaRef() const { return 0; }
    virtual void SetCullMode(uint32_t) {}
    virtual uint32_t GetCullMode() const { return CullCounterClockwiseFront; }

    virtual void SetBlend(uint32_t, uint32_t) {}
    virtual void SetBlendSeparate(uint32_t src, uint32_t dst, uint32_t, uint32_t) { SetBlend(src, dst); }
    virtual uint32_t GetBlendSrc() const { return BlendSrcAlpha; }
    virtual uint32_t GetBlendDst() const { return BlendOneMinusSrcAlpha; }
    virtual uint32_t GetBlendSrcAlpha() const { return BlendSrcAlpha; }
    virtual uint32_t GetBlendDstAlpha() const { return BlendOneMinusSrcAlpha; }
    virtual void SetBlendEnabled(bool) {}
    virtual bool GetBlendEnabled() const { return false; }

    virtual void Shutdown() {}
    virtual void SetViewport(int32_t, int32_t, int32_t, int32_t) {}
    virtual void GetViewportRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const;
    // Width over height of the viewport; the default aspect while the
    // viewport is empty in either direction.
    virtual float GetAspect() const;
    virtual float GetInverseAspect() const;
    virtual uint32_t GetDeviceClass() const { return 2; }
    virtual int32_t GetScreenWidth() const { return screenWidth; }
    virtual int32_t GetScreenHeight() const { return screenHeight; }
    virtual int32_t GetViewWidth() const { return viewport[2] - viewport[0]; }
    virtual int32_t GetViewHeight() const { return viewport[3] - viewport[1]; }
    virtual void GetZeroVector(float out[3]) const;
    // The fit of the viewport against a texture of that many pixels: the
    // viewport's width (height) over the texture's, which is the span of
    // texture coordinates that shows the texture pixel for pixel across the
    // viewport. A texture of no pixels, or an empty viewport, fits 1.
    float GetHorizontalFit(uint32_t textureWidth) const;
    float GetVerticalFit(uint32_t textureHeight) const;

    virtual void ClearDepth() {}
    // While hidden, draws reach no pixel (nor depth): for what a later
    // opaque picture covers whole. Clears are the frame's, outside it.
    virtual void SetDrawsHidden(bool) {}
    virtual void SetClearColour(const Colour& colour) = 0;
    virtual void SetSceneColour(uint32_t packed) { sceneColour = packed; }
    virtual uint32_t GetSceneColour() const { return sceneColour; }
    virtual bool IsRetina() const { return false; }
    virtual uint32_t GetRenderMode() const { return 1; }
    virtual uint32_t GetMagFilterGL() const { return 0; }
    virtual uint32_t GetMinFilterGL() const { return 0; }
    virtual uint32_t GetWrapSGL() const { return 0; }
    virtual uint32_t GetWrapTGL() const { return 0; }
    virtual uint32_t GetDefaultFramebuffer() const { return 0; }
    virtual float GetDefaultAspect() const { return 4.0f / 3.0f; }
    virtual uint32_t TranslateValueA(uint32_t value) const;
    virtual uint32_t TranslateBlendFactor(uint32_t factor) const;
    virtual uint32_t TranslateValueB(uint32_t value) const;
    // Wrap mode of a texture axis (unit, mode): 0 repeat, 1 clamp to edge,
    // for the textures uploaded from now on and at once for the texture bound
    // now, if any; other modes are only recorded.
    virtual void SetWrapS(uint32_t, uint32_t) {}
    virtual void SetWrapT(uint32_t, uint32_t) {}

    void Lock() { lock.Lock(); }
    void Unlock() { lock.Unlock(); }

    // Ignored while a frame is being drawn (between BeginFrame and EndScene).
    void SetSceneVector(const float vector[3]);
    const float* GetSceneVector() const { return sceneVector; }

    bool IsInFrame() const { return inFrame; }

    // Draw calls the engine's draw paths have issued since the program
    // started: a figure for profiling and for tests that check batching.
    void CountDrawCall() { ++drawCalls; }
    uint64_t GetDrawCallCount() const { return drawCalls; }

    // Written by the game's per-frame update; the device never reads it.
    uint8_t frameUpdated = 0;
    // Texture upload settings read by the texture code.
    uint32_t magFilter = 1;
    uint32_t minFilter = 3;
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
    uint8_t generateMipmaps = 1;

protected:
    Colour clearColour = Colour::Black;
    Colour colour = Colour::White;
    int32_t viewport[4] = {0, 0, 640, 480};
    float sceneVector[3] = {0.0f, -10.0f, -5.0f};
    uint32_t sceneColour = 0xFF000000u;
    bool inFrame = false;
    Mutex lock;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    uint64_t drawCalls = 0;
};

} // namespace Pelvane
