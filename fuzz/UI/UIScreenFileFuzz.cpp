// Screen files come from disk: whatever bytes they hold, reading them,
// converting the records into a description tree and building components
// from that tree must stay in bounds, end, and free everything.
#include "Core/Log.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/ScreenFileConversion.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIScreenFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

void DropLine(Pelvane::LogLevel, const char*) {}

KestUI::UIProjectConfig MakeConfig()
{
    KestUI::UIProjectConfig config;
    config.rootPath = "ui";
    config.createsSimple2D = false;
    config.loadsDefaultTextures = false;
    const char* names[][2] = {{"~base", "~default"}, {"~iPad", "~base"}};
    for (const auto& name : names)
    {
        KestUI::SkuRecord record;
        record.name = name[0];
        record.fallbackName = name[1];
        config.skuTable[name[0]] = record;
    }
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const KestUI::UIProjectConfig config = [] {
        Pelvane::SetLogSink(&DropLine);
        return MakeConfig();
    }();
    if (size > 0xFFFFFFFFu)
        return 0;
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    manager.Init(config, "~iPad");

    KestUI::UIScreenFile file;
    if (file.Read(data, static_cast<uint32_t>(size), "fuzz.uiscreen"))
    {
        // Whatever read whole writes a file that reads back and writes the
        // same bytes again.
        std::vector<uint8_t> written;
        file.Write(written);
        KestUI::UIScreenFile reread;
        std::vector<uint8_t> rewritten;
        if (!reread.Read(written.data(), static_cast<uint32_t>(written.size()), "rewritten"))
            __builtin_trap();
        reread.Write(rewritten);
        if (rewritten != written)
            __builtin_trap();
        std::unique_ptr<KestUI::ComponentDescription> tree(KestUI::ComponentDescription::CreateScreen());
        if (tree->ReadScreenFile(file, "fuzz.uiscreen"))
        {
            for (auto& animation : tree->GetAnimations())
                tree->FindAnimationForCurrentSku(animation.first);
            manager.CreateComponentTree(manager.GetRoot(), tree.get());
        }
    }
    manager.Shutdown();
    return 0;
}
