/*
 * Draws a panel as nine image pieces that are cut, transformed, clipped and batched only when
 * something they depend on changes. Loading, property changes and clip updates set rebuildPieces;
 * RebuildPieces then turns the segmentation tables, size and texture coordinates into one clipped
 * vertex list per piece, and RebuildBatches hands those lists to the batch list that Draw submits.
 * The flag is cleared only at the end of a completed cut, so a request made while the window
 * cannot be cut stays pending and Update tries again. With nine-patch drawing off, the textured
 * base class does the drawing.
 */
#include "UI/Components/Visual/ComponentWindow.h"

#include "Core/Strings/StringUtils.h"
#include "Picture/Atlas/AtlasNode.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Values/UITransform.h"

namespace KestUI
{

namespace
{

// The order the pieces are cut, clipped and batched in: the middle (which
// may use another texture) first, then the edges, then the corners.
constexpr NinePatchPiece kPieceOrder[ComponentWindow::PieceCount] = {
    NinePatchMiddle, NinePatchLeft,     NinePatchTop,        NinePatchRight,      NinePatchBottom,
    NinePatchTopLeft, NinePatchTopRight, NinePatchBottomLeft, NinePatchBottomRight,
};

// Maps a piece to its index in the per-piece arrays, which have no entry for NinePatchWhole.
// Callers must not pass that value, because the unsigned subtraction would wrap to a huge index.
uint32_t Slot(NinePatchPiece piece)
{
    return static_cast<uint32_t>(piece) - 1;
}

void SetVertexColour(Pelvane::MeshVertex& vertex, const Pelvane::Colour& colour)
{
    vertex.colour[0] = colour.r;
    vertex.colour[1] = colour.g;
    vertex.colour[2] = colour.b;
    vertex.colour[3] = colour.a;
}

} // namespace

// The property pointers are kept so that the getters read without a lookup and OnPropertyChanged
// can recognise a property by address.
ComponentWindow::ComponentWindow()
{
    SetComponentType(&ComponentTypes::ComponentWindow);
    componentScaleProperty = GetPropertyList(UIPT_float).GetOrAdd<float>("componentscale", 1.0f);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    smetaFileProperty = strings.GetOrAdd<Pelvane::AsciiString>("smetafile", Pelvane::AsciiString());
    mainBodyProperty = strings.GetOrAdd<Pelvane::AsciiString>("mainbody", Pelvane::AsciiString());
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    drawNinePatchProperty = bools.GetOrAdd<bool>("drawninepatch", true);
    scaleIfTooSmallProperty = bools.GetOrAdd<bool>("scaleIfTooSmall", false);
    // "placeholder" is the default box texture in a window.
    GetTextureHandler().SetDefaultTextureIndex(1);
}

ComponentWindow::~ComponentWindow() = default;

const std::vector<Pelvane::MeshVertex>& ComponentWindow::GetPieceVertices(NinePatchPiece piece) const
{
    // Returned by reference, so the empty list must outlive the call.
    static const std::vector<Pelvane::MeshVertex> none;
    if (piece == NinePatchWhole || piece >= NinePatchTableSize)
        return none;
    return pieceVertices[Slot(piece)];
}

// ---------------------------------------------------------------------------
// Component operations

void ComponentWindow::Update(float dt)
{
    ComponentTexture::Update(dt);
    // Runs after the base refresh, which may already have cut the pieces this frame. A newly
    // loaded middle image changes which texture coordinates the middle uses, so a new cut is
    // needed, not just new batches.
    if (mainBodyHandler.IsLoadPending())
    {
        mainBodyHandler.Load();
        rebuildPieces = true;
    }
    if (rebuildPieces)
        RebuildPieces();
}

void ComponentWindow::Draw(UIDrawBatch batch)
{
    if (!GetDrawNinePatch())
    {
        ComponentTexture::Draw(batch);
        return;
    }
    if (IsOnScreen() && GetInheritedColour().a != 0 && !batchList.IsEmpty())
        batchList.Draw();
}

Component* ComponentWindow::Clone()
{
    Component* copy = ComponentTexture::Clone();
    // The type check guards the downcast below. Piece vertices are not copied; the set flag makes
    // the clone cut its own.
    if (copy != nullptr && KestUI::IsOfType(copy->GetComponentType(), ComponentTypeIdWindow))
    {
        auto* window = static_cast<ComponentWindow*>(copy);
        window->segmentation = segmentation;
        window->segmentationUV = segmentationUV;
        window->mainBodyHandler.CopyFrom(mainBodyHandler);
        window->rebuildPieces = true;
    }
    return copy;
}

void ComponentWindow::OnLoaded()
{
    ComponentTexture::OnLoaded();
    ReadSegmentationMeta();
    mainBodyHandler.SetTextureName(GetMainBody());
    mainBodyHandler.Load();
    rebuildPieces = true;
}

void ComponentWindow::OnPropertyChanged(ComponentProperty* property)
{
    ComponentTexture::OnPropertyChanged(property);
    // Changes before loading can be ignored here, because OnLoaded reads the metadata and middle
    // image names itself.
    if (!IsLoaded() || property == nullptr)
        return;
    if (property == smetaFileProperty)
    {
        ReadSegmentationMeta();
        rebuildPieces = true;
    }
    else if (property == mainBodyProperty)
    {
        mainBodyHandler.SetTextureName(GetMainBody());
        rebuildPieces = true;
    }
    else if (property == componentScaleProperty || property == scaleIfTooSmallProperty ||
             property == drawNinePatchProperty)
    {
        // Switching the nine pieces on or off swaps the drawn geometry too.
        rebuildPieces = true;
        // RebuildPieces returns early when the nine pieces are off, so it cannot produce the plain
        // fan; marking the vertices dirty covers that direction of the switch.
        if (property == drawNinePatchProperty)
            MarkVerticesDirty();
    }
    else if (property->GetType() == UIPT_string &&
             Pelvane::StrCompareNoCase(property->GetName().CStr(), "texture") == 0)
    {
        rebuildPieces = true;
    }
}

// ---------------------------------------------------------------------------
// Geometry

void ComponentWindow::UpdateClipPolygon()
{
    // The texture's rebuild ends in RebuildVertices, which cuts the pieces
    // once for the new geometry.
    rebuildPieces = true;
    ComponentTexture::UpdateClipPolygon();
}

void ComponentWindow::RebuildVertices()
{
    if (!GetDrawNinePatch())
    {
        batchList.Clear();
        ComponentTexture::RebuildVertices();
        return;
    }
    // A successful RebuildPieces has already rebuilt the batches and cleared the flag, so they are
    // rebuilt here only if the flag is still set.
    if (rebuildPieces)
    {
        RebuildPieces();
        // A rebuild that could not run yet still settles the fan.
        if (rebuildPieces)
            RebuildBatches();
        return;
    }
    // Positions and texture coordinates stay as cut. The batches must still follow, since their
    // blend mode depends on the inherited alpha.
    RecolourPieces();
    RebuildBatches();
}

void ComponentWindow::ReadSegmentationMeta()
{
    // Resetting both tables first keeps the cut of an earlier file from surviving when the name
    // becomes empty.
    segmentation = NinePatchSegmentation::GetBuiltIn();
    segmentationUV = segmentation;
    const Pelvane::AsciiString file = GetSmetaFile();
    if (!file.IsEmpty())
        ReadNinePatchSegmentationFile(file.CStr(), segmentation, segmentationUV);
}

void ComponentWindow::RebuildPieces()
{
    const UIPolygon& clip = GetOwnClipPolygon();
    ComponentTextureHandler& handler = GetTextureHandler();
    if (!IsEnabled() || !IsVisible() || !GetDrawNinePatch() || !IsOnScreen() || !clip.IsValid() ||
        !handler.HasTexture())
        return;

    const float width = GetWidth();
    const float height = GetHeight();
    float xs = 1.0f, ys = 1.0f;
    GetNinePatchScales(segmentation, width, height, GetComponentScale(), GetScaleIfTooSmall(), xs, ys);
    const Pelvane::Vector3 origin = GetOrigin();
    UIRect destination[NinePatchTableSize];
    ComputeNinePatchRects(segmentation, width, height, origin.x, origin.y, xs, ys, destination);

    Pelvane::Vector2 uvOrigin = GetTexCoordOrigin();
    Pelvane::Vector2 uvSize = GetTexCoordSize();
    if (const Pelvane::AtlasNode* entry = handler.GetAtlasEntry())
    {
        // Inside an atlas entry the size is the property's own value, not
        // divided by the range nor tiled.
        const Pelvane::Vector2 size = GetTexCoordSizeValue();
        const float du = entry->uMax - entry->uMin;
        const float dv = entry->vMax - entry->vMin;
        // Maps the window's coordinates into the entry's part of the atlas. With u from 0.25 to
        // 0.75, an origin of 0.5 becomes 0.25 + 0.5 * 0.5 = 0.5, and a size of 0.5 becomes 0.25.
        uvOrigin = Pelvane::Vector2{entry->uMin + du * uvOrigin.x, entry->vMin + dv * uvOrigin.y};
        uvSize = Pelvane::Vector2{du * size.x, dv * size.y};
    }
    UIRect coordinates[NinePatchTableSize];
    ComputeNinePatchTextureRects(segmentationUV, uvOrigin.x, uvOrigin.y, uvSize.x, uvSize.y, coordinates);

    const UITransform& absolute = GetAbsoluteTransform();
    const Pelvane::Colour colour = GetInheritedColour();
    const bool ownMiddle = mainBodyHandler.HasTexture();
    for (NinePatchPiece piece : kPieceOrder)
    {
        // A separate middle image is not cut by the segmentation, so it takes the whole-image
        // rectangle instead of the middle cell.
        const UIRect& uv = piece == NinePatchMiddle && ownMiddle ? coordinates[NinePatchWhole] : coordinates[piece];
        UIPolygon::SetRectWithUVRect(destination[piece], uv, scratchPolygon);
        UIPolygon& piecePolygon = piecePolygons[Slot(piece)];
        UITransform::TransformPolygon(absolute, scratchPolygon, piecePolygon);
        // The scratch polygon held the untransformed rectangle until now; with the transformed
        // copy in piecePolygon, it can be reused for the clipped result.
        UIPolygon::Intersect(clip, piecePolygon, scratchPolygon, clipScratch);
        std::vector<Pelvane::MeshVertex>& out = pieceVertices[Slot(piece)];
        // Cleared before the validity test, so a piece clipped away entirely leaves no vertices
        // from the previous cut.
        out.clear();
        if (!scratchPolygon.IsValid())
            continue;
        const size_t count = scratchPolygon.GetVertexCount();
        const Pelvane::MeshVertex* source = scratchPolygon.GetVertices();
        out.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Reverses the corner order, and with it the winding: of four corners, source 3
            // becomes vertex 0 and source 0 becomes vertex 3.
            out[i] = source[count - 1 - i];
            SetVertexColour(out[i], colour);
        }
    }
    rebuildPieces = false;
    ++pieceBuildCount;
    RebuildBatches();
}

void ComponentWindow::RecolourPieces()
{
    const Pelvane::Colour colour = GetInheritedColour();
    for (std::vector<Pelvane::MeshVertex>& piece : pieceVertices)
        for (Pelvane::MeshVertex& vertex : piece)
            SetVertexColour(vertex, colour);
}

void ComponentWindow::RebuildBatches()
{
    // Empties both the plain fan and the batches before the early return, so a window without a
    // clip region or texture keeps no old geometry.
    ClearVertices();
    batchList.Clear();
    ComponentTextureHandler& handler = GetTextureHandler();
    if (!GetOwnClipPolygon().IsValid() || !handler.HasTexture())
        return;
    const Pelvane::SmartPtr<Pelvane::Texture> texture = handler.GetTexture();
    const Pelvane::SmartPtr<Pelvane::Texture> middle =
        mainBodyHandler.HasTexture() ? mainBodyHandler.GetTexture() : texture;
    // Disabled blending gives 2 whatever the alpha is; otherwise an inherited alpha of 128 gives 1
    // and 255 gives 0.
    const uint32_t blendMode = !GetAlphaBlendEnabled() ? 2u : GetInheritedColour().a < 255 ? 1u : 0u;
    for (NinePatchPiece piece : kPieceOrder)
        batchList.AddTriangleFan(pieceVertices[Slot(piece)], piece == NinePatchMiddle ? middle : texture, blendMode);
}

} // namespace KestUI
