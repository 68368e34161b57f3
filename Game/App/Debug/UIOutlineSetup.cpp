/*
 * Passes a debug setting on to the UI manager, switching outlines off as well as on, and logs only
 * when they are on.
 */
#include "Game/App/Debug/UIOutlineSetup.h"

#include "Core/Log.h"
#include "IO/Saving/KeyValueFile.h"
#include "UI/Manager/UIManager.h"

void ApplyUIOutlineSetting(const Pelvane::KeyValueFile& debugSettings)
{
    const bool enabled = debugSettings.GetBool("uiOutlines");
    KestUI::UIManager::GetInstance().SetOutlinesEnabled(enabled);
    if (enabled)
        PELVANE_LOG_INFO("UI outlines are on (uiOutlines in the debug settings)");
}
