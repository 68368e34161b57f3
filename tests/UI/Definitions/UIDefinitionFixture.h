// A UI manager brought up for description and definition tests: a temporary
// data folder mounted as the file system (definition files are written into
// it by the test), a project with root path "UI" and the SKUs "~base" (falls
// back to the root), "~iPad" (falls back to "~base") and "~phone" (falls back
// to "~iPad"), no 2-D renderer and no textures.
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace PelvaneTest
{

class UIDefinitionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("kivastorel-ui-defs-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        data = new Pelvane::NativeFileSystem();
        data->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);

        config.rootPath = "UI";
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        AddSku("~base", "~default");
        AddSku("~iPad", "~base");
        AddSku("~phone", "~iPad");
    }

    void TearDown() override
    {
        KestUI::UIManager::GetInstance().Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
        std::filesystem::remove_all(folder);
    }

    void AddSku(const char* name, const char* fallback)
    {
        KestUI::SkuRecord record;
        record.name = name;
        record.fallbackName = fallback;
        record.viewportWidth = 480;
        record.viewportHeight = 320;
        config.skuTable[name] = record;
    }

    // (Re)starts the manager with the fixture's project and that SKU.
    KestUI::UIManager& Start(const char* sku = "~iPad")
    {
        KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
        manager.Shutdown();
        manager.Init(config, sku);
        return manager;
    }

    // Writes text into the data folder at path (folders made as needed).
    void Write(const std::string& path, const std::string& text)
    {
        const std::filesystem::path file = folder / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // The definition file of a type, as the loader looks for it.
    void WriteDefinition(const std::string& lowerCaseType, const std::string& body)
    {
        Write("ui/components/" + lowerCaseType + ".xml", body);
    }

    // Parses text into document (named so warnings name it) and returns its
    // first element.
    static const TiXmlElement* Parse(TiXmlDocument& document, const char* text, const char* name = "fixture.xml")
    {
        document.SetValue(name);
        document.Parse(text);
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        return document.FirstChildElement();
    }

    std::filesystem::path folder;
    Pelvane::NativeFileSystem* data = nullptr;
    KestUI::UIProjectConfig config;
};

} // namespace PelvaneTest
