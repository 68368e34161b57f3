// The check box: a visual whose "checked" flips on each completed tap.
//
// It shows one of two children: "enabledTexture" while checked,
// "disabledTexture" while not (each is enabled or disabled to match, and
// takes the toggle's size). While a finger holds it, it looks pressed: its
// "ButtonPressed" animation plays, or, without one, "colour" becomes
// "PressedStateColour"; the release plays "ButtonReleased" or restores
// "NormalStateColour".
//
// Every change of "checked" raises, in this order, "OnCheckChangedEvent"
// (a pointer to a copy of the new state), "OnCheckChangedEventEx" (the
// toggle, the previous state, the same pointer), then "OnToggleOn" or
// "OnToggleOff". A delegate that writes through the pointer sets "checked"
// again to what it wrote and the on/off event of this change is dropped;
// what delegates write during that second change is not followed, so a
// delegate that always restores the previous state ends after one round.
//
// The string property "initStateVar" (empty at construction) names a
// registered variable read into "checked" at loading and each time
// "enabled" becomes true; empty, or naming no variable, it changes nothing.
// The toggle never writes the variable.
#pragma once

#include "Core/Math/Colour.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Components/Buttons/PressLook.h"
#include "UI/Components/Visual/ComponentVisual.h"

namespace KestUI
{

class ComponentButtonToggle;

using CheckChangedEvent = ComponentEvent<bool*>;
using CheckChangedExEvent = ComponentEvent<ComponentButtonToggle*, bool, bool*>;
using ToggleEvent = ComponentEvent<ComponentButtonToggle*>;

class ComponentButtonToggle : public ComponentVisual
{
public:
    ComponentButtonToggle();
    ~ComponentButtonToggle() override;

    // The visual's loaded values and the two state colours'.
    void CollectLoadedValues(PropertyValueMap& values) override;
    // The visual's, then the state children and "initStateVar".
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;

    // The looks; each acts only on a change of the pressed state.
    virtual void ShowPressed();
    virtual void ShowReleased();

    // Finds and binds the state children not found yet, then shows the state.
    void SetUpStateChildren();
    // "enabledTexture" enabled while checked, "disabledTexture" while not.
    void UpdateStateChildren();

    // Enabled in the whole chain, "enabled" true and input enabled.
    bool IsUsable() const;
    bool IsPressed() const { return look.IsPressed(); }

    bool IsChecked() const { return checkedProperty->GetValue(); }
    void SetChecked(bool checked) { checkedProperty->SetValue(checked); }
    BoolProperty* GetCheckedProperty() const { return checkedProperty; }
    Component* GetEnabledChild() const { return enabledChild.Get(); }
    Component* GetDisabledChild() const { return disabledChild.Get(); }

    CheckChangedEvent onCheckChangedEvent;
    CheckChangedExEvent onCheckChangedEventEx;
    ToggleEvent onToggleOn;
    ToggleEvent onToggleOff;

private:
    void HandleTouchDown(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchUp(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleReleaseOutside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleMovedOutside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleFocusLost(Component* component, bool& handled);
    // Sets "checked" from the "initStateVar" variable when it resolves.
    void ReadInitialState();
    // Binds one state child to the toggle; null when the path finds none.
    Component* SetUpStateChild(const char* path);

    BoolProperty* checkedProperty = nullptr;
    PressLook look;
    // Set while "checked" is written again with a delegate's value.
    bool rewriting = false;
    // Forgotten when the child is destroyed.
    ComponentRef enabledChild;
    ComponentRef disabledChild;
};

} // namespace KestUI
