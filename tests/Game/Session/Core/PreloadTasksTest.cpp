// The tasks that preload the game sounds and pin the HUD textures at the
// first start.
#include "Game/Session/Core/PreloadTasks.h"

#include "IO/Files/TempFolder.h"
#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundBank.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Memory/WeakPtr.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Game/Session/Core/Task.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"

#include <cstdlib>
#include <filesystem>

using Pelvane::SmartPtr;
using Pelvane::Texture;
using Pelvane::TextureManager;

namespace
{

// The texture preload over a folder holding a few of the listed textures
// (copies of the built paper), the rest missing. The render device starts
// with both wrap modes at clamp, as the game's start-up leaves them.
class TexturePreloadTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        TempFolderTest::SetUp();
        Pelvane::RenderDeviceGLES::GetInstance().SetGLView(gl);
        Pelvane::Texture::Unbind(0);
        Pelvane::RenderDevice::GetInstance().SetWrapS(0, 1);
        Pelvane::RenderDevice::GetInstance().SetWrapT(0, 1);
        const std::filesystem::path paper = PELVANE_BINARY_DIR "/data/textures/bg-paper.tex";
        ASSERT_TRUE(std::filesystem::exists(paper)) << "the build makes " << paper;
        std::filesystem::create_directories(folder / "textures");
        for (const char* name : {"ice_cover.tex", "flash.tex", "bg-paper.tex", "unlisted.tex"})
            std::filesystem::copy_file(paper, folder / "textures" / name);
        fs = new Pelvane::NativeFileSystem();
        fs->SetRoot(folder.string().c_str(), true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        TextureManager::GetInstance().Init();
    }

    void TearDown() override
    {
        TexturePreloadTask::ReleasePinnedTextures();
        TextureManager::GetInstance().Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        TempFolderTest::TearDown();
    }

    // Runs the preload as the task list does: started, updated once, gone.
    void RunPreload()
    {
        TaskList list;
        ASSERT_TRUE(list.Add(new TexturePreloadTask()));
        list.Update(1.0f / 60.0f);
        EXPECT_EQ(list.GetCount(), 0u);
    }

    static GLint WrapOf(Texture& texture, GLenum axis)
    {
        glBindTexture(GL_TEXTURE_2D, texture.GetHandle());
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, axis, &wrap);
        return wrap;
    }

    GLTestContext* gl = nullptr;
    Pelvane::NativeFileSystem* fs = nullptr;
};

TEST_F(TexturePreloadTest, MissingTexturesAreSkippedAndTheOthersStayCachedThroughAMemoryWarning)
{
    PelvaneTest::LogCapture log;
    RunPreload();
    // ice_cover is listed twice: two pins; every missing name is skipped
    // with one line for all.
    EXPECT_EQ(TexturePreloadTask::GetPinnedCount(), 4u);
    EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 0);
    EXPECT_EQ(log.GetLines().size(), 1u);
    EXPECT_TRUE(log.Contains("31 of 35"));

    TextureManager& cache = TextureManager::GetInstance();
    Texture* flash = cache.GetTexture("textures/flash.tex").Get();
    Texture* ice = cache.GetTexture("textures/ice_cover.tex").Get();
    ASSERT_NE(flash, nullptr);
    ASSERT_NE(ice, nullptr);
    EXPECT_NE(flash->glName, 0u);

    Pelvane::ApplicationEvents::GetInstance().RaiseMemoryWarning();
    // The GPU objects went, the textures stayed: the cache hands out the
    // same ones, which upload again on use.
    EXPECT_EQ(flash->glName, 0u);
    EXPECT_EQ(ice->glName, 0u);
    SmartPtr<Texture> again = cache.GetTexture("TEXTURES\\flash.tex");
    EXPECT_EQ(again.Get(), flash);
    EXPECT_NE(again->GetHandle(), 0u);
    EXPECT_EQ(cache.GetTexture("textures/ice_cover.tex").Get(), ice);

    // A texture nobody pins is not kept once its holder lets go.
    Pelvane::WeakPtr<Texture> unpinned = cache.GetTexture("textures/unlisted.tex");
    EXPECT_FALSE(unpinned.Lock());

    // Once the pins are let go of, the textures go with their last holder.
    Pelvane::WeakPtr<Texture> pinned = again;
    again = nullptr;
    EXPECT_TRUE(pinned.Lock());
    TexturePreloadTask::ReleasePinnedTextures();
    EXPECT_EQ(TexturePreloadTask::GetPinnedCount(), 0u);
    EXPECT_FALSE(pinned.Lock());
}

TEST_F(TexturePreloadTest, ThePaperRepeatsWhileOtherTexturesClamp)
{
    RunPreload();
    TextureManager& cache = TextureManager::GetInstance();
    SmartPtr<Texture> paper = cache.GetTexture("textures/bg-paper.tex");
    SmartPtr<Texture> flash = cache.GetTexture("textures/flash.tex");
    ASSERT_TRUE(paper);
    ASSERT_TRUE(flash);
    EXPECT_EQ(WrapOf(*paper, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(WrapOf(*paper, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(WrapOf(*flash, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    // Textures made later clamp again.
    Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
    EXPECT_EQ(device.GetWrapSGL(), static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(device.GetWrapTGL(), static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    SmartPtr<Texture> later = cache.GetTexture("textures/unlisted.tex");
    ASSERT_TRUE(later);
    EXPECT_EQ(WrapOf(*later, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    // After a memory warning the paper uploads again with its own repeat.
    Pelvane::ApplicationEvents::GetInstance().RaiseMemoryWarning();
    ASSERT_EQ(paper->glName, 0u);
    EXPECT_EQ(WrapOf(*paper, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(WrapOf(*paper, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(WrapOf(*flash, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
}

// The sound preload over the build's sounds: every name it loads exists.
TEST(SoundPreloadTask, LoadsEveryGameSoundFromTheBuiltData)
{
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    auto* built = new Pelvane::NativeFileSystem();
    built->SetRoot(PELVANE_BINARY_DIR "/data", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(built, 0, 0);
    Pelvane::SoundManager& sounds = Pelvane::SoundManager::GetInstance();
    sounds.Start();

    const char* const names[] = {"Bomb-Fuse", "Time-tick", "Time-tock", "Critical", "Combo-1", "Combo-2",
                                 "Combo-3", "Combo-Blitz-Backing-Light", "Combo-Blitz-Backing", "combo-blitz-1",
                                 "combo-blitz-2", "combo-blitz-3", "combo-blitz-4", "combo-blitz-5",
                                 "combo-blitz-6", "Bonus-Banana-Freeze", "Bonus-Banana-Frenzy", "Bonus-Banana-X2"};
    Pelvane::SoundBank& bank = Pelvane::SoundBank::GetInstance();
    for (const char* name : names)
        sounds.Unload(name);
    {
        PelvaneTest::LogCapture log;
        TaskList list;
        ASSERT_TRUE(list.Add(new SoundPreloadTask()));
        list.Update(1.0f / 60.0f);
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 0);
    }
    for (const char* name : names)
        EXPECT_TRUE(bank.IsCached(name)) << name;

    for (const char* name : names)
        sounds.Unload(name);
    sounds.Shutdown();
    Pelvane::MixerOutput::SetInstance(nullptr);
    Pelvane::FileSystemRegistry::GetInstance().Unmount(built);
}

} // namespace
