// Definition files and screen descriptions are XML from disk: whatever they
// hold, reading them as a definition and as a description tree, then looking
// properties, defaults, nested definitions and animations up and copying the
// tree, must stay in bounds and end.
#include "Core/Log.h"
#include "UI/Definitions/ComponentDefinition.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

void DropLine(Pelvane::LogLevel, const char*) {}

// The fallback table mixes ordinary and awkward chains: "~iPad" leads to "~base", which names
// "~default", a SKU with no record here, while "~a" and "~b" name each other, so following
// fallbacks from either one never reaches an end by itself.
KestUI::UIProjectConfig MakeConfig()
{
    KestUI::UIProjectConfig config;
    config.rootPath = "ui";
    config.createsSimple2D = false;
    config.loadsDefaultTextures = false;
    const char* names[][2] = {{"~base", "~default"}, {"~iPad", "~base"}, {"~a", "~b"}, {"~b", "~a"}};
    for (const auto& name : names)
    {
        KestUI::SkuRecord record;
        record.name = name[0];
        record.fallbackName = name[1];
        config.skuTable[name[0]] = record;
    }
    return config;
}

// Asks for each default as text, number and colour whatever the property was declared as, so
// conversions also meet values that do not fit. The answers are dropped; only a crash or a hang
// counts.
void LookUp(const KestUI::ComponentDefinition& definition)
{
    for (const KestUI::PropertyDefinition* property : definition.GetPropertyDefinitions())
    {
        bool found = false;
        definition.GetDefault<Pelvane::AsciiString>(property->GetName(), &found);
        definition.GetDefault<float>(property->GetName(), &found);
        definition.GetDefault<Pelvane::Colour>(property->GetName(), &found);
        for (const KestUI::PropertyAliasTarget& target : property->GetAliasTargets())
            definition.FindNestedDefinition(target.path);
    }
    std::vector<const KestUI::PropertyAlias*> aliases;
    definition.CollectPropertyAliases(aliases);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, on the first input, so the log is silenced before the manager is
    // first initialised.
    static const KestUI::UIProjectConfig config = [] {
        Pelvane::SetLogSink(&DropLine);
        return MakeConfig();
    }();
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    manager.Init(config, "~iPad");

    // The copy supplies the terminating NUL that Parse relies on; bytes after an embedded NUL are
    // not parsed.
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    document.Parse(text.c_str());
    // Parse errors are not checked, so a root left by a half-read document is used too. Everything
    // made in this block is destroyed before Shutdown.
    if (const TiXmlElement* root = document.FirstChildElement())
    {
        KestUI::ComponentDefinition definition("Fuzzed");
        definition.ReadXml(root);
        LookUp(definition);
        // Goes one level down only; a nested component may have no definition.
        for (const KestUI::ComponentDescription* nested : definition.GetNestedComponents())
            if (nested->GetDefinition() != nullptr)
                LookUp(*nested->GetDefinition());

        std::unique_ptr<KestUI::ComponentDescription> node(KestUI::ComponentDescription::CreateScreen());
        node->ReadXml(root, 0);
        std::unique_ptr<KestUI::ComponentDescription> clone(node->Clone());
        for (const auto& animation : clone->GetAnimations())
            clone->FindAnimationForCurrentSku(animation.first);
        // The list only borrows the clone, which the unique_ptr still owns.
        std::vector<KestUI::ComponentDescription*> list{clone.get()};
        // Attribute answers null when the root has no Id.
        KestUI::FindDescriptionByPath(root->Attribute("Id"), list);
    }
    manager.Shutdown();
    return 0;
}
