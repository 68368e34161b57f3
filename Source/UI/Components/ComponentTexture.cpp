/*
 * Sets up a component type with the properties that describe a texture and how it is mapped.
 * Updating, loading, cloning, property changes and polygon work pass straight to ComponentVisual,
 * while setting or loading the texture goes through the handler. The constructor keeps a pointer
 * to each property it adds, so later code can reach them without a lookup by name.
 */
#include "UI/Components/ComponentTexture.h"

#include "UI/ComponentType.h"

namespace KestUI
{

ComponentTexture::ComponentTexture()
{
    SetComponentType(&ComponentTypes::ComponentTexture);
    SetForceClipPolygon(true);
    textureProperty = GetPropertyList(UIPT_string).GetOrAdd<Pelvane::AsciiString>("texture", Pelvane::AsciiString());
    ComponentPropertyList& vectors = GetPropertyList(UIPT_vector2);
    texCoordRangeProperty = vectors.GetOrAdd<Pelvane::Vector2>("texCoordRange", Pelvane::Vector2{1, 1});
    // Position 0,0 with size 1,1 spans the whole texture, so by default no part of it is cut off.
    texCoordPosProperty = vectors.GetOrAdd<Pelvane::Vector2>("texCoordPos", Pelvane::Vector2{0, 0});
    texCoordSizeProperty = vectors.GetOrAdd<Pelvane::Vector2>("texCoordSize", Pelvane::Vector2{1, 1});
    depthFuncProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("depthFunc", -1);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    // All three switches start off, so a layout has to ask for each of these behaviours.
    clearTextureOnDisableProperty = bools.GetOrAdd<bool>("clearTextureOnDisable", false);
    loadTextureOnLoadProperty = bools.GetOrAdd<bool>("loadTextureOnLoad", false);
    autoTilingEnabledProperty = bools.GetOrAdd<bool>("autoTilingEnabled", false);
}

ComponentTexture::~ComponentTexture() = default;

void ComponentTexture::Update(float dt) { ComponentVisual::Update(dt); }
void ComponentTexture::Draw(UIDrawBatch) {}
Component* ComponentTexture::Clone() { return ComponentVisual::Clone(); }
void ComponentTexture::DebugDump(Pelvane::AsciiString& out) { ComponentVisual::DebugDump(out); }
void ComponentTexture::OnLoaded() { ComponentVisual::OnLoaded(); }
void ComponentTexture::OnPropertyChanged(ComponentProperty* property) { ComponentVisual::OnPropertyChanged(property); }
void ComponentTexture::UpdateClipPolygon() { ComponentVisual::UpdateClipPolygon(); }
void ComponentTexture::GetLocalPolygon(UIPolygon& out) { ComponentVisual::GetLocalPolygon(out); }
Pelvane::Vector2 ComponentTexture::GetTexCoordOrigin() { return Pelvane::Vector2{0, 0}; }
Pelvane::Vector2 ComponentTexture::GetTexCoordSize() { return Pelvane::Vector2{1, 1}; }
void ComponentTexture::RebuildVertices() { verticesDirty = false; }
// The texture is handed to the handler, not kept in a field here, so SetTexture and LoadTexture
// work on the same object.
void ComponentTexture::SetTexture(const Pelvane::SmartPtr<Pelvane::Texture>& texture) { handler.SetTexture(texture); }
void ComponentTexture::LoadTexture() { handler.Load(); }

} // namespace KestUI
