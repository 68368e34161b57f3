// A textured, coloured rectangle: the component's local rectangle, cut by
// the clip polygon it inherits, mapped onto a texture, an atlas entry or a
// rasterised SVG image (see ComponentTextureHandler for the names).
//
// The texture loads on the first update after the name changed (at once
// with "loadTextureOnLoad"); the drawn triangle fan is the clip polygon in
// the inherited colour and is rebuilt only when the clip polygon or the
// colour changed. Windows, sprites and the game's own textured components
// derive from it.
#pragma once

#include "Core/Math/Vector2.h"
#include "Render/Models/MeshVertex.h"
#include "UI/Components/Visual/ComponentTextureHandler.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <vector>

namespace KestUI
{

class ComponentTexture : public ComponentVisual
{
public:
    ComponentTexture();
    ~ComponentTexture() override;

    // ----- Component operations -----

    // The visual's refresh; then, visible or not, the pending load and the
    // vertices when they are dirty.
    void Update(float dt) override;
    // The fan, or the vector image, when on screen with a non-zero alpha
    // and something to draw.
    void Draw(UIDrawBatch batch) override;
    // The visual's clone with the handler's names, flags, texture and atlas
    // (never the vector image); the copy's vertices start empty and dirty.
    Component* Clone() override;
    void DebugDump(Pelvane::AsciiString& out) override;
    // The handler takes the "texture" text; loads at once with
    // "loadTextureOnLoad".
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;

    // ----- Operations of visuals -----

    // The visual's rebuild, then the vertices.
    void UpdateClipPolygon() override;
    // The local rectangle with the texture coordinates below (inside the
    // atlas entry when one is used).
    void GetLocalPolygon(UIPolygon& out) override;

    // ----- Operations of textured components -----

    // "texCoordPos" / "texCoordRange"; a zero range component gives 0.
    virtual Pelvane::Vector2 GetTexCoordOrigin();
    // With "autoTilingEnabled" the size over the texture's pixel size;
    // else "texCoordSize" / "texCoordRange", a zero range component giving 0.
    virtual Pelvane::Vector2 GetTexCoordSize();
    // The fan from the clip polygon (reversed, in the inherited colour);
    // empty when the polygon has fewer than 3 corners.
    virtual void RebuildVertices();

    // Hands a ready texture to the handler in place of the named one.
    void SetTexture(const Pelvane::SmartPtr<Pelvane::Texture>& texture);
    // Places the vector image for an SVG name, then loads the handler.
    void LoadTexture();

    ComponentTextureHandler& GetTextureHandler() { return handler; }
    const ComponentTextureHandler& GetTextureHandler() const { return handler; }
    const std::vector<Pelvane::MeshVertex>& GetVertices() const { return vertices; }
    bool AreVerticesDirty() const { return verticesDirty; }

    // Property values.
    Pelvane::AsciiString GetTextureName() const { return textureProperty->GetValue(); }
    void SetTextureName(const Pelvane::AsciiString& name) { textureProperty->SetValue(name); }
    Pelvane::Vector2 GetTexCoordRange() const { return texCoordRangeProperty->GetValue(); }
    Pelvane::Vector2 GetTexCoordPos() const { return texCoordPosProperty->GetValue(); }
    Pelvane::Vector2 GetTexCoordSizeValue() const { return texCoordSizeProperty->GetValue(); }
    int32_t GetDepthFunc() const { return depthFuncProperty->GetValue(); }
    bool GetClearTextureOnDisable() const { return clearTextureOnDisableProperty->GetValue(); }
    bool GetLoadTextureOnLoad() const { return loadTextureOnLoadProperty->GetValue(); }
    bool GetAutoTilingEnabled() const { return autoTilingEnabledProperty->GetValue(); }

protected:
    void MarkVerticesDirty() { verticesDirty = true; }
    // Empties the fan and marks it current: for subclasses that draw
    // geometry of their own in its place.
    void ClearVertices()
    {
        vertices.clear();
        verticesDirty = false;
    }

private:
    StringProperty* textureProperty = nullptr;
    Vector2Property* texCoordRangeProperty = nullptr;
    Vector2Property* texCoordPosProperty = nullptr;
    Vector2Property* texCoordSizeProperty = nullptr;
    IntProperty* depthFuncProperty = nullptr;
    BoolProperty* clearTextureOnDisableProperty = nullptr;
    BoolProperty* loadTextureOnLoadProperty = nullptr;
    BoolProperty* autoTilingEnabledProperty = nullptr;

    ComponentTextureHandler handler;
    std::vector<Pelvane::MeshVertex> vertices;
    bool verticesDirty = true;
};

} // namespace KestUI
