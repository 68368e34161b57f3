/*
 * Draws whatever is left of the component's rectangle after clipping, in one flat colour. Update
 * turns the clip polygon into fan vertices and Draw submits them, so Draw shows the state of the
 * last Update.
 */
#include "UI/Components/Visual/ComponentQuad.h"

#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/Simple2D.h"
#include "Render/Models/MeshData.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

namespace KestUI
{

ComponentQuad::ComponentQuad() : vertices(4, Pelvane::MeshVertex{})
{
    SetComponentType(&ComponentTypes::ComponentQuad);
    SetForceClipPolygon(true);
}

ComponentQuad::~ComponentQuad() = default;

void ComponentQuad::Update(float dt)
{
    // The base goes first because it refreshes the clip polygon that the next line reads.
    ComponentVisual::Update(dt);
    GetClipPolygonField().GetFanVertices(GetInheritedColour(), vertices);
}

void ComponentQuad::Draw(UIDrawBatch)
{
    if (vertices.empty())
        return;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    // Without the blank texture nothing is drawn in this pass; the next Draw asks for it again.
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
    // A full 0 to 1 texture range goes with the corners, whatever the size of the rectangle.
    UIPolygon::SetTexturedRect(local, Pelvane::Vector2{0, 0}, Pelvane::Vector2{1, 1}, out);
}

} // namespace KestUI
