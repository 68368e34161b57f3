// A HUD for the HUD tasks' tests, without a GL context: the UI manager
// started afresh, a scratch folder mounted with HUD screens the test writes
// as XML (compiled to "UI/screens/<name>.uiscreen"), the game's save data
// and a sound pool on the null sound output whose voices the test reads
// back in the order they were started.
#pragma once

#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/SaveData.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIScreenFile.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/RegisterComponentCreators.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

class HudFixture : public testing::Test
{
public:
    // The XML of a text component with an optional body (children,
    // animations). Without the component definition files no property
    // value of the XML is read: the test sets the values it needs.
    static std::string Text(const char* id, const std::string& body = "")
    {
        return "<component type=\"ComponentText\" Id=\"" + std::string(id) + "\">" + body + "</component>";
    }
    static std::string Group(const char* id, const std::string& children)
    {
        return "<component type=\"ComponentVisual\" Id=\"" + std::string(id) + "\">" + children + "</component>";
    }
    // A one-second animation of that name.
    static std::string Animation(const char* name)
    {
        return "<animation name=\"" + std::string(name) +
               "\"><keyframe timeMillis=\"0\"><keyframeValue property=\"visible\" value=\"True\"/></keyframe>"
               "<keyframe timeMillis=\"1000\"><keyframeValue property=\"visible\" value=\"True\"/></keyframe>"
               "</animation>";
    }

protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        manager.Shutdown();
        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        // The screens' values are stored under the SKUs of a 480 x 320
        // project.
        for (const auto& [name, fallback] : {std::pair{"~base", "~default"}, std::pair{"~iPad", "~base"}})
        {
            KestUI::SkuRecord record;
            record.name = name;
            record.fallbackName = fallback;
            record.viewportWidth = 480;
            record.viewportHeight = 320;
            config.skuTable[name] = record;
        }
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);

        folder = MountOnlyScratchFolder("kivastorel-hud");

        game_work.Reset();
        game_work.saveData = &save;
        Pelvane::SoundManager::GetInstance().Start();
        pool = std::make_unique<GameSoundPool>();
        game_work.soundPool = pool.get();
    }

    void TearDown() override
    {
        manager.Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        game_work.soundPool = nullptr;
        pool.reset();
        Pelvane::SoundManager::GetInstance().Shutdown();
        game_work.Reset();
    }

    // Compiles the screen XML into the scratch folder and loads it enabled.
    KestUI::ComponentScreen* LoadHud(const char* name, const std::string& body)
    {
        const std::string xml = "<screen Id=\"" + std::string(name) + "\" version=\"1.0.0.0\">" + body + "</screen>";
        TiXmlDocument document;
        document.Parse(xml.c_str());
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        KestUI::ComponentDescription node;
        EXPECT_EQ(node.ReadXml(document.FirstChildElement(), 0), 1);
        KestUI::UIScreenFile screenFile;
        std::vector<KestUI::ScreenFileProblem> problems;
        EXPECT_TRUE(KestUI::BuildScreenFile(node, screenFile, &problems));
        for (const KestUI::ScreenFileProblem& problem : problems)
            ADD_FAILURE() << "screen file problem " << problem.kind << " at node " << problem.nodeIndex << " "
                          << problem.name.CStr();
        std::vector<uint8_t> bytes;
        screenFile.Write(bytes);
        const std::filesystem::path path = folder / "UI" / "screens" / (std::string(name) + ".uiscreen");
        std::filesystem::create_directories(path.parent_path());
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        return manager.DisplayScreen(name);
    }

    KestUI::ComponentText* TextAt(const char* path)
    {
        KestUI::Component* found = manager.FindComponent(path);
        if (found == nullptr || !found->IsOfType(&KestUI::ComponentTypes::ComponentText))
            return nullptr;
        return static_cast<KestUI::ComponentText*>(found);
    }

    // The names of the sounds started since the last call, in the order
    // they were started, out of those asked about; their voices are freed.
    std::vector<std::string> TakeSounds(std::initializer_list<const char*> names)
    {
        std::vector<std::string> heard;
        for (GameSoundVoice& voice : pool->voices)
        {
            if (voice.free != 0)
                continue;
            for (const char* name : names)
            {
                if (voice.nameHash == Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))))
                    heard.emplace_back(name);
            }
        }
        for (const std::string& name : heard)
            pool->StopByName(name.c_str());
        return heard;
    }

    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    std::filesystem::path folder;
    SaveData save;
    std::unique_ptr<GameSoundPool> pool;
};
