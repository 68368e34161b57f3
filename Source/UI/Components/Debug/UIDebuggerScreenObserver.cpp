/*
 * Puts the debug console on its screen when the screen attaches, and chooses the screen's layer
 * again on every update. Attaching finds or makes the console component, gives it a fixed starting
 * size with stretching off, and writes the same values into its description. The update reads only
 * the manager's console state and frame statistics, so it works whether or not a console could be
 * made.
 */
#include "UI/Components/Debug/UIDebuggerScreenObserver.h"

#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Debug/ComponentDebugger.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

namespace KestUI
{

using Pelvane::AsciiString;

namespace
{
constexpr const char* kConsoleName = "uidebuggerComponent";
constexpr float kInitialSize = 300.0f;
} // namespace

UIDebuggerScreenObserver::UIDebuggerScreenObserver() : ScreenObserver(UIDebuggerScreenName)
{
}

ScreenObserver* UIDebuggerScreenObserver::Create()
{
    return new UIDebuggerScreenObserver();
}

ComponentDebugger* UIDebuggerScreenObserver::GetConsole() const
{
    // The cast holds because OnScreenAttached stores a component here only after checking its
    // type.
    return static_cast<ComponentDebugger*>(console.Get());
}

void UIDebuggerScreenObserver::OnScreenUpdate(float)
{
    Component* screen = GetScreen();
    if (screen == nullptr)
        return;
    UIManager& manager = UIManager::GetInstance();
    const UIConsoleState& state = UIManager::GetConsoleState();
    // A number wins over a name, and 0 counts as a number: with layerNumber 0 and a name set, the
    // screen goes to layer 0. With -1 and an empty name it follows the highest layer drawn.
    if (state.layerNumber >= 0)
        screen->SetLayer(state.layerNumber);
    else if (state.layerName[0] != '\0')
        screen->GetLayerNameProperty()->SetValue(AsciiString(state.layerName));
    else
        screen->SetLayer(manager.GetFrameStats().GetHighestLayer());
}

void UIDebuggerScreenObserver::OnScreenAttached()
{
    UIManager::SetConsoleActive(true);
    Component* screen = GetScreen();
    if (screen == nullptr)
        return;
    Component* found = screen->FindDescendant(AsciiString(kConsoleName));
    if (found == nullptr || !found->IsOfType(&ComponentTypes::ComponentDebugger))
        found = UIManager::GetInstance().CreateComponent(screen, ComponentTypes::ComponentDebugger, kConsoleName);
    // Checked again because creation may have failed; clearing the reference keeps GetConsole from
    // returning the console of an earlier attachment.
    if (found == nullptr || !found->IsOfType(&ComponentTypes::ComponentDebugger))
    {
        console = nullptr;
        return;
    }
    auto* debugger = static_cast<ComponentDebugger*>(found);
    console = debugger;
    debugger->SetSize(kInitialSize, kInitialSize);
    const AsciiString stretchX("allowStretchX");
    const AsciiString stretchY("allowStretchY");
    for (const AsciiString* name : {&stretchX, &stretchY})
    {
        if (auto* property = static_cast<BoolProperty*>(debugger->GetPropertyList(UIPT_bool).Find(name->CStr())))
            property->SetValue(false);
    }
    if (ComponentDescription* node = debugger->GetDescription())
    {
        const SkuRecord* sku = UIManager::GetInstance().GetPrimarySku();
        node->SetFloatValue(AsciiString("width"), kInitialSize, sku);
        node->SetFloatValue(AsciiString("height"), kInitialSize, sku);
        node->SetBoolValue(stretchX, false, sku);
        node->SetBoolValue(stretchY, false, sku);
    }
}

} // namespace KestUI
