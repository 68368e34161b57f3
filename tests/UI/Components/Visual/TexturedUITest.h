// The base of the textured component tests: the UI manager on the offscreen
// GL context with the build's compiled fixtures mounted (textures, atlases,
// SVG), the component creators registered and a plain holder under the
// root for the components a test makes.
#pragma once

#include "UI/Manager/UIManagerFixture.h"

#include "Core/Math/Vector2.h"
#include "Render/Models/MeshVertex.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Visual/ComponentTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace PelvaneTest
{

// Sets a typed property by name.
template <typename T>
void Set(KestUI::Component* component, const char* name, const T& value)
{
    auto* property = static_cast<KestUI::TypedComponentProperty<T>*>(component->FindProperty(name));
    ASSERT_NE(property, nullptr) << name;
    property->SetValue(value);
}

class TexturedUITest : public UIManagerFixture
{
protected:
    // The fixtures mounted, the manager started, the holder made (on the
    // layer given, before it joins the root).
    void Start(const KestUI::UIProjectConfig& config, std::optional<int32_t> layer = std::nullopt)
    {
        auto* fixtures = new Pelvane::NativeFileSystem;
        fixtures->SetRoot(PELVANE_BINARY_DIR "/fixtures", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fixtures, 0, 3);
        KestUI::UIManager::AddComponentRegistrar(KestUI::RegisterComponentCreators);
        manager = &Init(config);
        holder = manager->CreateByType("Component");
        if (layer)
            holder->SetLayer(*layer);
        manager->GetRoot()->AddChild(holder);
    }

    void Frame() { manager->Update(1.0f / 60.0f); }

    // The smallest and largest u and v of the drawn vertices.
    static void UVRange(const KestUI::ComponentTexture& texture, Pelvane::Vector2& min, Pelvane::Vector2& max)
    {
        min = Pelvane::Vector2{1e9f, 1e9f};
        max = Pelvane::Vector2{-1e9f, -1e9f};
        for (const Pelvane::MeshVertex& v : texture.GetVertices())
        {
            min = Pelvane::Vector2{std::min(min.x, v.uv[0]), std::min(min.y, v.uv[1])};
            max = Pelvane::Vector2{std::max(max.x, v.uv[0]), std::max(max.y, v.uv[1])};
        }
    }

    KestUI::UIManager* manager = nullptr;
    KestUI::Component* holder = nullptr;
};

} // namespace PelvaneTest
