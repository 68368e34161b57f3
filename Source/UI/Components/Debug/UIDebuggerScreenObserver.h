// The observer of the debug console's screen "uidebugger": when the screen
// comes it marks the console active and puts a console component
// ("uidebuggerComponent") on it, and every frame it keeps the screen on the
// console's layer, or above everything drawn so far.
//
// The UI manager makes it in Init (through the factory the components'
// registrar installs) and deletes it at shutdown. Main thread only.
#pragma once

#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Manager/ScreenObserver.h"

namespace KestUI
{

class ComponentDebugger;

class UIDebuggerScreenObserver : public ScreenObserver
{
public:
    UIDebuggerScreenObserver();

    void OnScreenUpdate(float dt) override;
    void OnScreenAttached() override;

    // Null until a screen was attached (or after its console went).
    ComponentDebugger* GetConsole() const;

    // For UIManager::SetDebuggerObserverFactory.
    static ScreenObserver* Create();

private:
    ComponentRef console;
};

} // namespace KestUI
