// A grid of rows and cells.
//
// Each direct child of type ComponentTableRow is a row, stacked from the
// table's top inner edge; each visual child of a row is a cell, placed side
// by side. A column takes its width from the first row that has a cell in
// it, and every later row's cell in that column is given that width; every
// cell takes its row's height. Row heights and column widths are made whole
// by adding 0.95 and truncating (50.04 gives 50, 50.06 gives 51).
//
// "autoSizeContainerHeight" and "autoSizeContainerWidth" grow the table to
// its rows and columns plus the layout margins; otherwise
// "autoSizeColumnsToFit" scales the columns so that they fill the inner
// width exactly (columns that add up to nothing are left as they are).
// Rows and cells lose their own rotation, scale and dock mode: the table
// places them. Other children keep the visual base's dock layout.
//
// Any change inside a row lays the whole table out again on the next
// update (see ComponentTableRow).
#pragma once

#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <vector>

namespace KestUI
{

class ComponentTableLayout : public ComponentVisual
{
public:
    ComponentTableLayout();
    ~ComponentTableLayout() override;

    // The base's reaction; once loaded, a change of one of the three
    // sizing switches lays the table out again.
    void OnPropertyChanged(ComponentProperty* property) override;
    // The table layout, then the dock layout for children with a dock mode.
    void Layout() override;

    bool GetAutoSizeColumnsToFit() const { return autoSizeColumnsToFitProperty->GetValue(); }
    bool GetAutoSizeContainerWidth() const { return autoSizeContainerWidthProperty->GetValue(); }
    bool GetAutoSizeContainerHeight() const { return autoSizeContainerHeightProperty->GetValue(); }
    // The column widths of the last layout.
    const std::vector<float>& GetColumnWidths() const { return columns; }

private:
    // Places the rows and cells of rows, which holds at least one row.
    void LayOutRows();
    // Scales every row's cells by factor, side by side from the row's
    // corner.
    void StretchColumns(float factor);

    BoolProperty* autoSizeColumnsToFitProperty = nullptr;
    BoolProperty* autoSizeContainerWidthProperty = nullptr;
    BoolProperty* autoSizeContainerHeightProperty = nullptr;
    // Kept between layouts so that a still table allocates nothing.
    std::vector<float> columns;
    std::vector<ComponentVisual*> rows;
};

} // namespace KestUI
