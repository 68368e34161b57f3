// The component's events by name (entered at construction, added from
// descriptions, found without regard to case), focus (asked of the UI
// manager, gained and lost with their events) and the references that are
// told when the component is destroyed.
//
// Sections: events; focus and references.
#include "UI/ComponentBase/Component.h"

#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>

namespace KestUI
{

// ----- Events -----

void Component::EnterEvent(const char* name, ComponentEventBase* event)
{
    event->SetOwner(this);
    events.emplace_back(Pelvane::AsciiString(name), event);
}

void Component::AddEvent(const Pelvane::AsciiString& name, ComponentEventBase* event)
{
    if (event == nullptr || FindEvent(name) != nullptr)
    {
        return;
    }
    EnterEvent(name.CStr(), event);
}

ComponentEventBase* Component::FindEvent(const Pelvane::AsciiString& name) const
{
    for (const auto& entry : events)
    {
        if (Pelvane::AsciiString::CompareNoCase(entry.first, name) == 0)
        {
            return entry.second;
        }
    }
    return nullptr;
}

void Component::RaiseResultEvent(ComponentResultEvent& event)
{
    bool result = false;
    event.Raise(this, result);
}

// ----- Focus and references -----

void Component::RequestFocus()
{
    UIManager::GetInstance().SetFocus(this, false);
}

void Component::ReleaseFocus()
{
    if (HasFocus())
    {
        UIManager::GetInstance().ClearFocus(this);
    }
}

bool Component::HasFocus() const
{
    return UIManager::GetInstance().GetFocusedComponent() == this;
}

bool Component::ContainsFocus() const
{
    for (const Component* c = UIManager::GetInstance().GetFocusedComponent(); c != nullptr; c = c->parent)
    {
        if (c == this)
        {
            return true;
        }
    }
    return false;
}

void Component::OnFocusGained()
{
    m_bHasFocus = 1;
    RaiseResultEvent(onFocusGainedEvent);
}

void Component::OnFocusLost()
{
    m_bHasFocus = 0;
    RaiseResultEvent(onFocusLostEvent);
}

void Component::AddReference(ComponentRef* reference)
{
    references.push_back(reference);
}

void Component::RemoveReference(ComponentRef* reference)
{
    auto it = std::find(references.begin(), references.end(), reference);
    if (it != references.end())
    {
        references.erase(it);
    }
}

} // namespace KestUI
