// The UI manager on the offscreen GL context: a render device whose viewport
// the test chooses, the build's data folder (default textures) and a
// scratch folder for files a test writes, both mounted. Every test ends with
// the manager shut down, so the next one starts it afresh.
#pragma once

#include "support/Graphics/GLTestContext.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class UIManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        // The engine's shaders, the build's data (the default textures) and
        // a scratch folder.
        auto* sources = new Pelvane::NativeFileSystem;
        sources->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        registry.Mount(sources, 0, 0);
        auto* data = new Pelvane::NativeFileSystem;
        data->SetRoot(PELVANE_BINARY_DIR "/data", false);
        registry.Mount(data, 0, 1);
        static int counter = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("pelvane-ui-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(folder);
        auto* scratch = new Pelvane::NativeFileSystem;
        scratch->SetRoot(folder.c_str(), false);
        registry.Mount(scratch, 0, 2);

        static bool deviceReady = false;
        if (!deviceReady)
        {
            deviceReady = true;
            Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
            device.SetGLView(gl);
            device.Initialise(0, 0, 0);
        }
        SetViewport(1024, 768);
    }

    void TearDown() override
    {
        KestUI::UIManager::GetInstance().Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static void SetViewport(int32_t width, int32_t height)
    {
        Pelvane::RenderDeviceGLES::GetInstance().SetSize(width, height);
    }

    // Defaults, without the 2-D batcher (the tests that need it ask).
    static KestUI::UIProjectConfig Config()
    {
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        return config;
    }

    static KestUI::UIManager& Init(const KestUI::UIProjectConfig& config = Config(), const char* sku = "~iPad")
    {
        KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
        manager.Init(config, sku);
        return manager;
    }

    void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path full = folder / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    GLTestContext* gl = nullptr;
    std::filesystem::path folder;
};
