/*
 * Prepares the GL context, mounted data and render target for UI pixel tests, and takes them down
 * afterwards. SetUp leaves the UI shut down, so a test first starts one, then builds its
 * components. After that Clear, the test's drawing and ReadBack must run in this order, because At
 * looks into the copy that ReadBack took and not into the framebuffer itself.
 */
#include "UIFramebufferTest.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Manager/UIManager.h"

namespace UITestSupport
{

namespace
{

void Mount(const char* path, int32_t priority)
{
    auto* folder = new Pelvane::NativeFileSystem;
    folder->SetRoot(path, true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(folder, 0, priority);
}

// Above the priorities 0 to 2 given in SetUp, so a test's own file wins over one of the same name.
constexpr int32_t kExtraPriority = 3;

} // namespace

bool UIFramebuffer::Create()
{
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kFramebufferWidth, kFramebufferHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    // On failure the texture and framebuffer names are kept, and Release deletes them later.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    glViewport(0, 0, kFramebufferWidth, kFramebufferHeight);
    Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
    device.SetDepthTest(false);
    device.SetCullMode(Pelvane::CullNone);
    return true;
}

void UIFramebuffer::Release()
{
    if (framebuffer == 0 && colour == 0)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
    // Zeroed so that the destructor's Release, after the one in TearDown, returns without touching
    // GL.
    framebuffer = 0;
    colour = 0;
}

void UIFramebufferTest::SetUp()
{
    gl = GLTestContext::Get();
    // A failed assertion leaves this function alone; a derived SetUp must check HasFatalFailure
    // before going on.
    ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
    Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    Mount(PELVANE_SOURCE_DIR "/Data", 0);
    Mount(PELVANE_BINARY_DIR "/data", 1);
    Mount(PELVANE_BINARY_DIR "/fixtures", 2);

    Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    // The context lives for the whole program: its programs load once.
    static bool ready = false;
    if (!ready)
    {
        ready = true;
        device.Initialise(0, 0, 0);
    }
    ASSERT_TRUE(framebuffer.Create()) << "the framebuffer is not complete";
    device.SetSize(kWidth, kHeight);
    KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
    // Prototypes an earlier test made without the definition files go.
    KestUI::UIManager::GetInstance().Shutdown();
}

void UIFramebufferTest::TearDown()
{
    // The UI goes first, while the framebuffer and the mounted files are still there.
    KestUI::UIManager::GetInstance().Shutdown();
    Pelvane::ShaderManager::GetInstance().UnbindProgram();
    framebuffer.Release();
    Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
}

void UIFramebufferTest::StartBatchedUI()
{
    KestUI::UIProjectConfig config;
    config.createsSimple2D = true;
    KestUI::UIManager::GetInstance().Init(config, "~iPad");
}

KestUI::Component* UIFramebufferTest::Holder(int32_t layer)
{
    // The UI must be started already, since the new component is put under its root.
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    KestUI::Component* holder = manager.CreateByType("Component");
    holder->SetLayer(layer);
    manager.GetRoot()->AddChild(holder);
    return holder;
}

void UIFramebufferTest::MountFolder(const char* path)
{
    Mount(path, kExtraPriority);
}

void UIFramebufferTest::Clear()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void UIFramebufferTest::ReadBack()
{
    pixels = gl->ReadPixels(0, 0, kWidth, kHeight);
}

RGB UIFramebufferTest::At(int x, int y) const
{
    // GL returns the bottom row first, so y = 0 reads row 767. The point must lie within the
    // framebuffer, and each pixel takes four bytes, of which alpha is dropped.
    const size_t row = static_cast<size_t>(kHeight - 1 - y);
    const size_t at = (row * kWidth + static_cast<size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

} // namespace UITestSupport
