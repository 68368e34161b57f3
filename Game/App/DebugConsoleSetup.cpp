/*
 * Sets up the UI's editor link and a key action that toggles the console, each from its own debug
 * setting. Once the console is switched on, BindToggleKey runs before each update and restores the
 * toggle handler if the action's listener has none; switchedOn keeps that hook from being
 * registered twice.
 */
#include "Game/App/DebugConsoleSetup.h"

#include "Core/ApplicationEvents.h"
#include "Core/Log.h"
#include "Core/StringHash.h"
#include "IO/KeyValueFile.h"
#include "Platform/InputDevice.h"
#include "Platform/InputManager.h"
#include "UI/UIManager.h"

#include <cstring>

namespace
{

constexpr const char* kConsoleSwitch = "console";
constexpr const char* kEditorLinkSetting = "editorLink";
constexpr const char* kToggleAction = "ToggleConsole";

bool switchedOn = false;

// The terminator is left out of the hash. Lookup and binding must use the same id.
uint32_t ToggleActionId()
{
    return Pelvane::HashString(kToggleAction, static_cast<unsigned>(std::strlen(kToggleAction)));
}

void OnToggleConsole(const Pelvane::InputEvent&)
{
    KestUI::UIManager::SetConsoleActive(!KestUI::UIManager::IsConsoleActive());
}

// The game loads its bindings again when a game starts, which drops the
// key's delegate: it is given back at the next frame.
void BindToggleKey(float)
{
    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    for (Pelvane::InputDevice* device : input.GetDevices())
    {
        const Pelvane::InputListener* listener = device->FindListener(ToggleActionId());
        // A listener that has a delegate is skipped, so the usual frame changes nothing.
        if (listener != nullptr && !listener->HasDelegate())
        {
            input.SetActionDelegate(ToggleActionId(), Pelvane::InputDelegate(&OnToggleConsole));
            return;
        }
    }
}

} // namespace

bool SetupDebugConsole(const Pelvane::KeyValueFile& debugSettings)
{
    // Handled ahead of both returns below, so the link opens even with the console off.
    const Pelvane::AsciiString linkFile = debugSettings.GetValue(kEditorLinkSetting);
    if (!linkFile.IsEmpty() && KestUI::UIManager::GetEditorLink() == nullptr)
    {
        if (KestUI::UIManager::OpenEditorLink(linkFile.CStr()))
            PELVANE_LOG_INFO("Editor link on: the UI's editor messages go to \"%s\"", linkFile.CStr());
    }
    if (switchedOn)
        return true;
    if (!debugSettings.GetBool(kConsoleSwitch))
        return false;
    switchedOn = true;
    Pelvane::ApplicationEvents::GetInstance().PreUpdateEvent.Register(Pelvane::Delegate1<void, float>(&BindToggleKey));
    // Binds at once instead of waiting for the first update; the argument is unused.
    BindToggleKey(0.0f);
    PELVANE_LOG_INFO("Console on: \"%s\" shows and hides it", kToggleAction);
    return true;
}

bool IsDebugConsoleSwitchedOn()
{
    return switchedOn;
}
