/*
 * Applies two independent debug settings: one opens the UI's editor link to a file, the other has
 * a key action flip the console between active and inactive, kept bound through KeepActionBound.
 */
#include "Game/App/Debug/DebugConsoleSetup.h"

#include "Core/Log.h"
#include "Game/App/Debug/DebugKeyBindings.h"
#include "IO/Saving/KeyValueFile.h"
#include "UI/Manager/UIManager.h"

namespace
{

constexpr const char* kConsoleSwitch = "console";
constexpr const char* kEditorLinkSetting = "editorLink";
constexpr const char* kToggleAction = "ToggleConsole";

bool switchedOn = false;

void OnToggleConsole(const Pelvane::InputEvent&)
{
    KestUI::UIManager::SetConsoleActive(!KestUI::UIManager::IsConsoleActive());
}

} // namespace

bool SetupDebugConsole(const Pelvane::KeyValueFile& debugSettings)
{
    // Read before the console switch, since the link does not need the console and a later call
    // may still open it while none exists.
    const Pelvane::AsciiString linkFile = debugSettings.GetValue(kEditorLinkSetting);
    if (!linkFile.IsEmpty() && KestUI::UIManager::GetEditorLink() == nullptr)
    {
        if (KestUI::UIManager::OpenEditorLink(linkFile.CStr()))
            PELVANE_LOG_INFO("Editor link on: the UI's editor messages go to \"%s\"", linkFile.CStr());
    }
    // A second call must not keep the action twice.
    if (switchedOn)
        return true;
    if (!debugSettings.GetBool(kConsoleSwitch))
        return false;
    switchedOn = true;
    KeepActionBound(kToggleAction, Pelvane::InputDelegate(&OnToggleConsole));
    PELVANE_LOG_INFO("Console on: \"%s\" shows and hides it", kToggleAction);
    return true;
}

bool IsDebugConsoleSwitchedOn()
{
    return switchedOn;
}
