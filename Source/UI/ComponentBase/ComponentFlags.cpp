// The component's enabled, visible and input-enabled flags: each is its own
// property and a flag its ancestors set (hierarchical), refreshed down the
// tree when an ancestor's property changes; the draw layer and its name.
//
// Sections: enabled, visible and input-enabled, the layer; hierarchical
// flags.
#include "UI/ComponentBase/Component.h"

#include "UI/Manager/UIManager.h"

namespace KestUI
{

// ----- Enabled, visible and input-enabled; the layer -----

bool Component::GetEnabledValue() const
{
    return enabledProperty->GetValue();
}

bool Component::GetVisibleValue() const
{
    return visibleProperty->GetValue();
}

bool Component::GetInputEnabledValue() const
{
    return inputEnabledProperty->GetValue();
}

bool Component::IsEnabled() const
{
    return hierarchyEnabled != 0 && enabledProperty->GetValue();
}

bool Component::IsVisible() const
{
    return hierarchyVisible != 0 && visibleProperty->GetValue();
}

bool Component::IsInputEnabled() const
{
    return hierarchyInputEnabled != 0 && inputEnabledProperty->GetValue();
}

void Component::SetEnabled(bool enabled)
{
    enabledProperty->SetValue(enabled);
}

void Component::SetVisible(bool visible)
{
    visibleProperty->SetValue(visible);
}

void Component::SetInputEnabled(bool enabled)
{
    inputEnabledProperty->SetValue(enabled);
}

void Component::SetLayer(int32_t layer)
{
    layerProperty->SetValue(layer);
}

void Component::ResolveLayerName()
{
    const Pelvane::AsciiString& name = layerNameProperty->GetValue();
    if (!name.IsEmpty())
    {
        layerProperty->SetValue(UIManager::GetInstance().GetLayerNumber(name.CStr()));
    }
}

// ----- Hierarchical flags -----

void Component::RefreshHierarchyEnabled()
{
    RefreshHierarchyFlag(&Component::hierarchyEnabled, &Component::enabledProperty);
}

void Component::RefreshHierarchyVisible()
{
    RefreshHierarchyFlag(&Component::hierarchyVisible, &Component::visibleProperty);
}

void Component::RefreshHierarchyInputEnabled()
{
    RefreshHierarchyFlag(&Component::hierarchyInputEnabled, &Component::inputEnabledProperty);
}

void Component::RefreshHierarchyFlag(uint32_t Component::*flag, BoolProperty* Component::*property)
{
    if (parent == nullptr)
    {
        return;
    }
    BoolProperty* own = this->*property;
    const bool before = this->*flag != 0 && own->GetValue();
    this->*flag = parent->*flag != 0 && (parent->*property)->GetValue() ? 1 : 0;
    const bool after = this->*flag != 0 && own->GetValue();
    if (before != after)
    {
        // Notified with its own property, although that value did not change.
        OnPropertyChanged(own);
    }
}

} // namespace KestUI
