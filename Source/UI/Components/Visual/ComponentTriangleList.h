// A list of textured triangles that a subclass builds in the component's own
// space. The component moves them to screen space with its absolute
// transform and draws them in one batch with the "texture" image.
//
// The triangles are built on the first update and again only when asked
// (MarkTrianglesDirty); they are moved to screen space whenever the draw
// state is dirty (a geometry change here or above). They are not clipped,
// and they keep the colours the subclass gave their vertices: "colour" and
// "alphaBlendEnabled" do not act on them. ".svg" names load as plain files
// here, never as vector images.
#pragma once

#include "Render/Models/MeshVertex.h"
#include "UI/Components/Visual/ComponentTextureHandler.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Components/Visual/TriangleBatchList.h"

#include <vector>

namespace KestUI
{

class ComponentTriangleList : public ComponentVisual
{
public:
    ComponentTriangleList();
    ~ComponentTriangleList() override;

    // ----- Component operations -----

    // Rebuilds the triangles when they are dirty, loads a pending texture,
    // then the visual's refresh.
    void Update(float dt) override;
    // The batches, when there are any.
    void Draw(UIDrawBatch batch) override;
    // The handler takes the "texture" text and loads at once.
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;

    // ----- Operations of visuals -----

    // The visual's rebuild, then the triangles through the absolute
    // transform and the batches.
    void UpdateClipPolygon() override;

    // ----- Operations of triangle lists -----

    // Appends triangles in local space, three vertices each, to triangles
    // (handed over empty). Nothing here.
    virtual void BuildTriangles(std::vector<Pelvane::MeshVertex>& triangles, float dt);

    // The triangles are built again on the next update.
    void MarkTrianglesDirty();
    // The first step of Update on its own: BuildTriangles when dirty.
    void RebuildTrianglesIfDirty(float dt);

    // Three vertices a triangle, in local and in screen space.
    const std::vector<Pelvane::MeshVertex>& GetLocalTriangles() const { return localTriangles; }
    const std::vector<Pelvane::MeshVertex>& GetScreenTriangles() const { return screenTriangles; }
    const TriangleBatchList& GetBatchList() const { return batches; }
    const ComponentTextureHandler& GetTextureHandler() const { return handler; }
    bool AreTrianglesDirty() const { return trianglesDirty; }

    Pelvane::AsciiString GetTextureName() const { return textureProperty->GetValue(); }
    void SetTextureName(const Pelvane::AsciiString& name) { textureProperty->SetValue(name); }

private:
    void RebuildBatches();

    StringProperty* textureProperty = nullptr;
    bool trianglesDirty = true;
    std::vector<Pelvane::MeshVertex> localTriangles;
    std::vector<Pelvane::MeshVertex> screenTriangles;
    TriangleBatchList batches;
    ComponentTextureHandler handler;
};

} // namespace KestUI
