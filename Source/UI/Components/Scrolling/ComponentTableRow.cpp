/*
 * Marks a row's own layout stale and, once the row is loaded and has a parent, passes the request
 * up to it.
 */
#include "UI/Components/Scrolling/ComponentTableRow.h"

#include "UI/Definitions/ComponentType.h"

namespace KestUI
{

ComponentTableRow::ComponentTableRow()
{
    SetComponentType(&ComponentTypes::ComponentTableRow);
}

ComponentTableRow::~ComponentTableRow() = default;

void ComponentTableRow::InvalidateLayout()
{
    ComponentVisual::InvalidateLayout();
    if (IsLoaded() && GetParent() != nullptr)
        GetParent()->InvalidateLayout();
}

} // namespace KestUI
