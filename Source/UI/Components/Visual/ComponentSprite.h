// One cell of a sprite sheet: the texture is a grid of equal frames
// ("spriteSheetColumns" x "spriteSheetRows"), counted row by row from the top
// left, and the frame "spriteSheetCurrentFrame" is mapped onto the
// component's rectangle. Animations and scripts step the current frame to
// play the sheet; it wraps round the frames in use in both directions, so
// frame -1 is the last one. Loading, clipping and drawing are the textured
// rectangle's; only the texture coordinates differ.
#pragma once

#include "Core/Math/Vector2.h"
#include "UI/Components/Visual/ComponentTexture.h"

#include <cstdint>

namespace KestUI
{

class ComponentSprite : public ComponentTexture
{
public:
    ComponentSprite();
    ~ComponentSprite() override;

    // The type name and the name only.
    void DebugDump(Pelvane::AsciiString& out) override;
    // The textured rectangle's reactions; a change of the sheet once loaded
    // rebuilds the textured polygon.
    void OnPropertyChanged(ComponentProperty* property) override;
    // The current cell's top-left corner; the plain texture's origin for an
    // invalid sheet.
    Pelvane::Vector2 GetTexCoordOrigin() override;
    // The texture's size divided into columns and rows.
    Pelvane::Vector2 GetTexCoordSize() override;

    // Columns and rows above 0, and a frame count of -1 (every cell) or
    // above 0.
    bool IsSheetValid() const;
    // The frame shown: the current frame wrapped into the frames in use.
    int32_t GetShownFrame() const;

    int32_t GetColumns() const { return columnsProperty->GetValue(); }
    int32_t GetRows() const { return rowsProperty->GetValue(); }
    int32_t GetFrameCount() const { return frameCountProperty->GetValue(); }
    int32_t GetCurrentFrame() const { return currentFrameProperty->GetValue(); }
    void SetCurrentFrame(int32_t frame) { currentFrameProperty->SetValue(frame); }

private:
    IntProperty* columnsProperty = nullptr;
    IntProperty* rowsProperty = nullptr;
    IntProperty* frameCountProperty = nullptr;
    IntProperty* currentFrameProperty = nullptr;
};

} // namespace KestUI
