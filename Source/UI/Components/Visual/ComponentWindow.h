// A resizable panel drawn from one image cut into nine pieces.
//
// The corners keep their pixel size times "componentscale", the edges
// stretch along one axis and the middle both ways, so a small frame image
// covers a panel of any size. The cut comes from the segmentation metadata
// file named by "smetafile" (see NinePatchLayout.h), else the built-in
// 32 x 32 layout applies. "mainbody" names an optional second image that
// replaces the middle piece. With "drawninepatch" false the window draws
// like a plain textured rectangle.
//
// Each piece is clipped once per geometry change; all of them go into one
// TriangleBatchList, so a window whose pieces share texture and blend mode
// draws in one run. A colour change only recolours the vertices. The
// name "placeholder" means the UI manager's default box texture here.
// Buttons and expanding items derive from it.
#pragma once

#include "Render/Models/MeshVertex.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Components/Visual/ComponentTextureHandler.h"
#include "UI/Components/Visual/NinePatchLayout.h"
#include "UI/Components/Visual/TriangleBatchList.h"
#include "UI/Values/UIPolygon.h"

#include <vector>

namespace KestUI
{

class ComponentWindow : public ComponentTexture
{
public:
    // The nine drawn pieces, tl to br (the whole-image entry has none).
    static constexpr uint32_t PieceCount = NinePatchTableSize - 1;

    ComponentWindow();
    ~ComponentWindow() override;

    // ----- Component operations -----

    // The texture's refresh; then the pending mainbody load, then the
    // pieces when they are to be rebuilt.
    void Update(float dt) override;
    // The batch list, when on screen with a non-zero alpha; like a
    // textured rectangle with "drawninepatch" false.
    void Draw(UIDrawBatch batch) override;
    // The texture's clone, then both segmentation tables and the mainbody
    // holder (never a vector image).
    Component* Clone() override;
    // After the base's loading: reads the metadata, loads the mainbody image
    // at once and asks for the pieces.
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;

    // ----- Operations of visuals and textured components -----

    // The texture's rebuild, then the pieces.
    void UpdateClipPolygon() override;
    // With "drawninepatch" false the plain fan (the batches emptied);
    // otherwise the pieces when asked for, else a recolour of the pieces.
    void RebuildVertices() override;

    // ----- Operations of windows -----

    // Both tables back to the built-in layout, then "smetafile" read when
    // it names a file.
    void ReadSegmentationMeta();
    // Cuts, places and clips the nine pieces and rebuilds the batches.
    // Returns early, leaving the request set, while the window is hidden,
    // disabled, off screen, without a clip region or without a texture.
    void RebuildPieces();

    const NinePatchSegmentation& GetSegmentation() const { return segmentation; }
    const NinePatchSegmentation& GetSegmentationUV() const { return segmentationUV; }
    ComponentTextureHandler& GetMainBodyHandler() { return mainBodyHandler; }
    // The clipped vertices of one piece (NinePatchTopLeft .. NinePatchBottomRight)
    // in absolute space; empty when clipped away.
    const std::vector<Pelvane::MeshVertex>& GetPieceVertices(NinePatchPiece piece) const;
    const TriangleBatchList& GetBatchList() const { return batchList; }
    bool IsPieceRebuildPending() const { return rebuildPieces; }
    // How often the pieces were cut since construction: once per change of
    // geometry, never for a colour change.
    uint32_t GetPieceBuildCount() const { return pieceBuildCount; }

    // Property values.
    float GetComponentScale() const { return componentScaleProperty->GetValue(); }
    Pelvane::AsciiString GetSmetaFile() const { return smetaFileProperty->GetValue(); }
    Pelvane::AsciiString GetMainBody() const { return mainBodyProperty->GetValue(); }
    bool GetDrawNinePatch() const { return drawNinePatchProperty->GetValue(); }
    bool GetScaleIfTooSmall() const { return scaleIfTooSmallProperty->GetValue(); }

private:
    // Rebuilds the batches from the nine vertex lists.
    void RebuildBatches();
    // Sets every piece vertex to the inherited colour.
    void RecolourPieces();

    FloatProperty* componentScaleProperty = nullptr;
    StringProperty* smetaFileProperty = nullptr;
    StringProperty* mainBodyProperty = nullptr;
    BoolProperty* drawNinePatchProperty = nullptr;
    BoolProperty* scaleIfTooSmallProperty = nullptr;

    NinePatchSegmentation segmentation = NinePatchSegmentation::GetBuiltIn();
    NinePatchSegmentation segmentationUV = NinePatchSegmentation::GetBuiltIn();
    ComponentTextureHandler mainBodyHandler;
    std::vector<Pelvane::MeshVertex> pieceVertices[PieceCount];
    TriangleBatchList batchList;
    UIPolygon piecePolygons[PieceCount];
    UIPolygon scratchPolygon{4};
    UIPolygon clipScratch{4}; // kept so that clipping a piece allocates nothing
    bool rebuildPieces = true;
    uint32_t pieceBuildCount = 0;
};

} // namespace KestUI
