/*
 * Counts drawn layers and updated components per frame; the highest layer only rises until it is
 * reset.
 */
#include "UI/Manager/UIFrameStats.h"

namespace KestUI
{

void UIFrameStats::OnLayerDrawn(int32_t layer)
{
    ++layersDrawnThisFrame;
    if (layer > highestLayerDrawn)
        highestLayerDrawn = layer;
}

void UIFrameStats::BeginUpdate()
{
    layersDrawnPreviousFrame = layersDrawnThisFrame;
    layersDrawnThisFrame = 0;
    componentsUpdated = 0;
}

} // namespace KestUI
