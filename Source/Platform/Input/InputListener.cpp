/*
 * Keeps an action's delegate and its list of owners, which may hold the same owner more than once.
 */
#include "Platform/Input/InputListener.h"

#include <algorithm>

namespace Pelvane
{

InputListener::InputListener(const InputDelegate& d, uint32_t action, uint32_t firstOwnerId)
    : actionId(action), owners{firstOwnerId}, delegate(d)
{
}

void InputListener::Call(const InputEvent& event) const
{
    delegate.Call(event);
}

void InputListener::SetDelegate(const InputDelegate& d)
{
    delegate = d;
}

void InputListener::AddOwners(const std::vector<uint32_t>& more)
{
    owners.insert(owners.end(), more.begin(), more.end());
}

bool InputListener::RemoveOwner(uint32_t ownerId)
{
    owners.erase(std::remove(owners.begin(), owners.end(), ownerId), owners.end());
    // Also true when the list was already empty: devices share one listener, and a later device
    // must still learn that no owner is left.
    return owners.empty();
}

} // namespace Pelvane
