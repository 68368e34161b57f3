// The radio button: a toggle that belongs to the UI manager's radio group
// "groupId" (negative: no group). Checking one member unchecks the other
// usable, checked members of its group, each of which then raises its
// "OnCheckChangedEvent" once more with false and shows its
// "disabledTexture" in white. Tapping a checked radio unchecks it, so a
// group may have no checked member.
//
// The radio joins its group when built from a description, follows a
// changed "groupId" at once on a loaded radio (else at its next update), and
// leaves the group when destroyed.
#pragma once

#include "UI/Components/Buttons/ComponentButtonToggle.h"

namespace KestUI
{

class ComponentButtonRadio : public ComponentButtonToggle
{
public:
    ComponentButtonRadio();
    ~ComponentButtonRadio() override;

    // The toggle's update, then UpdateGroup.
    void Update(float dt) override;
    // Built from a description: joins the group.
    void OnDescriptionApplied() override;

    // Moves the radio to the group "groupId" names when it is not there.
    void UpdateGroup();
    // For subclasses; nothing here.
    virtual void OnGroupHook() {}

    int32_t GetGroupId() const { return groupIdProperty->GetValue(); }
    void SetGroupId(int32_t id) { groupIdProperty->SetValue(id); }
    // The group the radio is in; -1 for none.
    int32_t GetRegisteredGroupId() const { return registeredGroupId; }

private:
    void HandlePropertyChanged(Component* component, ComponentProperty* property, bool& handled);
    void LeaveGroup();

    IntProperty* groupIdProperty = nullptr;
    int32_t registeredGroupId = -1;
};

} // namespace KestUI
