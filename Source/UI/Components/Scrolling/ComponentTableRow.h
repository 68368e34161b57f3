// One row of a ComponentTableLayout: a plain visual whose visual children
// are the row's cells. The table sets its width, place and its cells'
// sizes; the row only tells the table when anything inside it changed.
#pragma once

#include "UI/Components/Visual/ComponentVisual.h"

namespace KestUI
{

class ComponentTableRow : public ComponentVisual
{
public:
    ComponentTableRow();
    ~ComponentTableRow() override;

    // Clears the row's own laid-out flag and, once loaded, asks the parent
    // (the table) to lay out again.
    void InvalidateLayout() override;
};

} // namespace KestUI
