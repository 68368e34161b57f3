// The toy unlock button: a push button that raises
// "OnKobbletonToyUnlockTriggered" when a toy lies on the screen while the
// button's own "inputEnabled" is true (once for each time the toy is laid
// down), and "OnKobbletonFingerUnlockTriggered" when a finger (or the held
// mouse button) has held it for more than "holdTime" seconds (once a hold).
// In one update the finger event comes first. Each event runs its script,
// then, when the script ran to its end, its delegates; its latch is set
// either way. RegisterKobbletonButtonCreator hands its creator to the UI
// manager. Main thread only.
#pragma once

#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Buttons/ComponentButton.h"

namespace KestUI
{
class UIManager;
}

class ComponentKobbletonButton;

// Delegates receive the button.
using KobbletonUnlockEvent = KestUI::ComponentEvent<ComponentKobbletonButton*>;

class ComponentKobbletonButton : public KestUI::ComponentButton
{
public:
    ComponentKobbletonButton();
    ~ComponentKobbletonButton() override;

    void Update(float dt) override;

    float GetHoldTime() const { return holdTimeProperty->GetValue(); }
    void SetHoldTime(float seconds) { holdTimeProperty->SetValue(seconds); }
    // Seconds the button has been held so far.
    float GetHoldTimer() const { return holdTimer; }
    bool HasToyFired() const { return toyFired; }
    bool HasFingerFired() const { return fingerFired; }

    KobbletonUnlockEvent onToyUnlockEvent;
    KobbletonUnlockEvent onFingerUnlockEvent;

private:
    KestUI::TypedComponentProperty<float>* holdTimeProperty = nullptr;
    float holdTimer = 0.0f;
    bool toyFired = false;
    bool fingerFired = false;
};

void RegisterKobbletonButtonCreator(KestUI::UIManager& manager);
