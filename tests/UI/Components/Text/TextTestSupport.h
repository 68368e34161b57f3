// A UI for the text and timer tests: the manager on the offscreen GL
// context with the system's DejaVu Sans Bold as its default font, the
// fixture string tables "textdefault" (the default table) and "textscreen"
// loaded, and a screen whose "stringtable" is "textscreen". Components are
// made under the screen and loaded with Load; Frame runs one update pass.
#pragma once

#include "UI/Manager/UIManagerFixture.h"

#include "Core/Strings/AsciiString.h"
#include "IO/Documents/StringTable.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/RegisterComponentCreators.h"

#include <filesystem>
#include <gtest/gtest.h>

class TextUITest : public UIManagerFixture
{
protected:
    static constexpr const char* kFont = "Fonts/DejaVuSans-Bold.ttf";

    void SetUp() override
    {
        UIManagerFixture::SetUp();
        std::filesystem::create_directories(folder / "Fonts");
        std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", folder / kFont);
        auto* fixtures = new Pelvane::NativeFileSystem;
        fixtures->SetRoot(PELVANE_BINARY_DIR "/fixtures", false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fixtures, 0, 3);
        ASSERT_TRUE(Pelvane::FontManager::GetInstance().Init(1.0f, 1.0f, 1));

        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        KestUI::UIProjectConfig config = Config();
        config.defaultFont = kFont;
        // UI units are viewport pixels.
        config.workspaceWidth = 1024;
        config.workspaceHeight = 768;
        manager = &Init(config);
        manager->SetLayoutTextOnLoad(false);
        manager->SetLanguageSuffix("English");
        ASSERT_EQ(manager->LoadStringTable("textdefault", &defaultTable), 0);
        ASSERT_EQ(manager->LoadStringTable("textscreen", &screenTable), 0);
        manager->SetDefaultStringTable(defaultTable);

        screen = manager->CreateByType("ComponentScreen");
        ASSERT_NE(screen, nullptr);
        screen->FindProperty(Pelvane::AsciiString("stringtable"))->FromString("textscreen");
        manager->GetRoot()->AddChild(screen);
    }

    void TearDown() override
    {
        UIManagerFixture::TearDown();
        Pelvane::FontManager::GetInstance().Shutdown();
    }

    template <typename T>
    T* Make(const char* type, KestUI::Component* parent = nullptr)
    {
        auto* component = static_cast<T*>(manager->CreateByType(type));
        EXPECT_NE(component, nullptr) << type;
        (parent != nullptr ? parent : screen)->AddChild(component);
        return component;
    }

    // Loads whatever is not loaded yet under the screen.
    void Load() { LoadSubtree(screen); }

    static void LoadSubtree(KestUI::Component* component)
    {
        if (!component->IsLoaded())
        {
            component->FinishLoading();
            return;
        }
        for (KestUI::Component* child : component->GetChildren())
            LoadSubtree(child);
    }

    void Frame(float dt = 1.0f / 60.0f) { manager->Update(dt); }

    KestUI::UIManager* manager = nullptr;
    KestUI::Component* screen = nullptr;
    Pelvane::StringTable* defaultTable = nullptr;
    Pelvane::StringTable* screenTable = nullptr;
};
