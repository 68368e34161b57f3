// A fixture for tests of the data the game ships: the sources of Data
// mounted first and the build's data folder as "content", a GL context for
// the textures, and the game's text table 0 as the build makes it, served
// as the session's texts. Log lines are captured.
#pragma once

#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/SessionServices.h"
#include "IO/Documents/StringTable.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"

#include <gtest/gtest.h>

#include <optional>

namespace PelvaneTest
{

// What the session's texts answer for a key the table lacks.
constexpr const char* kTextNotFound = "STRING NOT FOUND";

class BuiltTexts : public GameAppServices
{
public:
    bool Load() { return table.Load("KivastorelMobile", "english_us"); }

    const char* GetText(const char* key, int32_t) override
    {
        const Pelvane::StringTableKey* entry = table.FindKey(key);
        const char* text = entry != nullptr ? table.GetText(entry->textIndex) : nullptr;
        return text != nullptr ? text : kTextNotFound;
    }

    Pelvane::StringTable table;
};

class GameDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        using namespace Pelvane;
        log.emplace();
        GLTestContext* gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();

        auto* sources = new NativeFileSystem;
        sources->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(sources, 0, 0);
        auto* built = new NativeFileSystem;
        built->SetRoot(PELVANE_BINARY_DIR "/data", true);
        FileSystemRegistry::GetInstance().Mount(built, HashString("content", 7), 1);
        mounted[0] = sources;
        mounted[1] = built;

        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        TextureManager::GetInstance().Init();
        ASSERT_TRUE(texts.Load());
        SetGameAppServices(&texts);
    }

    void TearDown() override
    {
        Pelvane::TextureManager::GetInstance().Shutdown();
        ResetSessionServices();
        for (Pelvane::IFileSystem* fs : mounted)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
        log.reset();
    }

    std::optional<LogCapture> log;
    Pelvane::IFileSystem* mounted[2] = {};
    BuiltTexts texts;
};

} // namespace PelvaneTest
