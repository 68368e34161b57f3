/*
 * Shows one cell of a sprite sheet by narrowing the texture coordinates of the base texture
 * component. The shown frame is derived from the sheet properties on request, and size and origin
 * are computed from it and the grid. With an invalid sheet both fall back to the base's values, so
 * the whole texture area is used.
 */
#include "UI/Components/Visual/ComponentSprite.h"

#include "UI/Definitions/ComponentType.h"

#include <algorithm>

namespace KestUI
{

ComponentSprite::ComponentSprite()
{
    SetComponentType(&ComponentTypes::ComponentSprite);
    ComponentPropertyList& ints = GetPropertyList(UIPT_int);
    columnsProperty = ints.GetOrAdd<int32_t>("spriteSheetColumns", 1);
    rowsProperty = ints.GetOrAdd<int32_t>("spriteSheetRows", 1);
    frameCountProperty = ints.GetOrAdd<int32_t>("spriteSheetFrameCount", 1);
    currentFrameProperty = ints.GetOrAdd<int32_t>("spriteSheetCurrentFrame", 0);
}

ComponentSprite::~ComponentSprite() = default;

void ComponentSprite::DebugDump(Pelvane::AsciiString& out)
{
    out.Append(GetComponentType()->GetName());
    out.Append("\n{\n");
    out.Append("  id: \"");
    out.Append(GetName());
    out.Append("\",\n");
    out.Append("}");
}

void ComponentSprite::OnPropertyChanged(ComponentProperty* property)
{
    ComponentTexture::OnPropertyChanged(property);
    // Changes made while loading do not mark the draw state here.
    if (!IsLoaded())
        return;
    if (property == columnsProperty || property == rowsProperty || property == frameCountProperty ||
        property == currentFrameProperty)
        MarkDrawStateDirty();
}

bool ComponentSprite::IsSheetValid() const
{
    const int32_t frameCount = GetFrameCount();
    // A frame count of -1 stands for every cell of the grid; 0 and other negative counts make the
    // sheet invalid. Passing this test also guarantees the divisors used below are above zero.
    return GetColumns() > 0 && GetRows() > 0 && (frameCount == -1 || frameCount > 0);
}

int32_t ComponentSprite::GetShownFrame() const
{
    if (!IsSheetValid())
        return 0;
    // Multiplied in 64 bits, as two large 32-bit counts could overflow.
    int64_t total = static_cast<int64_t>(GetColumns()) * GetRows();
    if (GetFrameCount() != -1)
        total = std::min<int64_t>(GetFrameCount(), total);
    // Wrapped both ways: frame -1 is the last frame in use, never a cell
    // outside the sheet.
    int64_t frame = GetCurrentFrame() % total;
    // The remainder keeps the sign of the frame. On a 4 by 2 sheet with 6 frames, frame -1 gives
    // -1 and becomes 5, while frame 7 gives 1.
    if (frame < 0)
        frame += total;
    return static_cast<int32_t>(frame);
}

Pelvane::Vector2 ComponentSprite::GetTexCoordSize()
{
    const Pelvane::Vector2 size = ComponentTexture::GetTexCoordSize();
    if (!IsSheetValid())
        return size;
    return Pelvane::Vector2{size.x / static_cast<float>(GetColumns()), size.y / static_cast<float>(GetRows())};
}

Pelvane::Vector2 ComponentSprite::GetTexCoordOrigin()
{
    const Pelvane::Vector2 base = ComponentTexture::GetTexCoordOrigin();
    if (!IsSheetValid())
        return base;
    const Pelvane::Vector2 cell = GetTexCoordSize();
    const int32_t frame = GetShownFrame();
    // Cells are counted along a row first, then down. On a 4 by 2 sheet over a 1 by 1 area, frame
    // 5 is column 1, row 1, and its origin lies 0.25 across and 0.5 down from the base.
    const int32_t column = frame % GetColumns();
    const int32_t row = frame / GetColumns();
    return Pelvane::Vector2{base.x + cell.x * static_cast<float>(column), base.y + cell.y * static_cast<float>(row)};
}

} // namespace KestUI
