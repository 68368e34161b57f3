/*
 * Keeps each radio button listed in the UI manager's vector for its group and clears the other
 * members when it becomes checked. UpdateGroup is the one way in, called after a description is
 * applied, on a changed "groupId" and at each update. The id of the group last joined is
 * remembered apart from the property, so LeaveGroup still finds the right vector after "groupId"
 * has changed.
 */
#include "UI/Components/Buttons/ComponentButtonRadio.h"

#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>

namespace KestUI
{

ComponentButtonRadio::ComponentButtonRadio()
{
    // The toggle's constructor has already set its own type; this replaces it.
    SetComponentType(&ComponentTypes::ComponentButtonRadio);
    groupIdProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("groupId", 0);
    onPropertyChangedEvent.Register({this, &ComponentButtonRadio::HandlePropertyChanged});
}

ComponentButtonRadio::~ComponentButtonRadio()
{
    // The group holds plain pointers, so this one must be gone before the object is.
    LeaveGroup();
}

void ComponentButtonRadio::LeaveGroup()
{
    if (registeredGroupId < 0)
        return;
    std::vector<Component*>& members =
        UIManager::GetInstance().GetRadioButtonGroup(static_cast<uint32_t>(registeredGroupId));
    members.erase(std::remove(members.begin(), members.end(), static_cast<Component*>(this)), members.end());
    registeredGroupId = -1;
}

void ComponentButtonRadio::UpdateGroup()
{
    const int32_t wanted = GetGroupId();
    // Any negative id means no group. With "groupId" -5 the radio leaves its group, joins none and
    // remembers -5, so the next call returns here.
    if (wanted == registeredGroupId)
        return;
    LeaveGroup();
    if (wanted >= 0)
        UIManager::GetInstance().GetRadioButtonGroup(static_cast<uint32_t>(wanted)).push_back(this);
    registeredGroupId = wanted;
}

void ComponentButtonRadio::Update(float dt)
{
    ComponentButtonToggle::Update(dt);
    UpdateGroup();
}

void ComponentButtonRadio::OnDescriptionApplied()
{
    ComponentButtonToggle::OnDescriptionApplied();
    UpdateGroup();
}

void ComponentButtonRadio::HandlePropertyChanged(Component*, ComponentProperty* property, bool&)
{
    if (!IsLoaded())
        return;
    if (property == groupIdProperty)
    {
        UpdateGroup();
        return;
    }
    // Only a change to checked goes on. This also ends the recursion: when radio A unchecks radio
    // B below, B's own handler stops here because B is no longer checked.
    if (property != GetCheckedProperty() || !IsChecked())
        return;
    const int32_t group = GetGroupId();
    if (group < 0)
        return;
    // Walked on a copy: unchecking a member runs its handlers, which may
    // change the group or destroy members (the manager drops those from the
    // live list, which is asked before each member is touched).
    std::vector<Component*>& live = UIManager::GetInstance().GetRadioButtonGroup(static_cast<uint32_t>(group));
    const std::vector<Component*> members = live;
    for (Component* member : members)
    {
        if (member == this || std::find(live.begin(), live.end(), member) == live.end() ||
            !KestUI::IsOfType(member->GetComponentType(), ComponentTypeIdButtonToggle))
            continue;
        auto* other = static_cast<ComponentButtonToggle*>(member);
        if (!other->IsUsable() || !other->IsChecked())
            continue;
        other->SetChecked(false);
        // A fresh local: what delegates write through the pointer in this extra raise is not read
        // back.
        bool value = false;
        other->onCheckChangedEvent.Raise(&value);
        if (auto* texture = other->FindComponent(Pelvane::AsciiString("disabledTexture")))
        {
            if (auto* colour = static_cast<ColourProperty*>(texture->GetPropertyList(UIPT_colour).Find("colour")))
                colour->SetValue(Pelvane::Colour::White);
        }
    }
}

} // namespace KestUI
