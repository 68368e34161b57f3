#include "Render/Device/RenderDeviceGLES.h"

#include "Render/Device/GLES2.h"
#include "Render/Device/RenderResource.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Device/Texture.h"
#include "Render/Drawing/Simple2D.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Pelvane
{

namespace
{

// A software GL driver gathers a frame's vertices and bins in several
// megabytes of heap and frees them once the frame is drawn. By default the
// allocator hands the free top of the heap back to the system as soon as it
// passes 128 KiB (a limit it raises only after some large block happens to be
// freed), and the next frame then takes every page back with a fault: tens of
// milliseconds a frame, varying with what the process did before. The heap
// keeps up to 64 MiB free at its top instead, and blocks up to 32 MiB (the
// most the allocator would raise that limit to on its own) come from it.
void KeepFrameMemory()
{
#ifdef __GLIBC__
    static bool kept = false;
    if (kept)
        return;
    kept = true;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace

RenderDeviceGLES::RenderDeviceGLES()
{
    SetViewportFromView();
}

// The resources belong to the process, not to one device object: only an
// explicit Shutdown tells them the context is gone.
RenderDeviceGLES::~RenderDeviceGLES() = default;

RenderDeviceGLES& RenderDeviceGLES::GetInstance()
{
    static RenderDeviceGLES instance;
    return instance;
}

void RenderDeviceGLES::SetGLView(IGLView* view)
{
    glView = view;
    SetViewportFromView();
}

void RenderDeviceGLES::SetViewportFromView()
{
    viewport[0] = 0;
    viewport[1] = 0;
    if (glView != nullptr)
    {
        viewport[2] = glView->GetFramebufferWidth();
        viewport[3] = glView->GetFramebufferHeight();
    }
    else
    {
        // No view yet: the size the shell last reported, if any.
        viewport[2] = screenWidth;
        viewport[3] = screenHeight;
    }
}

void RenderDeviceGLES::Initialise(int32_t, int32_t, int32_t)
{
    KeepFrameMemory();
    if (contextLost)
    {
        contextLost = false;
        RenderResource::RestoreAll();
    }
    glClearColor(clearColour.r / 255.0f, clearColour.g / 255.0f, clearColour.b / 255.0f, clearColour.a / 255.0f);
    glClearDepthf(1.0f);
    alphaFunc = CompareGreater;
    blendFactors[0] = BlendZero; // force the first SetBlend through to GL
    SetBlend(BlendSrcAlpha, BlendOneMinusSrcAlpha);
    glCullFace(GL_BACK);

    // A program that fails is logged by the shader manager; drawing with it
    // is refused there too.
    ShaderManager& shaders = ShaderManager::GetInstance();
    shaders.GetProgram("gles1_vertex_unlit", ProgramUnlit, nullptr);
    shaders.GetProgram("gles1_vertex_unlit_notexture", ProgramUnlitNoTexture, nullptr);
    shaders.GetProgram("gles1_vertex_simple2d", ProgramSimple2D, nullptr);
    const std::vector<AsciiString> withoutAlphaTest{AsciiString("NO_ALPHA_TEST")};
    const char* const unlitNames[2] = {"gles1_vertex_unlit_notexture", "gles1_vertex_unlit"};
    for (int textured = 0; textured < 2; ++textured)
    {
        const ShaderProgram* program =
            shaders.GetProgram(unlitNames[textured], ShaderManager::AutomaticNumber, &withoutAlphaTest);
        unlitWithoutAlphaTest[textured] =
            program != nullptr && program->program != ShaderProgram::NoHandle ? program->number : -1;
    }
    // And the 2-D program's variants the batcher draws with.
    Simple2D::GetInstance().PreparePrograms();
}

int32_t RenderDeviceGLES::GetUnlitProgram(bool textured) const
{
    const int32_t variant = unlitWithoutAlphaTest[textured ? 1 : 0];
    if (variant >= 0 && (!alphaTest || alphaFunc == CompareAlways))
        return variant;
    return textured ? ProgramUnlit : ProgramUnlitNoTexture;
}

void RenderDeviceGLES::Shutdown()
{
    if (contextLost)
        return;
    contextLost = true;
    RenderResource::LoseAll();
    Texture::Unbind(1);
    depthTest = false;
    depthWrite = true;
    blendEnabled = false;
    depthFunc = CompareLess;
    cullMode = CullNone;
}

void RenderDeviceGLES::BeginFrame()
{
    SetViewportFromView();
    const Matrix4 identity = Matrix4::Identity();
    for (int i = 0; i < 16; ++i)
    {
        if (orientation.m[i] != identity.m[i])
        {
            const int32_t width = viewport[2];
            viewport[2] = viewport[3];
            viewport[3] = width;
            break;
        }
    }

    Lock();
    if (inFrame)
        return;
    inFrame = true;
    glDepthMask(GL_TRUE);
    depthWrite = true;
    glDepthFunc(GL_LEQUAL);
    depthFunc = CompareLessEqual;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glViewport(0, 0, GetViewWidth(), GetViewHeight());
}

void RenderDeviceGLES::EndScene()
{
    inFrame = false;
}

void RenderDeviceGLES::EndFrame()
{
    Unlock();
}

void RenderDeviceGLES::SetColour(const Colour& value)
{
    colour = value;
}

void RenderDeviceGLES::SetDepthTest(bool enabled)
{
    depthTest = enabled;
    if (enabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

void RenderDeviceGLES::SetDrawsHidden(bool hidden)
{
    if (hidden)
    {
        glScissor(0, 0, 0, 0);
        glEnable(GL_SCISSOR_TEST);
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
    }
}

void RenderDeviceGLES::SetDepthWrite(bool enabled)
{
    depthWrite = enabled;
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

uint32_t RenderDeviceGLES::TranslateDepthFunc(uint32_t func)
{
    return func <= CompareAlways ? GL_NEVER + func : GL_LESS;
}

uint32_t RenderDeviceGLES::TranslateAlphaFunc(uint32_t func)
{
    return func <= CompareAlways ? GL_NEVER + func : GL_GREATER;
}

void RenderDeviceGLES::SetDepthFunc(uint32_t func)
{
    depthFunc = func;
    glDepthFunc(TranslateDepthFunc(func));
}

void RenderDeviceGLES::SetAlphaTest(bool enabled)
{
    alphaTest = enabled;
}

void RenderDeviceGLES::SetAlphaFunc(uint32_t func, uint32_t ref)
{
    alphaFunc = func;
    alphaRef = ref > 255 ? 255 : ref;
}

void RenderDeviceGLES::SetCullMode(uint32_t mode)
{
    switch (mode)
    {
    case CullNone:
        glDisable(GL_CULL_FACE);
        break;
    case CullClockwiseFront:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        break;
    case CullCounterClockwiseFront:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        break;
    default:
        return;
    }
    cullMode = mode;
}

void RenderDeviceGLES::SetBlend(uint32_t src, uint32_t dst)
{
    SetBlendSeparate(src, dst, src, dst);
}

void RenderDeviceGLES::SetBlendSeparate(uint32_t src, uint32_t dst, uint32_t srcAlpha, uint32_t dstAlpha)
{
    if (blendFactors[0] == src && blendFactors[1] == dst && blendFactors[2] == srcAlpha &&
        blendFactors[3] == dstAlpha)
        return;
    blendFactors[0] = src;
    blendFactors[1] = dst;
    blendFactors[2] = srcAlpha;
    blendFactors[3] = dstAlpha;
    glBlendFuncSeparate(TranslateBlendFactor(src), TranslateBlendFactor(dst), TranslateBlendFactor(srcAlpha),
                        TranslateBlendFactor(dstAlpha));
}

void RenderDeviceGLES::SetBlendEnabled(bool enabled)
{
    if (blendEnabled == enabled)
        return;
    blendEnabled = enabled;
    if (enabled)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

void RenderDeviceGLES::SetViewport(int32_t top, int32_t bottom, int32_t left, int32_t right)
{
    viewport[0] = left;
    viewport[1] = top;
    viewport[2] = right;
    viewport[3] = bottom;
    if (glView != nullptr)
        glView->CreateCustomFrameBuffer(viewport[2] - viewport[0], viewport[3] - viewport[1]);
}

uint32_t RenderDeviceGLES::GetDeviceClass() const
{
    return displayTraits != nullptr && displayTraits->IsTablet() ? 4 : 2;
}

void RenderDeviceGLES::ClearDepth()
{
    glClear(GL_DEPTH_BUFFER_BIT);
}

void RenderDeviceGLES::SetClearColour(const Colour& value)
{
    clearColour = value;
    glClearColor(value.r / 255.0f, value.g / 255.0f, value.b / 255.0f, value.a / 255.0f);
}

bool RenderDeviceGLES::IsRetina() const
{
    if (retina < 0)
    {
        if (displayTraits == nullptr)
            return false; // ask again once the device information is there
        retina = displayTraits->IsRetina() ? 1 : 0;
    }
    return retina == 1;
}

uint32_t RenderDeviceGLES::GetMagFilterGL() const
{
    return magFilter == 0 ? GL_NEAREST : GL_LINEAR;
}

uint32_t RenderDeviceGLES::GetMinFilterGL() const
{
    static const uint32_t table[6] = {
        GL_NEAREST,
        GL_LINEAR,
        GL_NEAREST_MIPMAP_NEAREST,
        GL_LINEAR_MIPMAP_NEAREST,
        GL_NEAREST_MIPMAP_LINEAR,
        GL_LINEAR_MIPMAP_LINEAR,
    };
    return minFilter < 6 ? table[minFilter] : GL_LINEAR;
}

uint32_t RenderDeviceGLES::GetWrapSGL() const
{
    return wrapS == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

uint32_t RenderDeviceGLES::GetWrapTGL() const
{
    return wrapT == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

uint32_t RenderDeviceGLES::GetDefaultFramebuffer() const
{
    return glView != nullptr ? glView->GetDefaultFramebuffer() : 0;
}

// The mode goes to the texture bound now (rebound in case other GL work bound
// another name since), and only to it: with no texture bound (after
// Texture::Unbind, which leaves GL's binding alone) the mode is only
// recorded, so a texture let go of keeps its own modes.
void RenderDeviceGLES::SetWrapS(uint32_t, uint32_t mode)
{
    wrapS = mode;
    Texture* bound = Texture::GetCurrent();
    if (mode > 1 || bound == nullptr || bound->glName == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, bound->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    bound->wrapS = static_cast<uint8_t>(mode);
}

void RenderDeviceGLES::SetWrapT(uint32_t, uint32_t mode)
{
    wrapT = mode;
    Texture* bound = Texture::GetCurrent();
    if (mode > 1 || bound == nullptr || bound->glName == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, bound->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    bound->wrapT = static_cast<uint8_t>(mode);
}

} // namespace Pelvane
