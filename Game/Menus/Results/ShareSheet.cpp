#include "Game/Menus/Results/ShareSheet.h"

#include "Core/Log.h"
#include "Core/Vars/RegisteredVarHandle.h"

namespace
{

ShareSheetBackend* installed = nullptr;
ShareResultCallback resultCallback;

// Made once and kept for the program's life: the registry may be gone
// before a static handle's destructor would run.
Pelvane::RegisteredVarHandle<bool>& CanPostVariable()
{
    static auto* variable = new Pelvane::RegisteredVarHandle<bool>();
    if (!variable->IsRegistered())
        variable->Init(Pelvane::AsciiString("shareCanPost"), false);
    return *variable;
}

} // namespace

void SetShareSheetBackend(ShareSheetBackend* backend)
{
    installed = backend;
    CanPostVariable().Set(CanPostShares());
}

ShareSheetBackend* GetShareSheetBackend()
{
    return installed;
}

bool CanPostShares()
{
    return installed != nullptr && installed->CanPost();
}

void SetShareResultCallback(const ShareResultCallback& callback)
{
    resultCallback = callback;
}

bool ShowShareSheet(const char* text, const char* url)
{
    if (installed != nullptr && installed->IsShowing())
        return false;
    if (installed == nullptr || !installed->CanPost() || !installed->Show(text != nullptr ? text : "",
                                                                          url != nullptr ? url : ""))
    {
        PELVANE_LOG_INFO("Share: no sheet can be shown; the share ends as cancelled");
        FinishShareSheet(ShareResult::kCancelled);
    }
    return true;
}

void FinishShareSheet(int code)
{
    // Unbound before the call, so a callback that starts another share binds
    // its own.
    const ShareResultCallback callback = resultCallback;
    resultCallback = ShareResultCallback();
    if (!callback.IsEmpty())
        callback.Call(code);
}
