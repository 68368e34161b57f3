// The conveyor belt of the toy versus game: a quarter ring of belt with a
// lighter top strip, nine rollers along its inner edge and a soft shadow
// inside it, drawn around the component's pivot.
//
// "rightSide" true lays the arc from -45 to +45 degrees, shifted by
// -"lowerOffset" in x; false from 135 to 225 degrees, shifted by
// +"lowerOffset". "beltRadius" is the radius of the belt's middle line,
// "beltThickness" its width, "shadowThickness" the width of the shadow
// inside it; the rollers reach "lowerOffset" inwards from the belt's inner
// edge. The belt's texture ("beltTexture", also on the top strip) scrolls by
// the registered float "conveyorSpeed" (7.68 texture widths a unit of
// speed a second); while it is missing or 0 the texture stands still. The
// rollers use "rollerTexture", the shadow the UI's blank texture. An empty
// "beltTexture" draws neither belt strip; the rollers and the shadow are
// still drawn.
//
// The meshes are built on the next update after construction, loading or a
// change of a geometry property while loaded; textures are looked up when
// the component has finished loading and whenever a texture property
// changes while loaded. The belt mode carries objects along the arc from
// the component's position, GetBeltRadius and GetBeltThickness.
//
// Screens place it by its type name ("ComponentConveyorBelt");
// RegisterConveyorBeltCreator hands its creator to the UI manager. Main
// thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Render/Device/Texture.h"
#include "Render/Models/MeshVertex.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <cstdint>
#include <vector>

class BeltDrawSink;

namespace KestUI
{
class UIManager;
}

class ComponentConveyorBelt : public KestUI::ComponentVisual
{
public:
    // Vertices of each mesh: 33 steps of two for the strips, nine rollers of
    // two triangles.
    static constexpr uint32_t StripVertexCount = 66;
    static constexpr uint32_t RollerVertexCount = 54;
    static constexpr uint32_t StripSteps = 32;
    static constexpr uint32_t RollerSteps = 8;

    ComponentConveyorBelt();
    ~ComponentConveyorBelt() override;

    // The base refresh, the meshes when due, then the scroll and the belt's
    // texture coordinates.
    void Update(float dt) override;
    // Belt strip, rollers, top strip and shadow, around the pivot.
    void Draw(KestUI::UIDrawBatch batch) override;

    bool IsRightSide() const { return rightSideProperty->GetValue(); }
    float GetBeltRadius() const { return beltRadiusProperty->GetValue(); }
    float GetBeltThickness() const { return beltThicknessProperty->GetValue(); }
    float GetShadowThickness() const { return shadowThicknessProperty->GetValue(); }
    float GetLowerOffset() const { return lowerOffsetProperty->GetValue(); }
    Pelvane::AsciiString GetBeltTextureName() const { return beltTextureProperty->GetValue(); }
    Pelvane::AsciiString GetRollerTextureName() const { return rollerTextureProperty->GetValue(); }
    void SetRightSide(bool value) { rightSideProperty->SetValue(value); }
    void SetBeltRadius(float value) { beltRadiusProperty->SetValue(value); }
    void SetBeltThickness(float value) { beltThicknessProperty->SetValue(value); }
    void SetShadowThickness(float value) { shadowThicknessProperty->SetValue(value); }
    void SetLowerOffset(float value) { lowerOffsetProperty->SetValue(value); }
    void SetBeltTextureName(const Pelvane::AsciiString& value) { beltTextureProperty->SetValue(value); }
    void SetRollerTextureName(const Pelvane::AsciiString& value) { rollerTextureProperty->SetValue(value); }

    // The radii of the last mesh build (0 before the first).
    float GetShadowRadius() const { return shadowRadius; }
    float GetInnerRadius() const { return innerRadius; }
    float GetOuterRadius() const { return outerRadius; }
    // The texture offset of the moving belt.
    float GetScroll() const { return scroll; }
    // Whether the next update rebuilds the meshes.
    bool IsMeshDirty() const { return dirty; }

    const Pelvane::SmartPtr<Pelvane::Texture>& GetBeltTexture() const { return beltTexture; }
    const Pelvane::SmartPtr<Pelvane::Texture>& GetRollerTexture() const { return rollerTexture; }
    const std::vector<Pelvane::MeshVertex>& GetBeltStrip() const { return beltStrip; }
    const std::vector<Pelvane::MeshVertex>& GetTopStrip() const { return topStrip; }
    const std::vector<Pelvane::MeshVertex>& GetRollers() const { return rollers; }
    const std::vector<Pelvane::MeshVertex>& GetShadowStrip() const { return shadowStrip; }

    // Where Draw sends its calls; null puts the renderer back. The sink
    // must outlive its use here.
    void SetDrawSink(BeltDrawSink* sink) { drawSink = sink; }

    // The half angle of a roller seen from the centre: asin(lowerOffset /
    // innerRadius), its argument kept within -1..1 (0 when it is not a
    // number), so that a roller deeper than the belt's radius still gets an
    // angle. clamped tells whether the argument had to be brought in.
    static float RollerHalfAngle(float lowerOffset, float innerRadius, bool& clamped);

private:
    void OnLoadedHandler(KestUI::Component* component, bool& handled);
    void OnPropertyChangedHandler(KestUI::Component* component, KestUI::ComponentProperty* property, bool& handled);

    void BuildBeltMesh();
    void BuildRollerMesh();
    // The base angle of step i of n on this side.
    float StepAngle(uint32_t i, uint32_t n) const;
    float SignedOffset() const;

    KestUI::BoolProperty* rightSideProperty = nullptr;
    KestUI::StringProperty* beltTextureProperty = nullptr;
    KestUI::StringProperty* rollerTextureProperty = nullptr;
    KestUI::FloatProperty* beltRadiusProperty = nullptr;
    KestUI::FloatProperty* beltThicknessProperty = nullptr;
    KestUI::FloatProperty* shadowThicknessProperty = nullptr;
    KestUI::FloatProperty* lowerOffsetProperty = nullptr;

    float shadowRadius = 0.0f;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    bool dirty = true;
    float scroll = 0.0f;
    Pelvane::RegisteredVarRef speed;
    Pelvane::SmartPtr<Pelvane::Texture> beltTexture;
    Pelvane::SmartPtr<Pelvane::Texture> rollerTexture;
    std::vector<Pelvane::MeshVertex> beltStrip;
    std::vector<Pelvane::MeshVertex> topStrip;
    std::vector<Pelvane::MeshVertex> rollers;
    std::vector<Pelvane::MeshVertex> shadowStrip;
    BeltDrawSink* drawSink = nullptr;
};

// Registers the creator of "ComponentConveyorBelt" with the manager. Safe to
// call again; fits UIManager::AddComponentRegistrar.
void RegisterConveyorBeltCreator(KestUI::UIManager& manager);
