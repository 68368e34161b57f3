/*
 * Draws a flat polygon in the component's inherited colour. Update copies the clip polygon into a
 * vertex list, and Draw sends that list out as a triangle fan with the blank default texture, so
 * what is drawn is as current as the last Update.
 */
#include "UI/Components/ComponentQuad.h"

#include "Render/DrawHelpers.h"
#include "Render/MeshData.h"
#include "Render/Simple2D.h"
#include "UI/ComponentType.h"
#include "UI/UIManager.h"

namespace KestUI
{

ComponentQuad::ComponentQuad() : vertices(4, Pelvane::MeshVertex{})
{
    SetComponentType(&ComponentTypes::ComponentQuad);
    // Update takes its vertices from the clip polygon, so this class depends on one being built.
    SetForceClipPolygon(true);
}

ComponentQuad::~ComponentQuad() = default;

void ComponentQuad::Update(float dt)
{
    ComponentVisual::Update(dt);
    const UIPolygon& clip = GetClipPolygonField();
    if (!clip.IsValid())
    {
        // An empty list is the signal to Draw that nothing is to be shown.
        vertices.clear();
        return;
    }
    const Pelvane::Colour colour = GetInheritedColour();
    const size_t count = clip.GetVertexCount();
    vertices.resize(count);
    const Pelvane::MeshVertex* source = clip.GetVertices();
    for (size_t i = 0; i < count; ++i)
    {
        Pelvane::MeshVertex& vertex = vertices[i];
        // The order is reversed: with four vertices, the first comes from source[3] and the last
        // from source[0]. The copy brings the source colour along, so the colour must be written
        // after it.
        vertex = source[count - 1 - i];
        vertex.colour[0] = colour.r;
        vertex.colour[1] = colour.g;
        vertex.colour[2] = colour.b;
        vertex.colour[3] = colour.a;
    }
}

void ComponentQuad::Draw(UIDrawBatch)
{
    if (vertices.empty())
        return;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    UIManager::GetInstance().GetDefaultTexture(texture, UIDefaultTextureBlank);
    if (!texture)
        return;
    const auto count = static_cast<uint32_t>(vertices.size());
    Pelvane::Simple2D& batcher = Pelvane::Simple2D::GetInstance();
    if (batcher.IsBatching())
        batcher.AddDraw(texture, vertices.data(), count, Pelvane::PrimitiveTriangleFan, 0);
    else
        Pelvane::DrawHelpers::DrawPrimitives(vertices.data(), count, Pelvane::PrimitiveTriangleFan, 0, nullptr,
                                             texture);
}

void ComponentQuad::GetLocalPolygon(UIPolygon& out)
{
    UIRect local;
    GetLocalRect(local);
    UIPolygon::SetTexturedRect(local, Pelvane::Vector2{0, 0}, Pelvane::Vector2{1, 1}, out);
}

} // namespace KestUI
