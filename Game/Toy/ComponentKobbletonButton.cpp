// The toy unlock button (see the header).
#include "Game/Toy/ComponentKobbletonButton.h"

#include "Game/Toy/KobbletonToy.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

ComponentKobbletonButton::ComponentKobbletonButton()
{
    SetComponentType(&KestUI::ComponentTypes::ComponentKobbletonButton);
    // Both events get their owner before they are added under their script names.
    onToyUnlockEvent.SetOwner(this);
    onFingerUnlockEvent.SetOwner(this);
    holdTimeProperty = GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("holdTime", 0.0f);
    AddEvent(Pelvane::AsciiString("OnKobbletonToyUnlockTriggered"), &onToyUnlockEvent);
    AddEvent(Pelvane::AsciiString("OnKobbletonFingerUnlockTriggered"), &onFingerUnlockEvent);
}

ComponentKobbletonButton::~ComponentKobbletonButton() = default;

void ComponentKobbletonButton::Update(float dt)
{
    KestUI::ComponentButton::Update(dt);

    // With a hold time of 0.5 and frames of 0.25, the timer reads 0, 0.25, 0.5 and 0.75, so the
    // event comes on the fourth pressed update. Even a hold time of 0 needs a second one.
    if (IsPressed())
    {
        // The timer as it stood before this frame decides.
        if (holdTimer > holdTimeProperty->GetValue() && !fingerFired)
        {
            // The latch is set before raising, so a nested update from a handler cannot raise the
            // event twice.
            fingerFired = true;
            onFingerUnlockEvent.Raise(this);
        }
        holdTimer += dt;
    }
    else
    {
        holdTimer = 0.0f;
        fingerFired = false;
    }

    // Only the yes or no of the pose is used. Disabling input also resets the latch, so enabling
    // it again with the toy still lying there raises the event anew.
    if (GetInputEnabledValue() && GetKobbletonToyPose(nullptr, nullptr))
    {
        if (!toyFired)
        {
            toyFired = true;
            onToyUnlockEvent.Raise(this);
        }
    }
    else
    {
        toyFired = false;
    }
}

void RegisterKobbletonButtonCreator(KestUI::UIManager& manager)
{
    // Lives until process exit, as the manager requires of creators.
    static KestUI::ComponentCreatorOf<ComponentKobbletonButton> creator("ComponentKobbletonButton");
    manager.RegisterComponentType(creator.GetTypeName().CStr(), &creator);
}
