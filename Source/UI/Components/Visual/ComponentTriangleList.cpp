#include "UI/Components/Visual/ComponentTriangleList.h"

#include "UI/Definitions/ComponentType.h"
#include "UI/Values/UITransform.h"

namespace KestUI
{

ComponentTriangleList::ComponentTriangleList()
{
    SetComponentType(&ComponentTypes::ComponentTriangleList);
    textureProperty = GetPropertyList(UIPT_string).GetOrAdd<Pelvane::AsciiString>("texture", Pelvane::AsciiString());
    handler.SetAllowSvg(false);
}

ComponentTriangleList::~ComponentTriangleList() = default;

void ComponentTriangleList::MarkTrianglesDirty()
{
    trianglesDirty = true;
    MarkDrawStateDirty();
}

void ComponentTriangleList::RebuildTrianglesIfDirty(float dt)
{
    if (!trianglesDirty)
        return;
    localTriangles.clear();
    BuildTriangles(localTriangles, dt);
    trianglesDirty = false;
}

void ComponentTriangleList::BuildTriangles(std::vector<Pelvane::MeshVertex>&, float)
{
}

void ComponentTriangleList::Update(float dt)
{
    RebuildTrianglesIfDirty(dt);
    // ".svg" names are plain files here, so there is no vector image to
    // place before the load. The batches hold the texture they were built
    // with, so a new one rebuilds them.
    if (handler.IsLoadPending())
    {
        handler.Load();
        MarkDrawStateDirty();
    }
    ComponentVisual::Update(dt);
}

void ComponentTriangleList::Draw(UIDrawBatch)
{
    if (!batches.IsEmpty())
        batches.Draw();
}

void ComponentTriangleList::OnLoaded()
{
    ComponentVisual::OnLoaded();
    handler.SetTextureName(GetTextureName());
    handler.Load();
}

void ComponentTriangleList::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    if (IsLoaded() && property == textureProperty)
        handler.SetTextureName(GetTextureName());
}

void ComponentTriangleList::UpdateClipPolygon()
{
    ComponentVisual::UpdateClipPolygon();
    const UITransform& absolute = GetAbsoluteTransform();
    screenTriangles.resize(localTriangles.size());
    for (size_t i = 0; i < localTriangles.size(); ++i)
        screenTriangles[i] = UITransform::TransformVertex(absolute, localTriangles[i]);
    RebuildBatches();
}

void ComponentTriangleList::RebuildBatches()
{
    batches.Clear();
    if (screenTriangles.empty())
        return;
    // Blend mode 0: the batcher blends when the texture has alpha.
    batches.AddTriangles(screenTriangles.data(), screenTriangles.size() / 3, handler.GetTexture(), 0);
}

} // namespace KestUI
