/*
 * Remembers action handlers and gives them back when an input listener has lost its own. The list
 * is shared by KeepActionBound, which adds to it, and RebindAll, which walks it before each
 * update.
 */
#include "Game/App/Debug/DebugKeyBindings.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/StringHash.h"
#include "Platform/Input/InputDevice.h"
#include "Platform/Input/InputManager.h"

#include <cstring>
#include <vector>

namespace
{

struct KeptAction
{
    uint32_t id;
    Pelvane::InputDelegate handler;
};

std::vector<KeptAction>& KeptActions()
{
    static std::vector<KeptAction> kept;
    return kept;
}

// A listener that has a delegate is left alone, so a handler set elsewhere is not replaced. An
// action no device listens for is tried again at the next update.
void Rebind(const KeptAction& action)
{
    Pelvane::InputManager& input = Pelvane::InputManager::GetInstance();
    for (Pelvane::InputDevice* device : input.GetDevices())
    {
        const Pelvane::InputListener* listener = device->FindListener(action.id);
        if (listener != nullptr && !listener->HasDelegate())
        {
            input.SetActionDelegate(action.id, action.handler);
            return;
        }
    }
}

void RebindAll(float)
{
    for (const KeptAction& action : KeptActions())
        Rebind(action);
}

} // namespace

void KeepActionBound(const char* action, const Pelvane::InputDelegate& handler)
{
    std::vector<KeptAction>& kept = KeptActions();
    // Tested before the push, so the hook is registered once, with the first action.
    if (kept.empty())
        Pelvane::ApplicationEvents::GetInstance().PreUpdateEvent.Register(Pelvane::Delegate1<void, float>(&RebindAll));
    kept.push_back({Pelvane::HashString(action, static_cast<unsigned>(std::strlen(action))), handler});
    Rebind(kept.back());
}
