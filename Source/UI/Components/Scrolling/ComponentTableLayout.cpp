#include "UI/Components/Scrolling/ComponentTableLayout.h"

#include "UI/Definitions/ComponentType.h"

#include <cmath>

namespace KestUI
{

using Pelvane::Vector3;

namespace
{

// Lengths are made whole by adding this and dropping the fraction.
constexpr float kWholeBias = 0.95f;
// Origins closer than this in every component count as unchanged.
constexpr float kOriginTolerance = 0.001f;

float Whole(float length)
{
    return std::trunc(length + kWholeBias);
}

bool NearlyEqual(const Vector3& a, const Vector3& b)
{
    return std::fabs(a.x - b.x) < kOriginTolerance && std::fabs(a.y - b.y) < kOriginTolerance &&
           std::fabs(a.z - b.z) < kOriginTolerance;
}

ComponentVisual* AsVisual(Component* component)
{
    return component->IsOfType(&ComponentTypes::ComponentVisual) ? static_cast<ComponentVisual*>(component)
                                                                          : nullptr;
}

// The table owns the placement of rows and cells: no dock, no turn, no
// scale. The dock mode goes first: leaving one restores the size and place
// the description gave, which the table then overrides.
void Undock(ComponentVisual& visual)
{
    visual.SetDockMode(DockModeNone);
    visual.SetRotation(0.0f);
    visual.SetScale(Vector3{1, 1, 1});
}

} // namespace

ComponentTableLayout::ComponentTableLayout()
{
    SetComponentType(&ComponentTypes::ComponentTableLayout);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    autoSizeColumnsToFitProperty = bools.GetOrAdd<bool>("autoSizeColumnsToFit", false);
    autoSizeContainerWidthProperty = bools.GetOrAdd<bool>("autoSizeContainerWidth", false);
    autoSizeContainerHeightProperty = bools.GetOrAdd<bool>("autoSizeContainerHeight", false);
}

ComponentTableLayout::~ComponentTableLayout() = default;

void ComponentTableLayout::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    if (IsLoaded() && (property == autoSizeColumnsToFitProperty || property == autoSizeContainerWidthProperty ||
                       property == autoSizeContainerHeightProperty))
        InvalidateLayout();
}

void ComponentTableLayout::Layout()
{
    rows.clear();
    for (Component* child : GetChildren())
        if (child->IsOfType(&ComponentTypes::ComponentTableRow))
            rows.push_back(static_cast<ComponentVisual*>(child));
    if (!rows.empty())
        LayOutRows();
    ComponentVisual::Layout();
}

void ComponentTableLayout::LayOutRows()
{
    float left = 0, top = 0, right = 0, bottom = 0;
    GetLayoutMargins(left, top, right, bottom);
    const Vector3 origin = GetOrigin();
    const float innerWidth = Whole(GetWidth() - left - right);
    columns.clear();
    float y = 0.0f;
    for (ComponentVisual* row : rows)
    {
        Undock(*row);
        row->SetSize(innerWidth, row->GetHeight());
        const Vector3 rowOrigin = row->GetOrigin();
        row->SetPosition(
            Vector3{left - origin.x + rowOrigin.x, top + y - origin.y + rowOrigin.y, -origin.z + rowOrigin.z});
        const float height = Whole(row->GetHeight());
        size_t column = 0;
        float x = 0.0f;
        for (Component* child : row->GetChildren())
        {
            ComponentVisual* cell = AsVisual(child);
            if (cell == nullptr)
                continue;
            Undock(*cell);
            // The first row with a cell in a column sets its width; that
            // cell keeps its own, unrounded.
            if (column == columns.size())
            {
                columns.push_back(Whole(cell->GetWidth()));
                cell->SetSize(cell->GetWidth(), height);
            }
            else
                cell->SetSize(columns[column], height);
            const Vector3 cellOrigin = cell->GetOrigin();
            cell->SetPosition(
                Vector3{x + cellOrigin.x - rowOrigin.x, cellOrigin.y - rowOrigin.y, cellOrigin.z - rowOrigin.z});
            x += columns[column];
            ++column;
        }
        y += height;
    }

    float total = 0.0f;
    for (float width : columns)
        total += width;
    if (GetAutoSizeContainerHeight())
        SetSize(GetWidth(), y + top + bottom);
    if (GetAutoSizeContainerWidth())
        SetSize(total + left + right, GetHeight());
    else if (GetAutoSizeColumnsToFit() && innerWidth != total && total > 0.0f)
        // Columns that add up to nothing have no share to scale: they stay.
        StretchColumns(innerWidth / total);

    // A table that grew around a centred origin keeps its rows where they
    // were relative to its corner.
    const Vector3 newOrigin = GetOrigin();
    if (!NearlyEqual(origin, newOrigin))
    {
        const Vector3 shift{origin.x - newOrigin.x, origin.y - newOrigin.y, origin.z - newOrigin.z};
        for (ComponentVisual* row : rows)
        {
            const Vector3 position = row->GetPosition();
            row->SetPosition(Vector3{position.x + shift.x, position.y + shift.y, position.z + shift.z});
        }
    }
}

void ComponentTableLayout::StretchColumns(float factor)
{
    for (ComponentVisual* row : rows)
    {
        const Vector3 rowOrigin = row->GetOrigin();
        size_t column = 0;
        float x = 0.0f;
        for (Component* child : row->GetChildren())
        {
            ComponentVisual* cell = AsVisual(child);
            if (cell == nullptr)
                continue;
            const float width = columns[column] * factor;
            cell->SetSize(width, cell->GetHeight());
            const Vector3 cellOrigin = cell->GetOrigin();
            cell->SetPosition(Vector3{x + cellOrigin.x - rowOrigin.x, cellOrigin.y - rowOrigin.y,
                                      cellOrigin.z - rowOrigin.z});
            x += width;
            ++column;
        }
    }
}

} // namespace KestUI
