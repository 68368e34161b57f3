/*
 * Builds input events, offers them to the UI and calls the listeners bound to them. The Send
 * methods fill the event body for their kind and hand it to DispatchEvent, which finishes before
 * they return. Bindings sit in two maps: listenersByAction holds the references, while
 * listenersByCode points at the same objects without owning them. Adding and removing must keep
 * the two in step, or a list would be left with a pointer to a destroyed listener.
 */
#include "Platform/Input/InputDevice.h"

#include "Platform/Input/InputManager.h"

#include <algorithm>

namespace Pelvane
{

InputDevice::~InputDevice()
{
    RemoveListeners(0);
}

void InputDevice::AddListener(uint32_t code, uint32_t stateMask, const SmartPtr<InputListener>& listener)
{
    if (listener.Get() == nullptr)
    {
        return;
    }
    InputListener* stored = listener.Get();
    auto found = listenersByAction.find(listener->GetActionId());
    if (found != listenersByAction.end())
    {
        // InputManager::Bind passes the same listener once per code, so from the second code on it
        // finds itself here. Adding its owners then would insert a vector into itself.
        if (found->second.Get() != stored)
        {
            found->second->AddOwners(listener->GetOwners());
        }
        // The listener already stored wins and keeps its delegate, so controls bound later reach
        // the delegate set earlier.
        stored = found->second.Get();
    }
    else
    {
        listenersByAction.emplace(listener->GetActionId(), listener);
    }

    // The first binding of a code creates its 16 empty lists. A stateMask of 0x5 appends to lists
    // 0 and 2; bits above 15 are ignored.
    StateLists& lists = listenersByCode[code];
    for (uint32_t bit = 0; bit < StateListCount; ++bit)
    {
        if ((stateMask & (1u << bit)) != 0)
        {
            lists[bit].push_back(stored);
        }
    }
}

void InputDevice::SendButtonEvent(uint32_t code, uint32_t state, float value, uint32_t timeStamp, uint32_t deviceData)
{
    InputEvent event;
    event.eventType = state | InputEvent::BUTTON;
    event.body.button = {deviceData, code, value};
    event.timeStamp = timeStamp;
    DispatchEvent(event);
}

void InputDevice::SendAxisEvent(uint32_t code, uint32_t state, float value, float delta, uint32_t timeStamp, uint16_t deviceData)
{
    InputEvent event;
    event.eventType = state | InputEvent::AXIS;
    event.body.axis = {deviceData, static_cast<uint16_t>(code & 0xFF), value, delta, 0.0f};
    event.timeStamp = timeStamp;
    DispatchEvent(event);
}

void InputDevice::SendWheelEvent(float notches, float x, float y, uint32_t timeStamp)
{
    InputEvent event;
    event.eventType = InputEvent::MOVED | InputEvent::AXIS;
    event.body.axis = {0, static_cast<uint16_t>(InputControl::MouseAxisZ), x, notches, y};
    event.timeStamp = timeStamp;
    DispatchEvent(event);
}

void InputDevice::SendPointerEvent(const TouchSlot* slot, uint32_t sequence, uint32_t state, uint32_t timeStamp)
{
    InputEvent event;
    event.eventType = state | InputEvent::POINTER;
    // The event carries the slot's address, not its contents, so the slot must stay valid until
    // the dispatch returns.
    event.body.pointer = {slot, sequence};
    event.timeStamp = timeStamp;
    DispatchEvent(event);
}

void InputDevice::DispatchEvent(const InputEvent& event)
{
    if (InputManager::GetInstance().GetInputConsumer().OfferInput(event) != 0)
    {
        return;
    }
    const uint32_t code = event.GetCode();
    const uint32_t states = event.GetState();
    // Holding references keeps a listener alive even if its own delegate removes it during the
    // call. The vector is local, so a nested dispatch does not disturb this walk.
    std::vector<SmartPtr<InputListener>> callees;
    for (uint32_t bit = 0; bit < StateListCount; ++bit)
    {
        if ((states & (1u << bit)) == 0)
        {
            continue;
        }
        // A delegate may change the bindings (remove listeners, bind more), so
        // walk a counted copy of the list and skip those removed meanwhile.
        auto entry = listenersByCode.find(code);
        if (entry == listenersByCode.end())
        {
            return;
        }
        callees.assign(entry->second[bit].begin(), entry->second[bit].end());
        for (const SmartPtr<InputListener>& listener : callees)
        {
            // Comparing the object, not just the action, also skips a listener that was removed
            // and replaced by a new one for the same action.
            if (FindListener(listener->GetActionId()) == listener.Get())
            {
                listener->Call(event);
            }
        }
    }
}

void InputDevice::SetListenerDelegate(uint32_t actionId, const InputDelegate& delegate)
{
    // A delegate for an action that is not bound yet is not remembered, so the bindings have to be
    // in place before this call.
    if (InputListener* listener = FindListener(actionId))
    {
        listener->SetDelegate(delegate);
    }
}

void InputDevice::RemoveListeners(uint32_t ownerId)
{
    for (auto entry = listenersByAction.begin(); entry != listenersByAction.end();)
    {
        if (ownerId != 0 && !entry->second->RemoveOwner(ownerId))
        {
            ++entry;
            continue;
        }
        // The map may hold the last reference. This one keeps the listener alive until Unlink has
        // taken its pointer out of the lists.
        SmartPtr<InputListener> keep = entry->second;
        entry = listenersByAction.erase(entry);
        Unlink(keep.Get());
    }
}

InputListener* InputDevice::FindListener(uint32_t actionId) const
{
    auto found = listenersByAction.find(actionId);
    return found == listenersByAction.end() ? nullptr : found->second.Get();
}

void InputDevice::Unlink(const InputListener* listener)
{
    for (auto& [code, lists] : listenersByCode)
    {
        for (auto& list : lists)
        {
            // Takes out every occurrence, as one listener may stand in many lists, and keeps the
            // order of the rest. Emptied lists stay in the map.
            list.erase(std::remove(list.begin(), list.end(), listener), list.end());
        }
    }
}

} // namespace Pelvane
