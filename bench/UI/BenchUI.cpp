/*
 * Prepares the surroundings a UI benchmark runs in: a configured UI manager, a scratch folder
 * served as game data, the system fonts, and helpers to build and count component trees. Nearly
 * all of it acts on process-wide singletons, so what one benchmark sets up is still there for the
 * next unless it is shut down or unmounted. StartUI comes before AddVisual, which creates its
 * components through the manager.
 */
#include "BenchUI.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/RenderDevice.h"
#include "Text/FontManager.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Screens/UIProjectConfig.h"

#include <unistd.h>

#include <fstream>

namespace BenchUI
{

KestUI::UIManager& StartUI(bool afresh)
{
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    if (afresh)
        manager.Shutdown();
    Pelvane::RenderDevice::GetInstance().SetSize(static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight));
    KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
    KestUI::UIProjectConfig config;
    config.rootPath = "ui";
    config.createsSimple2D = false;
    config.loadsDefaultTextures = false;
    for (const char* name : {"~base", "~iPad"})
    {
        KestUI::SkuRecord record;
        record.name = name;
        // The second letter tells the two names apart, giving the chain "~iPad", then "~base",
        // then "~default".
        record.fallbackName = name[1] == 'b' ? "~default" : "~base";
        config.skuTable[name] = record;
    }
    manager.Init(config, "~iPad");
    manager.GetRoot()->SetInputEnabled(true);
    return manager;
}

DataFolder::DataFolder(const char* tag)
    : folder(std::filesystem::temp_directory_path() /
             ("kivastorel-" + std::string(tag) + "-" + std::to_string(getpid())))
{
    std::filesystem::create_directories(folder);
    data = new Pelvane::NativeFileSystem();
    data->SetRoot(folder.c_str(), true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
}

DataFolder::~DataFolder()
{
    // Unmounted before the files go, so the registry never serves a folder that has been deleted.
    Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
    std::filesystem::remove_all(folder);
}

void DataFolder::Write(const std::string& path, const std::string& text) const
{
    // The path must be relative: joining an absolute one would replace the folder altogether.
    const std::filesystem::path file = folder / path;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is written out before
    // Write returns.
    std::ofstream(file, std::ios::binary) << text;
}

KestUI::ComponentVisual* AddVisual(KestUI::Component* parent, const char* type, float x, float y, float w, float h)
{
    // The cast is unchecked, so type must name a ComponentVisual or a class derived from it.
    auto* visual = static_cast<KestUI::ComponentVisual*>(KestUI::UIManager::GetInstance().CreateByType(type));
    visual->SetPosition({x, y, 0});
    visual->SetSize(w, h);
    visual->SetInputEnabled(true);
    parent->AddChild(visual);
    return visual;
}

uint32_t CountComponents(const KestUI::Component* c)
{
    uint32_t count = 1;
    for (const KestUI::Component* child = c->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        count += CountComponents(child);
    return count;
}

void StartFonts()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    auto* fonts = new Pelvane::NativeFileSystem;
    fonts->SetRoot("/usr/share/fonts/truetype/dejavu", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(fonts, 0, 9);
    Pelvane::FontManager::GetInstance().Init(1.0f, 1.0f, 1);
}

} // namespace BenchUI
