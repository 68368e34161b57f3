// A few counters about the UI manager's passes: the highest layer ever drawn
// (for debug screens that must draw over everything), the layers drawn in
// the previous and the current frame, and the components updated this frame.
// The update and draw passes feed them.
#pragma once

#include <cstdint>

namespace KestUI
{

class UIFrameStats
{
public:
    // The highest layer drawn back to -1 ("none yet"); the manager calls it
    // once, when it is constructed. The frame counters are left as they are.
    void Reset() { highestLayerDrawn = -1; }

    int32_t GetHighestLayer() const { return highestLayerDrawn; }
    int32_t GetLayersDrawnPreviousFrame() const { return layersDrawnPreviousFrame; }
    int32_t GetLayersDrawnThisFrame() const { return layersDrawnThisFrame; }
    int32_t GetComponentsUpdated() const { return componentsUpdated; }

    // A layer drawn by number that held at least one component; the call
    // that draws all layers at once does not come here.
    void OnLayerDrawn(int32_t layer);
    // Start of an update pass that was not stopped: the current frame's
    // layer count becomes the previous frame's, and both current counts 0.
    void BeginUpdate();
    // One component whose update mask matched, before its update runs.
    void OnComponentUpdated() { ++componentsUpdated; }

private:
    int32_t highestLayerDrawn = -1;
    int32_t layersDrawnPreviousFrame = 0;
    int32_t layersDrawnThisFrame = 0;
    int32_t componentsUpdated = 0;
};

} // namespace KestUI
