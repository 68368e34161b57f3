// The OpenGL ES 2.0 render device: the only RenderDevice there is.
//
// GLES2 has no fixed-function lighting or alpha test. The device keeps the
// alpha-test state as a mirror only; the shader manager hands it to the
// programs, which discard the failing fragments themselves.
#pragma once

#include "Core/Math/Matrix4.h"
#include "Render/Device/IGLView.h"
#include "Render/Device/RenderDevice.h"

namespace Pelvane
{

class RenderDeviceGLES : public RenderDevice
{
public:
    // Needs no GL context; Initialise and everything that reaches GL do.
    RenderDeviceGLES();
    ~RenderDeviceGLES() override;

    static RenderDeviceGLES& GetInstance();

    // The view the device renders into (not owned); null for none. Sets the
    // viewport rectangle from its framebuffer.
    void SetGLView(IGLView* view);
    IGLView* GetGLView() const { return glView; }
    // The device information asked once, on the first IsRetina call.
    void SetDisplayTraits(const IDisplayTraits* traits) { displayTraits = traits; }
    const IDisplayTraits* GetDisplayTraits() const { return displayTraits; }

    // The three fixed programs Initialise loads.
    static constexpr int32_t ProgramUnlit = 0;
    static constexpr int32_t ProgramUnlitNoTexture = 2;
    static constexpr int32_t ProgramSimple2D = 3;

    // The unlit program to draw with now, textured or not: while the alpha
    // test lets every fragment pass, the variant without the test (loaded
    // by Initialise), which draws the same pixels for less; otherwise, or
    // when that variant did not load, ProgramUnlit or ProgramUnlitNoTexture.
    int32_t GetUnlitProgram(bool textured) const;

    void Initialise(int32_t a, int32_t b, int32_t c) override;
    void BeginFrame() override;
    void EndScene() override;
    void EndFrame() override;

    void SetColour(const Colour& colour) override;

    void SetDepthTest(bool enabled) override;
    // A scissor of no area: the driver drops the draws before rasterising.
    void SetDrawsHidden(bool hidden) override;
    void SetDepthWrite(bool enabled) override;
    void SetDepthFunc(uint32_t func) override;
    void SetAlphaTest(bool enabled) override;
    // ref above 255 is held to 255.
    void SetAlphaFunc(uint32_t func, uint32_t ref) override;
    bool GetDepthTest() const override { return depthTest; }
    bool GetDepthWrite() const override { return depthWrite; }
    uint32_t GetDepthFunc() const override { return depthFunc; }
    bool GetAlphaTest() const override { return alphaTest; }
    uint32_t GetAlphaFunc() const override { return alphaFunc; }
    uint32_t GetAlphaRef() const override { return alphaRef; }
    void SetCullMode(uint32_t mode) override;
    uint32_t GetCullMode() const override { return cullMode; }

    void SetBlend(uint32_t src, uint32_t dst) override;
    void SetBlendSeparate(uint32_t src, uint32_t dst, uint32_t srcAlpha, uint32_t dstAlpha) override;
    uint32_t GetBlendSrc() const override { return blendFactors[0]; }
    uint32_t GetBlendDst() const override { return blendFactors[1]; }
    uint32_t GetBlendSrcAlpha() const override { return blendFactors[2]; }
    uint32_t GetBlendDstAlpha() const override { return blendFactors[3]; }
    void SetBlendEnabled(bool enabled) override;
    bool GetBlendEnabled() const override { return blendEnabled; }

    // The context is gone: every render resource forgets its GL objects and
    // the mirrors of GL state return to a new context's initial state. The
    // next Initialise (in a new context) has the resources make theirs again.
    void Shutdown() override;
    void SetViewport(int32_t top, int32_t bottom, int32_t left, int32_t right) override;
    uint32_t GetDeviceClass() const override;

    void ClearDepth() override;
    void SetClearColour(const Colour& colour) override;
    bool IsRetina() const override;
    uint32_t GetMagFilterGL() const override;
    uint32_t GetMinFilterGL() const override;
    uint32_t GetWrapSGL() const override;
    uint32_t GetWrapTGL() const override;
    uint32_t GetDefaultFramebuffer() const override;
    void SetWrapS(uint32_t unit, uint32_t mode) override;
    void SetWrapT(uint32_t unit, uint32_t mode) override;

    // GL constants of the engine's comparison functions; out-of-range values
    // give GL_LESS for depth and GL_GREATER for alpha.
    static uint32_t TranslateDepthFunc(uint32_t func);
    static uint32_t TranslateAlphaFunc(uint32_t func);

    // Identity unless the interface starts rotated; then the viewport of
    // each frame is the framebuffer's height by its width.
    Matrix4 orientation = Matrix4::Identity();

private:
    void SetViewportFromView();

    IGLView* glView = nullptr;
    const IDisplayTraits* displayTraits = nullptr;
    uint32_t blendFactors[4] = {BlendSrcAlpha, BlendOneMinusSrcAlpha, BlendSrcAlpha, BlendOneMinusSrcAlpha};

    // Mirrors of GL state. They start as GL's own initial state.
    bool depthTest = false;
    bool depthWrite = true;
    bool alphaTest = false;
    bool blendEnabled = false;
    uint32_t depthFunc = CompareLess;
    uint32_t alphaFunc = CompareGreater;
    uint32_t alphaRef = 0;
    uint32_t cullMode = CullNone;
    // Shutdown ran: the resources wait for a new context.
    bool contextLost = false;
    mutable int retina = -1; // -1 until asked
    // The unlit programs without the alpha test (no texture, textured);
    // -1 when they did not load.
    int32_t unlitWithoutAlphaTest[2] = {-1, -1};
};

} // namespace Pelvane
