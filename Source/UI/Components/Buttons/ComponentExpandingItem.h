// A panel that a tap toggles between its regular height ("regularHeight")
// and an expanded one ("regularHeight" x "expandMult").
//
// Each toggle eases the height over 0.3 s, turns the drop arrow (the visual
// at the path "dropArrowComp") from 0 to -90 degrees and back, and fades the
// hidden component (the visual at "hiddenComponent") in or out; the hidden
// component starts fully transparent. A tap raises "OnButtonPressed" first.
// A tap during the animation starts the next one from the height the item
// has at the end of its current state.
#pragma once

#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Components/Visual/ComponentWindow.h"

namespace KestUI
{

class ComponentVisual;

class ComponentExpandingItem : public ComponentWindow
{
public:
    // Seconds a toggle takes.
    static constexpr float kAnimationTime = 0.3f;

    ComponentExpandingItem();
    ~ComponentExpandingItem() override;

    // Advances a running toggle, then the window's update.
    void Update(float dt) override;

    // Starts the animation to the other state.
    void ToggleExpand();

    bool IsExpanded() const { return multiplier != 1.0f; }
    bool IsAnimating() const { return clock < kAnimationTime; }
    bool IsPressed() const { return pressed; }
    ComponentVisual* GetDropArrow() const;
    ComponentVisual* GetHiddenComponent() const;

    ComponentResultEvent onButtonPressedEvent;

private:
    void HandleLoaded(Component* component, bool& handled);
    void HandlePropertyChanged(Component* component, ComponentProperty* property, bool& handled);
    void HandleTouchDown(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchUp(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleReleaseOutside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleMovedOutside(Component* component, const Pelvane::Vector2& local, bool& handled);

    // The visual at the path; null for an empty path, a path that names
    // nothing or a component that is not visual.
    ComponentVisual* Resolve(const Pelvane::AsciiString& path);
    void ResolveDropArrow();
    // Resolves the hidden component and makes a found one transparent.
    void ResolveHiddenComponent();
    bool IsUsable() const;

    FloatProperty* expandMultProperty = nullptr;
    StringProperty* dropArrowProperty = nullptr;
    StringProperty* hiddenComponentProperty = nullptr;
    FloatProperty* regularHeightProperty = nullptr;

    ComponentRef dropArrow;
    ComponentRef hiddenComponent;
    float multiplier = 1.0f;
    float clock = kAnimationTime;
    float startHeight = 0.0f;
    float endHeight = 0.0f;
    bool pressed = false;
};

} // namespace KestUI
